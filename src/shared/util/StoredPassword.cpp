#include "shared/util/StoredPassword.h"

#include "shared/stream/FileStreams.h"
#include "shared/stream/StreamStrings.h"
#include "shared/util/StrUtils.h"

#include <QDir>
#include <QFile>
#include <QStandardPaths>

#include <openssl/crypto.h>
#include <openssl/evp.h>
#include <openssl/rand.h>

#include <cerrno>
#include <cstring>
#include <memory>
#include <mutex>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace yuf {

namespace {

struct KeyState {
    std::mutex mutex;
    QString folder; // empty: DefaultConfigFolder()
    QByteArray key; // cached key, empty until read
};

KeyState& state()
{
    static KeyState s;
    return s;
}

QString keyFilePath(const QString& folder)
{
    return QDir(folder).filePath(QString::fromLatin1(cPasswordKeyFileName));
}

QByteArray nativePath(const QString& path)
{
    return QFile::encodeName(path);
}

[[noreturn]] void fail(const QString& text)
{
    throw EyufPasswordKey(text.toStdString());
}

// Reads the key file; false when it does not exist. Raises EyufPasswordKey for a file that
// exists but holds no usable key.
bool readKeyFile(const QString& path, QByteArray& key)
{
    const int fd = ::open(nativePath(path).constData(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0) {
        if (errno == ENOENT)
            return false;
        fail(QStringLiteral("The password key file \"%1\" cannot be opened: %2")
                 .arg(path, QString::fromLocal8Bit(std::strerror(errno))));
    }
    std::unique_ptr<int, void (*)(int*)> guard(new int(fd), [](int* p) { ::close(*p); delete p; });
    struct stat st {};
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode))
        fail(QStringLiteral("The password key file \"%1\" is not a regular file").arg(path));
    if ((st.st_mode & 077) != 0 && ::fchmod(fd, S_IRUSR | S_IWUSR) != 0)
        fail(QStringLiteral("The password key file \"%1\" is readable by others and cannot be restricted")
                 .arg(path));
    char buf[256];
    QByteArray content;
    for (;;) {
        const ssize_t n = ::read(fd, buf, sizeof buf);
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0)
            fail(QStringLiteral("The password key file \"%1\" cannot be read").arg(path));
        if (n == 0)
            break;
        content.append(buf, n);
        if (content.size() > 1024)
            break;
    }
    OPENSSL_cleanse(buf, sizeof buf);
    if (content.endsWith('\n'))
        content.chop(1);
    if (content.endsWith('\r'))
        content.chop(1);
    if (content.size() != KeySize) {
        OPENSSL_cleanse(content.data(), static_cast<std::size_t>(content.size()));
        fail(QStringLiteral("The password key file \"%1\" holds no key of %2 characters").arg(path).arg(KeySize));
    }
    key = content;
    return true;
}

QByteArray randomKey()
{
    QByteArray key;
    unsigned char pool[64];
    while (key.size() < KeySize) {
        if (RAND_bytes(pool, sizeof pool) != 1)
            fail(QStringLiteral("No random numbers for a new password key"));
        for (unsigned char b : pool) {
            if (b < 188 && key.size() < KeySize) // 188 = 2 * 94: no bias
                key.append(static_cast<char>(0x21 + b % 94));
        }
    }
    OPENSSL_cleanse(pool, sizeof pool);
    return key;
}

bool writeAll(int fd, const QByteArray& data)
{
    qsizetype done = 0;
    while (done < data.size()) {
        const ssize_t n = ::write(fd, data.constData() + done, static_cast<std::size_t>(data.size() - done));
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return false;
        done += n;
    }
    return true;
}

// Writes a fresh key file; an existing one (also one another process just made) is kept.
void createKeyFile(const QString& folder, const QString& path)
{
    if (!MakeOwnerOnlyFolder(folder))
        fail(QStringLiteral("The configuration folder \"%1\" cannot be created").arg(folder));
    QByteArray content = randomKey();
    content.append('\n');
    QByteArray tmpl = nativePath(QDir(folder).filePath(QStringLiteral(".yufPasswords.key.XXXXXX")));
    const int fd = ::mkstemp(tmpl.data()); // mode 0600
    if (fd < 0)
        fail(QStringLiteral("The password key file \"%1\" cannot be created").arg(path));
    ::flock(fd, LOCK_EX | LOCK_NB); // held while it is written: only a file nobody holds is left behind
    const bool written = ::fchmod(fd, S_IRUSR | S_IWUSR) == 0 && writeAll(fd, content) && ::fsync(fd) == 0;
    ::close(fd);
    OPENSSL_cleanse(content.data(), static_cast<std::size_t>(content.size()));
    if (!written) {
        ::unlink(tmpl.constData());
        fail(QStringLiteral("The password key file \"%1\" cannot be written").arg(path));
    }
    const int linked = ::link(tmpl.constData(), nativePath(path).constData());
    const int linkErr = errno;
    if (linked != 0 && linkErr != EEXIST) {
        // No hard links on this file system: rename, which only races with another creator.
        if (::rename(tmpl.constData(), nativePath(path).constData()) != 0) {
            ::unlink(tmpl.constData());
            fail(QStringLiteral("The password key file \"%1\" cannot be created").arg(path));
        }
        return;
    }
    ::unlink(tmpl.constData());
}

bool aesFirstBlock(QByteArray& buffer, const QByteArray& key, bool encrypt)
{
    if (buffer.size() < BlockSize || key.size() != KeySize)
        return false;
    std::unique_ptr<EVP_CIPHER_CTX, decltype(&EVP_CIPHER_CTX_free)> ctx(EVP_CIPHER_CTX_new(), EVP_CIPHER_CTX_free);
    if (!ctx)
        return false;
    const auto* k = reinterpret_cast<const unsigned char*>(key.constData());
    if (EVP_CipherInit_ex(ctx.get(), EVP_aes_256_ecb(), nullptr, k, nullptr, encrypt ? 1 : 0) != 1)
        return false;
    EVP_CIPHER_CTX_set_padding(ctx.get(), 0);
    unsigned char out[BlockSize * 2];
    int outLen = 0;
    int finLen = 0;
    const auto* in = reinterpret_cast<const unsigned char*>(buffer.constData());
    const bool ok = EVP_CipherUpdate(ctx.get(), out, &outLen, in, BlockSize) == 1
                    && EVP_CipherFinal_ex(ctx.get(), out + outLen, &finLen) == 1 && outLen + finLen == BlockSize;
    if (ok)
        std::memcpy(buffer.data(), out, BlockSize);
    OPENSSL_cleanse(out, sizeof out);
    return ok;
}

// Whether a byte is a character of the single-byte code page (not one of its five empty slots).
bool definedInCP1252(unsigned char c)
{
    return c != 0x81 && c != 0x8D && c != 0x8F && c != 0x90 && c != 0x9D;
}

// Whether deciphered bytes could have come from the writer: text, then zero padding of less than a
// block (one block of zeros for the empty text), and no control characters but tab and line ends
// (the five unassigned slots of the code page count as control characters). Every text of the
// code page passes; what fails is taken for the random bytes of a wrong key. About one wrong key
// in eleven still passes and reads as some other text: the form carries no check value, and one
// cannot be added without breaking the rows other programs read and write.
bool looksLikeStoredText(const QByteArray& b)
{
    qsizetype textEnd = b.indexOf('\0');
    if (textEnd < 0)
        textEnd = b.size();
    for (qsizetype i = textEnd; i < b.size(); ++i)
        if (b[i] != '\0')
            return false;
    if (textEnd == 0)
        return b.size() == BlockSize;
    if (b.size() - textEnd >= BlockSize)
        return false;
    for (qsizetype i = 0; i < textEnd; ++i) {
        const auto c = static_cast<unsigned char>(b[i]);
        if ((c < 0x20 && c != '\t' && c != '\n' && c != '\r') || c == 0x7F || !definedInCP1252(c))
            return false;
    }
    return true;
}

} // namespace

QString DefaultConfigFolder()
{
    return QDir(QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation))
        .filePath(QStringLiteral("Kelvaro"));
}

void SetPasswordKeyFolder(const QString& folder)
{
    auto& s = state();
    std::lock_guard lock(s.mutex);
    s.folder = folder;
    if (!s.key.isEmpty())
        OPENSSL_cleanse(s.key.data(), static_cast<std::size_t>(s.key.size()));
    s.key.clear();
}

QString PasswordKeyFolder()
{
    auto& s = state();
    std::lock_guard lock(s.mutex);
    return s.folder.isEmpty() ? DefaultConfigFolder() : s.folder;
}

QByteArray LoadOrCreatePasswordKey(const QString& folder)
{
    const QString path = keyFilePath(folder);
    QByteArray key;
    if (readKeyFile(path, key))
        return key;
    createKeyFile(folder, path);
    if (!readKeyFile(path, key))
        fail(QStringLiteral("The password key file \"%1\" cannot be created").arg(path));
    return key;
}

QByteArray LoadPasswordKey(const QString& folder)
{
    try {
        QByteArray key;
        if (readKeyFile(keyFilePath(folder), key))
            return key;
    } catch (const EyufPasswordKey&) {
    }
    return {};
}

QString EncriptPassword(const QString& text, const QByteArray& key)
{
    if (key.size() != KeySize)
        throw std::invalid_argument("EncriptPassword: the key must have 32 bytes");
    QByteArray plain = toCP1252(text);
    const qsizetype nul = plain.indexOf('\0');
    if (nul >= 0) // the text ends at its first NUL, as the padding does
        plain.truncate(nul);
    QByteArray buffer = PadWithZeros(plain, BlockSize);
    OPENSSL_cleanse(plain.data(), static_cast<std::size_t>(plain.size()));
    if (!looksLikeStoredText(buffer)) {
        OPENSSL_cleanse(buffer.data(), static_cast<std::size_t>(buffer.size()));
        throw EyufPasswordText("The password cannot be stored: it holds a control character other than tab "
                               "and line ends");
    }
    if (!aesFirstBlock(buffer, key, true)) {
        OPENSSL_cleanse(buffer.data(), static_cast<std::size_t>(buffer.size()));
        throw std::runtime_error("EncriptPassword: the cipher failed");
    }
    return QString::fromLatin1(buffer.toBase64(QByteArray::Base64Encoding));
}

QString DecriptPassword(const QString& stored, const QByteArray& key)
{
    if (key.size() != KeySize)
        throw std::invalid_argument("DecriptPassword: the key must have 32 bytes");
    const QString trimmed = stored.trimmed();
    if (trimmed.isEmpty())
        return {};
    auto decoded = QByteArray::fromBase64Encoding(trimmed.toLatin1(),
                                                  QByteArray::Base64Encoding | QByteArray::AbortOnBase64DecodingErrors);
    if (!decoded)
        return {};
    QByteArray buffer = *decoded;
    if (buffer.isEmpty() || !aesFirstBlock(buffer, key, false))
        return {};
    QString text;
    if (looksLikeStoredText(buffer))
        text = TrimBlanks(fromCP1252(buffer));
    OPENSSL_cleanse(buffer.data(), static_cast<std::size_t>(buffer.size()));
    return text;
}

QString EncriptPassword(const QString& text)
{
    auto& s = state();
    QByteArray key;
    {
        std::lock_guard lock(s.mutex);
        if (s.key.isEmpty())
            s.key = LoadOrCreatePasswordKey(s.folder.isEmpty() ? DefaultConfigFolder() : s.folder);
        key = s.key;
    }
    return EncriptPassword(text, key);
}

QString DecriptPassword(const QString& stored)
{
    try {
        if (stored.trimmed().isEmpty())
            return {};
        auto& s = state();
        QByteArray key;
        {
            std::lock_guard lock(s.mutex);
            if (s.key.isEmpty())
                s.key = LoadPasswordKey(s.folder.isEmpty() ? DefaultConfigFolder() : s.folder);
            key = s.key;
        }
        if (key.isEmpty())
            return {};
        return DecriptPassword(stored, key);
    } catch (...) {
        return {};
    }
}

} // namespace yuf
