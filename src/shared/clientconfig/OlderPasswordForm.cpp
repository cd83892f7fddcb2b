/*
 * Holds one key for the whole process in an atomic, where -1 means not read yet.
 */
#include "shared/clientconfig/OlderPasswordForm.h"

#include "shared/util/NumberText.h"
#include "shared/util/StoredPassword.h"
#include "shared/util/StrUtils.h"

#include <QFile>

#include <atomic>

namespace yuf {

namespace {
std::atomic<int> gOlderKey{-1};
}

int OlderPasswordKey()
{
    int key = gOlderKey.load();
    if (key >= 0)
        return key;
    // A missing file, or text that is not a number from 0 to 127, leaves 0, and that 0 is kept as
    // well.
    key = 0;
    QFile f(PasswordKeyFolder() + QLatin1Char('/') + QLatin1String(cOlderPasswordKeyFileName));
    if (f.open(QIODevice::ReadOnly)) {
        const auto v = TextToInt32(QString::fromLatin1(f.read(64)).trimmed());
        if (v && *v >= 0 && *v <= 127)
            key = *v;
    }
    gOlderKey.store(key);
    return key;
}

void SetOlderPasswordKey(int key)
{
    // For example, 200 is kept as 72.
    gOlderKey.store(key < 0 ? -1 : (key & 0x7F));
}

QString OlderPasswordForm(const QString& text)
{
    return EncodePassword(text, OlderPasswordKey());
}

} // namespace yuf
