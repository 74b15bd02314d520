#pragma once

#include <QByteArray>
#include <QObject>
#include <QString>
#include <QThread>

#include <atomic>

class QFile;
class QCryptographicHash;

// Writes a model download into its partial file and hashes it on a thread of its own, so the
// GUI thread only hands the pieces on. pending() tells how much is handed on but not yet
// written, for the reader to hold back while the disk is slower than the network.
class ModelFileSink : public QObject
{
    Q_OBJECT

public:
    explicit ModelFileSink(const QString& path, QObject* parent = nullptr);
    // Stops the thread and removes the file if it is still at its path (not moved into place).
    ~ModelFileSink() override;

    // Creates (truncates) the file; false when it cannot be made.
    bool open();
    void append(const QByteArray& data);
    // Writes what is left, closes the file and reports by finished().
    void finish();
    qint64 pending() const { return m_pending.load(); }
    QString path() const { return m_path; }

signals:
    // A piece reached the file.
    void written();
    // After finish(): error empty when every byte reached the disk; sha256 in lower-case hex.
    void finished(const QString& error, const QByteArray& sha256);

private:
    QString m_path;
    QThread m_thread;
    QObject* m_worker = nullptr; // lives on m_thread
    QFile* m_file = nullptr; // used on m_thread only once open
    QCryptographicHash* m_hash = nullptr;
    QString m_error;
    std::atomic<qint64> m_pending{0};
};
