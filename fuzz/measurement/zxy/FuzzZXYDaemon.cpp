// Arbitrary bytes as what the tracking server sends on the daemon connection: cut into frames
// (whole and in random chunks, the same frames both ways; a refused header ends the stream as
// the reset connection does), each frame's text handed to every answer reader. A renamed field's
// name survives the rename command and its answer unchanged.
#include "../FuzzChunks.h"
#include "measurement/antennas/AntennaList.h"
#include "measurement/zxy/ZXYProtocol.h"

#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size > 65536)
        return 0;
    const auto frames = yuf::fuzz::cutBothWays(data, size, [](const std::uint8_t* d, std::int32_t n) {
        return yuf::ZXYDaemonFrameLength(d, n, 4096);
    });
    yuf::FakeClock clock;
    yuf::TyufAntennaList list(nullptr, &clock);
    yuf::TyufZXYFieldList fields;
    for (const yuf::fuzz::Bytes& frame : frames) {
        if (frame.size() < 16)
            std::abort();
        const yuf::RyufZXYDaemonMessage m = yuf::DecodeZXYDaemonFrame(frame.data(), static_cast<std::int32_t>(frame.size()));
        if (static_cast<std::size_t>(m.Text.size()) != frame.size() - 16)
            std::abort();
        (void)yuf::ZXYBeaconChannel(m.Text);
        (void)yuf::ParseZXYVersion(m.Text);
        yuf::ApplyZXYTagList(m.Text, list, nullptr);
        yuf::ApplyZXYSelection(m.Text, fields);
        yuf::ApplyZXYRename(m.Text, fields);
        yuf::TyufZXYFieldList listed;
        yuf::ParseZXYFieldList(m.Text, listed);
        for (const yuf::TyufZXYField& f : listed) {
            if (f.ID == 0)
                std::abort();
            const QString command = yuf::ZXYEditFieldCommand(f, f.FieldName);
            yuf::TyufZXYFieldList one{f};
            one[0].FieldName.clear();
            if (!yuf::ApplyZXYRename(QStringLiteral("admin edit field,") + command.mid(17) + QStringLiteral(",1"), one) ||
                one[0].FieldName != f.FieldName)
                std::abort();
        }
        if (!listed.empty())
            fields = listed;
    }
    for (std::int32_t i = 0; i < list.Count(); ++i)
        if (list.GetItems(i)->MacAddress() != list.GetItems(i)->MacAddress().toUpper())
            std::abort();
    return 0;
}
