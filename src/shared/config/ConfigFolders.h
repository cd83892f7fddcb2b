#pragma once
// Folders and names of this installation that the configurations use.
// (ProgramFolder() of the general helpers gives the program's own folder.)

#include <QString>

namespace yuf::cfg {

// Appends "/" unless the text already ends with a path delimiter ("/" or "\" of a path written
// on another system); an empty text becomes "/".
QString IncludeTrailingPathDelimiter(const QString& path);

// The machine-wide data folder of the installation (with a trailing delimiter): where the ini
// folder "Kelvaro", raw measurement files and session files go by default. YUF_COMMON_APPDATA
// overrides it (tests, services).
QString CommonAppDataFolder();
// The installed programs' folder (with a trailing delimiter).
QString ProgramFilesFolder();
// The current user's application-data folder (with a trailing delimiter).
QString UserAppDataFolder();
// This computer's name (the host name).
QString ComputerNameForSettings();
// The login name of the user running the program.
QString LoginUserName();

} // namespace yuf::cfg
