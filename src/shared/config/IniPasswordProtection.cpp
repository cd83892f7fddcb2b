/*
 * Enciphers a password into Base64 text for an ini file and opens it again. Both directions get
 * their key from installationKey and share one byte layout, so a change to one must be matched in
 * the other. Writing raises an exception on failure, while reading answers an empty string.
 */
#include "shared/config/IniPasswordProtection.h"

#include "shared/db/ConnectionStrings.h"
#include "shared/util/StoredPassword.h"

#include <openssl/evp.h>
#include <openssl/rand.h>

#include <QByteArray>

#include <memory>
#include <mutex>

namespace yuf {

namespace {

constexpr int cNonceSize = 12;
constexpr int cTagSize = 16;

using CipherCtx = std::unique_ptr<EVP_CIPHER_CTX, decltype(&EVP_CIPHER_CTX_free)>;

// Only the writing side may create a key: a new one could not open values that already exist. A
// key of the wrong length becomes an empty one, which both callers treat as no key.
QByteArray installationKey(bool create)
{
    const QByteArray key = create ? LoadOrCreatePasswordKey(PasswordKeyFolder()) : LoadPasswordKey(PasswordKeyFolder());
    return key.size() == KeySize ? key : QByteArray();
}

} // namespace

QString ProtectIniPassword(const QString& plain)
{
    const QByteArray key = installationKey(true);
    if (key.isEmpty())
        throw EyufPasswordKey("the installation's password key is not usable");
    const QByteArray text = plain.toUtf8();
    // GCM adds no padding, so the cipher text is as long as the UTF-8 text: 10 bytes give 12 + 10
    // + 16 = 38 bytes, or 52 Base64 characters.
    QByteArray out(cNonceSize + text.size() + cTagSize, '\0');
    auto* nonce = reinterpret_cast<unsigned char*>(out.data());
    // A nonce used twice under one key breaks GCM, so a failure here ends the call.
    if (RAND_bytes(nonce, cNonceSize) != 1)
        throw EyufPasswordKey("no random numbers for the password protection");
    CipherCtx ctx(EVP_CIPHER_CTX_new(), &EVP_CIPHER_CTX_free);
    int len = 0;
    auto* ct = nonce + cNonceSize;
    // The nonce length must be set before the nonce is passed, and the tag can be fetched only
    // after the final step, which adds no bytes in GCM.
    if (!ctx || EVP_EncryptInit_ex(ctx.get(), EVP_aes_256_gcm(), nullptr, nullptr, nullptr) != 1 ||
        EVP_CIPHER_CTX_ctrl(ctx.get(), EVP_CTRL_GCM_SET_IVLEN, cNonceSize, nullptr) != 1 ||
        EVP_EncryptInit_ex(ctx.get(), nullptr, nullptr, reinterpret_cast<const unsigned char*>(key.constData()), nonce) != 1 ||
        EVP_EncryptUpdate(ctx.get(), ct, &len, reinterpret_cast<const unsigned char*>(text.constData()),
                          static_cast<int>(text.size())) != 1 ||
        EVP_EncryptFinal_ex(ctx.get(), ct + len, &len) != 1 ||
        EVP_CIPHER_CTX_ctrl(ctx.get(), EVP_CTRL_GCM_GET_TAG, cTagSize, ct + text.size()) != 1)
        throw EyufPasswordKey("the password could not be protected");
    return QString::fromLatin1(out.toBase64());
}

QString UnprotectIniPassword(const QString& stored)
{
    const QByteArray key = installationKey(false);
    if (key.isEmpty())
        return QString();
    const auto decoded = QByteArray::fromBase64Encoding(stored.trimmed().toLatin1(), QByteArray::AbortOnBase64DecodingErrors);
    // The shortest accepted value is 28 bytes, an enciphered empty password.
    if (!decoded || decoded.decoded.size() < cNonceSize + cTagSize)
        return QString();
    const QByteArray& in = decoded.decoded;
    const int textSize = static_cast<int>(in.size()) - cNonceSize - cTagSize;
    QByteArray text(textSize, '\0');
    const auto* nonce = reinterpret_cast<const unsigned char*>(in.constData());
    const auto* ct = nonce + cNonceSize;
    QByteArray tag = in.right(cTagSize);
    CipherCtx ctx(EVP_CIPHER_CTX_new(), &EVP_CIPHER_CTX_free);
    int len = 0;
    // The tag must be set before the final step, which checks it; on a mismatch the text already
    // deciphered is dropped.
    if (!ctx || EVP_DecryptInit_ex(ctx.get(), EVP_aes_256_gcm(), nullptr, nullptr, nullptr) != 1 ||
        EVP_CIPHER_CTX_ctrl(ctx.get(), EVP_CTRL_GCM_SET_IVLEN, cNonceSize, nullptr) != 1 ||
        EVP_DecryptInit_ex(ctx.get(), nullptr, nullptr, reinterpret_cast<const unsigned char*>(key.constData()), nonce) != 1 ||
        EVP_DecryptUpdate(ctx.get(), reinterpret_cast<unsigned char*>(text.data()), &len, ct, textSize) != 1 ||
        EVP_CIPHER_CTX_ctrl(ctx.get(), EVP_CTRL_GCM_SET_TAG, cTagSize, tag.data()) != 1 ||
        EVP_DecryptFinal_ex(ctx.get(), reinterpret_cast<unsigned char*>(text.data()) + len, &len) != 1)
        return QString();
    return QString::fromUtf8(text);
}

void InstallIniPasswordProtection()
{
    static std::once_flag once;
    std::call_once(once, [] { SetConnectionStringPasswordProtector({&ProtectIniPassword, &UnprotectIniPassword}); });
}

} // namespace yuf
