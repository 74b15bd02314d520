#pragma once

#include <QList>
#include <QObject>

class QAction;
class QMenu;
class QQmlApplicationEngine;
class QSystemTrayIcon;

// The recorder lives in the tray: the icon brings the main window back and ends the program,
// and stops a recording whose bar is hidden.
// The main window is the QML root object; it decides itself whether it may be shown now.
class SystemTrayIcon : public QObject
{
    Q_OBJECT

public:
    SystemTrayIcon(QQmlApplicationEngine* engine, QObject* parent = nullptr);
    ~SystemTrayIcon() override;

    void show();
    QObject* findMainWindow() const;
    QMenu* menu() const { return m_menu; }
    QSystemTrayIcon* trayIcon() const { return m_trayIcon; }

signals:
    void showMainWindowRequested();
    void exitRequested();

public slots:
    void showMainWindow();

private:
    void initContextMenu();
    void initTrayIcon();
    // The entries a menu bar holds elsewhere (history, update, settings, about, language,
    // support), from the main window's MacSystemMenu, between the open and exit entries.
    void rebuildApplicationEntries();
    QObject* systemMenu() const;
    // Whether the main window lets the tray stop the running recording now.
    bool recordingStopsHere() const;

    QQmlApplicationEngine* m_engine = nullptr;
    QSystemTrayIcon* m_trayIcon = nullptr;
    QMenu* m_menu = nullptr;
    QAction* m_stopAction = nullptr;
    QAction* m_openAction = nullptr;
    QAction* m_exitAction = nullptr;
    QList<QObject*> m_applicationEntries; // actions and the language submenu
};
