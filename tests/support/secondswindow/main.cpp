// A frameless window that shows the whole seconds since it started as a large number on a
// colour of its own for each second (twelve colours in turn), changing on the wall clock's
// whole seconds. Exported videos of a recording of it tell which recorded second each frame
// shows by the colour alone, whatever is drawn over the number. With --milliseconds it shows
// the wall clock's milliseconds since the epoch, modulo TimeBarcode::kMaxMs + 1, as a
// TimeBarcode, drawn anew as soon as they change: each recorded frame tells when it was taken.
// usage: korvanta_secondswindow WxH+X+Y [--milliseconds]
// Prints "ready" once shown, then lives until killed.
#include "SecondsColours.h"
#include "TimeBarcode.h"

#include <QDateTime>
#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QRasterWindow>
#include <QRegularExpression>
#include <QTimer>

#include <cstdio>

namespace {

class SecondsWindow : public QRasterWindow
{
public:
    explicit SecondsWindow(bool milliseconds)
        : m_milliseconds(milliseconds)
        , m_startSecond(QDateTime::currentMSecsSinceEpoch() / 1000)
    {
        auto* timer = new QTimer(this);
        timer->setTimerType(Qt::PreciseTimer);
        connect(timer, &QTimer::timeout, this, [this] {
            if (shownNow() != m_shown)
                update();
        });
        timer->start(m_milliseconds ? 2 : 5);
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        m_shown = shownNow();
        QPainter painter(this);
        const QRect area(0, 0, width(), height());
        if (m_milliseconds) {
            QImage code(size(), QImage::Format_ARGB32);
            code.fill(Qt::black);
            TimeBarcode::paint(code.bits(), code.width(), code.height(), int(code.bytesPerLine()), m_shown);
            painter.drawImage(0, 0, code);
            return;
        }
        painter.fillRect(area, SecondsColours::colour(m_shown));
        QFont font;
        font.setPixelSize(height() / 4);
        font.setBold(true);
        painter.setFont(font);
        painter.setPen(Qt::black);
        painter.drawText(area, Qt::AlignCenter, QString::number(m_shown));
    }

private:
    qint64 shownNow() const
    {
        const qint64 now = QDateTime::currentMSecsSinceEpoch();
        return m_milliseconds ? now % (TimeBarcode::kMaxMs + 1) : now / 1000 - m_startSecond;
    }

    bool m_milliseconds;
    qint64 m_startSecond;
    qint64 m_shown = -1;
};

} // namespace

int main(int argc, char** argv)
{
    QGuiApplication app(argc, argv);
    const auto match = QRegularExpression(QStringLiteral("^(\\d+)x(\\d+)\\+(\\d+)\\+(\\d+)$"))
                           .match(argc > 1 ? QString::fromLocal8Bit(argv[1]) : QString());
    if (!match.hasMatch()) {
        std::fprintf(stderr, "usage: korvanta_secondswindow WxH+X+Y [--milliseconds]\n");
        return 2;
    }
    SecondsWindow window(argc > 2 && QByteArray(argv[2]) == "--milliseconds");
    window.setTitle(QStringLiteral("korvanta-seconds"));
    window.setFlags(Qt::Window | Qt::FramelessWindowHint);
    window.setGeometry(match.captured(3).toInt(), match.captured(4).toInt(), match.captured(1).toInt(),
                       match.captured(2).toInt());
    window.show();
    QTimer::singleShot(300, [] {
        std::printf("ready\n");
        std::fflush(stdout);
    });
    return app.exec();
}
