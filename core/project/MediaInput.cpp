/*
 * Opens one local file as an FFmpeg input context under fixed protocol and demuxer whitelists.
 */
#include "project/MediaInput.h"

#include <QFileInfo>

extern "C" {
#include <libavformat/avformat.h>
#include <libavutil/dict.h>
}

int MediaInput::open(AVFormatContext** context, const QString& path, Kind kind)
{
    *context = nullptr;
    // The explicit prefix keeps a colon in the path from being read as another protocol.
    const QByteArray url = QStringLiteral("file:%1").arg(QFileInfo(path).absoluteFilePath()).toUtf8();
    AVDictionary* options = nullptr;
    av_dict_set(&options, "protocol_whitelist", "file", 0);
    av_dict_set(&options, "format_whitelist",
                kind == Kind::RecordingOrWave ? "mov,mp4,m4a,3gp,3g2,mj2,wav" : "mov,mp4,m4a,3gp,3g2,mj2", 0);
    const int result = avformat_open_input(context, url.constData(), nullptr, &options);
    // avformat_open_input leaves unconsumed entries in the dictionary, so it is freed on success
    // and failure alike.
    av_dict_free(&options);
    if (result < 0)
        *context = nullptr;
    return result;
}
