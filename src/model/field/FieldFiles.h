#pragma once
// Field files named from outside (settings, prepared recordings, clients) live in the field
// folder; a name must not lead out of it.

#include <QString>

namespace yuf {

// The full path of the field file aName inside aFieldDir, or an empty text when the name is
// empty, absolute (also a drive or share form such as "C:\x" or "\\host\x") or would leave the
// folder through "..". Backslashes in the name count as folder separators.
QString fieldFileInFolder(const QString& aFieldDir, const QString& aName);

} // namespace yuf
