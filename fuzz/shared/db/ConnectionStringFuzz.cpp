// Connection strings from arbitrary text (they come from ini files and from what people type):
// - the entries a string parses into compose into a string that parses into the same entries;
// - after masking, every entry the parser takes for a password holds only the mask;
// - parse errors stay short.
// Length must not matter: each input is also checked with the text behind its last "=" repeated
// to tens of thousands of characters, and the seeds hold values of 100,000 characters.
#include "shared/db/ConnectionString.h"

#include <cstdlib>

using namespace yuf;

namespace {

bool isPasswordKey(const QString& key)
{
    return key.compare(QLatin1String("Password"), Qt::CaseInsensitive) == 0
        || key.compare(QLatin1String("Pwd"), Qt::CaseInsensitive) == 0;
}

bool sameEntries(const QList<ConnectionStringEntry>& a, const QList<ConnectionStringEntry>& b)
{
    if (a.size() != b.size())
        return false;
    for (qsizetype i = 0; i < a.size(); ++i)
        if (a[i].key != b[i].key || a[i].value != b[i].value)
            return false;
    return true;
}

void check(const QString& text)
{
    QString error;
    const QList<ConnectionStringEntry> entries = ParseConnectionString(text, &error);
    if (error.size() > 2000)
        std::abort();
    if (!sameEntries(ParseConnectionString(ComposeConnectionString(entries)), entries))
        std::abort();
    for (const ConnectionStringEntry& e : ParseConnectionString(MaskConnectionString(text)))
        if (isPasswordKey(e.key) && e.value != QLatin1String("*****"))
            std::abort();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const QString text = QString::fromUtf8(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
    check(text);
    const qsizetype eq = text.lastIndexOf(QLatin1Char('='));
    if (eq >= 0 && text.size() - eq > 1 && text.size() < 512) {
        const QString tail = text.mid(eq + 1);
        check(text.left(eq + 1) + tail.repeated(30000 / tail.size() + 1));
    }
    return 0;
}
