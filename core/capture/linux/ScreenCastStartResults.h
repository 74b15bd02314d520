#pragma once

#include <QPoint>
#include <QSize>
#include <QString>
#include <QVariantMap>

#include <optional>

// What the portal's Start answered, checked: one stream (its PipeWire node, and where and how
// large the desktop says it is) and the token that restores the choice next time. The portal
// is another process: values of the wrong type or out of range count as not given, and a
// reply without a usable stream is refused.
struct ScreenCastStartResults
{
    quint32 nodeId = 0;
    std::optional<QPoint> position; // compositor coordinates
    std::optional<QSize> size;
    quint32 sourceType = 0; // 0: not said
    QString restoreToken;   // empty: none given
    int streamCount = 0;

    // Nothing, with the reason in problem, when no stream can be used.
    static std::optional<ScreenCastStartResults> parse(const QVariantMap& results, QString* problem);
};
