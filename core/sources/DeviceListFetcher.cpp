#include "sources/DeviceListFetcher.h"

#include "capture/SerialQueue.h"

#include <QDebug>
#include <QElapsedTimer>
#include <QThread>

#include <utility>

namespace {
// Records on their way back; those nobody took go with the last holder (a hand-back dropped
// with its receiver).
class RecordBatch
{
public:
    explicit RecordBatch(QList<QObject*> records)
        : m_records(std::move(records))
    {
    }
    ~RecordBatch() { qDeleteAll(m_records); }
    RecordBatch(const RecordBatch&) = delete;
    RecordBatch& operator=(const RecordBatch&) = delete;

    QList<QObject*> take() { return std::exchange(m_records, {}); }

private:
    QList<QObject*> m_records;
};
} // namespace

DeviceListFetcher::DeviceListFetcher(const QString& listName, Fetch fetch, Deliver deliver, QObject* parent)
    : QObject(parent)
    , m_listName(listName)
    , m_fetch(std::move(fetch))
    , m_deliver(std::move(deliver))
{
    m_limit.setSingleShot(true);
    // A coarse timer may fire 5 % early.
    m_limit.setTimerType(Qt::PreciseTimer);
    m_limit.setInterval(kLimitMs);
    connect(&m_limit, &QTimer::timeout, this, &DeviceListFetcher::giveUp);
}

DeviceListFetcher::~DeviceListFetcher()
{
    // The hand-back it posts is dropped with this object, and its records with it.
    if (m_worker)
        m_worker->shutdown();
}

void DeviceListFetcher::request()
{
    if (m_fetching) {
        m_again = true;
        return;
    }
    start();
}

void DeviceListFetcher::start()
{
    if (!m_worker)
        m_worker = std::make_unique<SerialQueue>(QStringLiteral("com.korvanta.devices"));
    m_fetching = true;
    m_again = false;
    m_limitLogged = false;
    m_fetched = false;
    m_limit.start();
    QElapsedTimer since;
    since.start();
    QThread* home = thread();
    m_worker->async([this, home, since] {
        QList<QObject*> records = m_fetch();
        const qint64 took = since.elapsed();
        for (QObject* record : std::as_const(records))
            record->moveToThread(home);
        auto batch = std::make_shared<RecordBatch>(std::move(records));
        m_fetched = true;
        QMetaObject::invokeMethod(this, [this, took, batch] { finish(took, batch->take()); }, Qt::QueuedConnection);
    });
}

void DeviceListFetcher::finish(qint64 tookMs, const QList<QObject*>& records)
{
    m_limit.stop();
    m_fetching = false;
    // An empty list after the limit changes nothing: the list was emptied then.
    const bool handBack = !m_limitLogged || !records.isEmpty();
    if (m_limitLogged && handBack)
        qInfo() << "[DeviceManager] 设备列表迟到" << tookMs << "ms 后取到:" << m_listName << "共" << records.size() << "项";
    else if (!m_limitLogged && tookMs >= kLimitMs)
        logLimit();
    if (handBack)
        m_deliver(records);
    if (m_again && !m_fetching)
        start();
}

void DeviceListFetcher::giveUp()
{
    // The list is in the queue behind this timer: only this thread was late.
    if (m_fetched)
        return;
    logLimit();
    m_deliver({});
}

void DeviceListFetcher::logLimit()
{
    m_limitLogged = true;
    qWarning() << "[DeviceManager] 设备列表" << kLimitMs / 1000 << "秒内未取到，按空列表处理:" << m_listName;
}
