/*
 * Provides the feeds' log folder and writes text files so that a reader sees either the old
 * content or the complete new one. Both functions report failure by throwing std::runtime_error,
 * so callers that must go on have to catch it.
 */
#include "outputs/feeds/FeedFiles.h"

#include "shared/config/ConfigFolders.h"

#include <QDir>
#include <QFile>
#include <QSaveFile>

#include <stdexcept>

namespace yuf {

QString LiveFeedLogFolder()
{
    const QString folder = cfg::CommonAppDataFolder() + QStringLiteral("FeedLogs/");
    // mkpath also succeeds when the folder already exists, so each call may run this.
    if (!QDir().mkpath(folder))
        throw std::runtime_error(QStringLiteral("Cannot create the folder %1").arg(folder).toStdString());
    QFile::setPermissions(folder, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner |
                                      QFileDevice::ReadGroup | QFileDevice::ExeGroup);
    return folder;
}

void SaveTextLines(const QString& aFileName, const QStringList& aLines)
{
    // QSaveFile writes to a temporary file and puts it in place of the target only in commit. When
    // a write fails, commit is not reached and an existing target stays as it was.
    QSaveFile file(aFileName);
    bool ok = file.open(QIODevice::WriteOnly);
    for (const QString& line : aLines) {
        if (!ok)
            break;
        // A line is written as it stands, including any line breaks inside it, and CR LF is added
        // once at its end.
        ok = file.write((line + QStringLiteral("\r\n")).toUtf8()) >= 0;
    }
    if (!ok || !file.commit())
        throw std::runtime_error(
            QStringLiteral("Cannot write %1: %2").arg(aFileName, file.errorString()).toStdString());
}

} // namespace yuf
