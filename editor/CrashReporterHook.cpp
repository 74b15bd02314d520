// Exported by name from the program (ENABLE_EXPORTS): an outside crash reporter calls it in the
// crashed process. Defined here, in the program itself, because a static library's member that
// nothing references is never linked in.
#include "CrashReporterArgs.h"

extern "C" Q_DECL_EXPORT void IxoGetCrashReporterArgs(wchar_t* buffer, int size)
{
    writeCrashReporterArgs(buffer, size, crashReporterUptimeMs(), QStringLiteral("Edit"));
}
