// Reads arbitrary bytes as a group record: the first byte is the session version, the rest the
// record (and, for versions 41 and older, also the old team record). A record either reads or
// raises a stream error; one that reads is written in the newest layout, which always reads, and
// from the second write on the form reads and writes back unchanged (the first rewrite may still
// turn a stored 0 of the lap-race settings into 1). The group's figures are then asked, which
// must never misbehave. The groups hold the analysis engine's team calculation.
#include "GroupFakes.h"

#include "analysis/engine/AnalysisEngine.h"

#include <cstdint>
#include <cstdlib>

namespace {

class EngineGroupDataset final : public yuf::test::FakeGroupDataset {
public:
    std::unique_ptr<yuf::IyufGroupCalculation> createGroupCalculation() override
    {
        return yuf::TheAnalysisEngine().createGroupCalculation(*this);
    }
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    using namespace yuf;
    if (size < 1)
        return 0;
    const std::int32_t version = data[0];
    EngineGroupDataset ds;
    for (int id = 0; id < 10; ++id)
        ds.stand(ds.addTransponder(id, id == 1 ? plrGoalkeeper : 0), -20.0 + id * 3.5, 10.0 - id * 1.5, 2000);

    if (version < cGroupVersionWithMemberRecords) {
        TyufGroup team(&ds, 1, gtGame);
        try {
            BinaryReader r(data + 1, size - 1);
            team.readOldTeamFromStream(r, version);
        } catch (const EStreamError&) {
        }
    }

    TyufGroup g(&ds, 1, gtGroup);
    try {
        BinaryReader r(data + 1, size - 1);
        g.readFromStream(r, version);
    } catch (const EStreamError&) {
        return 0;
    }
    BinaryWriter first;
    g.writeToStream(first, true);
    TyufGroup again(&ds, 2, gtGroup);
    BinaryReader r2(first.buffer());
    again.readFromStream(r2, cGroupStreamVersion); // our own output always reads
    if (!r2.atEnd())
        std::abort();
    BinaryWriter second;
    again.writeToStream(second, true);
    TyufGroup third(&ds, 3, gtGroup);
    BinaryReader r3(second.buffer());
    third.readFromStream(r3, cGroupStreamVersion);
    BinaryWriter last;
    third.writeToStream(last, true);
    if (!r3.atEnd() || last.buffer() != second.buffer())
        std::abort();

    TyufCalculatedPositionArray a;
    g.calcGroupArea(1000);
    g.calcUncoveredArea(1000, a);
    g.calcLinePositions(1000, a);
    g.calcPosition(1000, grpOffSideLine);
    g.CurrentPlayDirection(1000);
    return 0;
}
