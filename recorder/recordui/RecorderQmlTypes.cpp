#include "RecorderQmlTypes.h"

#include "CHolderWindow.h"
#include "CPixmapDisplayItem.h"
#include "InputThroughFrames.h"

#include <QQmlEngine>

// Generated with the module KorvantaRecordUI.
void qml_register_types_KorvantaRecordUI();

void RecorderQmlTypes::registerTypes()
{
    static bool registered = false;
    if (registered)
        return;
    registered = true;
    qmlRegisterType<CHolderWindow>("Korvanta.Window", 1, 0, "HolderWindow");
    qmlRegisterType<CPixmapDisplayItem>("Korvanta.Control", 1, 0, "PixmapDisplay");
    // The recording border lets every click through to the recorded screen, frame and all.
    InputThroughFrames::install();
    // Registered when the library loads; naming it here keeps the library linked.
    volatile auto keep = &qml_register_types_KorvantaRecordUI;
    (void)keep;
}
