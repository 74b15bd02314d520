#pragma once

#include <QJSValue>
#include <QJSValueList>

// The success and failure functions that QML hands to operations finishing later. An omitted
// one arrives as undefined and is not called; what a function returns is not used.
class QmlCallback
{
public:
    QmlCallback() = delete;

    static void call(const QJSValue& callback, const QJSValueList& arguments = {});
};
