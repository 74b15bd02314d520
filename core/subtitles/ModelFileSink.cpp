/*
 * Runs each write and hash step as a queued call on m_worker, whose thread handles them in order,
 * so finish() acts after the pieces appended before it. The file, hash and error text need no
 * lock: open() uses the file before the first call is queued, and the destructor touches them only
 * after the thread has ended.
 */
#include "subtitles/ModelFileSink.h"

#include "project/AtomicFileWriter.h"

#include <QCryptographicHash>
#include <QFile>

ModelFileSink::ModelFileSink(const QString& path, QObject* parent)
    : QObject(parent)
    , m_path(path)
    , m_worker(new QObject)
    , m_file(new QFile(path))
    , m_hash(new QCryptographicHash(QCryptographicHash::Sha256))
{
    m_worker->moveToThread(&m_thread);
    connect(&m_thread, &QThread::finished, m_worker, &QObject::deleteLater);
    m_thread.setObjectName(QStringLiteral("ModelFileSink"));
    m_thread.start();
}

ModelFileSink::~ModelFileSink()
{
    m_thread.quit();
    m_thread.wait();
    m_file->close();
    m_file->remove();
    delete m_file;
    delete m_hash;
}

bool ModelFileSink::open()
{
    // A link at the partial name would have the download written to its target.
    return AtomicFileWriter::dropLink(m_path) && m_file->open(QIODevice::WriteOnly | QIODevice::Truncate);
}

void ModelFileSink::append(const QByteArray& data)
{
    m_pending += data.size();
    QMetaObject::invokeMethod(m_worker, [this, data] {
        if (m_error.isEmpty()) {
            if (m_file->write(data) == data.size())
                m_hash->addData(data);
            else
                m_error = m_file->errorString();
        }
        // Lowered before the signal, so the reader sees the freed room when it wakes. Failed
        // pieces count down as well; otherwise the reader would stay held back and never reach
        // finish(), which reports the error.
        m_pending -= data.size();
        emit written();
    }, Qt::QueuedConnection);
}

void ModelFileSink::finish()
{
    QMetaObject::invokeMethod(m_worker, [this] {
        if (m_error.isEmpty() && !m_file->flush())
            m_error = m_file->errorString();
        m_file->close();
        if (m_error.isEmpty() && m_file->error() != QFileDevice::NoError)
            m_error = m_file->errorString();
        emit finished(m_error, m_hash->result().toHex());
    }, Qt::QueuedConnection);
}
