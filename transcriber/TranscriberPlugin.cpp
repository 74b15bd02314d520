// The transcriber plug-in's entry points arrive with speech recognition; until then the
// library only identifies itself, so the loader can tell it apart from a foreign file.
#include <QtGlobal>

extern "C" Q_DECL_EXPORT const char* korvantaTranscriberName()
{
    return "korvanta_transcriber";
}
