#pragma once
// String helpers: zero padding, numbers in a digit base, trimming, folder resolution, and the older
// reversible password form.

#include <QByteArray>
#include <QString>

#include <cstdint>
#include <stdexcept>

namespace yuf {

// A folder or file name from outside that would lead out of its base folder.
class EyufPathError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// Digit alphabet of IntToNBase.
inline constexpr char cNBaseDigits[] = "0123456789ABCDEFGHIJKLMNOPQRSTUV";

// The bytes extended with zero bytes to the next multiple of blockSize; unchanged when the
// length already is a non-zero multiple; empty bytes become one block of zeros.
QByteArray PadWithZeros(const QByteArray& bytes, int blockSize);

// The lowest `digits` digits of a value >= 0 in a base 2..32, most significant first, with
// leading zeros; "" for 0 digits. Raises std::invalid_argument for a negative value or a base
// outside 2..32.
QString IntToNBase(std::int64_t value, int digits, int base);

// The text without leading and trailing characters up to and including the blank (control
// characters and blanks).
QString TrimBlanks(const QString& text);

// The program's own folder, with a trailing "/".
QString ProgramFolder();

// Resolves a folder setting against a base folder (the program's folder when base is empty).
// Both "\" and "/" separate parts; the result uses "/" and ends with "/":
// - an empty text gives the base;
// - a text whose first part is neither "." nor ".." is returned as it is (not made absolute);
// - leading ".." parts climb from the base, then one leading "." part is dropped.
// For names the operator configured; names from files, the database or clients go through
// GetAbsoluteFilePathInside.
QString GetAbsoluteFilePath(const QString& relativeFolder, const QString& baseFolder = {});
// The folder part of a file name resolved as GetAbsoluteFilePath does, followed by its file part.
QString GetAbsoluteFilename(const QString& relativeFileName, const QString& baseFolder = {});

// A folder name from outside, resolved inside the base folder: "." and ".." parts anywhere are
// applied, every other name is taken below the base. Raises EyufPathError for an absolute name,
// a drive or a ".." that would climb above the base.
QString GetAbsoluteFilePathInside(const QString& relativeFolder, const QString& baseFolder = {});
// The same for a file name; its file part must be a plain name (not "." or "..").
QString GetAbsoluteFilenameInside(const QString& relativeFileName, const QString& baseFolder = {});

// Whether a key that another system sent (a recording id, a GUID) is plain: 1..maxLength
// characters, each an ASCII letter, a digit, "-" or "_". Only such keys enter file names and paths.
bool IsPlainExternalKey(const QString& text, int maxLength = 64);

// The older reversible password form: each character c becomes (c AND 0x7F) XOR key, where key
// is the installation's 7-bit constant. The same call turns a value back (for 7-bit text). Read
// for old files only; new values are stored with EncriptPassword.
QString EncodePassword(const QString& text, int key);

} // namespace yuf
