#pragma once

#include <QString>

class KorvantaEditor;
class QObject;
class QQmlEngine;

// What the editor's documents find in their engine: the image provider, the import paths,
// the root-context properties and the singletons of the module "KorvantaEditor" 1.0.
// The program and the tests of its documents set the engine up the same way.
class EditorQmlContext
{
public:
    struct Services
    {
        QObject* recordClient = nullptr;
        QObject* nativeEvent = nullptr;
        KorvantaEditor* editor = nullptr;
        QObject* application = nullptr;
        QString projectPath;
        bool debug = false;
    };

    EditorQmlContext() = delete;

    // Image provider and the two import paths below the application folder.
    static void addImports(QQmlEngine* engine);
    // Root-context properties, in their order, and the settings' debug flag.
    static void setContextProperties(QQmlEngine* engine, const Services& services);
    static void registerSingletons(const Services& services);
    static void setProjectOpenSuccess(QQmlEngine* engine, bool success);
};
