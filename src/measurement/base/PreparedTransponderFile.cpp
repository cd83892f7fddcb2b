/*
 * Builds the path of the prepared transponder file and replaces its content, turning an exception
 * from the write into a returned text, so callers need no try block for it.
 */
#include "measurement/base/PreparedTransponderFile.h"

#include "shared/config/ConfigFolders.h"
#include "shared/ini/IniFile.h"

#include <QDir>
#include <QFileInfo>

#include <exception>

namespace yuf {

QString PreparedTransponderFileName()
{
    return cfg::CommonAppDataFolder() + QStringLiteral("Prepared_Transponder.ini");
}

QString WritePreparedTransponderFile(const QByteArray& bytes)
{
    const QString fileName = PreparedTransponderFileName();
    try {
        // mkpath also creates missing parent folders and succeeds when the folder already exists.
        QDir().mkpath(QFileInfo(fileName).absolutePath());
        writeFileAtomically(fileName, bytes, IniFile::Access::Keep);
    } catch (const std::exception& e) {
        return QStringLiteral("%1 not written: %2").arg(fileName, QString::fromUtf8(e.what()));
    }
    return {};
}

} // namespace yuf
