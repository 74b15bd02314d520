// The start-up and exit statistics: what goes to the usage-event object, and when.
#include "InfoEventGeneral.h"

#include "FetchedLists.h"
#include "LavfiCameraBackend.h"
#include "capture/CameraCapture.h"
#include "recording/KorvantaEngine.h"
#include "services/DeviceInfo.h"
#include "services/IInfoEvent.h"
#include "services/OkuSettings.h"
#include "sources/MicrophoneListModel.h"

#include <QCoreApplication>
#include <QDir>
#include <QGuiApplication>
#include <QScreen>
#include <QSysInfo>
#include <QFile>
#include <QStandardItemModel>
#include <gtest/gtest.h>

#include <algorithm>
#include <ctime>
#include <memory>

namespace {

// One send as it arrived. kind holds the name of the method called, which tells apart two sends
// with the same activity; the fourth argument of both methods is not kept.
struct Call {
    QString kind;
    QString window;
    QString activity;
    QVariantMap attributes;
};

// Stands in for the usage-event object and keeps what it was given.
class RecordingInfoEvent : public IInfoEvent
{
public:
    void initialize(const QString&, const QString&, const QString&) override {}
    void sendInfo(const QString& window, const QString& activity, const QVariantMap& attributes,
                  const QString&) override
    {
        calls.append({QStringLiteral("sendInfo"), window, activity, attributes});
    }
    void sendInfoEx(const QString& window, const QString& activity, const QVariantMap& attributes,
                    const QString&) override
    {
        calls.append({QStringLiteral("sendInfoEx"), window, activity, attributes});
    }
    // Not recorded, so the call counts the tests expect cover sendInfo and sendInfoEx alone.
    void profileIncrement(const QString&, int) override {}
    void waitForExit(int) override {}
    bool isInitialized() const override { return true; }

    QList<Call> calls;
};

using namespace InfoEvent::General;

TEST(InfoEventGeneral, ScreenTextsAreInDevicePixels)
{
    // Each side is the logical size times the scale, rounded to a whole pixel: 1280 x 800 at 1.5
    // gives 1920x1200, and a width of 1366.5 at 1.0 gives 1367. Numbering starts at one and
    // follows the list; no screens give no texts.
    struct Case {
        QList<ScreenSize> screens;
        QStringList expected;
    } cases[] = {
        {{{QSizeF(1440, 900), 2.0}}, {"screen1(2880x1800)"}},
        {{{QSizeF(1920, 1080), 1.0}, {QSizeF(1280, 800), 1.5}}, {"screen1(1920x1080)", "screen2(1920x1200)"}},
        {{{QSizeF(1366.5, 768), 1.0}}, {"screen1(1367x768)"}},
        {{}, {}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(screenResolutionTexts(c.screens), c.expected);
}

TEST(InfoEventGeneral, DeviceTextsNameRowsFromOne)
{
    EXPECT_TRUE(deviceTexts(nullptr, "deviceName", "mic").isEmpty());
    QStandardItemModel model;
    // deviceTexts() is given the role's name, not its number, so the model must publish the name,
    // and the number here must match the one used in setData() below.
    model.setItemRoleNames({{Qt::UserRole + 2, "deviceName"}});
    for (const char* name : {"Built-in", "USB Mic"}) {
        auto* item = new QStandardItem;
        item->setData(QString::fromLatin1(name), Qt::UserRole + 2);
        model.appendRow(item);
    }
    EXPECT_EQ(deviceTexts(&model, "deviceName", "mic"), QStringList({"mic1(Built-in)", "mic2(USB Mic)"}));
}

TEST(InfoEventGeneral, EditionAndTimezoneTexts)
{
    // Surrounding spaces go first, then a single leading underscore, and whatever is left empty
    // becomes "free". So " _x " turns into "_x" and then "x", "_" ends up as "free", and "__a"
    // keeps its second underscore.
    const std::pair<QString, QString> editions[] = {
        {"_ab", "ab"}, {"ab", "ab"}, {"", "free"}, {"   ", "free"}, {" _x ", "x"}, {"_", "free"}, {"__a", "_a"}};
    for (const auto& [oem, name] : editions)
        EXPECT_EQ(editionName(oem), name) << oem.toStdString();
    // Offsets are seconds east of Greenwich. The sign belongs to the whole offset, not to the
    // hours alone: -12600 seconds is 3 hours 30 minutes west and must read -03:30, with the
    // minutes neither negative nor rounded into another hour.
    const std::pair<int, QString> zones[] = {
        {-(3 * 3600 + 30 * 60), "GMT-03:30"}, {0, "GMT+00:00"}, {5 * 3600 + 45 * 60, "GMT+05:45"},
        {14 * 3600, "GMT+14:00"}, {-12 * 3600, "GMT-12:00"}};
    for (const auto& [offset, text] : zones)
        EXPECT_EQ(timezoneText(offset), text) << offset;
}

TEST(InfoEventGeneral, LocalTimezoneIsReported)
{
    const QByteArray saved = qgetenv("TZ");
    // POSIX TZ strings count westward as positive, so "3:30" after the bracketed name means 3
    // hours 30 minutes behind UTC and is reported with a minus sign.
    const std::pair<const char*, const char*> zones[] = {{"<-0330>3:30", "GMT-03:30"}, {"UTC0", "GMT+00:00"}};
    for (const auto& [tz, text] : zones) {
        qputenv("TZ", tz);
        // Makes the C library read the changed TZ again; without it the previous zone could stay
        // in force.
        tzset();
        EXPECT_EQ(userMap().value("Timezone").toString(), QString::fromLatin1(text)) << tz;
    }
    qputenv("TZ", saved);
    tzset();
}

TEST(InfoEventGeneral, AttributionIdComesFromThePropertyList)
{
    const QString path = attributionFilePath();
    // With no file the fallback id must come back, and the user map carries the same id under two
    // keys. This has to run before the loop below writes the file.
    QFile::remove(path);
    EXPECT_EQ(getXURLID(), "1-999999");
    EXPECT_EQ(userMap().value("Pageid").toString(), "1-999999");
    EXPECT_EQ(userMap().value("x-url").toString(), "1-999999");

    ASSERT_TRUE(QDir().mkpath(QFileInfo(path).absolutePath()));
    // The id is the value that follows key 63, whether a string or an integer. A missing key, an
    // empty value or text that is not a property list gives the fallback. In the last case the XML
    // breaks only after the value has been read, so 5-5 still counts.
    const std::pair<QByteArray, QString> files[] = {
        {"<?xml version=\"1.0\"?><plist version=\"1.0\"><dict><key>62</key><string>x</string>"
         "<key>63</key><string>7-123456</string></dict></plist>", "7-123456"},
        {"<plist><dict><key>63</key><integer>42</integer></dict></plist>", "42"},
        {"<plist><dict><key>64</key><string>7-1</string></dict></plist>", "1-999999"},
        {"<plist><dict><key>63</key><string></string></dict></plist>", "1-999999"},
        {"[General]\n63=9-9\n", "1-999999"},
        {"<plist><dict><key>63</key><string>5-5</string><<<", "5-5"},
    };
    for (const auto& [content, id] : files) {
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(content);
        // Closing flushes the content to disk, which getXURLID() needs since it reads the file by
        // its path. Truncating on open keeps the tail of a longer earlier case out of a shorter
        // one.
        file.close();
        EXPECT_EQ(getXURLID(), id) << content.constData();
    }
    QFile::remove(path);
}

TEST(InfoEventGeneral, FirstStartSendsUserInformationOnce)
{
    // A fresh home: the key is missing, which means a first start.
    ASSERT_FALSE(OkuSettings::instance()->okuValue("first-start").isValid());
    RecordingInfoEvent events;
    Start(nullptr, &events);
    // The order matters as well as the number, since the checks below pick calls by index: two
    // launch events, then the two that belong to a first start.
    ASSERT_EQ(events.calls.size(), 4);
    const std::tuple<QString, QString, QString> expected[] = {
        {"sendInfoEx", "", "Info_Start"}, {"sendInfo", "Launch", "Info_Start"},
        {"sendInfo", "Install", "Info_Userinfo"}, {"sendInfoEx", "", "Info_FirstRun"}};
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(events.calls[i].kind, std::get<0>(expected[i]));
        EXPECT_EQ(events.calls[i].window, std::get<1>(expected[i]));
        EXPECT_EQ(events.calls[i].activity, std::get<2>(expected[i]));
    }
    const QVariantMap devices = events.calls[0].attributes;
    // A null engine counts as no microphones and no cameras, while the screens are still reported
    // because they come from the GUI application.
    EXPECT_EQ(devices.value("e_mic_number_ixo"), QVariant(0));
    EXPECT_EQ(devices.value("e_mic_type_ixo").toStringList(), QStringList());
    EXPECT_EQ(devices.value("e_camera_number_ixo"), QVariant(0));
    EXPECT_EQ(devices.value("e_screen_number_ixo").toInt(), QGuiApplication::screens().size());
    EXPECT_EQ(devices.value("e_screen_resolution_ixo").toStringList().first(),
              QStringLiteral("screen1(%1x%2)")
                  .arg(qRound(QGuiApplication::screens().first()->size().width()
                              * QGuiApplication::screens().first()->devicePixelRatio()))
                  .arg(qRound(QGuiApplication::screens().first()->size().height()
                              * QGuiApplication::screens().first()->devicePixelRatio())));
    EXPECT_EQ(events.calls[1].attributes.value("VersionNum").toString(), QCoreApplication::applicationVersion());
    const QVariantMap user = events.calls[2].attributes;
    EXPECT_EQ(user.value("UE").toString(), "On");
    EXPECT_TRUE(user.value("OS").toString().contains(QSysInfo::kernelVersion()));
    EXPECT_TRUE(events.calls[3].attributes.isEmpty());
    // The default passed is true, so false can only come from a stored value: Start() has written
    // the key.
    EXPECT_FALSE(OkuSettings::instance()->okuValueBool("first-start", true));

    events.calls.clear();
    Start(nullptr, &events);
    // The stored key now says this is no first start, so only the two launch events are left.
    ASSERT_EQ(events.calls.size(), 2);
    EXPECT_EQ(events.calls[1].window, "Launch");
}

TEST(InfoEventGeneral, DeviceListsFollowTheEngine)
{
    KorvantaEngine engine;
    engine.refreshAvailableMicrophones();
    engine.refreshAvailableCameras();
    // The lists must have settled before deviceMap() and the row count are read, or the two could
    // reflect different moments.
    ASSERT_TRUE(FetchedLists::settled(&engine));
    const QVariantMap devices = deviceMap(&engine);
    const int microphones = engine.microphoneListModel()->rowCount();
    EXPECT_EQ(devices.value("e_mic_number_ixo").toInt(), microphones);
    const QStringList texts = devices.value("e_mic_type_ixo").toStringList();
    ASSERT_EQ(texts.size(), microphones);
    // The test sound server offers its sine source as a microphone.
    ASSERT_GE(microphones, 1);
    EXPECT_TRUE(texts.first().startsWith("mic1(")) << texts.first().toStdString();
}

// The start events wait for the engine's microphone and camera lists, which workers fetch, and
// come once; the launch events name the devices of those lists.
TEST(InfoEventGeneral, TheStartWaitsForTheEnginesDeviceLists)
{
    auto cameras = std::make_shared<LavfiCameraBackend>();
    cameras->setDevices({LavfiCameraBackend::device(QStringLiteral("usb-desk"), QStringLiteral("Desk Camera"),
                                                    {QSize(640, 480)})});
    // Set before the engine exists, so that its camera lists are fetched from this backend.
    CameraCapture::setDeviceBackend(cameras);
    {
        // The inner scope ends the engine's life before the last check, which needs it gone.
        KorvantaEngine engine;
        nameDevicesFrom(&engine);
        RecordingInfoEvent events;
        StartWhenListed(&engine, &events);
        EXPECT_TRUE(events.calls.isEmpty()) << "sent before the lists came";
        ASSERT_TRUE(FetchedLists::settled(&engine));
        // Another refresh after the start was sent must not send it again; the count below would
        // then be 2.
        engine.refreshAvailableCameras();
        ASSERT_TRUE(FetchedLists::settled(&engine));
        ASSERT_FALSE(events.calls.isEmpty());
        // Filtering on both fields is needed because the launch sends Info_Start twice, once
        // through each method. First-start events, if any, do not disturb the count either.
        EXPECT_EQ(std::count_if(events.calls.cbegin(), events.calls.cend(),
                                [](const Call& c) { return c.activity == "Info_Start" && c.kind == "sendInfoEx"; }),
                  1);
        const QVariantMap devices = events.calls[0].attributes;
        EXPECT_EQ(devices.value("e_camera_type_ixo").toStringList(), QStringList{"camera1(Desk Camera)"});
        const MicrophoneListModel* microphones = engine.microphoneListModel();
        ASSERT_GE(microphones->rowCount(), 1);
        EXPECT_EQ(devices.value("e_mic_number_ixo").toInt(), microphones->rowCount());

        // DeviceInfo learns these names through nameDevicesFrom() above. Its keys are numbered
        // from one, so Camera1 and Mic1 stand for row 0 of the lists.
        EXPECT_EQ(DeviceInfo::cameras().value("Camerainfo").toMap().value("Camera1").toStringList(),
                  (QStringList{"Desk Camera", "External"}));
        EXPECT_EQ(DeviceInfo::microphones().value("Micinfo").toMap().value("Mic1").toStringList().value(0),
                  microphones->deviceAt(0)->name());
    }
    // The backend is set for the whole process and would otherwise outlast this test.
    CameraCapture::setDeviceBackend(nullptr);
    EXPECT_TRUE(DeviceInfo::cameras().value("Camerainfo").toMap().isEmpty()) << "names of a gone engine";
}

TEST(InfoEventGeneral, ExitReportsRunTimeAndStatus)
{
    RecordingInfoEvent events;
    Exit(12, 0, &events);
    Exit(3, -1, &events);
    // Each Exit() makes two calls, the detailed one and then a bare one for the window "Exit", so
    // the second exit's details are at index 2. Code 0 reads as Success and -1 as Failed.
    ASSERT_EQ(events.calls.size(), 4);
    EXPECT_EQ(events.calls[0].activity, "Info_Exit");
    EXPECT_EQ(events.calls[0].kind, "sendInfoEx");
    EXPECT_EQ(events.calls[0].attributes,
              QVariantMap({{"e_duration_ixo", 12}, {"e_code", 0}, {"e_status", "Success"}}));
    EXPECT_EQ(events.calls[1].window, "Exit");
    EXPECT_TRUE(events.calls[1].attributes.isEmpty());
    EXPECT_EQ(events.calls[2].attributes,
              QVariantMap({{"e_duration_ixo", 3}, {"e_code", -1}, {"e_status", "Failed"}}));
}

}
