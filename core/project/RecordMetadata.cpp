/*
 * Holds the data of one recording project in memory and converts it to and from an indented JSON
 * file. A new recording starts with initialize(), which fixes the session id, folder and file
 * path; an existing one starts with load(), which parses the file, fills the members through
 * fromJson() and then takes folder and path from the file's location. save() runs the other way,
 * through toJson(). Clips and zoom events live in three list models made by the constructor, while
 * layers, events and paths are plain members. Layer changes and zooms are logged with timestamps
 * by the record methods, and the next save writes them out.
 */
#include "project/RecordMetadata.h"

#include "project/AtomicFileWriter.h"
#include "project/CameraClipListModel.h"
#include "project/JsonRead.h"
#include "project/LayerType.h"
#include "project/ProjectPaths.h"
#include "project/ReadWarnings.h"
#include "project/VideoClipListModel.h"
#include "project/ZoomEventListModel.h"

#include <QDebug>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>

#include <algorithm>

namespace {
const QString kExtension = QStringLiteral(".korvanta");

// An invalid time becomes an empty text, which fromJson() parses back to an invalid time, so an
// unset time survives a round trip. Qt::ISODate carries no milliseconds, so times are stored to
// the second.
QString timeText(const QDateTime& time)
{
    return time.isValid() ? time.toString(Qt::ISODate) : QString();
}

// Works for any list whose items have toJson(), and keeps the list's order.
template<typename List>
QJsonArray toJsonArray(const List& list)
{
    QJsonArray array;
    for (const auto& item : list)
        array.append(item.toJson());
    return array;
}
} // namespace

RecordMetadata::RecordMetadata(QObject* parent)
    : QObject(parent)
    , m_videoClips(new VideoClipListModel(this, nullptr))
    , m_zoomEvents(new ZoomEventListModel(this, nullptr))
    , m_cameraClips(new CameraClipListModel(this, nullptr))
{
}

RecordMetadata::~RecordMetadata() = default;

// Resets layers, events and the video, track and audio paths; settings and the three models keep
// what they hold. Returns false when the id is not a plain name or the assets folder cannot be
// made.
bool RecordMetadata::initialize(const QString& sessionId, const QString& rootDir)
{
    m_sessionId = sessionId;
    m_rootDir = rootDir;
    m_initialLayers.clear();
    m_events.clear();
    m_layerVideoPaths.clear();
    m_mouseTrackPaths.clear();
    m_audioPath.clear();
    m_microphonePath.clear();
    // Emptied before the id is checked, so that after a refused id metadataFilePath() returns
    // nothing instead of the previous project's file.
    m_filePath.clear();
    if (!ProjectPaths::isPlainName(sessionId)) {
        qWarning() << "会话 ID 不能用作文件名:" << sessionId;
        return false;
    }
    // With root "/rec" and session "a1" the file is "/rec/a1.korvanta" and the assets folder
    // "/rec/assets/a1". mkpath() also creates missing parents and succeeds when the folder is
    // already there.
    m_filePath = QDir(rootDir).filePath(sessionId + kExtension);
    const QString assets = assetsDir();
    if (!QDir().mkpath(assets)) {
        qWarning() << "无法创建资源目录:" << assets;
        return false;
    }
    return true;
}

QString RecordMetadata::assetsDir() const
{
    // A session id that is not a plain name never becomes part of a path; a loaded project
    // then keeps its assets under its file's own name.
    QString name = m_sessionId;
    // A session id "a/b" loaded from "/rec/demo.korvanta" gives "/rec/assets/demo". The file's
    // name has to pass the same test: "my.demo.korvanta" has the base name "my.demo", whose dot is
    // not allowed, so the result is empty.
    if (!ProjectPaths::isPlainName(name) && !m_filePath.isEmpty())
        name = QFileInfo(m_filePath).completeBaseName();
    if (!ProjectPaths::isPlainName(name))
        return {};
    return QDir(m_rootDir).filePath(QStringLiteral("assets/") + name);
}

QString RecordMetadata::metadataFilePath() const
{
    // A known path wins over the session id, so a project file that was renamed is saved back
    // under its new name.
    if (!m_filePath.isEmpty())
        return m_filePath;
    if (!ProjectPaths::isPlainName(m_sessionId))
        return {};
    return QDir(m_rootDir).filePath(m_sessionId + kExtension);
}

// saved() is emitted only once the writer reports Written; both failures are logged and return
// false without touching any member.
bool RecordMetadata::save()
{
    const QString path = metadataFilePath();
    QString error;
    switch (AtomicFileWriter::write(path, QJsonDocument(toJson()).toJson(QJsonDocument::Indented),
                                    &error)) {
    case AtomicFileWriter::Result::OpenFailed:
        qWarning() << "无法打开元数据文件进行写入:" << path;
        return false;
    case AtomicFileWriter::Result::WriteFailed:
        qWarning() << "写入元数据文件失败:" << path << error;
        return false;
    case AtomicFileWriter::Result::Written:
        break;
    }
    qDebug() << "[Meta] 已保存:" << path;
    emit saved();
    return true;
}

// A file that cannot be opened or parsed, or that fromJson() refuses, leaves the members as they
// were, and loaded() is not emitted.
bool RecordMetadata::load(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        qWarning() << "无法打开元数据文件:" << path;
        return false;
    }
    const QByteArray text = file.readAll();
    file.close();
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(text, &error);
    if (error.error != QJsonParseError::NoError) {
        qWarning() << "JSON 解析错误:" << error.errorString();
        return false;
    }
    // Has to be open before fromJson() runs, so that replaced values are gathered into one
    // warning; it reports when load() returns.
    ReadWarnings warnings(path);
    // A document whose top level is an array gives an empty object here, which fromJson() refuses
    // for its missing keys.
    if (!fromJson(document.object()))
        return false;
    // Set only after the content was accepted, so a failed load does not redirect the next save()
    // to the rejected file.
    const QFileInfo info(path);
    m_rootDir = info.absolutePath();
    m_filePath = info.absoluteFilePath();
    qDebug() << "[Meta] 已加载:" << path << "根目录:" << m_rootDir;
    emit loaded();
    return true;
}

QJsonObject RecordMetadata::toJson() const
{
    QJsonObject layerVideoPaths;
    for (auto it = m_layerVideoPaths.cbegin(); it != m_layerVideoPaths.cend(); ++it)
        layerVideoPaths.insert(it.key(), it.value());
    // JSON keys are text, so screen index 2 is stored as "2" and turned back into a number by
    // fromJson().
    QJsonObject mouseTrackPaths;
    for (auto it = m_mouseTrackPaths.cbegin(); it != m_mouseTrackPaths.cend(); ++it)
        mouseTrackPaths.insert(QString::number(it.key()), it.value());

    // QJsonObject keeps its keys sorted, so the order of the entries here does not decide their
    // order in the file.
    QJsonObject json{
        {QStringLiteral("version"), QStringLiteral("1.0")},
        {QStringLiteral("sessionId"), m_sessionId},
        {QStringLiteral("canvasSize"),
         QJsonObject{{QStringLiteral("width"), m_canvasSize.width()},
                     {QStringLiteral("height"), m_canvasSize.height()}}},
        {QStringLiteral("canvasPadding"), m_canvasPadding},
        {QStringLiteral("canvasRatio"), m_canvasRatio},
        {QStringLiteral("frameRate"), m_frameRate},
        {QStringLiteral("startTime"), timeText(m_startTime)},
        {QStringLiteral("endTime"), timeText(m_endTime)},
        {QStringLiteral("duration"), m_duration},
        {QStringLiteral("subtitle"), m_subtitle.toJson()},
        {QStringLiteral("initialLayers"), toJsonArray(m_initialLayers)},
        {QStringLiteral("events"), toJsonArray(m_events)},
        {QStringLiteral("layerVideoPaths"), layerVideoPaths},
        {QStringLiteral("mouseTrackPaths"), mouseTrackPaths},
        {QStringLiteral("muteSystemAudio"), m_muteSystemAudio},
        {QStringLiteral("muteMicrophone"), m_muteMicrophone},
        {QStringLiteral("background"), m_background.toJson()},
        {QStringLiteral("cursorStyleId"), m_cursorStyleId},
        {QStringLiteral("cursorScale"), m_cursorScale},
        {QStringLiteral("renderMouse"), m_renderMouse},
        {QStringLiteral("screenAnimationStyle"), m_screenAnimationStyle},
        {QStringLiteral("cursorAnimationStyle"), m_cursorAnimationStyle},
        {QStringLiteral("clickEffectType"), m_clickEffectType},
        {QStringLiteral("layerShadow"), m_layerShadow},
        {QStringLiteral("slices"), toJsonArray(m_videoClips->clips())},
        {QStringLiteral("zoomEvents"), toJsonArray(m_zoomEvents->clips())},
        {QStringLiteral("cameraClips"), toJsonArray(m_cameraClips->clips())},
    };
    // These keys are left out of the file when their text is empty, instead of being written as
    // empty strings.
    const std::pair<QString, QString> optionalTexts[] = {
        {QStringLiteral("audioPath"), m_audioPath},
        {QStringLiteral("microphonePath"), m_microphonePath},
        {QStringLiteral("thumbnailPath"), m_thumbnailPath},
        {QStringLiteral("projectName"), m_projectName},
    };
    for (const auto& [key, text] : optionalTexts) {
        if (!text.isEmpty())
            json.insert(key, text);
    }
    // Only when set, so that other recordings' files stay as they were.
    if (m_cursorInPicture)
        json.insert(QStringLiteral("cursorInPicture"), true);
    return json;
}

// Keys must match those in toJson(). Only the presence of version and sessionId is required; the
// version's value is not compared. The check precedes the first assignment, so a refused object
// changes nothing.
bool RecordMetadata::fromJson(const QJsonObject& json)
{
    using namespace JsonRead;
    if (!json.contains(QStringLiteral("version")) || !json.contains(QStringLiteral("sessionId"))) {
        qWarning() << "无效的元数据格式";
        return false;
    }

    // Taken as written, even when it is no plain name; assetsDir() and metadataFilePath() test it
    // before it can become part of a path.
    m_sessionId = string(json, QStringLiteral("sessionId"));
    // Must be read before the camera clips further down, which are parsed against this size.
    m_canvasSize = size(json.value(QStringLiteral("canvasSize")));
    m_frameRate = integer(json, QStringLiteral("frameRate"), 30);
    if (m_frameRate <= 0) {
        // Frame times are divided by it.
        qWarning() << "工程文件中的帧率无效，已改用 30:" << m_frameRate;
        m_frameRate = 30;
    }
    // Same range as setCanvasPadding(): a stored 50 becomes 35 and a stored -5 becomes 0.
    m_canvasPadding = std::clamp(integer(json, QStringLiteral("canvasPadding"), 0), 0, 35);
    m_canvasRatio = integer(json, QStringLiteral("canvasRatio"), EditEnums::OriginalSize);
    m_startTime = QDateTime::fromString(string(json, QStringLiteral("startTime")), Qt::ISODate);
    m_endTime = QDateTime::fromString(string(json, QStringLiteral("endTime")), Qt::ISODate);
    m_duration = time(json, QStringLiteral("duration"));

    // Lists and maps are emptied first, since loading into an object that already holds a project
    // would otherwise mix the two.
    m_initialLayers.clear();
    for (const QJsonValue& value : json.value(QStringLiteral("initialLayers")).toArray())
        m_initialLayers.append(LayerSnapshot::fromJson(value.toObject()));
    m_events.clear();
    for (const QJsonValue& value : json.value(QStringLiteral("events")).toArray())
        m_events.append(LayerEvent::fromJson(value.toObject()));

    m_layerVideoPaths.clear();
    const QJsonObject videoPaths = json.value(QStringLiteral("layerVideoPaths")).toObject();
    for (auto it = videoPaths.begin(); it != videoPaths.end(); ++it)
        m_layerVideoPaths.insert(it.key(), it.value().toString());
    m_mouseTrackPaths.clear();
    const QJsonObject trackPaths = json.value(QStringLiteral("mouseTrackPaths")).toObject();
    // A key that is not a decimal number converts to 0, so its path is filed under screen 0.
    for (auto it = trackPaths.begin(); it != trackPaths.end(); ++it)
        m_mouseTrackPaths.insert(it.key().toInt(nullptr, 10), it.value().toString());

    m_audioPath = string(json, QStringLiteral("audioPath"));
    m_microphonePath = string(json, QStringLiteral("microphonePath"));
    m_muteSystemAudio = boolean(json, QStringLiteral("muteSystemAudio"), false);
    m_muteMicrophone = boolean(json, QStringLiteral("muteMicrophone"), false);
    // Background, subtitle and camera clips are replaced only when their key is present; without
    // it the object keeps what it had. Zoom events and slices are replaced either way, with an
    // empty list when the key is missing.
    if (json.contains(QStringLiteral("background")))
        m_background = BackgroundMetadata::fromJson(json.value(QStringLiteral("background")).toObject());

    m_cursorStyleId = string(json, QStringLiteral("cursorStyleId"), QStringLiteral("0"));
    // Converted to float first because std::clamp needs all its arguments to be of one type. A
    // stored 12 becomes 8 and 0.5 becomes 1.
    m_cursorScale = std::clamp(float(number(json, QStringLiteral("cursorScale"), 3.0)), 1.0f, 8.0f);
    m_renderMouse = boolean(json, QStringLiteral("renderMouse"), true);
    m_cursorInPicture = boolean(json, QStringLiteral("cursorInPicture"), false);
    m_screenAnimationStyle = integer(json, QStringLiteral("screenAnimationStyle"), 0);
    m_cursorAnimationStyle = integer(json, QStringLiteral("cursorAnimationStyle"), 1);
    m_clickEffectType = integer(json, QStringLiteral("clickEffectType"), 0);
    m_layerShadow = std::clamp(float(number(json, QStringLiteral("layerShadow"), 0.2)), 0.0f, 1.0f);
    m_thumbnailPath = string(json, QStringLiteral("thumbnailPath"));
    m_projectName = string(json, QStringLiteral("projectName"));

    QList<ZoomEvent> zoomEvents;
    for (const QJsonValue& value : json.value(QStringLiteral("zoomEvents")).toArray())
        zoomEvents.append(ZoomEvent::fromJson(value.toObject()));
    // Zoom events reach their model as one complete list, unlike the slices and camera clips,
    // which are added one at a time.
    m_zoomEvents->resetClips(zoomEvents);

    if (json.contains(QStringLiteral("subtitle")))
        m_subtitle = SubtitleMetadata::fromJson(json.value(QStringLiteral("subtitle")).toObject());

    // The model is emptied by range, from row 0 for its whole count, before the file's slices go
    // in.
    m_videoClips->remove(0, m_videoClips->count());
    for (const QJsonValue& value : json.value(QStringLiteral("slices")).toArray())
        m_videoClips->addClip(VideoClip::fromJson(value.toObject()));

    if (json.contains(QStringLiteral("cameraClips"))) {
        m_cameraClips->clear();
        for (const QJsonValue& value : json.value(QStringLiteral("cameraClips")).toArray())
            m_cameraClips->addClip(CameraClip::fromJson(value.toObject(), m_canvasSize));
    }
    return true;
}

void RecordMetadata::setCanvasPadding(int padding)
{
    m_canvasPadding = std::clamp(padding, 0, 35);
}

void RecordMetadata::setLayerVideoPath(const QString& layerId, const QString& path)
{
    m_layerVideoPaths.insert(layerId, path);
}

// A second path for the same screen index replaces the first.
void RecordMetadata::setMouseTrackPath(int screenIndex, const QString& path)
{
    m_mouseTrackPaths.insert(screenIndex, path);
}

void RecordMetadata::setCursorScale(float scale)
{
    m_cursorScale = std::clamp(scale, 1.0f, 8.0f);
}

void RecordMetadata::modifyLayerShadow(float shadow)
{
    m_layerShadow = std::clamp(shadow, 0.0f, 1.0f);
}

// Applies to each screen layer of the initial layers and to no other kind. Snapshots already
// stored in events keep their old radius.
void RecordMetadata::setSceenCornerRadius(float radius)
{
    for (LayerSnapshot& layer : m_initialLayers) {
        if (layer.layerType == LayerType_Screen)
            layer.cornerRadius = radius;
    }
}

// All screen layers receive the same region; without a screen layer nothing changes.
void RecordMetadata::setCropRegion(const QRect& region)
{
    for (LayerSnapshot& layer : m_initialLayers) {
        if (layer.layerType == LayerType_Screen)
            layer.sourceRegion = region;
    }
}

// Replaces the layer with this id in place, keeping its position in the list, or appends a new
// one; an empty id is ignored. The search uses layerId but the snapshot is stored with its own id,
// so the two must be equal for a later call to find it again.
void RecordMetadata::setInitialLayer(const QString& layerId, const LayerSnapshot& snapshot)
{
    if (layerId.isEmpty())
        return;
    for (LayerSnapshot& layer : m_initialLayers) {
        if (layer.layerId == layerId) {
            layer = snapshot;
            return;
        }
    }
    m_initialLayers.append(snapshot);
}

// Gives a copy of the first camera layer, or a default snapshot when there is none, so changing
// the result does not change the project.
LayerSnapshot RecordMetadata::cameraLayer() const
{
    for (const LayerSnapshot& layer : m_initialLayers) {
        if (layer.layerType == LayerType_Camera)
            return layer;
    }
    return {};
}

// Returned by value: edits to the list do not reach the model, unlike the reference used in
// recordZoomEventEnd().
QList<ZoomEvent> RecordMetadata::zoomEvents() const
{
    return m_zoomEvents->clips();
}

// The event is stored before the signal goes out, so a directly connected slot already finds it at
// the end of the list.
void RecordMetadata::appendEvent(const LayerEvent& event)
{
    m_events.append(event);
    emit eventRecorded(event);
}

void RecordMetadata::recordLayerAdded(qint64 timestamp, const LayerSnapshot& snapshot)
{
    LayerEvent event;
    event.timestamp = timestamp;
    event.operationType = LayerEvent::Added;
    event.layerId = snapshot.layerId;
    event.snapshot = snapshot;
    appendEvent(event);
}

// The snapshot stays at its default here; a removal is identified by the layer id alone.
void RecordMetadata::recordLayerRemoved(qint64 timestamp, const QString& layerId)
{
    LayerEvent event;
    event.timestamp = timestamp;
    event.operationType = LayerEvent::Removed;
    event.layerId = layerId;
    appendEvent(event);
}

void RecordMetadata::recordLayerModified(qint64 timestamp, const QString& layerId,
                                         const QString& property, const QVariant& oldValue,
                                         const QVariant& newValue, const LayerSnapshot& snapshot)
{
    LayerEvent event;
    event.timestamp = timestamp;
    event.operationType = LayerEvent::Modified;
    event.layerId = layerId;
    event.snapshot = snapshot;
    event.modifiedProperty = property;
    event.oldValue = oldValue;
    event.newValue = newValue;
    appendEvent(event);
}

// A start is ignored while another event is still open, which a negative end marks, or when it
// falls within a finished one, both ends included. With an event from 1000 to 3000, a start at
// 3000 is dropped and one at 3001 adds a new event.
void RecordMetadata::recordZoomEventStart(qint64 timestamp, double zoom)
{
    for (const ZoomEvent& event : m_zoomEvents->clips()) {
        const bool open = event.startMs() >= 0 && event.endMs() < 0;
        const bool covers = event.startMs() >= 0 && event.endMs() >= 0
                            && event.startMs() <= timestamp && timestamp <= event.endMs();
        if (open || covers)
            return;
    }
    ZoomEvent event;
    event.setStartMs(timestamp);
    event.setZooms(zoom);
    m_zoomEvents->addZoomEvent(event);
}

// Closes the open event nearest the end of the list and stops there; with none open, nothing
// happens.
void RecordMetadata::recordZoomEventEnd(qint64 timestamp)
{
    // Must stay a reference, since setEndMs() below writes straight into this list.
    QList<ZoomEvent>& events = m_zoomEvents->clips();
    for (auto it = events.rbegin(); it != events.rend(); ++it) {
        if (it->startMs() >= 0 && it->endMs() < 0) {
            it->setEndMs(timestamp);
            return;
        }
    }
}
