// The screen, camera, output-device and microphone lists.
#include "sources/AudioOutputDeviceListModel.h"
#include "sources/CameraListModel.h"
#include "sources/MicrophoneListModel.h"
#include "sources/ScreenListModel.h"

#include <QAbstractItemModelTester>
#include <QPointer>
#include <QSignalSpy>
#include <gtest/gtest.h>

#include <functional>
#include <memory>

namespace {

// Made without a parent, so the caller owns it until addScreen() accepts it. The index is what has
// to be unique in the list, not the name.
OkuScreenInfo* screen(int index, const QString& name = QStringLiteral("KV-1"))
{
    auto* info = new OkuScreenInfo();
    info->setIndex(index);
    info->setName(name);
    return info;
}

CameraInfo* camera(int index, const QString& deviceId)
{
    auto* info = new CameraInfo();
    info->setIndex(index);
    info->setDeviceId(deviceId);
    info->setDisplayName(QStringLiteral("Camera ") + deviceId);
    // Only index 0 counts as built in, so the two cameras in the test differ in this role as well.
    info->setIsBuiltin(index == 0);
    return info;
}

// The name follows from the id: "Mic" becomes "Device Mic".
AudioDeviceInfo* device(const QString& id, bool isDefault = false)
{
    return new AudioDeviceInfo(id, QStringLiteral("Device ") + id, isDefault, true);
}

// Both audio-device lists behave alike but for their roles; each case runs on both.
struct AudioDeviceModelKind
{
    const char* name;
    // A factory rather than a model, so each test starts with an empty list of its own.
    std::function<AudioDeviceListModel*()> make;
    // Differs between the lists because only the output list has isLoopback, which takes 260 and
    // moves isSelected to 261.
    int isSelectedRole;
    QHash<int, QByteArray> roleNames;
};

// Tests are given a position in this table, so a new row runs only once its position is added to
// the values at the end of the file.
const AudioDeviceModelKind kAudioKinds[] = {
    {"output", [] { return new AudioOutputDeviceListModel(); }, 261,
     {{257, "deviceId"}, {258, "deviceName"}, {259, "isDefault"}, {260, "isLoopback"}, {261, "isSelected"}}},
    {"microphone", [] { return new MicrophoneListModel(); }, 260,
     {{257, "deviceId"}, {258, "deviceName"}, {259, "isDefault"}, {260, "isSelected"}}},
};

class AudioDeviceModelTest : public ::testing::TestWithParam<int>
{
protected:
    const AudioDeviceModelKind& kind() const { return kAudioKinds[GetParam()]; }
    void SetUp() override
    {
        // GetParam() decides which list is built. The tester attaches while the list is still
        // empty and so follows every row that is added.
        model.reset(kind().make());
        tester = std::make_unique<QAbstractItemModelTester>(model.get(),
                                                             QAbstractItemModelTester::FailureReportingMode::Fatal);
    }
    // Adds devices "a", "b", "c" with none flagged default.
    void addThree()
    {
        for (const char* id : {"a", "b", "c"})
            ASSERT_TRUE(model->addDevice(device(QString::fromLatin1(id))));
    }

    // Declared before the tester, so the tester is destroyed first and never outlives the model it
    // watches.
    std::unique_ptr<AudioDeviceListModel> model;
    std::unique_ptr<QAbstractItemModelTester> tester;
};

} // namespace

TEST(OkuScreenInfo, SettersSignalOnlyChanges)
{
    OkuScreenInfo info;
    EXPECT_EQ(info.orientation(), Qt::PrimaryOrientation);
    QSignalSpy rate(&info, &OkuScreenInfo::refreshRateChanged);
    QSignalSpy name(&info, &OkuScreenInfo::nameChanged);
    // The rate starts at 0.0, so writing the same value stays silent.
    info.setRefreshRate(0.0);
    EXPECT_EQ(rate.count(), 0);
    info.setRefreshRate(60.0);
    info.setRefreshRate(60.0);
    EXPECT_EQ(rate.count(), 1);
    info.setName(QStringLiteral("kv-1"));
    // A change of letter case is a change: "kv-1" and then "KV-1" give two signals, and the repeat
    // gives none.
    info.setName(QStringLiteral("KV-1"));
    info.setName(QStringLiteral("KV-1"));
    EXPECT_EQ(name.count(), 2);
}

TEST(ScreenListModel, RolesKeysAndOwnership)
{
    ScreenListModel model;
    QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::Fatal);
    OkuScreenInfo* first = screen(0);
    first->setWidth(1920);
    first->setHeight(1080);
    first->setManufacturer(QStringLiteral("Xvfb"));
    first->setModel(QStringLiteral("virtual"));
    first->setOrientation(Qt::LandscapeOrientation);
    ASSERT_TRUE(model.addScreen(first));
    // The screen list owns its records without becoming their parent, unlike the camera list
    // below. That it does own them shows further down, where removing the screen deletes it.
    EXPECT_EQ(first->parent(), nullptr);
    EXPECT_FALSE(model.addScreen(nullptr));
    // Index 0 is taken, so the different name does not help. The refused record stays with the
    // unique_ptr.
    std::unique_ptr<OkuScreenInfo> duplicate(screen(0, QStringLiteral("other")));
    EXPECT_FALSE(model.addScreen(duplicate.get()));
    ASSERT_TRUE(model.addScreen(screen(1, QStringLiteral("KV-2"))));

    const QHash<int, QByteArray> names {{257, "screenIndex"},        {258, "screenName"},  {259, "screenWidth"},
                                        {260, "screenHeight"},       {261, "screenManufacturer"},
                                        {262, "screenModel"},        {263, "screenOrientation"}};
    EXPECT_EQ(model.roleNames(), names);
    const QModelIndex row = model.index(0);
    EXPECT_EQ(model.data(row, 257), QVariant(0));
    EXPECT_EQ(model.data(row, 258), QVariant(QStringLiteral("KV-1")));
    EXPECT_EQ(model.data(row, 259), QVariant(1920));
    EXPECT_EQ(model.data(row, 260), QVariant(1080));
    EXPECT_EQ(model.data(row, 261), QVariant(QStringLiteral("Xvfb")));
    EXPECT_EQ(model.data(row, 262), QVariant(QStringLiteral("virtual")));
    EXPECT_EQ(model.data(row, 263), QVariant(int(Qt::LandscapeOrientation)));
    EXPECT_FALSE(model.data(row, Qt::DisplayRole).isValid());
    // 256 lies just below the first role, and row 2 on the next line is just past the last of two
    // rows; both give an invalid value.
    EXPECT_FALSE(model.data(row, 256).isValid());
    EXPECT_FALSE(model.data(model.index(2), 257).isValid());

    QPointer<OkuScreenInfo> removed(first);
    // No screen has index 5, so nothing is removed and the first one is still there for the next
    // line.
    EXPECT_FALSE(model.removeScreen(5));
    EXPECT_TRUE(model.removeScreen(0));
    EXPECT_TRUE(removed.isNull());
    EXPECT_EQ(model.rowCount(), 1);
}

TEST(CameraListModel, RolesKeysAndOwnership)
{
    CameraListModel model;
    QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::Fatal);
    CameraInfo* builtin = camera(0, QStringLiteral("cam-0"));
    ASSERT_TRUE(model.addCamera(builtin));
    EXPECT_EQ(builtin->parent(), &model);
    std::unique_ptr<CameraInfo> sameIndex(camera(0, QStringLiteral("cam-x")));
    EXPECT_FALSE(model.addCamera(sameIndex.get()));
    // A refused camera must be left without a parent, as it still belongs to the caller.
    EXPECT_EQ(sameIndex->parent(), nullptr);
    ASSERT_TRUE(model.addCamera(camera(1, QStringLiteral("cam-1"))));

    EXPECT_EQ(model.roleNames(), (QHash<int, QByteArray> {{257, "cameraIndex"}, {258, "cameraDeviceId"},
                                                           {259, "cameraDisplayName"}, {260, "cameraIsBuiltin"}}));
    const QModelIndex second = model.index(1);
    EXPECT_EQ(model.data(second, 257), QVariant(1));
    EXPECT_EQ(model.data(second, 258), QVariant(QStringLiteral("cam-1")));
    EXPECT_EQ(model.data(second, 259), QVariant(QStringLiteral("Camera cam-1")));
    EXPECT_EQ(model.data(second, 260), QVariant(false));
    EXPECT_FALSE(model.data(second, 263).isValid());
    EXPECT_EQ(model.deviceAt(0), builtin);
    // Positions just past the end and below zero give null rather than an out-of-range access.
    EXPECT_EQ(model.deviceAt(2), nullptr);
    EXPECT_EQ(model.deviceAt(-1), nullptr);

    QSignalSpy reset(&model, &QAbstractItemModel::modelReset);
    QPointer<CameraInfo> gone(builtin);
    model.clear();
    EXPECT_TRUE(gone.isNull());
    model.clear();
    // Two clears but one reset: the second finds the list empty and stays silent.
    EXPECT_EQ(reset.count(), 1);
}

TEST_P(AudioDeviceModelTest, RolesAndKeys)
{
    EXPECT_EQ(model->roleNames(), kind().roleNames);
    // Flagged as default, so it is selected as soon as it is added, with no call to select it. The
    // checks of isSelected below depend on this.
    ASSERT_TRUE(model->addDevice(device(QStringLiteral("Mic"), true)));
    std::unique_ptr<AudioDeviceInfo> sameId(new AudioDeviceInfo(QStringLiteral("Mic"), QStringLiteral("Other"), false, false));
    EXPECT_FALSE(model->addDevice(sameId.get()));
    EXPECT_TRUE(model->addDevice(device(QStringLiteral("mic")))); // ids are case-sensitive
    EXPECT_EQ(model->deviceAt(1)->parent(), model.get());

    const QModelIndex first = model->index(0);
    EXPECT_EQ(model->data(first, 257), QVariant(QStringLiteral("Mic")));
    EXPECT_EQ(model->data(first, 258), QVariant(QStringLiteral("Device Mic")));
    EXPECT_EQ(model->data(first, 259), QVariant(true));
    EXPECT_EQ(model->data(first, kind().isSelectedRole), QVariant(true));
    EXPECT_EQ(model->data(model->index(1), kind().isSelectedRole), QVariant(false));
    // Just past the last role of either list: 262 for the outputs, 261 for the microphones.
    EXPECT_FALSE(model->data(first, kind().isSelectedRole + 1).isValid());
    EXPECT_FALSE(model->data(first, Qt::DisplayRole).isValid());
    // What the audio manager reads.
    EXPECT_EQ(model->property("selectedDeviceId").toString(), QStringLiteral("Mic"));
}

TEST_P(AudioDeviceModelTest, FirstDefaultDeviceIsSelectedAndLaterOnesDoNotMoveIt)
{
    // Follows the selection from none to row 1 when "b" arrives. The second default device, "d",
    // leaves it there, so one signal is all that may come.
    QSignalSpy index(model.get(), &AudioDeviceListModel::selectedIndexChanged);
    ASSERT_TRUE(model->addDevice(device(QStringLiteral("a"))));
    ASSERT_TRUE(model->addDevice(device(QStringLiteral("b"), true)));
    ASSERT_TRUE(model->addDevice(device(QStringLiteral("c"))));
    EXPECT_EQ(model->selectedIndex(), 1);
    ASSERT_TRUE(model->addDevice(device(QStringLiteral("d"), true)));
    EXPECT_EQ(model->selectedIndex(), 1);
    EXPECT_EQ(model->selectedDeviceId(), QStringLiteral("b"));
    EXPECT_EQ(index.count(), 1);
}

TEST_P(AudioDeviceModelTest, RemovingRowsKeepsTheSelectedDevice)
{
    addThree();
    // Selects "c" before the spies exist, so the counts below come from the removals alone.
    model->selectDevice(2);
    QSignalSpy index(model.get(), &AudioDeviceListModel::selectedIndexChanged);
    QSignalSpy id(model.get(), &AudioDeviceListModel::selectedDeviceIdChanged);

    // Taking away row 0 moves "c" from row 2 to row 1. The index changes and is announced, but the
    // device is the same, so its id is not.
    ASSERT_TRUE(model->removeDevice(QStringLiteral("a")));
    EXPECT_EQ(model->selectedIndex(), 1);
    EXPECT_EQ(model->selectedDeviceId(), QStringLiteral("c"));
    EXPECT_EQ(index.count(), 1);
    EXPECT_EQ(id.count(), 0);

    // Now the selected device itself goes: the index becomes -1, the id becomes empty, and both
    // are announced.
    ASSERT_TRUE(model->removeDevice(QStringLiteral("c")));
    EXPECT_EQ(model->selectedIndex(), -1);
    EXPECT_EQ(model->selectedDeviceId(), QString());
    EXPECT_EQ(index.count(), 2);
    EXPECT_EQ(id.count(), 1);
    EXPECT_FALSE(model->removeDevice(QStringLiteral("c")));
}

TEST_P(AudioDeviceModelTest, SelectingOutOfRangeDeselectsAndAnnouncesTheOldRow)
{
    addThree();
    model->selectDeviceById(QStringLiteral("b"));
    ASSERT_EQ(model->selectedIndex(), 1);
    QSignalSpy changed(model.get(), &QAbstractItemModel::dataChanged);
    QSignalSpy index(model.get(), &AudioDeviceListModel::selectedIndexChanged);
    QSignalSpy id(model.get(), &AudioDeviceListModel::selectedDeviceIdChanged);

    // There are only three rows, so 5 counts as no selection. Only row 1, which loses its mark,
    // has changed, and only in the isSelected role.
    model->selectDevice(5);
    EXPECT_EQ(model->selectedIndex(), -1);
    ASSERT_EQ(changed.count(), 1);
    EXPECT_EQ(changed.at(0).at(0).toModelIndex().row(), 1);
    EXPECT_EQ(changed.at(0).at(2).value<QList<int>>(), QList<int> {kind().isSelectedRole});
    EXPECT_EQ(index.count(), 1);
    EXPECT_EQ(id.count(), 1);

    // With nothing selected, another negative index or an unknown id changes nothing, so these
    // three calls must stay silent.
    model->selectDevice(-1);
    model->selectDeviceById(QStringLiteral("none"));
    model->setProperty("selectedIndex", -7);
    EXPECT_EQ(changed.count(), 1);
    EXPECT_EQ(index.count(), 1);
}

TEST_P(AudioDeviceModelTest, ClearingAnnouncesOnlyWhenThereWasSomethingToClear)
{
    QSignalSpy reset(model.get(), &QAbstractItemModel::modelReset);
    QSignalSpy index(model.get(), &AudioDeviceListModel::selectedIndexChanged);
    QSignalSpy id(model.get(), &AudioDeviceListModel::selectedDeviceIdChanged);
    model->clear();
    // No count can be negative, so a sum of 0 means that none of the three signals came.
    EXPECT_EQ(reset.count() + index.count() + id.count(), 0);

    addThree(); // nothing selected: the clear still announces the selection
    // Becomes null when the device is deleted, which shows that clear() destroys the records and
    // does not merely drop them.
    QPointer<AudioDeviceInfo> first(model->deviceAt(0));
    model->clear();
    EXPECT_EQ(reset.count(), 1);
    EXPECT_EQ(index.count(), 1);
    EXPECT_EQ(id.count(), 1);
    EXPECT_TRUE(first.isNull());
    EXPECT_EQ(model->selectedDeviceId(), QString());
}

// The values are positions in kAudioKinds, one run for each list.
INSTANTIATE_TEST_SUITE_P(BothLists, AudioDeviceModelTest, ::testing::Values(0, 1),
                         [](const ::testing::TestParamInfo<int>& info) {
                             // Puts the list's name into the test name, so a failure says which
                             // list it was. GoogleTest accepts only letters, digits and
                             // underscores here.
                             return std::string(kAudioKinds[info.param].name);
                         });
