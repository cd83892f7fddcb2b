// Reads arbitrary bytes as one of the session records the dataset's items keep: the first byte
// chooses the record (games of a dataset and games as a desktop client decodes them, markers,
// events, the match information, camera tracks, the wall-clock table, video streams, stitch files,
// playlists, viewer option sets, old exercises, group members), the second the session version
// (0..170, so every version gate is reached), the rest is the record.
//
// A record either reads or raises a stream error. Under AddressSanitizer the heap that a read adds
// is checked against a small multiple of the input (plus a fixed amount). A record that reads is
// written in the newest layout, which always reads and consumes exactly what was written, and from
// the second rewrite on it reads and writes back unchanged.
#include "model/dataset/Dataset.h"
#include "model/dataset/SessionFile.h"

#include <cstdint>
#include <cstdlib>
#include <functional>
#include <memory>

#include "../../FuzzHeap.h"

namespace {

using namespace yuf;

#ifdef YUF_HEAP_BYTES
constexpr std::size_t cFixedAllowance = 4u << 20;
constexpr std::size_t cPerInputByte = 512;
#endif

// What the fixtures refer to: transponders 3, 7 and 9, teams 1 and 2, part groups 1001..1003, a
// playlist 1 and a visualisation.
void furnish(TyufDataset& ds)
{
    for (std::int32_t tpid : {3, 7, 9}) {
        auto t = std::make_unique<TyufTransponderData>(&ds, false);
        t->SetTPid(tpid);
        t->SetAntenna1ID(static_cast<std::uint16_t>(0x1200 + tpid));
        t->SetInitialized(true);
        ds.AppendTransponder(std::move(t));
    }
    TyufGroup* team = ds.addGroup(nullptr, gtGame);
    team->NewMember(3);
    team->NewVisualisation(grpArea);
    ds.addGroup(nullptr, gtGame)->NewMember(7);
    for (int i = 0; i < 3; ++i)
        ds.addGroup(nullptr, gtPart);
    ds.PlayListAdd("list", 3, 0);
}

// One kind of record: make a fresh item, read it, write it.
struct Kind {
    std::function<void(BinaryReader&, std::int32_t)> read;
    std::function<ByteBuffer()> write;
};

// Reads the input, then checks the rewrites; `make` gives a fresh item and its reader and writer.
void exercise(const std::function<Kind()>& make, const std::uint8_t* data, std::size_t size, std::int32_t version)
{
    Kind first = make();
#ifdef YUF_HEAP_BYTES
    const std::size_t before = YUF_HEAP_BYTES();
#endif
    try {
        BinaryReader r(data, size);
        first.read(r, version);
    } catch (const EStreamError&) {
        return;
    }
#ifdef YUF_HEAP_BYTES
    const std::size_t after = YUF_HEAP_BYTES();
    if (after > before && after - before > cFixedAllowance + cPerInputByte * size)
        std::abort();
#endif
    const ByteBuffer once = first.write();
    ByteBuffer previous = once;
    for (int round = 0; round < 2; ++round) {
        Kind next = make();
        BinaryReader r(previous);
        next.read(r, cDATASET_FILE_VERSION); // our own output always reads, and all of it
        if (!r.atEnd())
            std::abort();
        const ByteBuffer again = next.write();
        if (round == 1 && again != previous)
            std::abort();
        previous = again;
    }
}

// The reader and writer of one item.
template <class T, class Read, class Write>
Kind kindOf(std::shared_ptr<T> p, Read read, Write write)
{
    return Kind{[p, read](BinaryReader& r, std::int32_t v) { read(*p, r, v); },
                [p, write] {
                    BinaryWriter w;
                    write(*p, w);
                    return w.take();
                }};
}

// An item made with the arguments, read with the session version, written in the newest layout.
template <class T, class... Args>
std::function<Kind()> item(Args... args)
{
    return [=] {
        return kindOf(std::make_shared<T>(args...), [](T& t, BinaryReader& r, std::int32_t v) { t.readFromStream(r, v); },
                      [](T& t, BinaryWriter& w) { t.writeToStream(w); });
    };
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size < 2)
        return 0;
    const int kind = data[0] % 13;
    const std::int32_t version = data[1] % 171;
    data += 2;
    size -= 2;

    TyufDataset ds;
    furnish(ds);
    std::function<Kind()> make;
    switch (kind) {
    case 0:
    case 1:
        make = [&ds, kind] {
            // A game of the dataset (teams by id), or one decoded on its own (complete teams).
            return kindOf(std::make_shared<TyufGame>(kind == 0 ? &ds : nullptr, 0, gameNone),
                          [](TyufGame& g, BinaryReader& r, std::int32_t v) { g.readFromStream(r, v); },
                          [kind](TyufGame& g, BinaryWriter& w) { g.writeToStream(w, kind == 1, true); });
        };
        break;
    case 2: make = item<TyufMarker>(&ds, 0, QString()); break;
    case 3: make = item<TyufEvent>(&ds, 0); break;
    case 4:
        make = [] {
            return kindOf(std::make_shared<TyufMatchInfo>(),
                          [](TyufMatchInfo& m, BinaryReader& r, std::int32_t) { m.readFromStream(r); },
                          [](TyufMatchInfo& m, BinaryWriter& w) { m.writeToStream(w); });
        };
        break;
    case 5: make = item<TyufCamera>(&ds, std::uint8_t{0}); break;
    // Version 98 and older hold no table; our own output is read as a current one.
    case 6: make = item<TyufTimeRecorder>(&ds); break;
    case 7: make = item<TyufVideoStream>(&ds, 0); break;
    case 8: make = item<TyufStitchFile>(&ds, 0); break;
    case 9:
        make = [&ds] {
            // A playlist joins its parent's children when it reads its parent id; it leaves them again.
            std::shared_ptr<TyufPlayList> list(new TyufPlayList(&ds, 0, -1), [&ds](TyufPlayList* p) {
                if (TyufPlayList* parent = ds.GetPlayListByID(p->ParentID()))
                    parent->RemoveChild(p);
                delete p;
            });
            return kindOf(list, [](TyufPlayList& l, BinaryReader& r, std::int32_t v) { l.readFromStream(r, v); },
                          [](TyufPlayList& l, BinaryWriter& w) { l.writeToStream(w); });
        };
        break;
    case 10: make = item<TyufViewerOptionSet>(&ds, 0); break;
    case 11: {
        // Old exercises are only read (they become games); reading must not misbehave.
        RyufExercise e;
        try {
            BinaryReader r(data, size);
            e.readFromStream(r, version);
        } catch (const EStreamError&) {
        }
        return 0;
    }
    default:
        make = [&ds] {
            return kindOf(std::make_shared<TyufGroupMember>(ds.getGroup(0), -1, true),
                          [](TyufGroupMember& m, BinaryReader& r, std::int32_t v) { m.readFromStream(r, v); },
                          [](TyufGroupMember& m, BinaryWriter& w) { m.writeToStream(w, true); });
        };
        break;
    }
    exercise(make, data, size, version);
    return 0;
}
