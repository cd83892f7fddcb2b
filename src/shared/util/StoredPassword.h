#pragma once
// The stored-password form of the settings: the password as single-byte (Windows-1252) text,
// zero-padded to whole 16-byte blocks, its first block enciphered with AES-256 in ECB mode, the
// whole buffer as standard Base64 with "=" padding. Other programs of the installation read and
// write the same rows, so the form stays exactly this; only the first block is enciphered.
//
// The key is the installation's setting of 32 single-byte characters. It lives in the key file
// "yufPasswords.key" (mode 0600) in the configuration folder and is created with a random value
// on first use when the file is missing; an installation whose rows were written by other
// programs puts that installation's key into the file. The key is never logged or shown.

#include <QByteArray>
#include <QString>

#include <stdexcept>

namespace yuf {

inline constexpr int KeySize = 32;   // bytes of the cipher key
inline constexpr int BlockSize = 16; // bytes of one cipher block

inline constexpr char cPasswordKeyFileName[] = "yufPasswords.key";

// Every text of the code page is stored and read back (it ends at its first NUL, as the padding
// does). A deciphered value that the writer could not have made (bytes after the zero padding,
// control characters other than tab and line ends) is taken for a wrong key and reads as the empty
// text; the writer therefore refuses passwords with such control characters. Random bytes of a
// wrong key pass that test about one time in eleven and then read as some other text: the stored
// form has no check value, and adding one would break the rows other programs share.
class EyufPasswordText : public std::invalid_argument {
public:
    using std::invalid_argument::invalid_argument;
};

// The key file is unusable (unreadable, wrong length, cannot be created).
class EyufPasswordKey : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// Default configuration folder: the generic configuration location followed by "Kelvaro".
QString DefaultConfigFolder();

// The folder whose key file the program-wide key comes from (DefaultConfigFolder() until set).
// Setting it forgets a key read before.
void SetPasswordKeyFolder(const QString& folder);
QString PasswordKeyFolder();

// Reads the key of the key file in `folder`; creates the folder and a key file with a fresh
// random key (32 printable characters) when the file is missing. A key file that others may read
// is first restricted to its owner. Raises EyufPasswordKey when the file cannot be read, holds no
// 32-character key (an existing file is never replaced) or cannot be created.
QByteArray LoadOrCreatePasswordKey(const QString& folder);
// Reads the key of an existing key file; none (empty) when the file is missing or unusable.
QByteArray LoadPasswordKey(const QString& folder);

// The stored form of a password under the program-wide key (created on first use). Raises
// EyufPasswordKey when no key can be had, EyufPasswordText for a password with a control
// character other than tab and line ends.
QString EncriptPassword(const QString& text);
// The password of a stored form under the program-wide key. Never raises: an empty text,
// malformed Base64, a missing key or a value that does not decipher to text under the key
// gives the empty text.
QString DecriptPassword(const QString& stored);

// The same under an explicit key of KeySize bytes (std::invalid_argument for another length).
QString EncriptPassword(const QString& text, const QByteArray& key);
QString DecriptPassword(const QString& stored, const QByteArray& key);

} // namespace yuf
