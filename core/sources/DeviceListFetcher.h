#pragma once

#include <QList>
#include <QObject>
#include <QString>
#include <QTimer>

#include <atomic>
#include <functional>
#include <memory>

class SerialQueue;

// Fetches one device list on a thread of its own and hands it back on this object's thread,
// so a sound server or device that is slow to answer, or never answers, holds up only that
// thread. One fetch runs at a time; requests during it ask for one more after it. A list the
// worker has not had within the limit is handed back empty, and logged; should it come later,
// it is handed back then. A busy receiving thread does not count against the limit.
class DeviceListFetcher : public QObject
{
    Q_OBJECT

public:
    // Runs on the worker; returns parentless records, which the hand-back takes over.
    using Fetch = std::function<QList<QObject*>()>;
    // Runs on this object's thread with records living on it.
    using Deliver = std::function<void(const QList<QObject*>& records)>;

    static constexpr int kLimitMs = 3000;

    // listName names the list in the log.
    DeviceListFetcher(const QString& listName, Fetch fetch, Deliver deliver, QObject* parent = nullptr);
    // Waits for a fetch that is running; what it finds is deleted.
    ~DeviceListFetcher() override;

    void request();
    bool isFetching() const { return m_fetching; }

private:
    void start();
    void finish(qint64 tookMs, const QList<QObject*>& records);
    void giveUp();
    void logLimit();

    const QString m_listName;
    const Fetch m_fetch;
    const Deliver m_deliver;
    std::unique_ptr<SerialQueue> m_worker;
    QTimer m_limit;
    // Set by the worker once its list is on the way back.
    std::atomic<bool> m_fetched{false};
    bool m_fetching = false;
    bool m_again = false;
    bool m_limitLogged = false;
};
