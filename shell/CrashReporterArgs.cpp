/*
 * Builds the argument text for a crash reporter and supplies the uptime that can go into it.
 */
#include "CrashReporterArgs.h"

#include "CKorvantaApplication.h"
#include "services/PublicFunc.h"

void writeCrashReporterArgs(wchar_t* buffer, int size, qint64 durationMs, const QString& source)
{
    if (!buffer || size < 1)
        return;
    // The source is filled in last, so a "%1" inside it stays as it is.
    const QString text = QStringLiteral(" --duration %1 --source %2").arg(durationMs).arg(source);
    PublicFunc::WCharBufferWrite(text, buffer, static_cast<unsigned long>(size));
}

qint64 crashReporterUptimeMs()
{
    // The cast also gives null for a plain QCoreApplication.
    const auto* app = qobject_cast<CKorvantaApplication*>(QCoreApplication::instance());
    return app ? app->uptimeMs() : 0;
}
