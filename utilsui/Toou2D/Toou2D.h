#pragma once

class QQmlEngine;

namespace Toou2D {
// Makes the kit's QML module reachable from the engine and its theme manager ready.
void create(QQmlEngine* engine);
}
