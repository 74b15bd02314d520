/*
 * Gives loaders a C interface around one transcriber: a handle is created, asked for its QObject
 * and destroyed. The transcriber has no QObject parent and belongs to the handle, so the pointer
 * handed out dies with it.
 */
#include "TranscriberPlugin.h"

#include "TranscriberPluginApi.h"
#include "WhisperTranscriber.h"

namespace {
constexpr char kVersion[] = "1.0.0";
}

TranscriberPlugin::TranscriberPlugin() : m_transcriber(new WhisperTranscriber(nullptr)) {}

TranscriberPlugin::~TranscriberPlugin()
{
    delete m_transcriber;
    m_transcriber = nullptr;
}

QString TranscriberPlugin::version() const
{
    return QString::fromLatin1(kVersion);
}

extern "C" {

void* createTranscriberPlugin()
{
    // Nothing may escape through the C boundary: a failed allocation is a null handle.
    try {
        return new TranscriberPlugin;
    } catch (...) {
        return nullptr;
    }
}

// Deleting null does nothing, so a handle from a failed creation may be passed.
void destroyTranscriberPlugin(void* handle)
{
    delete static_cast<TranscriberPlugin*>(handle);
}

const char* getTranscriberPluginVersion()
{
    return kVersion;
}

QObject* getTranscriberFromPlugin(void* handle)
{
    return handle ? static_cast<TranscriberPlugin*>(handle)->transcriber() : nullptr;
}

} // extern "C"
