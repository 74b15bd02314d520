/*
 * Paints a splash card by hand, a whole pixmap per frame, and turns its icon from a timer. The
 * constructor renders the first frame, start() shows the window and runs the timer, and each tick
 * advances the angle and redraws. The ticks need a running event loop; while it is blocked the
 * icon stands still.
 */
#include "startup/LoadingSplash.h"

#include <QFont>
#include <QPainter>

LoadingSplash::LoadingSplash(const QString& iconPath, int width, int height, QWidget*)
    : QSplashScreen(QPixmap(width, height), Qt::WindowStaysOnTopHint | Qt::FramelessWindowHint)
    , m_icon(iconPath)
    , m_text(QObject::tr("Opening the recorded video\u00B7\u00B7\u00B7"))
    , m_width(width)
    , m_height(height)
{
    setAttribute(Qt::WA_TranslucentBackground);
    connect(&m_rotationTimer, &QTimer::timeout, this, [this] {
        // 30 degrees every 50 ms make 12 frames, so a turn takes 600 ms; the modulo brings 330
        // back to 0.
        m_angle = (m_angle + 30) % 360;
        renderFrame();
    });
    renderFrame();
}

LoadingSplash::~LoadingSplash()
{
    m_rotationTimer.stop();
}

void LoadingSplash::start()
{
    show();
    m_rotationTimer.start(50);
}

void LoadingSplash::stop()
{
    m_rotationTimer.stop();
    close();
}

void LoadingSplash::renderFrame()
{
    QPixmap frame(m_width, m_height);
    frame.fill(Qt::transparent);
    QPainter painter(&frame);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);

    painter.setPen(Qt::NoPen);
    painter.setBrush(Qt::white);
    painter.drawRoundedRect(QRectF(0, 0, m_width, m_height), 20, 20);

    // The origin moves to the icon's centre so that it turns in place: a width of 300 gives 119 +
    // 31 = 150.
    painter.translate((m_width - 62) / 2 + 31, 63);
    painter.rotate(m_angle);
    painter.drawPixmap(QRect(-31, -31, 62, 62), m_icon);
    painter.resetTransform();

    QFont font(QStringLiteral("Inter"));
    font.setPixelSize(16);
    font.setWeight(QFont::Weight(500));
    painter.setFont(font);
    painter.setPen(QColor(0, 0, 0, 0xB2));
    painter.drawText(QRect(0, 102, m_width, 20), Qt::AlignCenter, m_text);
    painter.end();

    setPixmap(frame);
}
