#pragma once

#include <QPixmap>
#include <QSplashScreen>
#include <QString>
#include <QTimer>

// The small window shown while the editor opens its project: a turning loading icon and a line
// of text on a white rounded card.
class LoadingSplash : public QSplashScreen
{
    Q_OBJECT

public:
    LoadingSplash(const QString& iconPath, int width, int height, QWidget* parent = nullptr);
    ~LoadingSplash() override;

    void start();
    void stop();

    int angle() const { return m_angle; }

private:
    void renderFrame();

    QPixmap m_icon;
    QString m_text;
    int m_width;
    int m_height;
    int m_angle = 0;
    QTimer m_rotationTimer;
};
