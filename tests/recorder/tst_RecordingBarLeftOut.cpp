// The recording bar and the recording border are left out of the recording: a region is
// recorded with both shown over it, and the decoded video shows the windows behind them, the
// one outside the region without the border's dimming.
#include "CCursorWindowRect.h"
#include "JsCallbacks.h"
#include "MediaProbe.h"
#include "RecorderQmlTypes.h"
#include "TestEnvironment.h"
#include "TestWindow.h"
#include "recording/KorvantaEngine.h"
#include "services/OkuSettings.h"

#include <QCoreApplication>
#include <QJsonDocument>
#include <QJsonObject>
#include <QFile>
#include <QQmlComponent>
#include <QQmlContext>
#include <QQmlEngine>
#include <QQuickWindow>
#include <QScreen>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

#include <cmath>
#include <memory>

namespace {
bool near(const QColor& a, const QColor& b)
{
    return std::abs(a.red() - b.red()) <= 24 && std::abs(a.green() - b.green()) <= 24
        && std::abs(a.blue() - b.blue()) <= 24;
}

class NoEvents : public QObject
{
    Q_OBJECT
public:
    Q_INVOKABLE void sendInfo(const QString&, const QString&, const QVariantMap& = {}, const QString& = {}) {}
    Q_INVOKABLE void sendInfoEx(const QString&, const QString&, const QVariantMap& = {}, const QString& = {}) {}
};
}

TEST(RecordingBar, BarAndBorderAreNotRecorded)
{
    if (QCoreApplication::arguments().contains(QStringLiteral("--no-exclude-from-capture")))
        GTEST_SKIP();
    const QColor green(40, 190, 70);
    // On the second monitor, which the engine records at scale 1.
    const QRect behind(2100, 200, 800, 600);
    TestWindow window(TestWindow::foreignOptions(QStringLiteral("behind the bar"), green, behind));
    ASSERT_TRUE(window.show());
    // Outside the recorded region, where the border window dims the screen (by 0.3).
    const QColor yellow(230, 200, 40);
    const QRect outside(3100, 300, 300, 300);
    TestWindow dimmedArea(TestWindow::foreignOptions(QStringLiteral("beside the region"), yellow, outside));
    ASSERT_TRUE(dimmedArea.show());

    QTemporaryDir output;
    KorvantaEngine engine;
    engine.historyListModel()->setStoragePath(output.filePath(QStringLiteral("history")));
    engine.setRecordOutputDir(output.path());
    engine.setRecordFps(30);
    KorvantaEngine::registerQmlSingleton(&engine);
    RecorderQmlTypes::registerTypes();

    QQmlEngine qml;
    qml.addImportPath(QString::fromLocal8Bit(qgetenv("KORVANTA_BUILD_DIR")) + QStringLiteral("/Resources/qml"));
    CCursorWindowRect cursorWindowRect;
    NoEvents events;
    qml.rootContext()->setContextProperty(QStringLiteral("gCursorWindowRect"), &cursorWindowRect);
    qml.rootContext()->setContextProperty(QStringLiteral("gOkuSettings"), OkuSettings::instance());
    qml.rootContext()->setContextProperty(QStringLiteral("gKorvantaInfoEvent"), &events);
    qml.rootContext()->setContextProperty(QStringLiteral("debugMode"), false);
    QQmlComponent component(&qml, QUrl(QStringLiteral("qrc:/qml/RecordingBar.qml")));
    std::unique_ptr<QObject> bar(component.create());
    ASSERT_TRUE(bar) << component.errorString().toStdString();
    auto* barWindow = qobject_cast<QQuickWindow*>(bar.get());
    ASSERT_TRUE(barWindow);
    ASSERT_TRUE(bar->setProperty("recordPixRect", QRectF(behind)));
    // As the recorder does it: the border in the same breath as the bar.
    barWindow->show();
    ASSERT_TRUE(QMetaObject::invokeMethod(bar.get(), "showBorder"));
    // Over the recorded area.
    barWindow->setPosition(behind.topLeft() + QPoint(100, 150));
    ASSERT_TRUE(QTest::qWaitForWindowExposed(barWindow));
    ASSERT_TRUE(QTest::qWaitForWindowExposed(qvariant_cast<QQuickWindow*>(bar->property("borderWindow"))));
    auto* border = qvariant_cast<QQuickWindow*>(bar->property("borderWindow"));
    ASSERT_TRUE(border);
    ASSERT_TRUE(TestEnvironment::waitFor([&] { return border->isVisible(); }, 3000));
    QTest::qWait(1500); // the exclusion registers once the windows have settled

    JsCallbacks layer;
    const QRect second = QGuiApplication::screens().at(1)->geometry();
    ASSERT_TRUE(engine.addScreenRegionLayer(1, behind.x() - second.x(), behind.y() - second.y(), behind.width(),
                                            behind.height(), QStringLiteral("Custom Area"), QString(),
                                            layer.onSuccess(), layer.onFailure()))
        << layer.failures().join(QLatin1Char(' ')).toStdString();
    JsCallbacks started;
    ASSERT_TRUE(engine.startRecord(started.onSuccess(), started.onFailure()))
        << started.failures().join(QLatin1Char(' ')).toStdString();
    QTest::qWait(1500);
    JsCallbacks stopped;
    engine.stopRecord(stopped.onSuccess(), stopped.onFailure());
    ASSERT_EQ(stopped.successes(), 1) << stopped.failures().join(QLatin1Char(' ')).toStdString();
    ASSERT_TRUE(QMetaObject::invokeMethod(bar.get(), "hideBorder"));

    QFile projectFile(stopped.successArguments().value(0).value(0).toString());
    ASSERT_TRUE(projectFile.open(QIODevice::ReadOnly));
    const QJsonObject videos =
        QJsonDocument::fromJson(projectFile.readAll()).object().value(QStringLiteral("layerVideoPaths")).toObject();
    ASSERT_EQ(videos.size(), 1);
    const QString video = videos.begin().value().toString();
    // The layer's video holds the whole screen (the region is cut at export): the window lies at
    // its place there. Beside the bar it shows as it is; where the bar's panel lay too.
    const QPoint region = behind.topLeft() - second.topLeft();
    const QList<QColor> beside = MediaProbe::decodeAreaColours(video, QRect(region + QPoint(600, 450), QSize(100, 100)));
    ASSERT_FALSE(beside.isEmpty());
    EXPECT_TRUE(near(beside.last(), green)) << beside.last().name().toStdString();
    // Where the bar's panel lay, over the border window (transparent there).
    const QList<QColor> colours = MediaProbe::decodeAreaColours(video, QRect(region + QPoint(130, 170), QSize(120, 40)));
    ASSERT_FALSE(colours.isEmpty());
    for (int i = 0; i < colours.size(); ++i)
        ASSERT_TRUE(near(colours.at(i), green)) << "frame " << i << " " << colours.at(i).name().toStdString();
    // Outside the region the screen is recorded as it is, without the border's dimming.
    const QList<QColor> undimmed =
        MediaProbe::decodeAreaColours(video, QRect(outside.topLeft() - second.topLeft() + QPoint(100, 100), QSize(100, 100)));
    ASSERT_FALSE(undimmed.isEmpty());
    for (int i = 0; i < undimmed.size(); ++i)
        ASSERT_TRUE(near(undimmed.at(i), yellow)) << "frame " << i << " " << undimmed.at(i).name().toStdString();
}

#include "tst_RecordingBarLeftOut.moc"
