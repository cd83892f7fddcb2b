#pragma once
// Ini files with the semantics of the Windows profile functions.
//
// - Section and key names compare without regard to letter case; the first matching section and
//   the first matching key in it win.
// - A value is the raw text behind the first "=" up to the end of the line, with the blanks
//   around it removed: ";", "=", "#" and quotes inside a value are part of it (connection strings
//   hold all of them). Nothing is escaped or unescaped.
// - Every other line (comments, blank lines, lines without "=") and the order of all lines are
//   kept; a changed key keeps its position and the spelling of its name.
// - Writing a key of a missing section appends the section; writing a missing key appends it
//   behind the last key line of its section. Saving a document whose file does not exist yet
//   creates the file.
// - A missing file reads as an empty document. Files are read as UTF-8 (a byte-order mark is
//   skipped), UTF-16 with a byte-order mark, or, when the bytes are not valid UTF-8, as the
//   Windows single-byte code page 1252 that older installations wrote. They are written as UTF-8
//   with the line ending of the file's first line (CR LF or LF; LF for a new file).
// - Numbers are written and read with "." as decimal separator whatever the locale.
//
// The document lives in memory; save() replaces the file atomically (temporary file in the same
// folder, flushed, renamed over the old one). Files that hold secrets (connection strings) are
// saved readable by their owner only.
//
// Files from outside are read with limits: only regular files (a FIFO, device or folder given as
// the ini file is refused, never waited on), at most cMaxIniFileBytes bytes and cMaxIniFileLines
// lines. The document keeps the text once and each line as positions in it, and looks sections up
// through an index, so reading, listing and de-duplicating stay linear in the file's size.

#include <QByteArray>
#include <QHash>
#include <QList>
#include <QPair>
#include <QString>
#include <QStringList>

#include <QStringView>

#include <cstdint>
#include <stdexcept>
#include <vector>

namespace yuf {

// Raised when an ini file cannot be read or written.
class EIniError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// Limits of an ini file or text; beyond them loading raises EIniError.
inline constexpr qsizetype cMaxIniFileBytes = 16 * 1024 * 1024;
inline constexpr qsizetype cMaxIniFileLines = 1000000;

class IniFile {
public:
    // How save() sets the file's access rights.
    enum class Access {
        Keep,      // an existing file keeps its rights; a new file gets 0644 (less the umask)
        OwnerOnly, // 0600: the file holds connection strings or other secrets
    };

    // An empty document that belongs to no file (load() or setFileName() give it one).
    IniFile() = default;
    // The document of `fileName`: loaded when the file exists, empty otherwise. Raises EIniError
    // when the file exists but cannot be read, is no regular file or exceeds the limits.
    explicit IniFile(const QString& fileName, Access access = Access::Keep);

    // Replaces the document by the content of `fileName` (empty when the file does not exist) and
    // makes it the file that save() writes. Raises EIniError when the file cannot be read, is no
    // regular file or exceeds the limits; the document is then unchanged.
    void load(const QString& fileName);
    // Replaces the document by the given text (for tests and for text from other sources).
    // Raises EIniError for a text beyond the limits; the document is then unchanged.
    void setText(const QByteArray& text);
    // The document as it would be saved.
    QByteArray text() const;

    const QString& fileName() const { return fileName_; }
    void setFileName(const QString& fileName) { fileName_ = fileName; }
    Access access() const { return access_; }
    void setAccess(Access access) { access_ = access; }
    // Whether the file existed when the document was loaded (or saved since).
    bool fileExists() const { return fileExisted_; }
    // Whether the document changed since it was loaded or saved.
    bool isModified() const { return modified_; }

    // Reads. A missing section or key gives the default; an empty value is a value (""), as the
    // profile functions return it, except for the typed readers, which give the default for a
    // text that is not a number.
    QString readString(const QString& section, const QString& key, const QString& def = {}) const;
    // Decimal integer with optional sign, or hexadecimal with "0x" or "$".
    int readInteger(const QString& section, const QString& key, int def) const;
    // An integer other than 0 is true.
    bool readBool(const QString& section, const QString& key, bool def) const;
    // A decimal number with "." as separator, plain or scientific.
    double readFloat(const QString& section, const QString& key, double def) const;

    bool sectionExists(const QString& section) const;
    bool valueExists(const QString& section, const QString& key) const;
    // Names of all sections in file order (as spelled in the file; repeated sections once).
    QStringList sections() const;
    // Names of the keys of a section in file order (each name once, first spelling).
    QStringList readSection(const QString& section) const;
    // The key lines of a section in file order, as name and value (repeated names included).
    QList<QPair<QString, QString>> readSectionValues(const QString& section) const;

    // Writes. The value is written as it is; line breaks in it are replaced by blanks, since a
    // value ends at the line's end.
    void writeString(const QString& section, const QString& key, const QString& value);
    void writeInteger(const QString& section, const QString& key, int value);
    void writeBool(const QString& section, const QString& key, bool value);
    void writeFloat(const QString& section, const QString& key, double value);
    // Removes the first matching key line of the section.
    void deleteKey(const QString& section, const QString& key);
    // Removes every section of that name with all its lines.
    void eraseSection(const QString& section);

    // Writes the document to fileName() atomically. Raises EIniError on failure; the old file is
    // then unchanged.
    void save();
    // Saves only when the document changed or its file does not exist yet.
    void saveIfModified();

private:
    // One line: its text is a part of the loaded text (source 0) or an edited line of its own
    // (source n: edited_[n - 1]); name and value are positions inside the line.
    struct Line {
        enum Kind : std::uint8_t { Other, Section, Key };
        std::int32_t source = 0;
        std::int32_t start = 0;
        std::int32_t size = 0;
        std::int32_t nameStart = 0, nameSize = 0;
        std::int32_t valueStart = 0, valueSize = 0;
        Kind kind = Other;
    };

    QStringView sourceOf(const Line& l) const;
    QStringView rawOf(const Line& l) const { return sourceOf(l).mid(l.start, l.size); }
    QStringView nameOf(const Line& l) const { return sourceOf(l).mid(l.start + l.nameStart, l.nameSize); }
    QStringView valueOf(const Line& l) const { return sourceOf(l).mid(l.start + l.valueStart, l.valueSize); }
    // Sets the kind, name and value positions of a line from its text.
    static void parseLine(QStringView raw, Line& l);
    // A line of its own text (for lines written by the program).
    Line ownLine(const QString& raw);
    // Releases the own text of a line that leaves the document.
    void dropLine(const Line& l);
    // Index of the header line of the first section of that name, or -1.
    int findSection(QStringView section) const;
    // Index just past the last line of the section whose header is at `header`.
    int sectionEnd(int header) const;
    int findKey(int header, QStringView key) const;
    void buildIndex() const;
    void lineCountChanged() { indexValid_ = false; }

    QString text_; // the text as loaded
    std::vector<Line> lines_;
    std::vector<QString> edited_;
    std::vector<std::int32_t> freeEdited_;
    // Section index, rebuilt after lines were added or removed: first header line of each
    // case-folded name, and every header line in order.
    mutable QHash<QString, int> firstHeader_;
    mutable std::vector<int> headers_;
    mutable bool indexValid_ = false;
    QString fileName_;
    Access access_ = Access::Keep;
    bool crlf_ = false;
    bool fileExisted_ = false;
    bool modified_ = false;
};

// Writes `data` to `fileName` atomically: a temporary file in the same folder is written and
// flushed to disk, given the access rights, and renamed over the old file. Raises EIniError.
void writeFileAtomically(const QString& fileName, const QByteArray& data, IniFile::Access access);

// The bytes of an ini file from outside: a regular file of at most cMaxIniFileBytes. *exists tells
// whether the file exists (a missing file gives no bytes). Raises EIniError for a file that cannot
// be read, is no regular file (a FIFO is never waited on) or is larger.
QByteArray readIniFileBytes(const QString& fileName, bool* exists = nullptr);

// Copies a file that may hold connection strings or passwords (an ini file's dated backup) to
// `to`, atomically and readable by its owner only, whatever the rights of the original. Raises
// EIniError; `to` is then unchanged.
void copyFileOwnerOnly(const QString& from, const QString& to);

// Text of a double with "." as decimal separator, as short as the value allows to read back
// exactly ("1.5", "0.1", "1e-07").
QString floatToIniText(double value);
// Parses a decimal number with "." as separator (plain or scientific, surrounding blanks allowed);
// false when the text is no number.
bool iniTextToFloat(const QString& text, double& value);
// Parses a decimal integer (optional sign) or hexadecimal with "0x"/"$"; false when no integer.
bool iniTextToInt(const QString& text, int& value);

} // namespace yuf
