/*
 * Collects facts about the screens, capture devices, installation and run into QVariantMaps and
 * hands them to an IInfoEvent object when the recorder starts and exits. Small text helpers turn
 * sizes, device rows, offsets and edition strings into the wording that deviceMap() and userMap()
 * store. Start() sends two events on each launch and two more while the stored first-start flag
 * reads true, then clears it. StartWhenListed() holds Start() back until both device lists have
 * reported a refill. nameDevicesFrom() stands apart from the events and installs callbacks that
 * read the same lists.
 */
#include "InfoEventGeneral.h"

#include "recording/KorvantaEngine.h"
#include "services/DeviceInfo.h"
#include "services/IInfoEvent.h"
#include "services/OkuSettings.h"
#include "services/PropertyList.h"
#include "sources/CameraListModel.h"
#include "sources/MicrophoneListModel.h"

#include <QAbstractItemModel>
#include <QCoreApplication>
#include <QDateTime>
#include <QDebug>
#include <QDir>
#include <QFileInfo>
#include <QGuiApplication>
#include <QLocale>
#include <QScreen>
#include <QSet>
#include <QSysInfo>

#include <cmath>
#include <cstdlib>
#include <functional>
#include <memory>

namespace InfoEvent::General {

namespace {

const QString kFirstStartKey = QStringLiteral("first-start");
const QString kDefaultXUrlId = QStringLiteral("1-999999");

IInfoEvent* eventsOr(IInfoEvent* events)
{
    return events ? events : getInfoEvent();
}

// The names the list holds when asked.
template<typename Model, typename Record>
std::function<QStringList()> namesOf(const Model* list, QString (Record::*name)() const)
{
    // The rows are read anew at each call, so the names follow the list as it changes. The
    // captured pointer is plain: the list must exist whenever the function runs.
    return [list, name] {
        QStringList names;
        for (int row = 0; row < list->rowCount(); ++row)
            names << (list->deviceAt(row)->*name)();
        return names;
    };
}

int roleOf(const QAbstractItemModel* model, const QByteArray& roleName)
{
    const auto roles = model->roleNames();
    for (auto it = roles.cbegin(); it != roles.cend(); ++it) {
        if (it.value() == roleName)
            return it.key();
    }
    // No role carries the name. 0 would not do here, as that is Qt::DisplayRole.
    return -1;
}

}

QString attributionFilePath()
{
    return QDir::homePath()
        + QStringLiteral("/Library/Application Support/TollvaneDownloader/Tollvane_downloader_info.plist");
}

QString getXURLID()
{
    const QString path = attributionFilePath();
    const QString key = QStringLiteral("63");
    QString id;
    if (QFileInfo::exists(path)) {
        // Qt's native settings format here is INI, so the property list is read directly.
        const QMap<QString, QString> values = PropertyList::readFile(path);
        if (values.contains(key))
            id = values.value(key);
        else
            qDebug() << "downloader_info_file not found key " << key;
    } else {
        qDebug() << "downloader_info_file:" << path;
    }
    // A missing file, a missing key and an empty value all end in the default, so callers never
    // get an empty id.
    return id.isEmpty() ? kDefaultXUrlId : id;
}

QStringList screenResolutionTexts(const QList<ScreenSize>& screens)
{
    QStringList texts;
    int number = 1;
    for (const ScreenSize& screen : screens) {
        // Sizes come in logical units: a 1512x982 screen with ratio 2 gives "screen1(3024x1964)".
        // Rounding matters for fractional ratios, where 1366 at 1.25 is 1707.5 and becomes 1708.
        const int width = qRound(screen.logicalSize.width() * screen.devicePixelRatio);
        const int height = qRound(screen.logicalSize.height() * screen.devicePixelRatio);
        texts << QStringLiteral("screen%1(%2x%3)").arg(number++).arg(width).arg(height);
    }
    return texts;
}

QStringList deviceTexts(const QAbstractItemModel* model, const QByteArray& roleName, const QString& prefix)
{
    QStringList texts;
    if (!model)
        return texts;
    const int role = roleOf(model, roleName);
    for (int row = 0; row < model->rowCount(); ++row) {
        const QString name = model->data(model->index(row, 0), role).toString();
        // The name goes in last because each arg() call replaces the lowest place marker left, so
        // a device name that itself contains "%1" stays intact. Row 0 named "USB" with prefix
        // "mic" gives "mic1(USB)".
        texts << QStringLiteral("%1%2(%3)").arg(prefix).arg(row + 1).arg(name);
    }
    return texts;
}

QVariantMap deviceMap(KorvantaEngine* engine)
{
    QList<ScreenSize> screens;
    for (QScreen* screen : QGuiApplication::screens())
        screens.append({screen->size(), screen->devicePixelRatio()});
    // Without an engine both models stay null, and the map still carries its device keys, with
    // counts of 0 and empty lists.
    const QAbstractItemModel* microphones = engine ? engine->microphoneListModel() : nullptr;
    const QAbstractItemModel* cameras = engine ? engine->cameraListModel() : nullptr;
    QVariantMap map;
    map.insert(QStringLiteral("e_screen_number_ixo"), int(screens.size()));
    map.insert(QStringLiteral("e_screen_resolution_ixo"), screenResolutionTexts(screens));
    map.insert(QStringLiteral("e_mic_number_ixo"), microphones ? microphones->rowCount() : 0);
    map.insert(QStringLiteral("e_mic_type_ixo"), deviceTexts(microphones, "deviceName", QStringLiteral("mic")));
    map.insert(QStringLiteral("e_camera_number_ixo"), cameras ? cameras->rowCount() : 0);
    map.insert(QStringLiteral("e_camera_type_ixo"),
               deviceTexts(cameras, "cameraDisplayName", QStringLiteral("camera")));
    return map;
}

QString editionName(const QString& oemVersion)
{
    // Trimming comes first, or a leading blank would hide the underscore. Just one underscore is
    // removed: "__ab" gives "_ab", while "_" alone ends up empty and so "free".
    QString edition = oemVersion.trimmed();
    if (edition.startsWith(QLatin1Char('_')))
        edition.remove(0, 1);
    return edition.isEmpty() ? QStringLiteral("free") : edition;
}

QString timezoneText(int offsetSeconds)
{
    // The sign is dropped before dividing and taken again from the offset itself. -12600 gives 210
    // minutes and so "GMT-03:30"; 0 counts as positive, "GMT+00:00".
    const int minutes = std::abs(offsetSeconds) / 60;
    return QStringLiteral("GMT%1%2:%3")
        .arg(offsetSeconds >= 0 ? QStringLiteral("+") : QStringLiteral("-"))
        .arg(minutes / 60, 2, 10, QLatin1Char('0'))
        .arg(minutes % 60, 2, 10, QLatin1Char('0'));
}

QVariantMap userMap()
{
    OkuSettings* settings = OkuSettings::instance();
    const QString id = getXURLID();
    QVariantMap map;
    map.insert(QStringLiteral("Language"), settings->currentLanguageName());
    map.insert(QStringLiteral("Version"), editionName(settings->oemVersion()));
    map.insert(QStringLiteral("Version_Num"), QCoreApplication::applicationVersion());
    map.insert(QStringLiteral("Pageid"), id);
    map.insert(QStringLiteral("x-url"), id);
    map.insert(QStringLiteral("UE"), QStringLiteral("On"));
    map.insert(QStringLiteral("Country"), QLocale::territoryToString(QLocale::system().territory()));
    map.insert(QStringLiteral("Timezone"), timezoneText(QDateTime::currentDateTime().offsetFromUtc()));
    map.insert(QStringLiteral("OS"),
               QStringLiteral("%1 (%2)").arg(QSysInfo::prettyProductName(), QSysInfo::kernelVersion()));
    map.insert(QStringLiteral("BuildNumber"), settings->buildNumber());
    return map;
}

QVariantMap exitMap(int seconds, int status)
{
    return {
        {QStringLiteral("e_duration_ixo"), seconds},
        {QStringLiteral("e_code"), status},
        {QStringLiteral("e_status"), status == 0 ? QStringLiteral("Success") : QStringLiteral("Failed")},
    };
}

void Start(KorvantaEngine* engine, IInfoEvent* events)
{
    IInfoEvent* target = eventsOr(events);
    OkuSettings* settings = OkuSettings::instance();
    const QVariantMap startMap{
        {QStringLiteral("VersionNum"), QCoreApplication::applicationVersion()},
        {QStringLiteral("Build"), settings->buildNumber()},
    };
    target->sendInfoEx(QString(), QStringLiteral("Info_Start"), deviceMap(engine), QString());
    target->sendInfo(QStringLiteral("Launch"), QStringLiteral("Info_Start"), startMap, QString());
    // A flag that was never stored reads as true, which is what marks a first run.
    if (!settings->okuValueBool(kFirstStartKey, true))
        return;
    target->sendInfo(QStringLiteral("Install"), QStringLiteral("Info_Userinfo"), userMap(), QString());
    target->sendInfoEx(QString(), QStringLiteral("Info_FirstRun"), QVariantMap(), QString());
    settings->setOkuValue(kFirstStartKey, false);
}

void StartWhenListed(KorvantaEngine* engine, IInfoEvent* events)
{
    // Lives with the engine until both lists are in.
    auto* waiter = new QObject(engine);
    auto pending = std::make_shared<QSet<const QObject*>>();
    // The engine is used at once here, so unlike in Start() it must not be null.
    const QList<OwnedRecordListModel*> lists{engine->microphoneListModel(), engine->cameraListModel()};
    for (OwnedRecordListModel* list : lists) {
        pending->insert(list);
        QObject::connect(list, &OwnedRecordListModel::refilled, waiter, [engine, events, waiter, pending, list] {
            // remove() fails for a list that has already reported, so repeated refills count once.
            // If the microphones refill twice and then the cameras, the first call leaves one list
            // pending, the second returns early and the third runs Start().
            if (!pending->remove(list) || !pending->isEmpty())
                return;
            Start(engine, events);
            // The waiter is the context of both connections, so deleting it ends them. It goes
            // later because this lambda is still running on one of them.
            waiter->deleteLater();
        });
    }
}

void nameDevicesFrom(KorvantaEngine* engine)
{
    DeviceInfo::setMicrophoneNames(namesOf(engine->microphoneListModel(), &AudioDeviceInfo::name));
    DeviceInfo::setCameraNames(namesOf(engine->cameraListModel(), &CameraInfo::displayName));
    // The callbacks hold pointers to the engine's lists, so they are replaced with empty functions
    // when the engine goes.
    QObject::connect(engine, &QObject::destroyed, [] {
        DeviceInfo::setMicrophoneNames({});
        DeviceInfo::setCameraNames({});
    });
}

void Exit(int seconds, int status, IInfoEvent* events)
{
    IInfoEvent* target = eventsOr(events);
    target->sendInfoEx(QString(), QStringLiteral("Info_Exit"), exitMap(seconds, status), QString());
    target->sendInfo(QStringLiteral("Exit"), QStringLiteral("Info_Exit"), QVariantMap(), QString());
}

}
