// Reads arbitrary bytes as the agility block of a session file (first byte even) or as a run
// record (first byte odd; the second byte is the record's version) of a definition with lines.
// A block or record either reads or raises a stream error, and a failed block leaves the list as
// it was; one that reads is written in the newest layout, which reads and writes back unchanged.
#include "database/agility/Agility.h"

#include <cstdint>
#include <cstdlib>

namespace {

yuf::ByteBuffer written(yuf::TyufdbAgilityDefinitions& defs)
{
    yuf::BinaryWriter w;
    defs.WriteToStream(w);
    return w.take();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    using namespace yuf;
    if (size < 2)
        return 0;
    TyufdbAgilityDefinitions defs(nullptr);
    TyufdbAgilityDef* course = defs.AddDefinition();
    course->SetDescription(QStringLiteral("Course"));
    for (int id = 1; id <= 3; ++id)
        course->AddLine()->LineID = id;

    if ((data[0] & 1) == 0) {
        const ByteBuffer before = written(defs);
        try {
            BinaryReader r(data + 1, size - 1);
            defs.ReadFromStream(r);
        } catch (const EStreamError&) {
            if (written(defs) != before)
                std::abort();
            return 0;
        }
        const ByteBuffer first = written(defs);
        TyufdbAgilityDefinitions again(nullptr);
        BinaryReader r2(first);
        again.ReadFromStream(r2);
        if (!r2.atEnd() || written(again) != first)
            std::abort();
        again.MaxNumberOfLines();
        return 0;
    }

    const std::int32_t version = data[1];
    TyufdbAgilityRun run(course, nullptr);
    try {
        BinaryReader r(data + 2, size - 2);
        run.ReadFromStream(r, version);
    } catch (const EStreamError&) {
        return 0;
    }
    BinaryWriter first;
    run.WriteToStream(first);
    TyufdbAgilityRun again(course, nullptr);
    BinaryReader r2(first.buffer());
    again.ReadFromStream(r2, 3);
    BinaryWriter second;
    again.WriteToStream(second);
    if (!r2.atEnd() || second.buffer() != first.buffer())
        std::abort();
    return 0;
}
