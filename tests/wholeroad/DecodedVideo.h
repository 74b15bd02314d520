#pragma once

#include <QColor>
#include <QImage>
#include <QList>
#include <QRectF>
#include <QString>

#include <vector>

// A recorded or exported video read back for the whole-road checks: its pictures decoded at
// 320 x 180 (enough to tell colours and places apart) with their presentation times, and its
// sound as one mono signal.
class DecodedVideo
{
public:
    bool load(const QString& path, bool withSound);

    int frameCount() const { return int(m_frames.size()); }
    double frameMs(int index) const { return m_times.at(index); }
    // The frame shown at a moment: the one stamped nearest to it.
    int frameAt(double ms) const;
    const QImage& frame(int index) const { return m_frames.at(index); }
    // The mean colour of an area given in fractions of the picture.
    QColor meanColour(int index, const QRectF& fraction) const;

    const std::vector<double>& sound() const { return m_sound; }
    int sampleRate() const { return m_sampleRate; }

private:
    QList<QImage> m_frames;
    QList<double> m_times;
    std::vector<double> m_sound;
    int m_sampleRate = 48000;
};

// Where short high clicks start in a mono signal, in milliseconds: the first 2-ms step at
// which the click's frequency rises past a third of a typical click's level after 100 ms below
// half that.
QList<double> clickOnsets(const std::vector<double>& samples, int sampleRate, double frequencyHz);
