// The windows shown only while recording give their graphics up while hidden: the border around
// the recorded area as the recorder makes it, beside the same kind of window without the item.
// Hidden, the border keeps no scene graph and none of the renderer's shared-memory segments;
// shown again, it dims the screen around the recorded area as before.
#include "RecorderQmlTypes.h"

#include "SharedMemorySegments.h"
#include "TestEnvironment.h"
#include "TestWindow.h"

#include <QGuiApplication>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickWindow>
#include <QScreen>
#include <QSignalSpy>
#include <QTest>

#include <gtest/gtest.h>

#include <memory>

using TestEnvironment::waitFor;

namespace {

// On the second monitor; the recorded area in its middle, a white window beneath the dimming.
const QRect kArea(2420, 300, 800, 400);
const QRect kBeneath(2000, 100, 300, 300);

std::unique_ptr<QQuickWindow> create(QQmlEngine& qml, QQmlComponent& component)
{
    std::unique_ptr<QQuickWindow> window(qobject_cast<QQuickWindow*>(component.create()));
    EXPECT_TRUE(window) << component.errorString().toStdString();
    return window;
}

// Shown and drawn at least once.
bool showAndDraw(QQuickWindow* window)
{
    QSignalSpy drawn(window, &QQuickWindow::frameSwapped);
    window->show();
    return QTest::qWaitForWindowExposed(window) && waitFor([&] { return drawn.count() > 0; }, 5000);
}

int grey(const QPoint& at)
{
    const QImage pixel = QGuiApplication::primaryScreen()->grabWindow(0, at.x(), at.y(), 1, 1).toImage();
    return pixel.isNull() ? -1 : qGray(pixel.pixel(0, 0));
}

} // namespace

TEST(ReleaseGraphicsWhenHidden, TheRecordingBorderLetsGoOfItsGraphicsWhileHidden)
{
    ASSERT_EQ(QGuiApplication::screens().size(), 2);
    RecorderQmlTypes::registerTypes();
    TestWindow beneath(TestWindow::foreignOptions(QStringLiteral("beneath the border"), Qt::white, kBeneath));
    ASSERT_TRUE(beneath.show());
    const QPoint dimmed = kBeneath.center();
    ASSERT_TRUE(waitFor([&] { return grey(dimmed) > 240; }, 5000));

    QQmlEngine qml;
    qml.addImportPath(qEnvironmentVariable("KORVANTA_BUILD_DIR") + QStringLiteral("/Resources/qml"));
    const int segmentsBefore = SharedMemorySegments::attached();

    // The same kind of window without the item keeps its graphics, and so its segments.
    QQmlComponent plainComponent(&qml);
    plainComponent.setData(R"(
        import QtQuick
        import QtQuick.Window
        Window {
            x: 1920; y: 0; width: 1920; height: 1080
            color: "transparent"
            flags: Qt.Tool | Qt.FramelessWindowHint | Qt.WindowStaysOnTopHint | Qt.WindowTransparentForInput
            Rectangle { anchors.fill: parent; color: Qt.rgba(0, 0, 0, 0.3) }
        })",
                           QUrl());
    const std::unique_ptr<QQuickWindow> plain = create(qml, plainComponent);
    ASSERT_TRUE(plain);
    ASSERT_TRUE(showAndDraw(plain.get()));
    ASSERT_GT(SharedMemorySegments::attached(), segmentsBefore) << "the renderer presents through shared memory";
    QSignalSpy plainInvalidated(plain.get(), &QQuickWindow::sceneGraphInvalidated);
    plain->hide();
    QTest::qWait(500);
    EXPECT_EQ(plainInvalidated.count(), 0);
    EXPECT_GT(SharedMemorySegments::attached(), segmentsBefore);
    const int segmentsKept = SharedMemorySegments::attached();

    QQmlComponent borderComponent(&qml, QUrl(QStringLiteral("qrc:/qml/PickingHolder/BorderFullWindow.qml")));
    const std::unique_ptr<QQuickWindow> border = create(qml, borderComponent);
    ASSERT_TRUE(border);
    QScreen* second = QGuiApplication::screens().at(1);
    for (int round = 0; round < 2; ++round) {
        SCOPED_TRACE(testing::Message() << "shown " << round + 1 << " times");
        // Over the second monitor, as its setScreen() places it; both monitors are at scale 1.
        border->setGeometry(second->geometry());
        ASSERT_TRUE(QMetaObject::invokeMethod(border.get(), "setGeometry", Q_ARG(QVariant, QRectF(kArea)),
                                              Q_ARG(QVariant, false)));
        ASSERT_TRUE(showAndDraw(border.get()));
        EXPECT_GT(SharedMemorySegments::attached(), segmentsKept);
        // Outside the recorded area the screen is dimmed (by 0.3).
        EXPECT_TRUE(waitFor([&] { return grey(dimmed) > 150 && grey(dimmed) < 200; }, 5000)) << grey(dimmed);

        QSignalSpy invalidated(border.get(), &QQuickWindow::sceneGraphInvalidated);
        border->hide();
        EXPECT_TRUE(waitFor([&] { return invalidated.count() > 0; }, 5000));
        EXPECT_TRUE(waitFor([&] { return SharedMemorySegments::attached() == segmentsKept; }, 5000))
            << SharedMemorySegments::attached() - segmentsKept << " segments kept while hidden";
        EXPECT_TRUE(waitFor([&] { return grey(dimmed) > 240; }, 5000));
    }
}
