// A window's thumbnail shown by a QML Image through the "korvanta" image provider.
#include "sources/DeviceManager.h"
#include "sources/KorvantaImageProvider.h"
#include "TestEnvironment.h"
#include "TestWindow.h"

#include <QCoreApplication>
#include <QFile>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickView>
#include <QScreen>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <memory>

TEST(WindowThumbnailImage, ImageAtARequestedSizeShowsTheThumbnailScaledToFit)
{
    TestWindow window(TestWindow::foreignOptions(QStringLiteral("korvanta-thumbnail"), Qt::red, QRect(120, 120, 300, 200)));
    ASSERT_TRUE(window.show());

    QQuickWindow::setGraphicsApi(QSGRendererInterface::Software);
    auto viewHolder = std::make_unique<QQuickView>();
    QQuickView& view = *viewHolder;
    // The engine owns the provider, as in the applications.
    view.engine()->addImageProvider(QStringLiteral("korvanta"), new KorvantaImageProvider());
    DeviceManager devices;
    devices.getAvailableWindows();
    WindowListModel* windows = devices.windowListModel();
    QString url;
    for (int row = 0; row < windows->rowCount(); ++row) {
        const QModelIndex index = windows->index(row);
        if (windows->data(index, WindowListModel::WindowIdRole).toLongLong() == qint64(window.windowId()))
            url = windows->data(index, WindowListModel::WindowThumbnailRole).toString();
    }
    ASSERT_EQ(url, QStringLiteral("image://korvanta/thumbnail/%1").arg(window.windowId()));

    QTemporaryDir dir;
    const QString qml = dir.filePath(QStringLiteral("Thumbnail.qml"));
    QFile file(qml);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(R"(import QtQuick
Rectangle {
    property string url
    property alias status: thumbnail.status
    property alias shownWidth: thumbnail.implicitWidth
    property alias shownHeight: thumbnail.implicitHeight
    width: 200; height: 200; color: "black"
    Image { id: thumbnail; source: url; sourceSize: Qt.size(120, 120); asynchronous: true; cache: false }
}
)");
    file.close();
    view.setInitialProperties({{QStringLiteral("url"), url}});
    view.setSource(QUrl::fromLocalFile(qml));
    ASSERT_EQ(view.status(), QQuickView::Ready);
    view.show();
    QQuickItem* root = view.rootObject();
    ASSERT_TRUE(TestEnvironment::waitFor([&] { return root->property("status").toInt() == 1; }, 5000)); // Image.Ready

    // The 300x200 window fits 120x120 as 120x80.
    EXPECT_EQ(root->property("shownWidth").toInt(), 120);
    EXPECT_NEAR(root->property("shownHeight").toDouble(), 80, 1);
    // What the X server shows of the view, once it has been painted.
    QImage shown;
    TestEnvironment::waitFor(
        [&] {
            shown = view.screen()->grabWindow(view.winId()).toImage();
            return shown.width() >= 200 && shown.pixelColor(60, 40) == QColor(Qt::red);
        },
        5000);
    EXPECT_EQ(shown.pixelColor(60, 40), QColor(Qt::red));
    EXPECT_EQ(shown.pixelColor(60, 100), QColor(Qt::black));
    EXPECT_EQ(shown.pixelColor(150, 40), QColor(Qt::black));

    // The image's texture goes with a later frame of its window: drop the scene and let the
    // window draw once more before it goes.
    view.setSource(QUrl());
    TestEnvironment::waitFor([] { return false; }, 100);
    viewHolder.reset();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}
