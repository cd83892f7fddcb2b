// Folder and file names from outside (settings, recordings, clients): whatever the text, a name
// resolved inside a base folder is refused or stays inside that folder.
#include "model/field/FieldFiles.h"
#include "shared/util/StrUtils.h"

#include <QDir>

#include <cstdlib>

using namespace yuf;

namespace {

const QString cBase = QStringLiteral("/srv/yuf/base/");

// Inside the base: below it (or the base itself where allowed) after cleaning, no ".." part left.
void checkInside(const QString& path, bool mayBeBase)
{
    const QString clean = QDir::cleanPath(path);
    if (!(clean + QLatin1Char('/')).startsWith(cBase))
        std::abort();
    if (!mayBeBase && clean + QLatin1Char('/') == cBase)
        std::abort();
    for (const QString& part : path.split(QLatin1Char('/')))
        if (part == QLatin1String(".."))
            std::abort();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const QString name = QString::fromUtf8(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
    try {
        checkInside(GetAbsoluteFilePathInside(name, cBase), true);
    } catch (const EyufPathError&) {
    }
    try {
        checkInside(GetAbsoluteFilenameInside(name, cBase), true);
    } catch (const EyufPathError&) {
    }
    const QString field = fieldFileInFolder(cBase, name);
    if (!field.isEmpty())
        checkInside(field, false);
    return 0;
}
