// A second process for history tests: korvanta_historyhelper <history folder> <start file>
// (+<project file> | -<project file>)... waits for the start file, then adds (+) or removes (-)
// each project in turn. Exits 0 when every step succeeded.
#include "project/HistoryListModel.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QThread>

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    if (args.size() < 3)
        return 2;
    while (!QFileInfo::exists(args.at(2)))
        QThread::msleep(1);
    bool ok = true;
    {
        HistoryListModel model(args.at(1), nullptr);
        for (const QString& step : args.mid(3)) {
            const QString path = step.mid(1);
            ok = (step.startsWith(QLatin1Char('+')) ? model.addHistory(path)
                                                    : model.removeHistoryByPath(path))
                 && ok;
        }
    }
    return ok ? 0 : 1;
}
