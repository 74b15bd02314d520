#include "JsCallbacks.h"

#include <QVariant>

JsCallbacks::JsCallbacks()
{
    m_engine.evaluate(QStringLiteral("var successes = 0; var failures = [];"));
    m_onSuccess = m_engine.evaluate(QStringLiteral("(function() { successes++; })"));
    m_onFailure = m_engine.evaluate(QStringLiteral("(function(message) { failures.push(message); })"));
}

int JsCallbacks::successes() const
{
    return m_engine.globalObject().property(QStringLiteral("successes")).toInt();
}

QStringList JsCallbacks::failures() const
{
    return m_engine.globalObject().property(QStringLiteral("failures")).toVariant().toStringList();
}
