/*
 * Keeps typed settings as text in one ini file, with the type in the text itself: "dword:" and
 * eight hex digits, "hex:" and byte pairs, or a plain string. Reads go through readValue() and
 * decode(), writes through an encode function and then writeRaw() or, for whole sections, one
 * common save. FLock is held for the whole file access, including the write-back of a default, so
 * threads sharing one object do not interleave; thin wrappers leave the locking to the method they
 * call. Single-value reads fall back to a default on failure, whereas writes and ReadSection throw
 * ERegistryException.
 */
#include "shared/registry/RegistryHelper.h"

#include "shared/ini/IniFile.h"
#include "shared/log/Logger.h"
#include "shared/types/MathSupport.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QMutexLocker>
#include <QStandardPaths>

#include <cmath>
#include <cstring>

namespace yuf {

// Null before UnitRegistryCreateActions(), after UnitRegistryDestroyActions() and when creation
// failed, so users must allow for null.
TRegistryHelper* gRegHelper = nullptr;

namespace {

const QLatin1String sDWord("dword:");
const QLatin1String sHex("hex:");

// Gives the bytes lowest first on every machine, so the stored text does not depend on its byte
// order. For example, 1.0 is stored as hex:00,00,00,00,00,00,f0,3f.
QByteArray doubleBytes(double v)
{
    std::uint64_t bits = 0;
    std::memcpy(&bits, &v, sizeof bits);
    QByteArray b(8, '\0');
    for (int i = 0; i < 8; ++i)
        b[i] = static_cast<char>((bits >> (8 * i)) & 0xFF);
    return b;
}

// Reverses the two byte functions. The array must hold at least 8 bytes, which readBinary8()
// ensures by checking stored values; its defaults are built with 8.
std::uint64_t bytesToU64(const QByteArray& b)
{
    std::uint64_t bits = 0;
    for (int i = 0; i < 8; ++i)
        bits |= std::uint64_t(static_cast<std::uint8_t>(b[i])) << (8 * i);
    return bits;
}

double bytesToDouble(const QByteArray& b)
{
    const std::uint64_t bits = bytesToU64(b);
    double v = 0;
    std::memcpy(&v, &bits, sizeof v);
    return v;
}

QByteArray int64Bytes(std::int64_t v)
{
    const auto bits = static_cast<std::uint64_t>(v);
    QByteArray b(8, '\0');
    for (int i = 0; i < 8; ++i)
        b[i] = static_cast<char>((bits >> (8 * i)) & 0xFF);
    return b;
}

// Currency is kept as a whole number of ten-thousandths: 12.5 becomes 125000.
std::int64_t currencyUnits(double v)
{
    // Values beyond the range of the 64-bit count are clamped rather than wrapped.
    const double scaled = v * 10000.0;
    if (!std::isfinite(scaled))
        return 0;
    // The limit lies a little below 2^63 (about 9.223e18), so the value passed to Round() fits
    // into 64 bits. NaN and infinity were already turned into 0.
    if (scaled >= 9.2e18)
        return INT64_MAX;
    if (scaled <= -9.2e18)
        return INT64_MIN;
    return Round(scaled);
}

} // namespace

QString TRegistryHelper::DefaultFileName()
{
    return QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation) + QLatin1Char('/') +
           QLatin1String(cRegistryCompany) + QLatin1Char('/') + QLatin1String(cRegistryProgram) +
           QLatin1String(".ini");
}

TRegistryHelper::TRegistryHelper() : TRegistryHelper(DefaultFileName()) {}

TRegistryHelper::TRegistryHelper(const QString& aFileName)
    : FFileName(aFileName),
      FAppName(QFileInfo(QCoreApplication::applicationFilePath()).completeBaseName()),
      FAppKey(QStringLiteral("\\Software\\") + QLatin1String(cRegistryCompany) + QLatin1Char('\\') +
              QLatin1String(cRegistryProgram))
{
    // The path of the program is empty when no QCoreApplication exists, which leaves no base name.
    if (FAppName.isEmpty())
        FAppName = QStringLiteral("yufServer");
}

// Opens nothing; it only checks whether the name can be used. On false, callers return their
// default or quietly skip the write.
bool TRegistryHelper::OpenAppSection(const QString& aSection)
{
    // An ini section name cannot hold "]" or a line break, nor start or end with blanks.
    if (aSection.isEmpty() || aSection.trimmed() != aSection)
        return false;
    for (QChar c : aSection)
        if (c == QLatin1Char(']') || c == QLatin1Char('[') || c.unicode() < 0x20)
            return false;
    return true;
}

namespace {

// Key names of an ini file cannot hold "=" or a line break, nor start or end with blanks, nor
// start with "[" or ";" (the line would be read as something else).
bool validName(const QString& aName)
{
    if (aName.isEmpty() || aName.trimmed() != aName || aName.startsWith(QLatin1Char('[')) ||
        aName.startsWith(QLatin1Char(';')) || aName.startsWith(QLatin1Char('#')))
        return false;
    for (QChar c : aName)
        if (c == QLatin1Char('=') || c.unicode() < 0x20)
            return false;
    return true;
}

} // namespace

// Finds the type from the raw text. A "dword:" or "hex:" text that is malformed is not an error
// but falls through to a plain string: "dword:12" lacks the eight digits and comes back as that
// very text.
TRegistryHelper::Stored TRegistryHelper::decode(const QString& raw, bool exists)
{
    Stored s;
    if (!exists)
        return s;
    // The size test keeps a single quote character from counting as both the opening and the
    // closing one. Only the outer pair is removed; quotes inside stay as they are.
    if (raw.size() >= 2 && raw.startsWith(QLatin1Char('"')) && raw.endsWith(QLatin1Char('"'))) {
        s.kind = Kind::String;
        s.text = raw.mid(1, raw.size() - 2);
        return s;
    }
    if (raw.startsWith(sDWord, Qt::CaseInsensitive)) {
        const QString digits = raw.mid(sDWord.size());
        bool ok = false;
        const uint v = digits.toUInt(&ok, 16);
        if (ok && digits.size() == 8) {
            s.kind = Kind::DWord;
            s.dword = v;
            return s;
        }
    } else if (raw.startsWith(sHex, Qt::CaseInsensitive)) {
        const QString body = raw.mid(sHex.size());
        QByteArray bytes;
        bool ok = true;
        // Splitting an empty body would give one empty part and fail the check below, but "hex:"
        // alone is a valid empty value, as encodeBinary() writes it.
        if (!body.isEmpty()) {
            for (const QString& part : body.split(QLatin1Char(','))) {
                bool one = false;
                const uint b = part.toUInt(&one, 16);
                if (!one || part.size() != 2 || b > 0xFF) {
                    ok = false;
                    break;
                }
                bytes.append(static_cast<char>(b));
            }
        }
        if (ok) {
            s.kind = Kind::Binary;
            s.bytes = bytes;
            return s;
        }
    }
    s.kind = Kind::String;
    s.text = raw;
    return s;
}

// Makes text that fits on one line and that decode() reads back as a string. Line breaks are lost
// for good, as they become spaces.
QString TRegistryHelper::encodeString(const QString& text)
{
    QString t = text;
    // The pair goes first, so that a Windows line break becomes one space rather than two.
    t.replace(QLatin1String("\r\n"), QLatin1String(" "));
    t.replace(QLatin1Char('\r'), QLatin1Char(' '));
    t.replace(QLatin1Char('\n'), QLatin1Char(' '));
    // Quotes are added where decode() would take the text for another type or strip its own
    // quotes, and to protect outer blanks. The text "a" with its quotes is stored as ""a"", from
    // which decode() removes one pair.
    const bool quote = t.startsWith(QLatin1Char('"')) || t.startsWith(sDWord, Qt::CaseInsensitive) ||
                       t.startsWith(sHex, Qt::CaseInsensitive) || (!t.isEmpty() && t.trimmed() != t);
    return quote ? QLatin1Char('"') + t + QLatin1Char('"') : t;
}

// The zero padding is required, since decode() accepts exactly eight digits: 10 becomes
// dword:0000000a.
QString TRegistryHelper::encodeDWord(std::uint32_t v)
{
    return sDWord + QStringLiteral("%1").arg(v, 8, 16, QLatin1Char('0'));
}

QString TRegistryHelper::encodeBinary(const QByteArray& bytes)
{
    QStringList parts;
    for (char c : bytes)
        parts << QStringLiteral("%1").arg(static_cast<std::uint8_t>(c), 2, 16, QLatin1Char('0'));
    return sHex + parts.join(QLatin1Char(','));
}

// A name that an ini key cannot have counts as missing instead of failing. The caller must hold
// FLock.
TRegistryHelper::Stored TRegistryHelper::readValue(const QString& aSection, const QString& aName)
{
    const IniFile ini(FFileName);
    const bool exists = validName(aName) && ini.valueExists(aSection, aName);
    return decode(exists ? ini.readString(aSection, aName) : QString(), exists);
}

// Sets one value and saves at once. The caller must hold FLock. Failures, including those of the
// ini class, leave as ERegistryException, so callers deal with one type.
void TRegistryHelper::writeRaw(const QString& aSection, const QString& aName, const QString& raw)
{
    if (!validName(aName))
        throw ERegistryException("Failed to set data for '" + aName.toStdString() + "'");
    try {
        const QFileInfo info(FFileName);
        if (!QDir().mkpath(info.absolutePath()))
            throw ERegistryException("cannot create the folder " + info.absolutePath().toStdString());
        IniFile ini(FFileName, IniFile::Access::OwnerOnly);
        ini.writeString(aSection, aName, raw);
        ini.save();
    } catch (const EIniError& e) {
        throw ERegistryException(e.what());
    }
}

std::uint32_t TRegistryHelper::readDWord(const QString& aSection, const QString& aName, std::uint32_t aDefault)
{
    if (!OpenAppSection(aSection))
        return aDefault;
    QMutexLocker lock(&FLock);
    try {
        const Stored s = readValue(aSection, aName);
        if (s.kind == Kind::DWord)
            return s.dword;
        // A missing value, or one of another type, is replaced in the file by the default. The
        // read is thus also a write, and reading a string by a numeric method overwrites it.
        writeRaw(aSection, aName, encodeDWord(aDefault));
    } catch (const std::exception&) {
    }
    return aDefault;
}

// Serves the 8-byte types. A binary value of any other length is treated like a missing one, and
// the default is written over it.
QByteArray TRegistryHelper::readBinary8(const QString& aSection, const QString& aName, const QByteArray& aDefault)
{
    if (!OpenAppSection(aSection))
        return aDefault;
    QMutexLocker lock(&FLock);
    try {
        const Stored s = readValue(aSection, aName);
        if (s.kind == Kind::Binary && s.bytes.size() == 8)
            return s.bytes;
        writeRaw(aSection, aName, encodeBinary(aDefault));
    } catch (const std::exception&) {
    }
    return aDefault;
}

bool TRegistryHelper::ReadBool(const QString& aSection, const QString& aName, bool aDefault)
{
    return readDWord(aSection, aName, aDefault ? 1u : 0u) != 0;
}

std::int32_t TRegistryHelper::ReadInteger(const QString& aSection, const QString& aName, std::int32_t aDefault)
{
    // The casts keep the bit pattern, so negative numbers survive: -1 is stored as dword:ffffffff
    // and comes back as -1.
    return static_cast<std::int32_t>(readDWord(aSection, aName, static_cast<std::uint32_t>(aDefault)));
}

double TRegistryHelper::ReadFloat(const QString& aSection, const QString& aName, double aDefault)
{
    return bytesToDouble(readBinary8(aSection, aName, doubleBytes(aDefault)));
}

double TRegistryHelper::ReadDatetime(const QString& aSection, const QString& aName, double aDefault)
{
    return ReadFloat(aSection, aName, aDefault);
}

// The default also passes through ten-thousandths, so digits beyond the fourth decimal are lost
// even when nothing was stored.
double TRegistryHelper::ReadCurrency(const QString& aSection, const QString& aName, double aDefault)
{
    const QByteArray b = readBinary8(aSection, aName, int64Bytes(currencyUnits(aDefault)));
    return static_cast<double>(static_cast<std::int64_t>(bytesToU64(b))) / 10000.0;
}

QString TRegistryHelper::ReadString(const QString& aSection, const QString& aName, const QString& aDefault)
{
    if (!OpenAppSection(aSection))
        return aDefault;
    QMutexLocker lock(&FLock);
    try {
        const Stored s = readValue(aSection, aName);
        // An empty stored string yields the default, so a caller cannot tell it from a missing
        // one. Unlike the numeric reads, this one writes nothing back.
        if (s.kind == Kind::String && !s.text.isEmpty())
            return s.text;
    } catch (const std::exception&) {
    }
    return aDefault;
}

Variant TRegistryHelper::ReadVariant(const QString& aSection, const QString& aName)
{
    return ReadVariant(aSection, aName, Variant());
}

Variant TRegistryHelper::ReadVariant(const QString& aSection, const QString& aName, const Variant& aDefault)
{
    if (!OpenAppSection(aSection))
        return aDefault;
    QMutexLocker lock(&FLock);
    try {
        const Stored s = readValue(aSection, aName);
        // A missing value gives an empty text, not aDefault. The default is returned for an
        // unusable section name, a number or binary value, or a failure.
        if (s.kind == Kind::Missing)
            return Variant(QString());
        if (s.kind == Kind::String)
            return Variant(s.text);
    } catch (const std::exception&) {
    }
    return aDefault;
}

void TRegistryHelper::ReadSection(const QString& aSection, QStringList& aList)
{
    // Cleared before the checks, so the list does not keep old entries when the section is refused
    // or loading fails.
    aList.clear();
    if (!OpenAppSection(aSection))
        return;
    QMutexLocker lock(&FLock);
    IniFile ini;
    try {
        ini.load(FFileName);
    } catch (const EIniError& e) {
        throw ERegistryException(e.what());
    }
    for (const auto& [name, raw] : ini.readSectionValues(aSection)) {
        const Stored s = decode(raw, true);
        // One value that is not a string ends the whole read; entries before it are already in
        // aList.
        if (s.kind != Kind::String)
            throw ERegistryException("Invalid data type for '" + name.toStdString() + "'");
        aList << name + QLatin1Char('=') + s.text;
    }
}

void TRegistryHelper::WriteBool(const QString& aSection, const QString& aName, bool aValue)
{
    WriteInteger(aSection, aName, aValue ? 1 : 0);
}

void TRegistryHelper::WriteInteger(const QString& aSection, const QString& aName, std::int32_t aValue)
{
    // An unusable section name is skipped without a sign, while an unusable value name makes
    // writeRaw() throw.
    if (!OpenAppSection(aSection))
        return;
    QMutexLocker lock(&FLock);
    writeRaw(aSection, aName, encodeDWord(static_cast<std::uint32_t>(aValue)));
}

void TRegistryHelper::WriteFloat(const QString& aSection, const QString& aName, double aValue)
{
    if (!OpenAppSection(aSection))
        return;
    QMutexLocker lock(&FLock);
    writeRaw(aSection, aName, encodeBinary(doubleBytes(aValue)));
}

void TRegistryHelper::WriteDatetime(const QString& aSection, const QString& aName, double aValue)
{
    WriteFloat(aSection, aName, aValue);
}

void TRegistryHelper::WriteCurrency(const QString& aSection, const QString& aName, double aValue)
{
    if (!OpenAppSection(aSection))
        return;
    QMutexLocker lock(&FLock);
    // Uses the same conversion as ReadCurrency, including the clamping of very large amounts.
    writeRaw(aSection, aName, encodeBinary(int64Bytes(currencyUnits(aValue))));
}

void TRegistryHelper::WriteString(const QString& aSection, const QString& aName, const QString& aValue)
{
    if (!OpenAppSection(aSection))
        return;
    QMutexLocker lock(&FLock);
    writeRaw(aSection, aName, encodeString(aValue));
}

void TRegistryHelper::WriteVariant(const QString& aSection, const QString& aName, const Variant& aValue)
{
    // Only the text is kept, so ReadVariant() returns a text whatever type was written, or
    // aDefault if the text was empty of type.
    WriteString(aSection, aName, aValue.toText());
}

// Takes the "name=text" lines that ReadSection() produces. Keys of the section that are not in the
// list are not deleted.
void TRegistryHelper::WriteSection(const QString& aSection, const QStringList& aList)
{
    if (!OpenAppSection(aSection))
        return;
    QMutexLocker lock(&FLock);
    try {
        const QFileInfo info(FFileName);
        QDir().mkpath(info.absolutePath());
        IniFile ini(FFileName, IniFile::Access::OwnerOnly);
        for (const QString& line : aList) {
            // The first "=" separates, so "path=a=b" stores "a=b" under "path". A line without "="
            // is a name with an empty text.
            const qsizetype eq = line.indexOf(QLatin1Char('='));
            const QString name = eq < 0 ? line : line.left(eq);
            // Thrown before save() is reached, so one bad name stops the saving of the whole list.
            if (!validName(name))
                throw ERegistryException("Failed to set data for '" + name.toStdString() + "'");
            ini.writeString(aSection, name, encodeString(eq < 0 ? QString() : line.mid(eq + 1)));
        }
        ini.save();
    } catch (const EIniError& e) {
        throw ERegistryException(e.what());
    }
}

// True means the key existed and its removal was saved, false that there was no such key. aDefault
// stands for an unusable section name or a failure, so the caller chooses how these look.
bool TRegistryHelper::Delete(const QString& aSection, const QString& aName, bool aDefault)
{
    if (!OpenAppSection(aSection))
        return aDefault;
    QMutexLocker lock(&FLock);
    try {
        IniFile ini(FFileName, IniFile::Access::OwnerOnly);
        if (!validName(aName) || !ini.valueExists(aSection, aName))
            return false;
        ini.deleteKey(aSection, aName);
        ini.save();
        return true;
    } catch (const std::exception&) {
        return aDefault;
    }
}

// A repeated call keeps the existing object. A failure is logged and leaves the pointer null
// instead of reaching the caller.
void UnitRegistryCreateActions()
{
    if (gRegHelper)
        return;
    try {
        gRegHelper = new TRegistryHelper();
    } catch (const std::exception& e) {
        Logger().error(QStringLiteral("The per-user settings cannot be used: %1").arg(QString::fromLocal8Bit(e.what())));
        gRegHelper = nullptr;
    }
}

void UnitRegistryDestroyActions()
{
    delete gRegHelper;
    // Reset so that nobody uses the deleted object and a later UnitRegistryCreateActions() makes a
    // new one.
    gRegHelper = nullptr;
}

} // namespace yuf
