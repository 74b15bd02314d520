#pragma once

#include "recording/CaptureDesktopFacts.h"

#include <QObject>
#include <QSizeF>
#include <QString>
#include <QVariantMap>
#include <QtQml/qqmlregistration.h>

class LayerManager;
class QTimer;

// How this desktop lets the recorder's windows record the screen: how a window is picked
// (asked again, without waiting, while the desktop has not said), whether the program's own
// windows are in the picture and so where the recording bar may wait, and the desktop
// chooser's kept choices, which "choose again" forgets.
class ScreenSharing : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("made by the recording engine")
    Q_PROPERTY(WindowPicking windowPicking READ windowPicking NOTIFY windowPickingChanged FINAL)
    Q_PROPERTY(QString windowPickingNote READ windowPickingNote NOTIFY windowPickingChanged FINAL)
    Q_PROPERTY(bool ownWindowsRecorded READ ownWindowsRecorded NOTIFY factsChanged FINAL)
    Q_PROPERTY(bool choosesOnDesktop READ choosesOnDesktop NOTIFY factsChanged FINAL)

public:
    enum WindowPicking {
        WindowPicking_Listed = 0,         // the gallery lists the windows
        WindowPicking_DesktopChooser = 1, // the desktop's chooser picks one
        WindowPicking_Unavailable = 2,    // no single window here; windowPickingNote says why
        WindowPicking_NotKnownYet = 3,    // the desktop has not answered yet
    };
    Q_ENUM(WindowPicking)

    // While the desktop has not said how windows are picked, it is asked this often, this
    // many times; a refresh asks again after that.
    static constexpr int kAskAgainMs = 500;
    static constexpr int kAskAgainTimes = 60;

    explicit ScreenSharing(LayerManager* layers, QObject* parent = nullptr);

    // Answers of another desktop (tests); asked at once.
    void setFacts(CaptureDesktopFacts facts);

    WindowPicking windowPicking() const { return m_windowPicking; }
    QString windowPickingNote() const { return m_windowPickingNote; }
    bool ownWindowsRecorded() const;
    bool choosesOnDesktop() const;

    Q_INVOKABLE void refreshWindowPicking();
    // "Choose again": the next recording of any display, or of a window, shows the desktop's
    // chooser.
    Q_INVOKABLE void forgetDisplayChoices();
    Q_INVOKABLE void forgetWindowChoice();
    // Where the recording bar of that size waits for the recording the layers hold:
    // { placed, x, y, inPicture } (RecordingBarPlacement; placed false: the usual rule).
    Q_INVOKABLE QVariantMap recordingBarPlace(const QSizeF& barSize) const;
    // Whether the recorded area's border is shown, and whether its frame lies outside the area:
    // { shown, frameOutside } (RecordingBarPlacement::border).
    Q_INVOKABLE QVariantMap recordingBorderPlace() const;

signals:
    void windowPickingChanged();
    void factsChanged();

private:
    void askWindowPicking();

    LayerManager* m_layers;
    CaptureDesktopFacts m_facts;
    QTimer* m_askAgain;
    int m_asked = 0;
    WindowPicking m_windowPicking = WindowPicking_NotKnownYet;
    QString m_windowPickingNote;
};
