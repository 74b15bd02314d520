/*
 * Answers QML image requests from hash tables in memory, keyed by window id or process name.
 * Writers go through changeCaches and readers through requestImage; both hold m_mutex while
 * touching the tables and test m_alive before and after locking. A separate static mutex guards
 * the pointer to the current provider, which the constructor sets and the destructor clears. The
 * URL helpers and parseId must agree on the same prefixes.
 */
#include "sources/KorvantaImageProvider.h"

KorvantaImageProvider* KorvantaImageProvider::s_instance = nullptr;
QMutex KorvantaImageProvider::s_instanceMutex;

KorvantaImageProvider::KorvantaImageProvider()
    : QQuickImageProvider(QQmlImageProviderBase::Image)
{
    // Set before the pointer is published, since instance() hides a provider whose flag is still
    // false.
    m_alive = true;
    QMutexLocker lock(&s_instanceMutex);
    s_instance = this;
}

KorvantaImageProvider::~KorvantaImageProvider()
{
    // Lowered before locking, so calls arriving from now on turn back at their first test. Taking
    // m_mutex then waits for a request that is already reading the tables.
    m_alive.exchange(false);
    QMutexLocker lock(&m_mutex);
    QMutexLocker instanceLock(&s_instanceMutex);
    // A provider made later has taken the place; it stays registered.
    if (s_instance == this)
        s_instance = nullptr;
}

KorvantaImageProvider* KorvantaImageProvider::instance()
{
    QMutexLocker lock(&s_instanceMutex);
    return s_instance && s_instance->m_alive ? s_instance : nullptr;
}

QImage KorvantaImageProvider::requestImage(const QString& id, QSize* size, const QSize& requestedSize)
{
    const auto nothing = [size] {
        if (size)
            *size = QSize(0, 0);
        return QImage();
    };
    if (!m_alive)
        return nothing();
    QMutexLocker lock(&m_mutex);
    // Tested again because destruction may have begun while this thread waited for the lock.
    if (!m_alive)
        return nothing();

    const ParsedId parsed = parseId(id);
    QImage image;
    switch (parsed.kind) {
    case RequestKind::Thumbnail:
        image = m_thumbnails.value(parsed.windowId);
        break;
    case RequestKind::Icon:
        image = m_icons.value(parsed.windowId);
        break;
    case RequestKind::ProcessIcon:
        image = m_processIcons.value(parsed.processName);
        break;
    case RequestKind::Invalid:
        break;
    }
    if (image.isNull())
        return nothing();
    // The stored size is reported, not the scaled one: a 1920 x 1080 image requested at 400 x 400
    // reports 1920 x 1080 and is returned as 400 x 225.
    if (size)
        *size = image.size();
    // Both sides must be positive to scale; a request for 200 x 0 gets the image in its stored
    // size.
    if (requestedSize.width() > 0 && requestedSize.height() > 0)
        return image.scaled(requestedSize, Qt::KeepAspectRatio, Qt::SmoothTransformation);
    return image;
}

// Runs one change to the tables under m_mutex. Once destruction has begun the change is dropped
// silently, and callers are not told.
template<typename Change>
void KorvantaImageProvider::changeCaches(Change change)
{
    if (!m_alive)
        return;
    QMutexLocker lock(&m_mutex);
    if (m_alive)
        change();
}

void KorvantaImageProvider::updateThumbnail(qint64 windowId, const QImage& image)
{
    changeCaches([&] { m_thumbnails.insert(windowId, image); });
}

void KorvantaImageProvider::removeThumbnail(qint64 windowId)
{
    changeCaches([&] { m_thumbnails.remove(windowId); });
}

void KorvantaImageProvider::updateIcon(qint64 windowId, const QImage& image)
{
    changeCaches([&] { m_icons.insert(windowId, image); });
}

void KorvantaImageProvider::removeIcon(qint64 windowId)
{
    changeCaches([&] { m_icons.remove(windowId); });
}

void KorvantaImageProvider::clear()
{
    changeCaches([&] {
        m_thumbnails.clear();
        m_icons.clear();
        m_processIcons.clear();
    });
}

KorvantaImageProvider::ParsedId KorvantaImageProvider::parseId(const QString& id)
{
    ParsedId parsed;
    const qsizetype slash = id.indexOf(QLatin1Char('/'));
    // Covers both a missing slash and an empty prefix; the result stays Invalid, which
    // requestImage answers with a null image.
    if (slash <= 0)
        return parsed;
    const QStringView prefix = QStringView(id).left(slash);
    const QString key = id.mid(slash + 1);
    if (prefix == u"thumbnail" || prefix == u"icon") {
        bool ok = false;
        // The key is everything after the first slash and must be a whole decimal number:
        // "icon/42" gives window 42, while "icon/4x" and "icon/42/7" stay Invalid.
        const qint64 windowId = key.toLongLong(&ok, 10);
        if (ok) {
            parsed.kind = prefix == u"thumbnail" ? RequestKind::Thumbnail : RequestKind::Icon;
            parsed.windowId = windowId;
        }
    } else if (prefix == u"process") {
        // The name is taken as it stands, further slashes included, so "process/a/b" asks for
        // "a/b".
        parsed.kind = RequestKind::ProcessIcon;
        parsed.processName = key;
    }
    return parsed;
}

QString KorvantaImageProvider::thumbnailUrl(qint64 windowId)
{
    // The engine strips the scheme and provider name, so for window 42 parseId receives
    // "thumbnail/42".
    return QStringLiteral("image://korvanta/thumbnail/%1").arg(windowId);
}

QString KorvantaImageProvider::iconUrl(qint64 windowId)
{
    return QStringLiteral("image://korvanta/icon/%1").arg(windowId);
}
