/*
 * Joins a field name to the field folder and accepts the result only while it stays inside; the
 * work is done on path text alone.
 */
#include "model/field/FieldFiles.h"

#include <QDir>

namespace yuf {

QString fieldFileInFolder(const QString& aFieldDir, const QString& aName)
{
    if (aName.isEmpty() || aFieldDir.isEmpty())
        return {};
    QString name = aName;
    name.replace(QLatin1Char('\\'), QLatin1Char('/'));
    if (name.startsWith(QLatin1Char('/')) || QDir::isAbsolutePath(name)
        || (name.size() >= 2 && name[1] == QLatin1Char(':')))
        return {};
    const QString dir = QDir::cleanPath(aFieldDir);
    const QString full = QDir::cleanPath(dir + QLatin1Char('/') + name);
    // The slash matters: without it, folder /a/field would also accept /a/fields/x.
    const QString prefix = dir.endsWith(QLatin1Char('/')) ? dir : dir + QLatin1Char('/');
    if (!full.startsWith(prefix) || full.size() == prefix.size())
        return {};
    return full;
}

} // namespace yuf
