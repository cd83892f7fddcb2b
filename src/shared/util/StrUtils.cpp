/*
 * Pads bytes, formats numbers, trims and checks text, and resolves folder and file names against a
 * base folder. Name resolution comes in two forms: the plain pair follows leading ".." parts out
 * of the base folder, while the Inside pair throws when a folder part leads above it. In both
 * pairs the file name function splits off the folder part, lets its folder counterpart resolve
 * that and appends the file part. No function keeps state between calls.
 */
#include "shared/util/StrUtils.h"

#include <QCoreApplication>
#include <QDir>
#include <QStringList>

namespace yuf {

// The padding does not record the original length, so a caller that needs it back must keep it
// separately.
QByteArray PadWithZeros(const QByteArray& bytes, int blockSize)
{
    if (blockSize <= 0)
        throw std::invalid_argument("PadWithZeros: block size must be positive");
    const qsizetype n = bytes.size();
    if (n > 0 && n % blockSize == 0)
        return bytes;
    // Integer division rounds down, so one block is added: 5 bytes with a block size of 8 give (0
    // + 1) * 8 = 8, that is 3 zeros.
    const qsizetype padded = n == 0 ? blockSize : (n / blockSize + 1) * blockSize;
    QByteArray out = bytes;
    out.append(padded - n, '\0');
    return out;
}

QString IntToNBase(std::int64_t value, int digits, int base)
{
    if (base < 2 || base > 32)
        throw std::invalid_argument("IntToNBase: base must be 2..32");
    if (value < 0)
        throw std::invalid_argument("IntToNBase: value must not be negative");
    if (digits <= 0)
        return {};
    QString out(digits, QLatin1Char('0'));
    // Fills from the right, lowest digit first. Digits that do not fit are dropped: 300 in base 16
    // with 2 digits gives "C", then "2", so "2C" without the leading 1.
    for (int i = digits - 1; i >= 0; --i) {
        out[i] = QLatin1Char(cNBaseDigits[value % base]);
        value /= base;
    }
    return out;
}

QString TrimBlanks(const QString& text)
{
    // Text made up of blanks alone moves b up to e, which yields an empty string.
    qsizetype b = 0;
    qsizetype e = text.size();
    while (b < e && text[b].unicode() <= u' ')
        ++b;
    while (e > b && text[e - 1].unicode() <= u' ')
        --e;
    return text.mid(b, e - b);
}

QString ProgramFolder()
{
    // applicationDirPath needs an existing application object; before one is created the current
    // folder stands in.
    QString dir = QCoreApplication::instance() ? QCoreApplication::applicationDirPath() : QDir::currentPath();
    if (!dir.endsWith(QLatin1Char('/')))
        dir += QLatin1Char('/');
    return dir;
}

namespace {

QString withSlashes(QString s)
{
    s.replace(QLatin1Char('\\'), QLatin1Char('/'));
    return s;
}

QString ensureTrailingSlash(QString s)
{
    if (!s.endsWith(QLatin1Char('/')))
        s += QLatin1Char('/');
    return s;
}

QStringList splitParts(const QString& s)
{
    if (s.isEmpty())
        return {};
    return withSlashes(s).split(QLatin1Char('/'));
}

// A trailing "/" leaves an empty last part after splitting. It has to go before climbing, or the
// first ".." would remove that empty part instead of a folder.
void dropEmptyTrailing(QStringList& parts)
{
    while (!parts.isEmpty() && parts.last().isEmpty())
        parts.removeLast();
}

QString baseOrProgram(const QString& base)
{
    return base.isEmpty() ? ProgramFolder() : base;
}

// Splits a name into its folder part (through the last separator) and its file part.
std::pair<QString, QString> splitFileName(const QString& name)
{
    const QString s = withSlashes(name);
    const qsizetype at = s.lastIndexOf(QLatin1Char('/'));
    if (at < 0)
        return {QString(), s};
    return {s.left(at + 1), s.mid(at + 1)};
}

} // namespace

QString GetAbsoluteFilePath(const QString& relativeFolder, const QString& baseFolder)
{
    const QString base = baseOrProgram(baseFolder);
    QStringList rel = splitParts(relativeFolder);
    if (rel.isEmpty())
        return ensureTrailingSlash(withSlashes(base));
    // A leading "/" makes the first part empty, so absolute names also leave here.
    if (rel.first() != QLatin1String("..") && rel.first() != QLatin1String("."))
        return ensureTrailingSlash(withSlashes(relativeFolder));

    QStringList baseParts = splitParts(base);
    dropEmptyTrailing(baseParts);
    dropEmptyTrailing(rel);
    // Each leading ".." takes one folder off the base: "../data" on "/opt/app/" leaves "/opt" and
    // "data", giving "/opt/data/". A ".." after an ordinary name stays in the text.
    while (!rel.isEmpty() && rel.first() == QLatin1String("..") && !baseParts.isEmpty()) {
        baseParts.removeLast();
        rel.removeFirst();
    }
    if (!rel.isEmpty() && rel.first() == QLatin1String("."))
        rel.removeFirst();
    QString result = baseParts.join(QLatin1Char('/')) + QLatin1Char('/') + rel.join(QLatin1Char('/'));
    return ensureTrailingSlash(result);
}

QString GetAbsoluteFilename(const QString& relativeFileName, const QString& baseFolder)
{
    const auto [folder, file] = splitFileName(relativeFileName);
    return GetAbsoluteFilePath(folder, baseFolder) + file;
}

QString GetAbsoluteFilePathInside(const QString& relativeFolder, const QString& baseFolder)
{
    const QString base = ensureTrailingSlash(withSlashes(baseOrProgram(baseFolder)));
    const QString rel = withSlashes(relativeFolder);
    auto refuse = [&](const char* why) {
        // The multi-argument arg fills all places in one pass, so a "%2" inside the folder name
        // stays plain text.
        throw EyufPathError(QStringLiteral("The folder name \"%1\" is refused: %2 (base folder \"%3\")")
                                .arg(relativeFolder, QLatin1String(why), base)
                                .toStdString());
    };
    if (rel.contains(QChar(u'\0')))
        refuse("it contains a NUL character");
    if (rel.startsWith(QLatin1Char('/')))
        refuse("it is an absolute name");
    if (rel.size() >= 2 && rel[1] == QLatin1Char(':') && rel[0].isLetter())
        refuse("it names a drive");
    // Holds the parts below the base so far. "a/../b" goes from a to nothing to b, while
    // "a/../../b" meets its second ".." with the list empty and is refused, even though a later
    // part might lead back in.
    QStringList kept;
    for (const QString& part : rel.split(QLatin1Char('/'))) {
        if (part.isEmpty() || part == QLatin1String("."))
            continue;
        if (part == QLatin1String("..")) {
            if (kept.isEmpty())
                refuse("it leads above the base folder");
            kept.removeLast();
            continue;
        }
        kept.append(part);
    }
    if (kept.isEmpty())
        return base;
    return base + kept.join(QLatin1Char('/')) + QLatin1Char('/');
}

QString GetAbsoluteFilenameInside(const QString& relativeFileName, const QString& baseFolder)
{
    const auto [folder, file] = splitFileName(relativeFileName);
    // The file part is appended after the folder has been resolved, so the loop over the folder
    // parts never sees it; "." and ".." must be caught here.
    if (file == QLatin1String(".") || file == QLatin1String(".."))
        throw EyufPathError(QStringLiteral("The file name \"%1\" is refused: it names no file")
                                .arg(relativeFileName)
                                .toStdString());
    return GetAbsoluteFilePathInside(folder, baseFolder) + file;
}

QString EncodePassword(const QString& text, int key)
{
    // With both sides cut to 7 bits the result stays within 0..127. 'A' (0x41) with key 5 becomes
    // 'D' (0x44), and a second call gives 'A' again.
    const char16_t k = static_cast<char16_t>(key & 0x7F);
    QString out;
    out.reserve(text.size());
    for (QChar c : text)
        out.append(QChar(static_cast<char16_t>((c.unicode() & 0x7F) ^ k)));
    return out;
}

bool IsPlainExternalKey(const QString& text, int maxLength)
{
    if (text.isEmpty() || text.size() > maxLength)
        return false;
    for (const QChar c : text) {
        const char16_t u = c.unicode();
        // Spelled out as ASCII ranges because QChar::isLetter would also accept letters of other
        // scripts.
        const bool ok = (u >= u'a' && u <= u'z') || (u >= u'A' && u <= u'Z') || (u >= u'0' && u <= u'9') ||
                        u == u'-' || u == u'_';
        if (!ok)
            return false;
    }
    return true;
}

} // namespace yuf
