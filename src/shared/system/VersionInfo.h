#pragma once
// The program's version information. ELF programs carry no version resource: the program sets the
// version texts and numbers once at start (SetProgramVersion); GetExeBuildTime is the program
// file's modification time (the link time).

#include <QDateTime>
#include <QString>
#include <QStringList>

#include <array>
#include <cstdint>

namespace yuf {

// The 13 version keys, in this order.
inline const std::array<QString, 13> CInfoStr = {
    QStringLiteral("FileVersion"),      QStringLiteral("CompanyName"),     QStringLiteral("FileDescription"),
    QStringLiteral("InternalName"),     QStringLiteral("LegalCopyright"),  QStringLiteral("LegalTradeMarks"),
    QStringLiteral("OriginalFileName"), QStringLiteral("ProductName"),     QStringLiteral("ProductVersion"),
    QStringLiteral("Comments"),         QStringLiteral("CurrentProgramVersion"),
    QStringLiteral("CurrentDatabaseVersion"), QStringLiteral("VersionDetails"),
};

struct TyufProgramVersion {
    std::array<QString, 13> texts; // by CInfoStr; missing keys stay empty
    std::uint16_t major = 0, minor = 0, release = 0, build = 0;
};

// Sets the program's version (before the first use of globVersionInfo()).
void SetProgramVersion(const TyufProgramVersion& version);

class TVersionInfo {
public:
    TVersionInfo(); // reads the program's version
    QDateTime LinkerTimeStamp() const { return linkerTimeStamp_; }
    QString FileVersion() const { return texts_[0]; }
    QString CompanyName() const { return texts_[1]; }
    QString FileDescription() const { return texts_[2]; }
    QString InternalName() const { return texts_[3]; }
    QString LegalCopyright() const { return texts_[4]; }
    QString LegalTradeMarks() const { return texts_[5]; }
    QString OriginalFileName() const { return texts_[6]; }
    QString ProductName() const { return texts_[7]; }
    QString ProductVersion() const { return texts_[8]; }
    QString Comments() const { return texts_[9]; }
    QString CurrentProgramVersion() const { return texts_[10]; }
    QString CurrentDatabaseVersion() const { return texts_[11]; }
    QString VersionDetails() const { return texts_[12]; }
    std::uint16_t Major() const { return major_; }
    std::uint16_t Minor() const { return minor_; }
    std::uint16_t Release() const { return release_; }
    std::uint16_t Build() const { return build_; }
    // "major.minor.release.build"
    QString BuildInfo() const;

private:
    QDateTime linkerTimeStamp_;
    std::array<QString, 13> texts_;
    std::uint16_t major_ = 0, minor_ = 0, release_ = 0, build_ = 0;
};

// The program-wide version information, read once.
const TVersionInfo& globVersionInfo();

// Modification time of the program file, local time; throws std::runtime_error when it cannot be read.
QDateTime GetExeBuildTime();
// The 13 texts of the program's version, in CInfoStr order.
QStringList GetProjectVersionInfo();
void GetBuildInfo(std::uint16_t& major, std::uint16_t& minor, std::uint16_t& release, std::uint16_t& build);

} // namespace yuf
