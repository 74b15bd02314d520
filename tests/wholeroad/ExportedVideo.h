#pragma once

#include <QColor>
#include <QImage>
#include <QList>
#include <QRectF>
#include <QString>

#include <vector>

// An exported video read back for the whole-road checks: its pictures decoded at a quarter of
// 1280 x 720 (enough to tell colours and places apart) and its sound as one mono signal.
class ExportedVideo
{
public:
    bool load(const QString& path, int fps);

    int frameCount() const { return int(m_frames.size()); }
    double frameMs(int index) const { return index * 1000.0 / m_fps; }
    const QImage& frame(int index) const { return m_frames.at(index); }
    // The mean colour of an area given in fractions of the picture.
    QColor meanColour(int index, const QRectF& fraction) const;

    const std::vector<double>& sound() const { return m_sound; }
    int sampleRate() const { return m_sampleRate; }

private:
    QList<QImage> m_frames;
    int m_fps = 30;
    std::vector<double> m_sound;
    int m_sampleRate = 48000;
};

// Where short high clicks start in a mono signal, in milliseconds: the first 2-ms step at
// which the click's frequency rises past a third of a typical click's level after 100 ms below
// half that.
QList<double> clickOnsets(const std::vector<double>& samples, int sampleRate, double frequencyHz);
