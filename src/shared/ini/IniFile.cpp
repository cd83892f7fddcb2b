/*
 * Keeps an ini document as its decoded text plus a list of line records, so that comments, blank
 * lines and keys no write touches keep their wording. setText cuts and classifies the lines;
 * readers find a section header through an index built on demand and scan the lines below it;
 * writers put in lines whose text lives in the edited_ pool. The index holds line positions, so a
 * change in the number of lines is followed by lineCountChanged. save joins the lines again and
 * replaces the file, while free functions convert numbers and read the bytes.
 */
#include "shared/ini/IniFile.h"
#include "shared/stream/FileStreams.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSet>
#include <QStringDecoder>

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <cmath>
#include <cstring>
#include <fcntl.h>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

namespace yuf {

namespace {

// Code page 1252 characters 0x80..0x9F (0 = not assigned, read as the C1 control of that code).
constexpr char16_t kCp1252High[32] = {
    0x20AC, 0,      0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0,      0x017D, 0,      0,      0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0,      0x017E, 0x0178};

// Turns each byte into exactly one character and cannot fail, which makes it fit as the last
// resort. Outside 0x80..0x9F the byte value is the Unicode value: 0xE9 becomes U+00E9.
QString decodeCp1252(const QByteArray& bytes)
{
    QString out;
    out.reserve(bytes.size());
    for (char c : bytes) {
        const auto b = static_cast<unsigned char>(c);
        if (b >= 0x80 && b < 0xA0 && kCp1252High[b - 0x80] != 0)
            out.append(QChar(kCp1252High[b - 0x80]));
        else
            out.append(QChar(static_cast<char16_t>(b)));
    }
    return out;
}

QString decodeWithoutMarks(const QByteArray& bytes);

// The text of the file; byte-order marks at its start are dropped.
QString decodeFileText(const QByteArray& bytes)
{
    QString s = decodeWithoutMarks(bytes);
    qsizetype marks = 0;
    // A mark left before "[Main]" would make parseLine miss the header, as blanksTrimmed strips
    // blanks and tabs only. The loop also removes repeated marks.
    while (marks < s.size() && s[marks] == QChar(0xFEFF))
        ++marks;
    return s.mid(marks);
}

// Tries the encodings from strict to lenient: UTF-16 by its mark, then UTF-8, then code page 1252.
// The bytes 0xFF and 0xFE do not occur in UTF-8, so the first test cannot catch a UTF-8 file. One
// invalid sequence sends the whole text to code page 1252, not just the part around it.
QString decodeWithoutMarks(const QByteArray& bytes)
{
    if (bytes.startsWith("\xFF\xFE") || bytes.startsWith("\xFE\xFF")) {
        QStringDecoder dec(QStringDecoder::Utf16, QStringDecoder::Flag::Stateless);
        return dec.decode(bytes);
    }
    QByteArray body = bytes;
    if (body.startsWith("\xEF\xBB\xBF"))
        body.remove(0, 3);
    // Stateless makes a sequence cut off at the end of the bytes count as an error instead of
    // waiting for more input.
    QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    QString s = utf8.decode(body);
    if (!utf8.hasError())
        return s;
    return decodeCp1252(body);
}

// A line break inside a value would end its line, and the rest could be read back as a key or a
// header. The pair "\r\n" is replaced first so that it gives one blank, not two.
QString oneLine(const QString& value)
{
    if (!value.contains(QLatin1Char('\n')) && !value.contains(QLatin1Char('\r')))
        return value;
    QString v = value;
    v.replace(QLatin1String("\r\n"), QLatin1String(" "));
    v.replace(QLatin1Char('\r'), QLatin1Char(' '));
    v.replace(QLatin1Char('\n'), QLatin1Char(' '));
    return v;
}

// The result is a view into the given text, not a copy. parseLine depends on that when it turns
// the view's address into an offset.
QStringView blanksTrimmed(QStringView s)
{
    qsizetype b = 0, e = s.size();
    while (b < e && (s[b] == u' ' || s[b] == u'\t'))
        ++b;
    while (e > b && (s[e - 1] == u' ' || s[e - 1] == u'\t'))
        --e;
    return s.mid(b, e - b);
}

[[noreturn]] void fail(const QString& what, const QString& file, int err)
{
    throw EIniError((what + QLatin1String(" \"") + file + QLatin1String("\": ") +
                     QString::fromLocal8Bit(std::strerror(err)))
                        .toStdString());
}


} // namespace

// to_chars without a precision gives the shortest text that reads back as the same double, with a
// point whatever the locale. The NaN and INF texts are refused by iniTextToFloat, so readFloat
// answers them with its default.
QString floatToIniText(double value)
{
    if (std::isnan(value))
        return QStringLiteral("NaN");
    if (std::isinf(value))
        return value > 0 ? QStringLiteral("INF") : QStringLiteral("-INF");
    char buf[64];
    auto res = std::to_chars(buf, buf + sizeof buf, value);
    return QString::fromLatin1(buf, res.ptr - buf);
}

// The whole trimmed text must be a number: "1.5" is read, "1.5x" and "1,5" are refused. On false,
// value is left as it was.
bool iniTextToFloat(const QString& text, double& value)
{
    const std::string s = blanksTrimmed(text).toString().toStdString();
    if (s.empty())
        return false;
    const char* b = s.data();
    // from_chars takes a leading minus but no plus.
    if (*b == '+')
        ++b;
    double v = 0;
    auto res = std::from_chars(b, s.data() + s.size(), v);
    // "nan", "inf" and "infinity" read as numbers but are no setting's value.
    if (res.ec != std::errc() || res.ptr != s.data() + s.size() || !std::isfinite(v))
        return false;
    value = v;
    return true;
}

// Reads decimal, or hex after "0x" or "$", with an optional sign in front: "-$10" gives -16. On
// false, value is left as it was.
bool iniTextToInt(const QString& text, int& value)
{
    QString t = blanksTrimmed(text).toString();
    bool neg = false;
    if (t.startsWith(QLatin1Char('-')) || t.startsWith(QLatin1Char('+'))) {
        neg = t.front() == QLatin1Char('-');
        t.remove(0, 1);
    }
    int base = 10;
    if (t.startsWith(QLatin1String("0x"), Qt::CaseInsensitive)) {
        base = 16;
        t.remove(0, 2);
    } else if (t.startsWith(QLatin1Char('$'))) {
        base = 16;
        t.remove(0, 1);
    }
    if (t.isEmpty())
        return false;
    bool ok = false;
    const qlonglong v = t.toLongLong(&ok, base);
    if (!ok)
        return false;
    for (QChar c : t) // toLongLong accepts blanks and signs inside; the profile form does not
        if (!c.isLetterOrNumber())
            return false;
    const qlonglong sv = neg ? -v : v;
    // Only unsigned hex may use the upper half of the 32-bit range: decimal 4294967295 is refused
    // although $FFFFFFFF is accepted.
    if (base == 16 && !neg && sv > 0x7FFFFFFFLL && sv <= 0xFFFFFFFFLL) {
        value = static_cast<int>(static_cast<quint32>(sv)); // $FFFFFFFF is -1, as 32-bit hex
        return true;
    }
    if (sv < INT32_MIN || sv > INT32_MAX)
        return false;
    value = static_cast<int>(sv);
    return true;
}

IniFile::IniFile(const QString& fileName, Access access) : access_(access)
{
    load(fileName);
}

// A missing file is no error: it gives empty bytes and *exists false. Other failures raise
// EIniError. *exists turns true only after the type and size checks.
QByteArray readIniFileBytes(const QString& fileName, bool* exists)
{
    if (exists)
        *exists = false;
    // O_NONBLOCK keeps the open from hanging on a pipe without a writer, and O_NOCTTY keeps a
    // terminal from becoming the controlling one. Both kinds are then turned away by the
    // regular-file check.
    const int fd = ::open(QFile::encodeName(fileName).constData(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0) {
        const int err = errno;
        if (err == ENOENT || err == ENOTDIR)
            return {};
        fail(QStringLiteral("cannot read the ini file"), fileName, err);
    }
    // Closes the descriptor on every way out, the throws below included.
    struct Closer {
        int fd;
        ~Closer() { ::close(fd); }
    } closer{fd};
    struct stat st {};
    // Asks the open descriptor, not the name, so the file that is checked is the one that is read.
    if (::fstat(fd, &st) != 0)
        fail(QStringLiteral("cannot read the ini file"), fileName, errno);
    if (!S_ISREG(st.st_mode))
        throw EIniError(("the ini file \"" + fileName + "\" is not a regular file; it is not read").toStdString());
    const auto tooLarge = [&] {
        return EIniError(QStringLiteral("the ini file \"%1\" is larger than %2 MB; it is not read")
                             .arg(fileName)
                             .arg(cMaxIniFileBytes / (1024 * 1024))
                             .toStdString());
    };
    if (st.st_size > cMaxIniFileBytes)
        throw tooLarge();
    if (exists)
        *exists = true;
    QByteArray bytes;
    bytes.reserve(static_cast<qsizetype>(st.st_size));
    char buf[65536];
    for (;;) {
        // read may deliver less than asked, so only 0 means the end. An interrupting signal just
        // repeats the call.
        const ssize_t n = ::read(fd, buf, sizeof buf);
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0)
            fail(QStringLiteral("cannot read the ini file"), fileName, errno);
        if (n == 0)
            break;
        if (bytes.size() + n > cMaxIniFileBytes) // grew while it was read
            throw tooLarge();
        bytes.append(buf, n);
    }
    return bytes;
}

void copyFileOwnerOnly(const QString& from, const QString& to)
{
    bool exists = false;
    // The source is read completely before the target is touched, and its bytes are copied without
    // decoding. A missing source raises an error rather than producing an empty target.
    const QByteArray bytes = readIniFileBytes(from, &exists);
    if (!exists)
        throw EIniError(("cannot copy \"" + from + "\": the file does not exist").toStdString());
    writeFileAtomically(to, bytes, IniFile::Access::OwnerOnly);
}

// source 0 means the loaded text; n from 1 up means entry n - 1 of the pool. The view holds only
// until that text is replaced.
QStringView IniFile::sourceOf(const Line& l) const
{
    return l.source == 0 ? QStringView(text_) : QStringView(edited_[static_cast<size_t>(l.source - 1)]);
}

// Stores places relative to raw instead of copies. In "  Port = 80 " the name starts at 2 with
// size 4 and the value at 9 with size 2. Comments, blank lines, a '[' without ']' and text without
// '=' stay Other, so lookups pass over them but they are still written back.
void IniFile::parseLine(QStringView raw, Line& l)
{
    l.kind = Line::Other;
    l.nameStart = l.nameSize = l.valueStart = l.valueSize = 0;
    const QStringView t = blanksTrimmed(raw);
    if (t.isEmpty() || t.front() == u';' || t.front() == u'#')
        return;
    const auto place = [&](QStringView part, std::int32_t& start, std::int32_t& size) {
        size = static_cast<std::int32_t>(part.size());
        // An empty part gets start 0, so nothing depends on where an empty view points.
        start = size > 0 ? static_cast<std::int32_t>(part.data() - raw.data()) : 0;
    };
    if (t.front() == u'[') {
        const qsizetype close = t.indexOf(u']');
        // "[]" is a header with an empty name. Text behind the bracket is not part of the name but
        // stays in the line.
        if (close > 0) {
            l.kind = Line::Section;
            place(blanksTrimmed(t.mid(1, close - 1)), l.nameStart, l.nameSize);
        }
        return;
    }
    // The first '=' splits, so "a=b=c" gives the value "b=c".
    const qsizetype eq = t.indexOf(u'=');
    if (eq < 0)
        return;
    l.kind = Line::Key;
    place(blanksTrimmed(t.left(eq)), l.nameStart, l.nameSize);
    place(blanksTrimmed(t.mid(eq + 1)), l.valueStart, l.valueSize);
}

IniFile::Line IniFile::ownLine(const QString& raw)
{
    Line l;
    if (raw.isEmpty())
        return l; // an empty line needs no text of its own
    if (raw.size() > INT32_MAX)
        throw EIniError("an ini line is too long");
    // Slots freed by dropLine are used again, so rewriting one key many times does not make the
    // pool grow.
    if (!freeEdited_.empty()) {
        l.source = freeEdited_.back();
        freeEdited_.pop_back();
        edited_[static_cast<size_t>(l.source - 1)] = raw;
    } else {
        edited_.push_back(raw);
        l.source = static_cast<std::int32_t>(edited_.size());
    }
    l.size = static_cast<std::int32_t>(raw.size());
    parseLine(raw, l);
    return l;
}

// Hands the line's pool slot back to ownLine. Copies of the record must not be used afterwards, as
// the slot may soon hold another line's text. Lines from the loaded text own no slot.
void IniFile::dropLine(const Line& l)
{
    if (l.source == 0)
        return;
    edited_[static_cast<size_t>(l.source - 1)] = QString();
    freeEdited_.push_back(l.source);
}

void IniFile::load(const QString& fileName)
{
    bool exists = false;
    const QByteArray bytes = readIniFileBytes(fileName, &exists);
    try {
        // setText knows no file name, so its errors get the name added here. The members below are
        // set last: a failed load leaves the earlier document and name in place.
        setText(bytes);
    } catch (const EIniError& e) {
        throw EIniError(("the ini file \"" + fileName + "\": ").toStdString() + e.what());
    }
    fileName_ = fileName;
    fileExisted_ = exists;
}

// Builds the new lines aside and moves them in at the end, so an error leaves the document as it
// was. The records hold offsets, not pointers, and so stay valid when the text is moved.
void IniFile::setText(const QByteArray& bytes)
{
    if (bytes.size() > cMaxIniFileBytes)
        throw EIniError(QStringLiteral("the text is larger than %1 MB; it is not read")
                            .arg(cMaxIniFileBytes / (1024 * 1024))
                            .toStdString());
    QString text = decodeFileText(bytes);
    if (text.size() > INT32_MAX)
        throw EIniError("the text is too long; it is not read");
    std::vector<Line> lines;
    const QStringView view(text);
    // The line ending of the file is that of its first line; carriage returns at the end of a
    // line belong to the ending, whatever the first line used.
    const qsizetype firstBreak = view.indexOf(u'\n');
    // firstBreak > 0 also keeps the look at the character before it inside the text when the file
    // begins with a line break.
    const bool crlf = firstBreak > 0 && view[firstBreak - 1] == u'\r';
    qsizetype start = 0;
    // A closing line break adds no empty line: "a\nb\n" and "a\nb" both give two lines.
    while (start < view.size()) {
        if (static_cast<qsizetype>(lines.size()) >= cMaxIniFileLines)
            throw EIniError(QStringLiteral("the text has more than %1 lines; it is not read")
                                .arg(cMaxIniFileLines)
                                .toStdString());
        qsizetype end = view.indexOf(u'\n', start);
        if (end < 0)
            end = view.size();
        qsizetype stop = end;
        while (stop > start && view[stop - 1] == u'\r')
            --stop;
        Line l;
        l.start = static_cast<std::int32_t>(start);
        l.size = static_cast<std::int32_t>(stop - start);
        parseLine(view.mid(start, stop - start), l);
        lines.push_back(l);
        start = end + 1;
    }
    text_ = std::move(text);
    lines_ = std::move(lines);
    edited_.clear();
    freeEdited_.clear();
    crlf_ = crlf;
    modified_ = false;
    lineCountChanged();
}

// Each line gets the ending, the last one too, even if the file that was read had none there. The
// result is UTF-8 without a mark, whatever encoding was read.
QByteArray IniFile::text() const
{
    const QString eol = crlf_ ? QStringLiteral("\r\n") : QStringLiteral("\n");
    qsizetype total = 0;
    for (const Line& l : lines_)
        total += l.size + eol.size();
    QString out;
    out.reserve(total);
    for (const Line& l : lines_) {
        out += rawOf(l);
        out += eol;
    }
    return out.toUtf8();
}

// Records the position of each header in rising order and, per case-folded name, the first header.
// When a section name occurs twice, lookups therefore see only the first block.
void IniFile::buildIndex() const
{
    firstHeader_.clear();
    headers_.clear();
    for (size_t i = 0; i < lines_.size(); ++i) {
        if (lines_[i].kind != Line::Section)
            continue;
        headers_.push_back(static_cast<int>(i));
        const QString folded = nameOf(lines_[i]).toString().toCaseFolded();
        if (!firstHeader_.contains(folded))
            firstHeader_.insert(folded, static_cast<int>(i));
    }
    indexValid_ = true;
}

int IniFile::findSection(QStringView section) const
{
    if (!indexValid_)
        buildIndex();
    return firstHeader_.value(blanksTrimmed(section).toString().toCaseFolded(), -1);
}

int IniFile::sectionEnd(int header) const
{
    if (!indexValid_)
        buildIndex();
    // With headers at 0, 5 and 9, the section at 5 ends at 9 and the one at 9 ends at the line
    // count. The search needs headers_ in rising order, as buildIndex leaves it.
    const auto next = std::upper_bound(headers_.begin(), headers_.end(), header);
    return next == headers_.end() ? static_cast<int>(lines_.size()) : *next;
}

// The first matching key wins; a later line with the same name is not reached.
int IniFile::findKey(int header, QStringView key) const
{
    const QStringView want = blanksTrimmed(key);
    const int end = sectionEnd(header);
    for (int i = header + 1; i < end; ++i) {
        const Line& l = lines_[static_cast<size_t>(i)];
        if (l.kind == Line::Key && nameOf(l).compare(want, Qt::CaseInsensitive) == 0)
            return i;
    }
    return -1;
}

QString IniFile::readString(const QString& section, const QString& key, const QString& def) const
{
    const int h = findSection(section);
    if (h < 0)
        return def;
    const int k = findKey(h, key);
    // A key that is there with nothing behind its '=' gives the empty text, not def.
    return k < 0 ? def : valueOf(lines_[static_cast<size_t>(k)]).toString();
}

int IniFile::readInteger(const QString& section, const QString& key, int def) const
{
    int v = 0;
    // Text that is no 32-bit integer, such as "abc" or an empty value, gives def.
    return iniTextToInt(readString(section, key), v) ? v : def;
}

bool IniFile::readBool(const QString& section, const QString& key, bool def) const
{
    // Any number but 0 counts as true. Words such as "true" are not numbers and give def.
    return readInteger(section, key, def ? 1 : 0) != 0;
}

double IniFile::readFloat(const QString& section, const QString& key, double def) const
{
    double v = 0;
    return iniTextToFloat(readString(section, key), v) ? v : def;
}

bool IniFile::sectionExists(const QString& section) const
{
    return findSection(section) >= 0;
}

bool IniFile::valueExists(const QString& section, const QString& key) const
{
    const int h = findSection(section);
    return h >= 0 && findKey(h, key) >= 0;
}

QStringList IniFile::sections() const
{
    if (!indexValid_)
        buildIndex();
    QStringList out;
    out.reserve(firstHeader_.size());
    for (const int h : headers_) {
        const QStringView name = nameOf(lines_[static_cast<size_t>(h)]);
        // A repeated header is left out, because the index points to an earlier line for its name.
        // The first spelling is the one listed.
        if (firstHeader_.value(name.toString().toCaseFolded(), -1) == h)
            out << name.toString();
    }
    return out;
}

QStringList IniFile::readSection(const QString& section) const
{
    QStringList out;
    const int h = findSection(section);
    if (h < 0)
        return out;
    QSet<QString> seen;
    const int end = sectionEnd(h);
    for (int i = h + 1; i < end; ++i) {
        const Line& l = lines_[static_cast<size_t>(i)];
        if (l.kind != Line::Key)
            continue;
        const QString name = nameOf(l).toString();
        const QString folded = name.toCaseFolded();
        // Names that differ only in letter case count as one; readSectionValues, in contrast,
        // returns repeated keys too.
        if (seen.contains(folded))
            continue;
        seen.insert(folded);
        out << name;
    }
    return out;
}

QList<QPair<QString, QString>> IniFile::readSectionValues(const QString& section) const
{
    QList<QPair<QString, QString>> out;
    const int h = findSection(section);
    if (h < 0)
        return out;
    const int end = sectionEnd(h);
    for (int i = h + 1; i < end; ++i) {
        const Line& l = lines_[static_cast<size_t>(i)];
        if (l.kind == Line::Key)
            out.append({nameOf(l).toString(), valueOf(l).toString()});
    }
    return out;
}

// Changes the first matching key or adds a new one, creating the section when it is missing.
// Section, key and value are made single-line and trimmed first, so that each stays on its own
// line.
void IniFile::writeString(const QString& section, const QString& key, const QString& value)
{
    const QString v = blanksTrimmed(oneLine(value)).toString();
    const QString k = blanksTrimmed(oneLine(key)).toString();
    // A key line as written here, whatever a later reading of its text would make of it.
    const auto keyLine = [&](const QString& name) {
        Line l = ownLine(name + QLatin1Char('=') + v);
        // The places follow from how the text was joined: for "Port=80" the name has size 4 and
        // the value starts at 5 with size 2.
        l.kind = Line::Key;
        l.nameStart = 0;
        l.nameSize = static_cast<std::int32_t>(name.size());
        l.valueStart = static_cast<std::int32_t>(name.size() + 1);
        l.valueSize = static_cast<std::int32_t>(v.size());
        return l;
    };
    int h = findSection(section);
    if (h < 0) {
        // Sets a new section off with one blank line, unless the document is empty or already ends
        // in one.
        if (!lines_.empty() && !blanksTrimmed(rawOf(lines_.back())).isEmpty())
            lines_.push_back(Line{});
        const QString name = oneLine(section);
        lines_.push_back(ownLine(QLatin1Char('[') + blanksTrimmed(name).toString() + QLatin1Char(']')));
        // Has to come before findKey, which asks the index where the section ends and would
        // otherwise work with the old positions.
        lineCountChanged();
        h = static_cast<int>(lines_.size()) - 1;
    }
    const int idx = findKey(h, k);
    if (idx >= 0) {
        Line& l = lines_[static_cast<size_t>(idx)];
        // An equal value leaves the document unmodified, so saveIfModified has no reason to write
        // because of it.
        if (valueOf(l) == v)
            return;
        // Built before dropLine, which empties the pool text the name may be read from. The
        // spelling in the file stays: writing "port" over "Port=1" keeps "Port".
        const Line changed = keyLine(nameOf(l).toString());
        dropLine(l);
        lines_[static_cast<size_t>(idx)] = changed;
        modified_ = true;
        return;
    }
    // Behind the last key line of the section (blank lines and comments before the next section
    // stay where they are).
    int at = h + 1;
    const int end = sectionEnd(h);
    // With "[A]", "a=1", a blank line and "[B]" at 0 to 3, a new key goes in at 2, before the
    // blank line. In a section without keys it goes right below the header.
    for (int i = h + 1; i < end; ++i)
        if (lines_[static_cast<size_t>(i)].kind == Line::Key)
            at = i + 1;
    lines_.insert(lines_.begin() + at, keyLine(k));
    lineCountChanged();
    modified_ = true;
}

void IniFile::writeInteger(const QString& section, const QString& key, int value)
{
    writeString(section, key, QString::number(value));
}

void IniFile::writeBool(const QString& section, const QString& key, bool value)
{
    writeString(section, key, value ? QStringLiteral("1") : QStringLiteral("0"));
}

void IniFile::writeFloat(const QString& section, const QString& key, double value)
{
    writeString(section, key, floatToIniText(value));
}

void IniFile::deleteKey(const QString& section, const QString& key)
{
    const int h = findSection(section);
    if (h < 0)
        return;
    const int k = findKey(h, key);
    if (k < 0)
        return;
    // The slot is given back before the erase, which removes the record that names it. A later
    // line with the same key then becomes the one that reads find.
    dropLine(lines_[static_cast<size_t>(k)]);
    lines_.erase(lines_.begin() + k);
    lineCountChanged();
    modified_ = true;
}

void IniFile::eraseSection(const QString& section)
{
    if (findSection(section) < 0)
        return;
    const QStringView want = blanksTrimmed(section);
    std::vector<Line> kept;
    kept.reserve(lines_.size());
    bool erasing = false;
    // Goes through the whole document, so every block with that name goes, its comments and blank
    // lines included. Lines above the first header are kept, as erasing starts out false.
    for (const Line& l : lines_) {
        if (l.kind == Line::Section)
            erasing = nameOf(l).compare(want, Qt::CaseInsensitive) == 0;
        if (erasing)
            dropLine(l);
        else
            kept.push_back(l);
    }
    lines_ = std::move(kept);
    lineCountChanged();
    modified_ = true;
}

void IniFile::save()
{
    if (fileName_.isEmpty())
        throw EIniError("the ini document has no file name");
    writeFileAtomically(fileName_, text(), access_);
    // Reached only when the write raised nothing; after a failed save the document still counts as
    // modified.
    fileExisted_ = true;
    modified_ = false;
}

void IniFile::saveIfModified()
{
    // An unmodified document is written too when its file was missing at load time or has
    // disappeared since.
    if (modified_ || !fileExisted_ || !QFileInfo::exists(fileName_))
        save();
}

void writeFileAtomically(const QString& fileName, const QByteArray& data, IniFile::Access access)
{
    try {
        TyufFileReplacement file(fileName, access == IniFile::Access::OwnerOnly ? TyufFileReplacement::Access::OwnerOnly
                                                                                : TyufFileReplacement::Access::Keep);
        file.write(data);
        file.commit();
    } catch (const EFileStreamError& e) {
        // Callers of this unit thus have one error type to catch, for reading and writing alike.
        throw EIniError(e.what());
    }
}

} // namespace yuf
