#pragma once

// The recorder's own QML types: HolderWindow in "Korvanta.Window" 1.0, PixmapDisplay in
// "Korvanta.Control" 1.0 and the module KorvantaRecordUI 1.0; and windows that let input
// through do so under a window manager's frame too (InputThroughFrames). The recorder's
// start-up calls it once, before it loads a document; the picking documents import these modules.
class RecorderQmlTypes
{
public:
    static void registerTypes();
};
