#pragma once

#include <QJSEngine>
#include <QJSValue>
#include <QList>
#include <QStringList>
#include <QVariantList>

// The onSuccess and onFailure callbacks that QML hands to C++ operations: real JavaScript
// functions, which count their calls and keep the messages they were given.
class JsCallbacks
{
public:
    JsCallbacks();

    QJSValue onSuccess() const { return m_onSuccess; }
    QJSValue onFailure() const { return m_onFailure; }
    int successes() const;
    // The arguments of each success call, in call order.
    QList<QVariantList> successArguments() const;
    QStringList failures() const;

private:
    QJSEngine m_engine;
    QJSValue m_onSuccess;
    QJSValue m_onFailure;
};
