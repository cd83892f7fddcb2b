#pragma once
// The reader of older server ini files, which kept every server setting in "yufServer.ini"
// itself (a [Control] section, or [General] "IniFileVersion" below 3), with a few older keys and
// older password forms. The server configuration's start-up load calls it once for such a file,
// then writes every value to the settings store and replaces the file by the small version-3 file
// after a dated backup copy.
//
// The reader moves a few keys inside the file ([JEP] "Port" and [Server] "Port" into [General],
// the single older ball-tracking server's keys deleted); the file keeps its modification time,
// so its backup is still named by the date the file was last changed by its users.
//
// Numbers are read with "." as decimal separator; camera floats also accept ",". The process's
// locale and number formats are never changed.

#include <QString>

#include <cstdint>

namespace yuf {

class IniFile;
class TyufServerConfig;

// The older ini file's reader, working on one configuration.
class TyufServerConfigHelper {
public:
    explicit TyufServerConfigHelper(TyufServerConfig& aConfig) : FConfig(aConfig) {}

    // Reads every setting of the older file into the configuration (through its setters) and
    // applies the key moves to the file named by anIniFile (when it has a name). Afterwards the
    // configuration is not marked modified. Raises EIniError when the file cannot be rewritten.
    void ReadFromIni(const IniFile& anIniFile);
    // Reads cameras 1 .. aCamCount from the sections "Dome " + n (nothing when the camera list
    // already holds that many). With no ini file given the configuration's ini file is read.
    void LoadCameras(std::int32_t aCamCount, const IniFile* aIni);
    // One password of the older file in plain text. anIniFileVersion (the file's [General]
    // "Server IniFile Version") chooses the form: 0 or below the older reversible form, 1 or above
    // Base64 of it; "******" stands for a password the file does not hold (aDefault applies).
    static QString ReadPassword(const IniFile& aIni, const QString& aSection, const QString& aKey,
                                const QString& aDefault, std::int32_t anIniFileVersion);

    // A camera float: "." or "," as decimal separator; the default when absent, empty or no number.
    static double ReadCameraFloat(const IniFile& aIni, const QString& aSection, const QString& aKey, double aDefault);

private:
    TyufServerConfig& FConfig;
};

// The migration entry of the configuration services (ReadLegacyIni).
void ReadLegacyServerIni(TyufServerConfig& aConfig, const IniFile& anIniFile);

// Registers with the server configuration's services what this layer supplies: the camera list
// (TyufCamerasSettings) and the reader of older ini files. Other services stay as they are.
void InstallServerConfigExtensions();

} // namespace yuf
