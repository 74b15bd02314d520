/*
 * Keeps what a model download needs in tables keyed by file name. A further model needs an entry
 * in fileName(), in the constructor's digests and in the sizes of maxBytes(); a name added through
 * setSha256() alone gets the fallback size.
 */
#include "subtitles/SpeechModelCatalog.h"

SpeechModelCatalog::SpeechModelCatalog()
    : m_repositoryUrl(defaultRepositoryUrl())
{
    // The published ggml files of the speech library.
    m_sha256.insert(QStringLiteral("ggml-base.bin"),
                    "60ed5bc3dd14eea856493d334349b405782ddcaf0028d4b5df4088345fba2efe");
    m_sha256.insert(QStringLiteral("ggml-small.bin"),
                    "1be3a9b2063867b937e64e2ec7483364a79917e157fa98c5d94b5c1fffea987b");
    m_sha256.insert(QStringLiteral("ggml-medium.bin"),
                    "6c14d5adee5f86394037b4e4e8b59f1673b6cee10e3cf0b11bbdbee79c156208");
}

QString SpeechModelCatalog::fileName(int modelType)
{
    switch (modelType) {
    case 1:
        return QStringLiteral("ggml-small.bin");
    case 2:
        return QStringLiteral("ggml-medium.bin");
    default:
        return QStringLiteral("ggml-base.bin");
    }
}

QString SpeechModelCatalog::defaultRepositoryUrl()
{
    return QStringLiteral("https://huggingface.co/ggerganov/whisper.cpp/resolve/main/");
}

void SpeechModelCatalog::setSha256(const QString& fileName, const QByteArray& hexDigest)
{
    // Replaces a digest already listed for the name.
    m_sha256.insert(fileName, hexDigest.toLower());
}

qint64 SpeechModelCatalog::maxBytes(const QString& fileName)
{
    // The published sizes of the files above.
    static const QHash<QString, qint64> sizes = {
        {QStringLiteral("ggml-base.bin"), 147951465},
        {QStringLiteral("ggml-small.bin"), 487601967},
        {QStringLiteral("ggml-medium.bin"), 1533763059},
    };
    // The qint64 matters: 3300 MiB is 3460300800 bytes, more than an int holds.
    const qint64 size = sizes.value(fileName, qint64(3300) * 1024 * 1024);
    // Adds a twentieth and 1 MiB: 147951465 bytes for the base model become 156397614.
    return size + size / 20 + 1024 * 1024;
}
