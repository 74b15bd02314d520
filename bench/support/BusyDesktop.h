#pragma once

// A desktop-like picture for the benchmarks, made by ffmpeg's own sources: an editor window
// whose text scrolls, a noisy photo-like gradient, a playing test video that drifts, and a
// menu bar with a running clock; or a camera-like picture (a test pattern with sensor noise).
// Every frame differs from the last, as in a real recording, so no side gains from a still
// picture and the encoders see real detail.
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QSize>
#include <QString>
#include <QStringList>

namespace BusyDesktop {

enum class Picture { Screen, Camera };
enum class Container { Mp4, RawNv12 };

inline QString fontPath(bool mono)
{
    return mono ? QStringLiteral("/usr/share/fonts/truetype/dejavu/DejaVuSansMono.ttf")
                : QStringLiteral("/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf");
}

// The filter graph of the picture; the editor text is read from textPath.
inline QString graph(Picture picture, QSize size, int fps, const QString& textPath)
{
    const int w = size.width();
    const int h = size.height();
    if (picture == Picture::Camera)
        return QStringLiteral("testsrc2=s=%1x%2:r=%3,noise=alls=2:allf=t,format=nv12").arg(w).arg(h).arg(fps);
    const auto px = [](int total, double fraction) { return QString::number(2 * int(total * fraction / 2)); };
    return QStringLiteral("color=c=0x3a6ea5:s=%1x%2:r=%3[desk];"
                          "color=c=0xf4f4f4:s=%4x%5:r=%3,drawtext=fontfile=%6:textfile=%7:fontsize=15:"
                          "fontcolor=0x202020:line_spacing=3:x=12:y='12-mod(t*90,1500)'[editor];"
                          "gradients=s=%8x%9:r=%3:speed=0.03,noise=alls=4[photo];"
                          "testsrc2=s=%8x%10:r=%3[video];"
                          "color=c=0x2d2d2d:s=%1x36:r=%3,drawtext=fontfile=%11:"
                          "text='%{pts\\:hms}    Files    Edit    View':fontsize=18:fontcolor=white:x=12:y=8[bar];"
                          "[desk][editor]overlay=W*0.02:H*0.065[a];[a][photo]overlay=W*0.655:H*0.085[b];"
                          "[b][video]overlay=x='W*0.655+30*sin(t)':y=H*0.52[c];[c][bar]overlay=0:0,format=nv12")
        .arg(w)
        .arg(h)
        .arg(fps)
        .arg(px(w, 0.615), px(h, 0.8), fontPath(true), textPath, px(w, 0.29), px(h, 0.35), px(h, 0.33),
             fontPath(false));
}

// Writes frames of the picture to path: an H.264 MP4 as the recorder would leave it (x264
// ultrafast, a key frame every second) or raw NV12. False when ffmpeg failed.
inline bool write(const QString& path, Picture picture, QSize size, int fps, int frames, Container container)
{
    const QString textPath = QFileInfo(path).absolutePath() + QStringLiteral("/busy-desktop-text.txt");
    QFile text(textPath);
    if (!text.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return false;
    for (int i = 1; i <= 160; ++i)
        text.write(QStringLiteral("    for (int i = %1; i < count; ++i) { total += values[i] * weight(i, %2); } // line %1\n")
                       .arg(i)
                       .arg(i * 7 % 13)
                       .toUtf8());
    text.close();
    QStringList arguments{QStringLiteral("-v"), QStringLiteral("error"), QStringLiteral("-y"),
                          QStringLiteral("-filter_complex"), graph(picture, size, fps, textPath),
                          QStringLiteral("-frames:v"), QString::number(frames)};
    if (container == Container::Mp4)
        arguments << QStringLiteral("-c:v") << QStringLiteral("libx264") << QStringLiteral("-preset")
                  << QStringLiteral("ultrafast") << QStringLiteral("-crf") << QStringLiteral("20") << QStringLiteral("-g")
                  << QString::number(fps) << QStringLiteral("-pix_fmt") << QStringLiteral("yuv420p");
    else
        arguments << QStringLiteral("-f") << QStringLiteral("rawvideo") << QStringLiteral("-pix_fmt")
                  << QStringLiteral("nv12");
    arguments << path;
    QProcess ffmpeg;
    ffmpeg.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    ffmpeg.start(QStringLiteral("ffmpeg"), arguments);
    return ffmpeg.waitForFinished(600000) && ffmpeg.exitStatus() == QProcess::NormalExit && ffmpeg.exitCode() == 0;
}

} // namespace BusyDesktop
