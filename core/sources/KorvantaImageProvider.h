#pragma once

#include <QHash>
#include <QImage>
#include <QMutex>
#include <QQuickImageProvider>
#include <QString>

#include <atomic>

// Window thumbnails and icons that exist only in memory, served to QML as
// "image://korvanta/thumbnail/<window id>" and "image://korvanta/icon/<window id>". One per
// process, registered with its QML engine, which owns it; QML reads it from its image thread.
class KorvantaImageProvider : public QQuickImageProvider
{
public:
    enum class RequestKind { Invalid, Thumbnail, Icon, ProcessIcon };

    struct ParsedId
    {
        RequestKind kind = RequestKind::Invalid;
        qint64 windowId = 0;
        QString processName;
    };

    KorvantaImageProvider();
    ~KorvantaImageProvider() override;

    // The registered provider, null once its destruction has begun.
    static KorvantaImageProvider* instance();

    QImage requestImage(const QString& id, QSize* size, const QSize& requestedSize) override;

    void updateThumbnail(qint64 windowId, const QImage& image);
    void removeThumbnail(qint64 windowId);
    void updateIcon(qint64 windowId, const QImage& image);
    void removeIcon(qint64 windowId);
    void clear();

    static ParsedId parseId(const QString& id);
    // The URLs under which QML finds a window's pictures.
    static QString thumbnailUrl(qint64 windowId);
    static QString iconUrl(qint64 windowId);

private:
    template<typename Change>
    void changeCaches(Change change);

    QHash<qint64, QImage> m_thumbnails;
    QHash<qint64, QImage> m_icons;
    QHash<QString, QImage> m_processIcons;
    QMutex m_mutex;
    std::atomic<bool> m_alive {false};

    static KorvantaImageProvider* s_instance;
    static QMutex s_instanceMutex;
};
