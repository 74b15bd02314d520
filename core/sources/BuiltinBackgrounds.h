#pragma once

#include <QString>
#include <QStringList>

// The built-in background pictures, shared by the recorder, the editor and export: a stored
// project names a built-in picture by the digest of its image path, so names, order and
// folder must agree everywhere.

// File names of the built-in pictures, sorted as plain text ("1.jpg", "10.jpg", ..., "9.jpg").
QStringList builtinBackgroundFileNames();

// The image path of one built-in picture: "qrc:/korvanta_core/src/resources/background/" + name.
QString builtinBackgroundImagePath(const QString& fileName);

// The resource path (":/...") of the built-in picture whose id (the MD5 of its image path) is
// given; empty for an empty or unknown id.
QString builtinBackgroundResourcePathOfId(const QString& id);
