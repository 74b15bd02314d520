/*
 * Declares the plug-in's C functions and a pointer type for each.
 */
#pragma once

#include <QtGlobal>

class QObject;

// The plug-in's entry points; loaders find them by these names.
extern "C" {
Q_DECL_EXPORT void* createTranscriberPlugin();
Q_DECL_EXPORT void destroyTranscriberPlugin(void* handle);
Q_DECL_EXPORT const char* getTranscriberPluginVersion();
Q_DECL_EXPORT QObject* getTranscriberFromPlugin(void* handle);

// These must match the functions above exactly, because the compiler cannot check the cast from a
// resolved symbol.
typedef void* (*CreateTranscriberPluginFunction)();
typedef void (*DestroyTranscriberPluginFunction)(void* handle);
typedef const char* (*GetTranscriberPluginVersionFunction)();
typedef QObject* (*GetTranscriberFromPluginFunction)(void* handle);
}
