/*
 * Puts an icon with a menu into the system tray and passes clicks on to the QML main window. The
 * window is looked up afresh for each action and its functions are called by name, so nothing here
 * depends on its type. The stop, open and exit actions are made once, while the rows above Exit
 * are rebuilt from the window's "macSystemMenu" object each time the menu is about to show. Exit
 * lets the window finish a running recording before the application quits.
 */
#include "SystemTrayIcon.h"

#include <QAction>
#include <QCoreApplication>
#include <QIcon>
#include <QMenu>
#include <QMetaObject>
#include <QQmlApplicationEngine>
#include <QSystemTrayIcon>
#include <QVariant>

SystemTrayIcon::SystemTrayIcon(QQmlApplicationEngine* engine, QObject* parent)
    : QObject(parent)
    , m_engine(engine)
{
    // The menu has to exist first, because initTrayIcon() hands it to the icon.
    initContextMenu();
    initTrayIcon();
}

SystemTrayIcon::~SystemTrayIcon()
{
    // QSystemTrayIcon does not take ownership of its context menu, and the menu has no parent, so
    // it is deleted by hand. Its child actions and submenus go with it.
    delete m_menu;
}

void SystemTrayIcon::initContextMenu()
{
    m_menu = new QMenu;
    // In the menu only while a recording runs with its bar hidden, so the menu holds its stop.
    m_stopAction = new QAction(QCoreApplication::translate("QObject", "Stop Recording"), m_menu);
    m_stopAction->setObjectName(QStringLiteral("stopRecording"));
    connect(m_stopAction, &QAction::triggered, this, [this] {
        if (QObject* window = findMainWindow())
            QMetaObject::invokeMethod(window, "stopRecordingFromTray");
    });
    m_openAction = m_menu->addAction(QCoreApplication::translate("QObject", "Open Korvanta"));
    m_exitAction = m_menu->addAction(QCoreApplication::translate("QObject", "Exit"));
    connect(m_menu, &QMenu::aboutToShow, this, &SystemTrayIcon::rebuildApplicationEntries);
    connect(m_openAction, &QAction::triggered, this, [this] {
        showMainWindow();
        emit showMainWindowRequested();
    });
    connect(m_exitAction, &QAction::triggered, this, [this] {
        emit exitRequested();
        // A recording that runs is first saved into the history, as the bar's stop does; the
        // main window quits once its files are written.
        QObject* window = findMainWindow();
        // Stays false without a window or without the method, so the application then quits right
        // here. A true answer leaves quitting to the window.
        QVariant quitsItself = false;
        if (window && window->metaObject()->indexOfMethod("stopRecordingForExit()") >= 0)
            QMetaObject::invokeMethod(window, "stopRecordingForExit", Q_RETURN_ARG(QVariant, quitsItself));
        if (!quitsItself.toBool())
            QCoreApplication::quit();
    });
}

QObject* SystemTrayIcon::systemMenu() const
{
    QObject* window = findMainWindow();
    // A window without the property yields an invalid QVariant, which also converts to null.
    return window ? window->property("macSystemMenu").value<QObject*>() : nullptr;
}

bool SystemTrayIcon::recordingStopsHere() const
{
    QObject* window = findMainWindow();
    QVariant stops = false;
    // The method is looked up first, so a window that lacks it simply counts as having nothing to
    // stop.
    if (window && window->metaObject()->indexOfMethod("canStopFromTray()") >= 0)
        QMetaObject::invokeMethod(window, "canStopFromTray", Q_RETURN_ARG(QVariant, stops));
    return stops.toBool();
}

void SystemTrayIcon::rebuildApplicationEntries()
{
    // Inserting an action that is already in the menu moves it instead of doubling it, and
    // removing an absent one does nothing. Removal doesn't delete the action, so it can be
    // inserted again next time.
    if (recordingStopsHere())
        m_menu->insertAction(m_openAction, m_stopAction);
    else
        m_menu->removeAction(m_stopAction);
    // The old rows go before the null check below, so none outlive a vanished source. Deleting an
    // action also takes it out of the menu.
    qDeleteAll(m_applicationEntries);
    m_applicationEntries.clear();
    QObject* entries = systemMenu();
    if (!entries)
        return;
    const auto add = [this](QAction* action) {
        // Each entry lands directly above Exit, so entries keep the order in which they are added.
        m_menu->insertAction(m_exitAction, action);
        m_applicationEntries.append(action);
    };
    const auto separator = [&] {
        auto* action = new QAction(m_menu);
        action->setSeparator(true);
        add(action);
    };

    // The rows, their texts and what they do come from the menu bar's own list.
    separator();
    const QVariantList rows = entries->property("entries").toList();
    for (qsizetype i = 0; i < rows.size(); ++i) {
        const QVariantMap row = rows.at(i).toMap();
        // The first row already has a separator above it. Two rows with the second marked
        // "separated" give separator, row, separator, row, separator, Exit.
        if (i > 0 && row.value(QStringLiteral("separated")).toBool())
            separator();
        const QString name = row.value(QStringLiteral("name")).toString();
        const QString text = row.value(QStringLiteral("text")).toString();
        // A row that names something to run becomes a plain action; a row without it becomes the
        // language submenu.
        if (!row.value(QStringLiteral("run")).toString().isEmpty()) {
            auto* action = new QAction(text, m_menu);
            action->setObjectName(name);
            // With entries as the context object, the connection ends if that object is destroyed
            // while the menu still shows its rows.
            connect(action, &QAction::triggered, entries,
                    [entries, name] { QMetaObject::invokeMethod(entries, "runEntry", Q_ARG(QVariant, name)); });
            add(action);
            continue;
        }
        auto* languages = new QMenu(text, m_menu);
        languages->menuAction()->setObjectName(name);
        for (const QVariant& language : entries->property("languages").toList()) {
            const QVariantMap map = language.toMap();
            const QString code = map.value(QStringLiteral("code")).toString();
            QAction* action = languages->addAction(map.value(QStringLiteral("name")).toString());
            action->setObjectName(QStringLiteral("language_") + code);
            action->setCheckable(true);
            QVariant current;
            QMetaObject::invokeMethod(entries, "isCurrentLanguage", Q_RETURN_ARG(QVariant, current),
                                      Q_ARG(QVariant, code));
            // If the call fails, current stays invalid and the language is shown unchecked.
            action->setChecked(current.toBool());
            connect(action, &QAction::triggered, entries,
                    [entries, code] { QMetaObject::invokeMethod(entries, "chooseLanguage", Q_ARG(QVariant, code)); });
        }
        // Deleting the submenu later takes its entry out of the menu too.
        m_menu->insertMenu(m_exitAction, languages);
        m_applicationEntries.append(languages);
    }
    separator();
}

void SystemTrayIcon::initTrayIcon()
{
    m_trayIcon = new QSystemTrayIcon(this);
    m_trayIcon->setIcon(QIcon(QStringLiteral(":/images/logo.png")));
    m_trayIcon->setToolTip(QCoreApplication::translate("QObject", "Korvanta"));
    m_trayIcon->setContextMenu(m_menu);
    connect(m_trayIcon, &QSystemTrayIcon::activated, this, [this](QSystemTrayIcon::ActivationReason reason) {
        // Other reasons, such as the request for the context menu, don't bring up the window.
        if (reason == QSystemTrayIcon::Trigger || reason == QSystemTrayIcon::DoubleClick)
            showMainWindow();
    });
}

void SystemTrayIcon::show()
{
    m_trayIcon->show();
}

QObject* SystemTrayIcon::findMainWindow() const
{
    if (!m_engine)
        return nullptr;
    const QList<QObject*> roots = m_engine->rootObjects();
    for (QObject* root : roots) {
        // The first root object with a name is taken as the main window; if none has one, the
        // first root serves.
        if (root && !root->objectName().isEmpty())
            return root;
    }
    return roots.isEmpty() ? nullptr : roots.first();
}

void SystemTrayIcon::showMainWindow()
{
    // Does nothing while no root object is loaded.
    if (QObject* window = findMainWindow())
        QMetaObject::invokeMethod(window, "showMainWindow", Qt::AutoConnection);
}
