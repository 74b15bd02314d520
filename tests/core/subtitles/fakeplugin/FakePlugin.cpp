// The plug-in's C entry points around the stand-in transcriber. Build variants leave out the
// version, hand out no transcriber, or lack a required entry point.
#include "FakeTranscriber.h"

namespace {
struct Handle {
    WhisperTranscriber* transcriber = nullptr;
};
} // namespace

extern "C" {

Q_DECL_EXPORT void* createTranscriberPlugin()
{
    auto* handle = new Handle;
#ifndef FAKE_NULL_TRANSCRIBER
    handle->transcriber = new WhisperTranscriber;
#endif
    return handle;
}

#ifndef FAKE_INCOMPLETE
Q_DECL_EXPORT void destroyTranscriberPlugin(void* handle)
{
    if (!handle)
        return;
    delete static_cast<Handle*>(handle)->transcriber;
    delete static_cast<Handle*>(handle);
}
#endif

#ifndef FAKE_NO_VERSION
Q_DECL_EXPORT const char* getTranscriberPluginVersion()
{
    return "1.0.0";
}
#endif

Q_DECL_EXPORT QObject* getTranscriberFromPlugin(void* handle)
{
    return handle ? static_cast<Handle*>(handle)->transcriber : nullptr;
}
}
