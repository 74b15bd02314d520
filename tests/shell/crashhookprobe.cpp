// Preloaded into a built program by the crash-hook test. It stands in front of Qt's
// qInstallMessageHandler, and at the program's first "[App]" line (logged once its application
// object exists) waits 300 ms, resolves IxoGetCrashReporterArgs in the running program with
// dlsym, prints what it writes and ends the program.
#include <QString>
#include <QtGlobal>

#include <chrono>
#include <cstdio>
#include <dlfcn.h>
#include <thread>
#include <unistd.h>

namespace {
QtMessageHandler g_programHandler = nullptr;

void probe(QtMsgType type, const QMessageLogContext& context, const QString& message)
{
    if (!message.contains(QLatin1String("[App]"))) {
        if (g_programHandler)
            g_programHandler(type, context, message);
        return;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    using Hook = void (*)(wchar_t*, int);
    const auto hook = reinterpret_cast<Hook>(dlsym(RTLD_DEFAULT, "IxoGetCrashReporterArgs"));
    if (!hook) {
        std::printf("no hook\n");
    } else {
        wchar_t buffer[64];
        hook(buffer, 64);
        for (const wchar_t* c = buffer; *c; ++c)
            std::putchar(*c < 128 ? char(*c) : '?');
        std::putchar('\n');
    }
    std::fflush(stdout);
    _exit(0);
}
} // namespace

QtMessageHandler qInstallMessageHandler(QtMessageHandler handler)
{
    using Install = QtMessageHandler (*)(QtMessageHandler);
    static const auto real = reinterpret_cast<Install>(
        dlsym(RTLD_NEXT, "_Z22qInstallMessageHandlerPFv9QtMsgTypeRK18QMessageLogContextRK7QStringE"));
    g_programHandler = handler;
    return real(probe);
}
