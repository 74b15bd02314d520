#pragma once

#include <QString>

// Path rules shared by the project file and the history: names that come from a file are
// used on disk only when they cannot point anywhere else.
namespace ProjectPaths {
// Non-empty, made of ASCII letters, digits, '_' and '-' only.
bool isPlainName(const QString& name);
// True when the existing path lies strictly inside the existing folder once every symbolic
// link of both is resolved.
bool isInsideFolder(const QString& path, const QString& folder);
// True when no symbolic link lies on the way from the folder down to the existing path
// inside it, so removing the path touches nothing outside.
bool isPlainlyInsideFolder(const QString& path, const QString& folder);
}
