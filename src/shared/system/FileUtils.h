#pragma once
// File helpers: file-name cleaning, sizes, the user's special folders (XDG through
// QStandardPaths), deleting to the trash, and network shares (which are mounted folders here).

#include <QString>
#include <QStringView>

#include <cstdint>
#include <functional>

namespace yuf {

// Removed from texts that become file names: " & * / : < > ? \ |
inline constexpr QStringView cInvalidCharacters = u"\"&*/:<>?\\|";

QString RemoveInvalidFileChar(const QString& text);

// Size in bytes; -1 when the file's attributes cannot be read.
std::int64_t FileSize(const QString& fileName);

enum class TyufSpecialFolder : std::uint8_t {
    CommonAppData, // data shared by every run of the server (XDG data home)
    AppData,       // per-user configuration (XDG config home)
    LocalAppData,  // per-user data that may be rebuilt (XDG cache home)
    Documents,
    Desktop,
    Temp,
    Home,
};

// The folder's current path with a trailing "/"; empty when it cannot be determined.
QString GetSpecialFolderPath(TyufSpecialFolder folder);
QString CommonAppDataFolder();

// Moves the file to the trash (no confirmation); false when it does not exist or the move fails.
bool DeleteFileRB(const QString& fileName);

// Network shares. There is no share connection on this platform: the remote folder is expected
// to be mounted by the system (fstab, autofs, systemd mount). ConnectShareProcess answers 0
// (success) when the folder is reachable as a directory and 67 (bad network name) otherwise;
// drive, user name and password are not used. ConnectShare runs that check on the thread pool and
// waits at most 1000 ms, answering 1208 when it did not finish in time (a hung mount).
inline constexpr int cConnectShareOK = 0;
inline constexpr int cConnectShareBadNetName = 67;
inline constexpr int cConnectShareTimedOut = 1208;
int ConnectShareProcess(const QString& drive, const QString& remotePath, const QString& userName,
                        const QString& password);
int ConnectShare(const QString& drive, const QString& remotePath, const QString& userName,
                 const QString& password);
// ConnectShare with its check and waiting time given (for tests).
int runWithTimeout(const std::function<int()>& check, int waitMs, int timedOutResult);

} // namespace yuf
