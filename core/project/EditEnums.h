#pragma once

#include <QObject>
#include <QtQml/qqmlregistration.h>

// The editing enumerations that the project file stores as plain integers.
class EditEnums : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("EditEnums only holds enumerations")

public:
    enum CanvasRatioType {
        OriginalSize = 1,
        Ratio16_9 = 2,
        Ratio9_16 = 3,
        Ratio4_3 = 4,
        Ratio3_4 = 5,
        Ratio1_1 = 6,
        Ratio4_5 = 7,
    };
    Q_ENUM(CanvasRatioType)

    // Scoped: both styles have a Smooth (1).
    enum class ScreenAnimationStyle {
        Focused = 0,
        Smooth = 1,
    };
    Q_ENUM(ScreenAnimationStyle)

    enum class CursorAnimationStyle {
        Original = 0,
        Smooth = 1,
        Medium = 2,
        Rapid = 3,
    };
    Q_ENUM(CursorAnimationStyle)

    using QObject::QObject;
};
