// Loads the files of "<its folder>/../Resources" as a program does at start-up and prints each
// log line, then "families:" with the font families it registered and "logo: 1" when
// ":/images/logo.png" loads (else "logo: 0").
#include "ApplicationResources.h"

#include <QFontDatabase>
#include <QGuiApplication>
#include <QImage>
#include <QTextStream>

namespace {
void print(QtMsgType, const QMessageLogContext&, const QString& message)
{
    QTextStream(stdout) << message << Qt::endl;
}
} // namespace

int main(int argc, char** argv)
{
    qInstallMessageHandler(print);
    QGuiApplication app(argc, argv);
    initFont();
    initResource();
    QStringList families = QFontDatabase::families();
    families = families.filter(QStringLiteral("Inter")) + families.filter(QStringLiteral("iconfont"));
    QTextStream(stdout) << "families: " << families.join(QLatin1Char(',')) << Qt::endl;
    QTextStream(stdout) << "logo: " << int(!QImage(QStringLiteral(":/images/logo.png")).isNull()) << Qt::endl;
    return 0;
}
