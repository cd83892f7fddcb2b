#include "shared/ini/IniFile.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStringDecoder>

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
    while (marks < s.size() && s[marks] == QChar(0xFEFF))
        ++marks;
    return s.mid(marks);
}

QString decodeWithoutMarks(const QByteArray& bytes)
{
    if (bytes.startsWith("\xFF\xFE") || bytes.startsWith("\xFE\xFF")) {
        QStringDecoder dec(QStringDecoder::Utf16, QStringDecoder::Flag::Stateless);
        return dec.decode(bytes);
    }
    QByteArray body = bytes;
    if (body.startsWith("\xEF\xBB\xBF"))
        body.remove(0, 3);
    QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    QString s = utf8.decode(body);
    if (!utf8.hasError())
        return s;
    return decodeCp1252(body);
}

bool equalNames(const QString& a, const QString& b)
{
    return a.compare(b, Qt::CaseInsensitive) == 0;
}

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

QString blanksTrimmed(const QString& s)
{
    qsizetype b = 0, e = s.size();
    while (b < e && (s[b] == QLatin1Char(' ') || s[b] == QLatin1Char('\t')))
        ++b;
    while (e > b && (s[e - 1] == QLatin1Char(' ') || s[e - 1] == QLatin1Char('\t')))
        --e;
    return s.mid(b, e - b);
}

[[noreturn]] void fail(const QString& what, const QString& file, int err)
{
    throw EIniError((what + QLatin1String(" \"") + file + QLatin1String("\": ") +
                     QString::fromLocal8Bit(std::strerror(err)))
                        .toStdString());
}

// The process's file-creation mask, read without changing it (umask() would briefly change it
// for every thread).
mode_t processUmask()
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (status.open(QIODevice::ReadOnly)) {
        for (const QByteArray& line : status.readAll().split('\n')) {
            if (line.startsWith("Umask:")) {
                bool ok = false;
                const uint mask = line.mid(6).trimmed().toUInt(&ok, 8);
                if (ok)
                    return static_cast<mode_t>(mask & 0777);
            }
        }
    }
    return 022;
}

} // namespace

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

bool iniTextToFloat(const QString& text, double& value)
{
    const std::string s = blanksTrimmed(text).toStdString();
    if (s.empty())
        return false;
    const char* b = s.data();
    if (*b == '+')
        ++b;
    double v = 0;
    auto res = std::from_chars(b, s.data() + s.size(), v);
    if (res.ec != std::errc() || res.ptr != s.data() + s.size())
        return false;
    value = v;
    return true;
}

bool iniTextToInt(const QString& text, int& value)
{
    QString t = blanksTrimmed(text);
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

IniFile::Line IniFile::parseLine(const QString& raw)
{
    Line l;
    l.raw = raw;
    const QString t = blanksTrimmed(raw);
    if (t.isEmpty() || t.startsWith(QLatin1Char(';')) || t.startsWith(QLatin1Char('#')))
        return l;
    if (t.startsWith(QLatin1Char('['))) {
        const qsizetype close = t.indexOf(QLatin1Char(']'));
        if (close > 0) {
            l.kind = Line::Section;
            l.name = blanksTrimmed(t.mid(1, close - 1));
            return l;
        }
        return l;
    }
    const qsizetype eq = t.indexOf(QLatin1Char('='));
    if (eq < 0)
        return l;
    l.kind = Line::Key;
    l.name = blanksTrimmed(t.left(eq));
    l.value = blanksTrimmed(t.mid(eq + 1));
    return l;
}

void IniFile::load(const QString& fileName)
{
    fileName_ = fileName;
    QFile f(fileName);
    QByteArray bytes;
    fileExisted_ = f.exists();
    if (fileExisted_) {
        if (!f.open(QIODevice::ReadOnly))
            throw EIniError(("cannot read the ini file \"" + fileName + "\": " + f.errorString()).toStdString());
        bytes = f.readAll();
    }
    setText(bytes);
}

void IniFile::setText(const QByteArray& bytes)
{
    lines_.clear();
    const QString text = decodeFileText(bytes);
    // The line ending of the file is that of its first line; carriage returns at the end of a
    // line belong to the ending, whatever the first line used.
    const qsizetype firstBreak = text.indexOf(QLatin1Char('\n'));
    crlf_ = firstBreak > 0 && text[firstBreak - 1] == QLatin1Char('\r');
    qsizetype start = 0;
    while (start < text.size()) {
        qsizetype end = text.indexOf(QLatin1Char('\n'), start);
        if (end < 0)
            end = text.size();
        QString raw = text.mid(start, end - start);
        while (raw.endsWith(QLatin1Char('\r')))
            raw.chop(1);
        lines_.push_back(parseLine(raw));
        start = end + 1;
    }
    modified_ = false;
}

QByteArray IniFile::text() const
{
    const QString eol = crlf_ ? QStringLiteral("\r\n") : QStringLiteral("\n");
    QString out;
    for (const Line& l : lines_) {
        out += l.raw;
        out += eol;
    }
    return out.toUtf8();
}

int IniFile::findSection(const QString& section) const
{
    const QString want = blanksTrimmed(section);
    for (size_t i = 0; i < lines_.size(); ++i)
        if (lines_[i].kind == Line::Section && equalNames(lines_[i].name, want))
            return static_cast<int>(i);
    return -1;
}

int IniFile::sectionEnd(int header) const
{
    size_t i = static_cast<size_t>(header) + 1;
    while (i < lines_.size() && lines_[i].kind != Line::Section)
        ++i;
    return static_cast<int>(i);
}

int IniFile::findKey(int header, const QString& key) const
{
    const QString want = blanksTrimmed(key);
    const int end = sectionEnd(header);
    for (int i = header + 1; i < end; ++i)
        if (lines_[static_cast<size_t>(i)].kind == Line::Key && equalNames(lines_[static_cast<size_t>(i)].name, want))
            return i;
    return -1;
}

QString IniFile::readString(const QString& section, const QString& key, const QString& def) const
{
    const int h = findSection(section);
    if (h < 0)
        return def;
    const int k = findKey(h, key);
    return k < 0 ? def : lines_[static_cast<size_t>(k)].value;
}

int IniFile::readInteger(const QString& section, const QString& key, int def) const
{
    int v = 0;
    return iniTextToInt(readString(section, key), v) ? v : def;
}

bool IniFile::readBool(const QString& section, const QString& key, bool def) const
{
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
    QStringList out;
    for (const Line& l : lines_)
        if (l.kind == Line::Section && !out.contains(l.name, Qt::CaseInsensitive))
            out << l.name;
    return out;
}

QStringList IniFile::readSection(const QString& section) const
{
    QStringList out;
    for (const auto& [name, value] : readSectionValues(section))
        if (!out.contains(name, Qt::CaseInsensitive))
            out << name;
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
            out.append({l.name, l.value});
    }
    return out;
}

void IniFile::writeString(const QString& section, const QString& key, const QString& value)
{
    const QString v = blanksTrimmed(oneLine(value));
    const QString k = blanksTrimmed(oneLine(key));
    int h = findSection(section);
    if (h < 0) {
        if (!lines_.empty() && !blanksTrimmed(lines_.back().raw).isEmpty())
            lines_.push_back(parseLine(QString()));
        lines_.push_back(parseLine(QLatin1Char('[') + blanksTrimmed(oneLine(section)) + QLatin1Char(']')));
        h = static_cast<int>(lines_.size()) - 1;
    }
    const int idx = findKey(h, k);
    if (idx >= 0) {
        Line& l = lines_[static_cast<size_t>(idx)];
        if (l.value == v)
            return;
        l.value = v;
        l.raw = l.name + QLatin1Char('=') + v;
        modified_ = true;
        return;
    }
    // Behind the last key line of the section (blank lines and comments before the next section
    // stay where they are).
    int at = h + 1;
    const int end = sectionEnd(h);
    for (int i = h + 1; i < end; ++i)
        if (lines_[static_cast<size_t>(i)].kind == Line::Key)
            at = i + 1;
    Line l;
    l.kind = Line::Key;
    l.name = k;
    l.value = v;
    l.raw = k + QLatin1Char('=') + v;
    lines_.insert(lines_.begin() + at, l);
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
    lines_.erase(lines_.begin() + k);
    modified_ = true;
}

void IniFile::eraseSection(const QString& section)
{
    for (int h = findSection(section); h >= 0; h = findSection(section)) {
        lines_.erase(lines_.begin() + h, lines_.begin() + sectionEnd(h));
        modified_ = true;
    }
}

void IniFile::save()
{
    if (fileName_.isEmpty())
        throw EIniError("the ini document has no file name");
    writeFileAtomically(fileName_, text(), access_);
    fileExisted_ = true;
    modified_ = false;
}

void IniFile::saveIfModified()
{
    if (modified_ || !fileExisted_ || !QFileInfo::exists(fileName_))
        save();
}

void writeFileAtomically(const QString& fileName, const QByteArray& data, IniFile::Access access)
{
    const QFileInfo info(fileName);
    const QString dir = info.absolutePath();
    const QByteArray target = QFile::encodeName(info.absoluteFilePath());
    QByteArray tmpl = QFile::encodeName(dir + QLatin1String("/.") + info.fileName() + QLatin1String(".XXXXXX"));

    mode_t mode = 0644;
    struct stat st {};
    const bool existed = ::stat(target.constData(), &st) == 0;
    if (access == IniFile::Access::OwnerOnly)
        mode = 0600;
    else if (existed)
        mode = st.st_mode & 07777;
    else
        mode = 0644 & ~processUmask();

    const int fd = ::mkstemp(tmpl.data()); // created 0600: nobody else can read it meanwhile
    if (fd < 0)
        fail(QStringLiteral("cannot create a temporary file for"), fileName, errno);
    auto abandon = [&](const char* what) {
        const int err = errno;
        ::close(fd);
        ::unlink(tmpl.constData());
        fail(QString::fromLatin1(what), fileName, err);
    };
    const char* p = data.constData();
    qsizetype left = data.size();
    while (left > 0) {
        const ssize_t n = ::write(fd, p, static_cast<size_t>(left));
        if (n < 0) {
            if (errno == EINTR)
                continue;
            abandon("cannot write");
        }
        p += n;
        left -= n;
    }
    if (::fchmod(fd, mode) != 0)
        abandon("cannot set the access rights of");
    if (::fsync(fd) != 0)
        abandon("cannot flush");
    if (::close(fd) != 0) {
        const int err = errno;
        ::unlink(tmpl.constData());
        fail(QStringLiteral("cannot write"), fileName, err);
    }
    if (::rename(tmpl.constData(), target.constData()) != 0) {
        const int err = errno;
        ::unlink(tmpl.constData());
        fail(QStringLiteral("cannot replace"), fileName, err);
    }
    const int dfd = ::open(QFile::encodeName(dir).constData(), O_RDONLY | O_DIRECTORY);
    if (dfd >= 0) {
        ::fsync(dfd);
        ::close(dfd);
    }
}

} // namespace yuf
