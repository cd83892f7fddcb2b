// Reads arbitrary bytes as a field definition record. A record either reads or raises a stream
// error; one that reads is written back, and from the second write on the form reads and writes
// back unchanged (the first rewrite may name a different one of several finish-line objects whose
// names differ only in case, since finish lines are stored by name and the last match wins). The
// field is then moved, turned and asked for track figures, which must never misbehave.
#include "model/field/Field.h"
#include "model/field/TrackUtils.h"

#include <cstdint>
#include <cstdlib>

namespace {

class Dataset : public yuf::IyufFieldDataset {
public:
    void NotifyFieldChanged() override {}
    void SetSportType(yuf::TyufSports s) override { sport = s; }
    yuf::TyufSports SportType() const override { return sport; }
    yuf::TyufSports sport = yuf::sportIceHockey;
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    using namespace yuf;
    Dataset ds;
    TyufField field(&ds);
    try {
        BinaryReader r(data, size);
        field.readFromStream(r);
    } catch (const EStreamError&) {
        return 0;
    }
    BinaryWriter first;
    field.writeToStream(first);
    TyufField again;
    BinaryReader r2(first.buffer());
    again.readFromStream(r2); // our own output always reads
    BinaryWriter second;
    again.writeToStream(second);
    if (second.size() != first.size())
        std::abort();
    TyufField third;
    BinaryReader r3(second.buffer());
    third.readFromStream(r3);
    BinaryWriter stable;
    third.writeToStream(stable);
    if (stable.buffer() != second.buffer())
        std::abort();

    for (int i = 0; i < field.getFieldObjectCount(); ++i) {
        TyufFieldObject* o = field.getFieldObject(i);
        o->Rotate90Deg();
        o->Rotate(33.3);
        if (o->ObjectType() == fotLine)
            static_cast<TyufFieldLineObject*>(o)->CalcDefaultCrossingDirection();
    }
    field.Transpose(123456, -654321);
    field.SetModified(true);
    RyufCalculatedPosition a, b;
    a.XinM = 12.5;
    a.YinM = 41.0;
    b.XinM = -3.0;
    b.YinM = -44.0;
    (void)mapPositionToTrackInM(field, a.XinM, a.YinM);
    (void)mapSidewaysPositionInM(field, b.XinM, b.YinM);
    (void)CalcTrackDistanceInM(field, a, b);
    (void)field.PositionToZone(a.XinM, a.YinM, pldRightToLeft);
    (void)field.GPStoMetric(52.1, 5.1);
    return 0;
}
