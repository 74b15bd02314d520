/*
 * Answers the windows' questions about screen recording by joining two sources: the desktop's
 * facts and the layers about to be recorded. The way windows are picked is polled with a timer and
 * cached, and a signal goes out when the answer differs from the cached one. The places of bar and
 * border are not cached: each call works them out afresh from the current screens, the first
 * screen layer and whether own windows are recorded.
 */
#include "recording/ScreenSharing.h"

#include "recording/RecordingBarPlacement.h"
#include "sources/LayerManager.h"

#include <QDebug>
#include <QGuiApplication>
#include <QScreen>
#include <QTimer>

namespace {
ScreenSharing::WindowPicking toQml(ScreenCapture::WindowPicking picking)
{
    switch (picking) {
    case ScreenCapture::WindowPicking::Listed:
        return ScreenSharing::WindowPicking_Listed;
    case ScreenCapture::WindowPicking::DesktopChooser:
        return ScreenSharing::WindowPicking_DesktopChooser;
    case ScreenCapture::WindowPicking::Unavailable:
        return ScreenSharing::WindowPicking_Unavailable;
    case ScreenCapture::WindowPicking::NotKnownYet:
        break;
    }
    return ScreenSharing::WindowPicking_NotKnownYet;
}

// The recorded area in logical desktop coordinates: the screen, or the region on it (kept in
// the screen's pixels); empty for a window the desktop streams alone, or when nothing is.
QRect recordedArea(const LayerManager& layers)
{
    const LayerListModel* list = layers.layerListModel();
    const QList<QScreen*> screens = QGuiApplication::screens();
    // The first screen layer alone decides: each branch below returns, so later screen layers are
    // not looked at.
    for (int row = 0; list && row < list->layerCount(); ++row) {
        const LayerInfo* layer = list->layerInfoAt(row);
        if (!layer || layer->layerType() != LayerType_Screen)
            continue;
        // A screen index can outlast its screen, for instance after a monitor is unplugged; it
        // then counts as no recorded area.
        if (layers.isWindowChosenOnDesktop(layer->layerId()) || layer->screenIndex() < 0
            || layer->screenIndex() >= screens.size())
            return QRect();
        const QScreen* screen = screens.at(layer->screenIndex());
        const QRect region = layer->sourceRegion();
        if (!region.isValid())
            return screen->geometry();
        const qreal ratio = screen->devicePixelRatio() > 0 ? screen->devicePixelRatio() : 1.0;
        // At ratio 2, a region at (200, 100) of 800 x 600 pixels on a screen at (1920, 0) becomes
        // (100, 50), 400 x 300, then moves to (2020, 50). Fractions round outwards, so the
        // rectangle covers the whole region.
        const QRectF logical(QPointF(region.topLeft()) / ratio, QSizeF(region.size()) / ratio);
        return logical.translated(screen->geometry().topLeft()).toAlignedRect();
    }
    return QRect();
}

QList<QRect> screenGeometries()
{
    QList<QRect> screens;
    for (const QScreen* screen : QGuiApplication::screens())
        screens << screen->geometry();
    return screens;
}
}

ScreenSharing::ScreenSharing(LayerManager* layers, QObject* parent)
    : QObject(parent)
    , m_layers(layers)
    , m_facts(CaptureDesktopFacts::platform())
    , m_askAgain(new QTimer(this))
{
    m_askAgain->setInterval(kAskAgainMs);
    m_askAgain->setSingleShot(true);
    connect(m_askAgain, &QTimer::timeout, this, &ScreenSharing::askWindowPicking);
    refreshWindowPicking();
}

void ScreenSharing::setFacts(CaptureDesktopFacts facts)
{
    m_facts = std::move(facts);
    emit factsChanged();
    refreshWindowPicking();
}

bool ScreenSharing::ownWindowsRecorded() const
{
    return !m_facts.leavesOwnWindowsOut();
}

bool ScreenSharing::choosesOnDesktop() const
{
    return m_facts.choosesOnDesktop();
}

void ScreenSharing::refreshWindowPicking()
{
    // Starts a full new round, even after an earlier one used up its asks.
    m_asked = 0;
    askWindowPicking();
}

void ScreenSharing::askWindowPicking()
{
    const WindowPicking picking = toQml(m_facts.windowPicking());
    const QString note = m_facts.windowPickingNote();
    ++m_asked;
    // The first ask counts too, so an unanswered round makes 60 asks with 59 waits of 500 ms,
    // about 30 s. The timer is single-shot, so each ask decides whether another follows.
    if (picking == WindowPicking_NotKnownYet && m_asked < kAskAgainTimes)
        m_askAgain->start();
    else
        m_askAgain->stop();
    if (picking == m_windowPicking && note == m_windowPickingNote)
        return;
    // Both values are stored before their shared signal, so a handler never reads a new picking
    // with an old note.
    m_windowPicking = picking;
    m_windowPickingNote = note;
    qInfo() << "[Engine] 窗口的选取方式:" << int(picking) << note;
    emit windowPickingChanged();
}

void ScreenSharing::forgetDisplayChoices()
{
    // Choices are forgotten by screen name, so this reaches only the screens connected now.
    for (const QScreen* screen : QGuiApplication::screens())
        m_facts.forgetDisplayChoice(screen->name());
}

void ScreenSharing::forgetWindowChoice()
{
    m_facts.forgetWindowChoice();
}

QVariantMap ScreenSharing::recordingBarPlace(const QSizeF& barSize) const
{
    const RecordingBarPlacement::Place place =
        RecordingBarPlacement::place(screenGeometries(), recordedArea(*m_layers), barSize.toSize(), ownWindowsRecorded());
    return {
        {QStringLiteral("placed"), place.placed},
        {QStringLiteral("x"), place.topLeft.x()},
        {QStringLiteral("y"), place.topLeft.y()},
        {QStringLiteral("inPicture"), place.inPicture},
    };
}

QVariantMap ScreenSharing::recordingBorderPlace() const
{
    const RecordingBarPlacement::Border border =
        RecordingBarPlacement::border(screenGeometries(), recordedArea(*m_layers), ownWindowsRecorded());
    return {
        {QStringLiteral("shown"), border.shown},
        {QStringLiteral("frameOutside"), border.frameOutside},
    };
}
