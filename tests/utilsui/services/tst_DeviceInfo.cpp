/*
 * Checks the device description against made-up machines. The first test writes small proc and sys
 * trees into temporary folders and hands their root to the reader, the second plugs in device
 * names as functions, and the third feeds report texts straight to the parsers. Plugged-in names
 * stay set between calls, so the second test has to clear what it sets. One call reads the running
 * machine, where just the number of keys can be known beforehand.
 */
#include "services/DeviceInfo.h"
#include "services/DeviceReport.h"

#include <QDir>
#include <QFile>
#include <QSysInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <functional>

namespace {
// Writes one file of a fake tree, making its parent folders first because QFile::open does not
// create them. A failed ASSERT_TRUE returns from this function alone: the calling test is marked
// as failed but runs on.
void put(const QString& root, const QString& relative, const QByteArray& text)
{
    const QString path = root + "/" + relative;
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(text);
}
} // namespace

TEST(DeviceInfo, DeviceMapFromProcAndSys)
{
    QTemporaryDir laptop;
    const QString root = laptop.path();
    put(root, "sys/class/dmi/id/product_name", "ThinkPad X1\n");
    put(root, "sys/class/dmi/id/product_family", "ThinkPad\n");
    put(root, "sys/class/dmi/id/board_name", "20XW\n");
    put(root, "sys/class/dmi/id/sys_vendor", "LENOVO\n");
    // 16777216 kB divided by 1024 twice is the 16.0 GB expected below; the MemFree line must not
    // disturb it.
    put(root, "proc/meminfo", "MemTotal:       16777216 kB\nMemFree: 1 kB\n");
    put(root, "proc/cpuinfo", "processor\t: 0\nmodel name\t: Intel(R) Core(TM) i7\n\nprocessor\t: 1\nmodel name\t: Intel(R) Core(TM) i7\n");
    put(root, "sys/class/drm/card0/device/uevent", "DRIVER=i915\nPCI_ID=8086:9A49\n");
    // A connector's entry beside the cards: its driver must stay out of the GPU text, which joins
    // card0 and card1 alone.
    put(root, "sys/class/drm/card0-eDP-1/device/uevent", "DRIVER=ignored\n");
    put(root, "sys/class/drm/card1/device/uevent", "DRIVER=nvidia\nPCI_ID=10DE:1F95\n");
    put(root, "sys/class/power_supply/AC/type", "Mains\n");
    put(root, "sys/class/power_supply/BAT0/type", "Battery\n");

    const QVariantMap device = DeviceInfo::device(root);
    // No file was written for SKU, yet its key is expected with an empty text. OS does not depend
    // on the root, so its expected value is asked of Qt on the running system.
    const QVariantMap want = {
        {"Computer", "Laptop"}, {"GPU", "i915 (8086:9A49); nvidia (10DE:1F95)"},
        {"CPU", "Intel(R) Core(TM) i7"}, {"RAM", "16.0 GB"}, {"MainBoard", "20XW"},
        {"Manufacturer", "LENOVO"}, {"Model", "ThinkPad X1"}, {"Family", "ThinkPad"}, {"SKU", ""},
        {"OS", QSysInfo::prettyProductName()},
    };
    EXPECT_EQ(device, want);

    // Nothing readable: every key still there, the texts empty, a desktop.
    QTemporaryDir empty;
    const QVariantMap bare = DeviceInfo::device(empty.path());
    EXPECT_EQ(bare.size(), 10);
    EXPECT_EQ(bare.value("Computer").toString(), QStringLiteral("Desktop"));
    // OS is left out here because it is filled from the running system even when the tree is
    // empty.
    for (const char* key : {"GPU", "CPU", "RAM", "MainBoard", "Model"})
        EXPECT_TRUE(bare.value(key).toString().isEmpty()) << key;

    // The machine itself answers without failing.
    EXPECT_EQ(DeviceInfo::device().size(), 10);
}

TEST(DeviceInfo, MicrophonesAndCamerasFromTheNamedLists)
{
    // Microphones and cameras follow one pattern, so each row holds the setter, the reader and the
    // expected map. Keys count from 1 in list order: the second microphone name becomes "Mic2".
    const struct
    {
        const char* outer;
        void (*setNames)(std::function<QStringList()>);
        QVariantMap (*map)();
        QStringList names;
        QVariantMap inner;
    } cases[] = {
        {"Micinfo", &DeviceInfo::setMicrophoneNames, &DeviceInfo::microphones,
         {"Built-in Audio Analog Stereo", "Blue Yeti USB"},
         {{"Mic1", QStringList{"Built-in Audio Analog Stereo", "Inner"}},
          {"Mic2", QStringList{"Blue Yeti USB", "External"}}}},
        {"Camerainfo", &DeviceInfo::setCameraNames, &DeviceInfo::cameras, {"Integrated Camera", "HD Webcam C920"},
         {{"Camera1", QStringList{"Integrated Camera", "Inner"}},
          {"Camera2", QStringList{"HD Webcam C920", "External"}}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.outer);
        // Without a list there is nothing to name, and nothing else is asked.
        EXPECT_EQ(c.map(), (QVariantMap{{c.outer, QVariantMap()}}));
        c.setNames([&c] { return c.names; });
        const QVariantMap map = c.map();
        // The function set above refers to c, which ends with this test, so it must not stay
        // installed. Clearing it before the comparison also gives later readers an unset list
        // whatever the result.
        c.setNames({});
        EXPECT_EQ(map, (QVariantMap{{c.outer, c.inner}}));
    }
}

TEST(DeviceReport, ReportReadersAndPlacement)
{
    // The input is a byte count as text: 8589934592 / 1024 / 1024 / 1024 = 8.0. Text that is no
    // number gives an empty result, not "0.0 GB".
    EXPECT_EQ(DeviceReport::ramText("8589934592"), QStringLiteral("8.0 GB"));
    EXPECT_EQ(DeviceReport::ramText("17179869184"), QStringLiteral("16.0 GB"));
    EXPECT_TRUE(DeviceReport::ramText("lots").isEmpty());
    EXPECT_TRUE(DeviceReport::ramText("").isEmpty());
    EXPECT_EQ(DeviceReport::chipName("Hardware:\n  Model Name: Mac\n  chip:   Apple M2 \n"), QStringLiteral("Apple M2"));
    EXPECT_TRUE(DeviceReport::chipName("no such line").isEmpty());
    // Labels match in either case, values lose their surrounding blanks, and the models keep the
    // order of the report.
    EXPECT_EQ(DeviceReport::chipsetModels("Chipset Model: Intel UHD 630\n  x\n chipset model:  AMD Radeon Pro 5500M \n"),
              (QStringList{"Intel UHD 630", "AMD Radeon Pro 5500M"}));
    struct Power {
        const char* report;
        bool battery;
    };
    // The second report names a battery in its heading but says none is installed, and that
    // statement has to win.
    const Power powers[] = {
        {"Battery Information:\n Charge: 80", true},
        {"battery information: ... No Battery installed", false},
        {"AC Charger Information", false},
    };
    for (const Power& p : powers)
        EXPECT_EQ(DeviceReport::reportsBattery(p.report), p.battery) << p.report;
    // 1024 kB * 1024 = 1048576, the byte text that ramText takes.
    EXPECT_EQ(DeviceReport::memTotalBytes("MemTotal: 1024 kB"), QStringLiteral("1048576"));
    EXPECT_TRUE(DeviceReport::memTotalBytes("MemFree: 1 kB").isEmpty());

    struct Device {
        const char* description;
        bool camera;
        const char* want;
    };
    // "Realtek HD Audio" stands here twice on purpose: it is built in by the microphone words but
    // external by the camera words, so the two word lists must stay separate.
    const Device devices[] = {
        {"Built-in Audio Analog Stereo", false, "Inner"},
        {"Realtek HD Audio", false, "Inner"},
        {"内置麦克风", false, "Inner"},
        {"Blue Yeti USB", false, "External"},
        {"Integrated Camera: Integrated C", true, "Inner"},
        {"IR Camera", true, "Inner"},
        {"Logitech BRIO", true, "External"},
        {"Realtek HD Audio", true, "External"},
    };
    for (const Device& d : devices) {
        const QStringList words = d.camera ? DeviceReport::cameraInnerWords() : DeviceReport::microphoneInnerWords();
        EXPECT_EQ(DeviceReport::placement(QString::fromUtf8(d.description), words), QLatin1String(d.want)) << d.description;
    }
}
