/*
 * Hands the program's fixed names and version to QCoreApplication; QStandardPaths and default
 * QSettings build per-user locations from the names, so changing one leads to other places.
 */
#include "services/ApplicationIdentity.h"

#include <QCoreApplication>

QString ApplicationIdentity::organizationName()
{
    return QStringLiteral("Pendral");
}

QString ApplicationIdentity::applicationName()
{
    return QStringLiteral("Korvanta");
}

QString ApplicationIdentity::applicationVersion()
{
    return QStringLiteral("1.8.8");
}

void ApplicationIdentity::apply()
{
    QCoreApplication::setOrganizationName(organizationName());
    QCoreApplication::setApplicationName(applicationName());
    QCoreApplication::setApplicationVersion(applicationVersion());
}
