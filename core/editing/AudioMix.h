#pragma once

#include <QByteArray>

extern "C" {
#include <libavutil/samplefmt.h>
}

// Mixes the preview's two sound tracks into the device buffer.
class AudioMix
{
public:
    void setChannels(int channels) { m_channels = channels; }
    void setFormat(AVSampleFormat format) { m_format = format; }
    // Saturated sum for 16-bit stereo; any other layout passes the first track through.
    // out, first and second have the same size.
    void process(QByteArray& out, const QByteArray& first, const QByteArray& second) const;

private:
    int m_channels = 2;
    int m_format = -1;
};
