#pragma once
// Typed per-user values kept outside the configuration database (window placement, grid columns,
// version-check state, the tachymeter import's last choices, the cameras' last homing dates,
// stored cloud logins), addressed by section and name.
//
// The store is one ini file per user: "<user configuration folder>/Kelvaro Object Tracking/
// jep3D.ini" (mode 0600, the folder created when missing), which mirrors the per-user key
// "\Software\Kelvaro Object Tracking\jep3D". A section is the key below that application key
// ("\" may separate deeper levels; the name is the ini section as it is). Every operation reads
// the file, does its one read or write and, when it wrote, replaces the file atomically; nothing
// stays open between calls.
//
// Values keep their type in their text, in the notation of registry export files:
//   integer, Boolean              dword:0000002a          (8 hexadecimal digits, 32 bits)
//   float, date-time, currency    hex:00,00,00,00,00,00,f8,3f  (the 8 little-endian bytes)
//   string, variant               the text itself; a text that starts with a double quote or
//                                 with "dword:" or "hex:", or that has blanks at either end, is
//                                 written between double quotes (the outer pair is removed when
//                                 read). Line breaks cannot be stored and become blanks.
// Floats and date-times are the IEEE double (a date-time counts days since 30 December 1899);
// currency is the signed 64-bit count of ten-thousandths.

#include "shared/util/Variant.h"

#include <QMutex>
#include <QString>
#include <QStringList>

#include <cstdint>
#include <stdexcept>

namespace yuf {

// Raised by ReadSection for a value that is not a string, and by writes that cannot be stored.
class ERegistryException : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

inline constexpr char cRegistryCompany[] = "Kelvaro Object Tracking";
inline constexpr char cRegistryProgram[] = "jep3D";

class TRegistryHelper {
public:
    // The per-user store of this program (see above).
    TRegistryHelper();
    // A store in the given ini file (tests, other users' profiles).
    explicit TRegistryHelper(const QString& aFileName);
    virtual ~TRegistryHelper() = default;
    TRegistryHelper(const TRegistryHelper&) = delete;
    TRegistryHelper& operator=(const TRegistryHelper&) = delete;

    // The program file's name without folder and extension ("yufServer").
    const QString& AppName() const { return FAppName; }
    // "\Software\Kelvaro Object Tracking\jep3D".
    const QString& AppKey() const { return FAppKey; }
    const QString& FileName() const { return FFileName; }
    // The default file: the user's configuration folder + "/Kelvaro Object Tracking/jep3D.ini".
    static QString DefaultFileName();

    // Typed reads: the stored value, or the default when the section cannot be opened. A value
    // that is missing or has another type or size is replaced by the default in the read's type.
    // Never raise.
    bool ReadBool(const QString& aSection, const QString& aName, bool aDefault);
    std::int32_t ReadInteger(const QString& aSection, const QString& aName, std::int32_t aDefault);
    double ReadFloat(const QString& aSection, const QString& aName, double aDefault);
    double ReadDatetime(const QString& aSection, const QString& aName, double aDefault);
    // Currency in units (kept as ten-thousandths).
    double ReadCurrency(const QString& aSection, const QString& aName, double aDefault);
    // The stored string; the default when it is empty, missing or not a string (which stays as it
    // is). The default is not written back.
    QString ReadString(const QString& aSection, const QString& aName, const QString& aDefault);
    // The value as a string; a missing value gives "" (not the default). The default (null for
    // the first form) only when the section cannot be opened or the value is not a string.
    Variant ReadVariant(const QString& aSection, const QString& aName);
    Variant ReadVariant(const QString& aSection, const QString& aName, const Variant& aDefault);
    // Fills aList with "name=value" per value of the section in stored order. Raises
    // ERegistryException when a value is not a string.
    void ReadSection(const QString& aSection, QStringList& aList);

    // Writes; nothing happens when the section cannot be opened. Raise ERegistryException when
    // the file cannot be written.
    void WriteBool(const QString& aSection, const QString& aName, bool aValue);
    void WriteInteger(const QString& aSection, const QString& aName, std::int32_t aValue);
    void WriteFloat(const QString& aSection, const QString& aName, double aValue);
    void WriteDatetime(const QString& aSection, const QString& aName, double aValue);
    void WriteCurrency(const QString& aSection, const QString& aName, double aValue);
    void WriteString(const QString& aSection, const QString& aName, const QString& aValue);
    // The variant's text ("" for null) as a string.
    void WriteVariant(const QString& aSection, const QString& aName, const Variant& aValue);
    // Every "name=value" line of the list as a string value.
    void WriteSection(const QString& aSection, const QStringList& aList);

    // Deletes the value: whether that succeeded (false for a missing value); the default when the
    // section cannot be opened or on any error.
    bool Delete(const QString& aSection, const QString& aName, bool aDefault);

private:
    enum class Kind { Missing, String, DWord, Binary };
    struct Stored {
        Kind kind = Kind::Missing;
        QString text;         // String
        std::uint32_t dword = 0; // DWord
        QByteArray bytes;     // Binary
    };

    // Whether the section name can be a section of the store.
    static bool OpenAppSection(const QString& aSection);
    static Stored decode(const QString& raw, bool exists);
    static QString encodeString(const QString& text);
    static QString encodeDWord(std::uint32_t v);
    static QString encodeBinary(const QByteArray& bytes);

    Stored readValue(const QString& aSection, const QString& aName);
    // Writes one raw value; raises ERegistryException.
    void writeRaw(const QString& aSection, const QString& aName, const QString& raw);
    std::uint32_t readDWord(const QString& aSection, const QString& aName, std::uint32_t aDefault);
    QByteArray readBinary8(const QString& aSection, const QString& aName, const QByteArray& aDefault);

    QString FFileName;
    QString FAppName;
    QString FAppKey;
    // Calls of several threads must not interleave their read-modify-write of the file.
    QMutex FLock;
};

// The one helper of the program (null before UnitRegistryCreateActions and after
// UnitRegistryDestroyActions, or when it could not be created).
extern TRegistryHelper* gRegHelper;
// Creates gRegHelper once; an error is logged and the program goes on without a helper.
void UnitRegistryCreateActions();
// Frees gRegHelper and sets it to null.
void UnitRegistryDestroyActions();

} // namespace yuf
