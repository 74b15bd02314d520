/*
 * Runs small JavaScript functions in an engine of its own; they push onto global arrays there,
 * which the getters read afresh on each call.
 */
#include "JsCallbacks.h"

#include <QVariant>

JsCallbacks::JsCallbacks()
{
    m_engine.evaluate(QStringLiteral("var successes = []; var failures = [];"));
    // slice turns the array-like arguments into a real array, so a call with two arguments is one
    // entry of two elements.
    m_onSuccess = m_engine.evaluate(
        QStringLiteral("(function() { successes.push(Array.prototype.slice.call(arguments)); })"));
    m_onFailure = m_engine.evaluate(QStringLiteral("(function(message) { failures.push(message); })"));
}

int JsCallbacks::successes() const
{
    return m_engine.globalObject().property(QStringLiteral("successes")).property(QStringLiteral("length")).toInt();
}

QList<QVariantList> JsCallbacks::successArguments() const
{
    QList<QVariantList> calls;
    const QVariantList all = m_engine.globalObject().property(QStringLiteral("successes")).toVariant().toList();
    for (const QVariant& call : all)
        calls.append(call.toList());
    return calls;
}

QStringList JsCallbacks::failures() const
{
    return m_engine.globalObject().property(QStringLiteral("failures")).toVariant().toStringList();
}
