/*
 * Copies the callable value and invokes the copy with the arguments.
 */
#include "recording/QmlCallback.h"

void QmlCallback::call(const QJSValue& callback, const QJSValueList& arguments)
{
    if (!callback.isCallable())
        return;
    QJSValue function = callback;
    function.call(arguments);
}
