#pragma once

#include <QByteArray>
#include <QHash>
#include <QString>

// The speech model files the generator offers: their names, where they are downloaded from,
// and the SHA-256 each download must have before it is put in place.
class SpeechModelCatalog
{
public:
    SpeechModelCatalog();

    // "ggml-base.bin" for 0 and any unknown value, "ggml-small.bin" for 1, "ggml-medium.bin" for 2.
    static QString fileName(int modelType);
    // The built-in repository, an HTTPS folder ending in "/resolve/main/".
    static QString defaultRepositoryUrl();

    QString repositoryUrl() const { return m_repositoryUrl; }
    void setRepositoryUrl(const QString& url) { m_repositoryUrl = url; }
    // Lower-case hexadecimal SHA-256 of a file name; empty for a file not in the table.
    QByteArray sha256(const QString& fileName) const { return m_sha256.value(fileName); }
    void setSha256(const QString& fileName, const QByteArray& hexDigest);
    // The most a download of the file may bring: a little above its published size, or, for a
    // file of unknown size, above the largest model's.
    static qint64 maxBytes(const QString& fileName);

private:
    QString m_repositoryUrl;
    QHash<QString, QByteArray> m_sha256;
};
