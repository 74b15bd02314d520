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
    initContextMenu();
    initTrayIcon();
}

SystemTrayIcon::~SystemTrayIcon()
{
    delete m_menu;
}

void SystemTrayIcon::initContextMenu()
{
    m_menu = new QMenu;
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
    return window ? window->property("macSystemMenu").value<QObject*>() : nullptr;
}

void SystemTrayIcon::rebuildApplicationEntries()
{
    qDeleteAll(m_applicationEntries);
    m_applicationEntries.clear();
    QObject* entries = systemMenu();
    if (!entries)
        return;
    const auto call = [entries](const char* function, const QVariant& argument = QVariant()) {
        if (argument.isValid())
            QMetaObject::invokeMethod(entries, function, Q_ARG(QVariant, argument));
        else
            QMetaObject::invokeMethod(entries, function);
    };
    const auto add = [this](QAction* action) {
        m_menu->insertAction(m_exitAction, action);
        m_applicationEntries.append(action);
        return action;
    };
    const auto entry = [&](const char* text, const char* function) {
        QAction* action = add(new QAction(QCoreApplication::translate("QObject", text), m_menu));
        connect(action, &QAction::triggered, entries, [call, function] { call(function); });
    };
    const auto separator = [&] {
        QAction* action = add(new QAction(m_menu));
        action->setSeparator(true);
    };

    separator();
    entry("History project", "showHistoryWindow");
    entry("Software Update", "showCheckUpdateDialog");
    entry("Settings", "showSettingsWindow");
    entry("About", "showAboutWindow");
    auto* languages = new QMenu(QCoreApplication::translate("QObject", "Language"), m_menu);
    for (const QVariant& language : entries->property("languages").toList()) {
        const QVariantMap map = language.toMap();
        const QString code = map.value(QStringLiteral("code")).toString();
        QAction* action = languages->addAction(map.value(QStringLiteral("name")).toString());
        action->setCheckable(true);
        QVariant current;
        QMetaObject::invokeMethod(entries, "isCurrentLanguage", Q_RETURN_ARG(QVariant, current), Q_ARG(QVariant, code));
        action->setChecked(current.toBool());
        connect(action, &QAction::triggered, entries, [call, code] { call("chooseLanguage", code); });
    }
    // Deleting the submenu later takes its entry out of the menu too.
    m_menu->insertMenu(m_exitAction, languages);
    m_applicationEntries.append(languages);
    entry("Technical Support", "openTechnicalSupport");
    separator();
}

void SystemTrayIcon::initTrayIcon()
{
    m_trayIcon = new QSystemTrayIcon(this);
    m_trayIcon->setIcon(QIcon(QStringLiteral(":/images/logo.png")));
    m_trayIcon->setToolTip(QCoreApplication::translate("QObject", "Korvanta"));
    m_trayIcon->setContextMenu(m_menu);
    connect(m_trayIcon, &QSystemTrayIcon::activated, this, [this](QSystemTrayIcon::ActivationReason reason) {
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
        if (root && !root->objectName().isEmpty())
            return root;
    }
    return roots.isEmpty() ? nullptr : roots.first();
}

void SystemTrayIcon::showMainWindow()
{
    if (QObject* window = findMainWindow())
        QMetaObject::invokeMethod(window, "showMainWindow", Qt::AutoConnection);
}
