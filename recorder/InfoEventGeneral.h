#pragma once

#include <QList>
#include <QSizeF>
#include <QString>
#include <QStringList>
#include <QVariantMap>

class IInfoEvent;
class KorvantaEngine;
class QAbstractItemModel;

// What the recorder tells the usage-event object about itself at start and at exit.
namespace InfoEvent::General {

// The start events; on the very first run also the user information, after which
// "first-start" is stored false. Without an object the process-wide one is used.
void Start(KorvantaEngine* engine, IInfoEvent* events = nullptr);
// Start() once the engine's microphone and camera lists have each been refilled, which the
// workers that fetch them do within a few seconds.
void StartWhenListed(KorvantaEngine* engine, IInfoEvent* events = nullptr);
// The launch events' microphones and cameras (DeviceInfo) are named from the engine's lists,
// not through Qt Multimedia, for as long as the engine lives.
void nameDevicesFrom(KorvantaEngine* engine);
void Exit(int seconds, int status, IInfoEvent* events = nullptr);

// The attribution id a downloader may leave in the home folder, else "1-999999".
QString getXURLID();
QString attributionFilePath();

struct ScreenSize {
    QSizeF logicalSize;
    qreal devicePixelRatio = 1.0;
};
// "screen%1(%2x%3)" per screen, in device pixels.
QStringList screenResolutionTexts(const QList<ScreenSize>& screens);
// "<prefix>%1(%2)" per row of the model, the role's text; none without a model.
QStringList deviceTexts(const QAbstractItemModel* model, const QByteArray& roleName, const QString& prefix);
QVariantMap deviceMap(KorvantaEngine* engine);
QVariantMap userMap();
QVariantMap exitMap(int seconds, int status);
// The edition as the statistics name it: "_ab" → "ab", blank → "free".
QString editionName(const QString& oemVersion);
// "GMT+hh:mm" for a local offset from UTC in seconds.
QString timezoneText(int offsetSeconds);

}
