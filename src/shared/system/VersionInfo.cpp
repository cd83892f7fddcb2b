/*
 * Keeps one process-wide set of version texts and numbers behind a mutex and hands out copies of
 * it. Readers go through programVersion(), which falls back to the application object's name and
 * version until SetProgramVersion has run. globVersionInfo() keeps the snapshot of its first call,
 * so the version has to be set before that, while GetProjectVersionInfo and GetBuildInfo look
 * again at each call.
 */
#include "shared/system/VersionInfo.h"

#include <QCoreApplication>
#include <QFileInfo>

#include <mutex>
#include <stdexcept>

namespace yuf {

namespace {

std::mutex gLock;
TyufProgramVersion gVersion;
bool gVersionSet = false;

TyufProgramVersion programVersion()
{
    std::lock_guard<std::mutex> guard(gLock);
    if (gVersionSet)
        return gVersion;
    // Not set by the program: what the application object knows.
    TyufProgramVersion v;
    const QString version = QCoreApplication::applicationVersion();
    const QStringList parts = version.split(QLatin1Char('.'));
    std::uint16_t* numbers[] = {&v.major, &v.minor, &v.release, &v.build};
    // Missing or non-numeric parts become 0 and parts after the fourth are ignored: "2.5.1" gives
    // 2, 5, 1 and build 0.
    for (int i = 0; i < 4 && i < parts.size(); ++i)
        *numbers[i] = static_cast<std::uint16_t>(parts[i].toUShort());
    const QString name = QCoreApplication::applicationName();
    // The indexes follow CInfoStr: 0 and 8 are the file and product version, 3, 6 and 7 the
    // internal, original file and product name.
    v.texts[0] = version;
    v.texts[3] = name;
    v.texts[6] = name;
    v.texts[7] = name;
    v.texts[8] = version;
    return v;
}

} // namespace

void SetProgramVersion(const TyufProgramVersion& version)
{
    std::lock_guard<std::mutex> guard(gLock);
    gVersion = version;
    gVersionSet = true;
}

QDateTime GetExeBuildTime()
{
    const QFileInfo info(QCoreApplication::applicationFilePath());
    if (!info.exists())
        throw std::runtime_error("the program file cannot be read");
    return info.lastModified();
}

TVersionInfo::TVersionInfo()
{
    const TyufProgramVersion v = programVersion();
    texts_ = v.texts;
    major_ = v.major;
    minor_ = v.minor;
    release_ = v.release;
    build_ = v.build;
    try {
        linkerTimeStamp_ = GetExeBuildTime();
    } catch (const std::exception&) {
        // An unreadable program file leaves an invalid time stamp, so the constructor, and with it
        // globVersionInfo(), does not throw for it.
        linkerTimeStamp_ = QDateTime();
    }
}

QString TVersionInfo::BuildInfo() const
{
    return QStringLiteral("%1.%2.%3.%4").arg(major_).arg(minor_).arg(release_).arg(build_);
}

const TVersionInfo& globVersionInfo()
{
    static const TVersionInfo info;
    return info;
}

QStringList GetProjectVersionInfo()
{
    const TyufProgramVersion v = programVersion();
    return QStringList(v.texts.begin(), v.texts.end());
}

void GetBuildInfo(std::uint16_t& major, std::uint16_t& minor, std::uint16_t& release, std::uint16_t& build)
{
    const TyufProgramVersion v = programVersion();
    major = v.major;
    minor = v.minor;
    release = v.release;
    build = v.build;
}

} // namespace yuf
