// Connection strings from arbitrary text (they come from ini files and from what people type):
// - the entries a string parses into compose into a string that parses into the same entries;
// - after masking, every entry the parser takes for a password holds only the mask.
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

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const QString text = QString::fromUtf8(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
    const QList<ConnectionStringEntry> entries = ParseConnectionString(text);
    if (!sameEntries(ParseConnectionString(ComposeConnectionString(entries)), entries))
        std::abort();
    for (const ConnectionStringEntry& e : ParseConnectionString(MaskConnectionString(text)))
        if (isPasswordKey(e.key) && e.value != QLatin1String("*****"))
            std::abort();
    return 0;
}
