// The version service's answer: whatever it holds, the reader ends without a fault, and it calls a
// build newer only when the answer names one that compares newer.
#include "server/version/VersionCheck.h"

#include <cstdlib>

using namespace yuf;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const QByteArray answer(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
    const RyufVersionAnswer a = ReadVersionAnswer(answer, QStringLiteral("2.1.0.9"));
    if (a.Newer && (a.Newest.isEmpty() || !IsNewerBuildVersion(a.Newest, QStringLiteral("2.1.0.9"))))
        std::abort();
    if (a.Newer && !a.Error.isEmpty())
        std::abort();
    // The comparison is a strict order on four-part versions.
    if (IsNewerBuildVersion(a.Newest, a.Newest))
        std::abort();
    return 0;
}
