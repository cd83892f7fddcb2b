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

#include <cstdint>
#include <cstdlib>
#include <functional>
#include <memory>

#if defined(__has_feature)
#if __has_feature(address_sanitizer)
#include <sanitizer/allocator_interface.h>
#define YUF_HEAP_BYTES() __sanitizer_get_current_allocated_bytes()
#endif
#endif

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
        next.read(r, 170); // our own output always reads, and all of it
        if (!r.atEnd())
            std::abort();
        const ByteBuffer again = next.write();
        if (round == 1 && again != previous)
            std::abort();
        previous = again;
    }
}

template <class T>
std::function<ByteBuffer()> writer(std::shared_ptr<T> item, void (T::*write)(BinaryWriter&) const)
{
    return [item, write] {
        BinaryWriter w;
        ((*item).*write)(w);
        return w.take();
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
    // Items that join the dataset's lists or trees are taken out again before they go.
    std::vector<std::shared_ptr<TyufPlayList>> playlists;
    std::function<Kind()> make;
    switch (kind) {
    case 0:
    case 1:
        make = [&ds, kind] {
            // A game of the dataset (teams by id), or one decoded on its own (complete teams).
            auto g = std::make_shared<TyufGame>(kind == 0 ? &ds : nullptr, 0, gameNone);
            return Kind{[g](BinaryReader& r, std::int32_t v) { g->readFromStream(r, v); },
                        [g, kind] {
                            BinaryWriter w;
                            g->writeToStream(w, kind == 1, true);
                            return w.take();
                        }};
        };
        break;
    case 2:
        make = [&ds] {
            auto m = std::make_shared<TyufMarker>(&ds, 0, QString());
            return Kind{[m](BinaryReader& r, std::int32_t v) { m->readFromStream(r, v); },
                        writer(m, &TyufMarker::writeToStream)};
        };
        break;
    case 3:
        make = [&ds] {
            auto e = std::make_shared<TyufEvent>(&ds, 0);
            return Kind{[e](BinaryReader& r, std::int32_t v) { e->readFromStream(r, v); },
                        writer(e, &TyufEvent::writeToStream)};
        };
        break;
    case 4:
        make = [] {
            auto m = std::make_shared<TyufMatchInfo>();
            return Kind{[m](BinaryReader& r, std::int32_t) { m->readFromStream(r); },
                        writer(m, &TyufMatchInfo::writeToStream)};
        };
        break;
    case 5:
        make = [&ds] {
            auto c = std::make_shared<TyufCamera>(&ds, 0);
            return Kind{[c](BinaryReader& r, std::int32_t v) { c->readFromStream(r, v); },
                        [c] {
                            BinaryWriter w;
                            c->writeToStream(w);
                            return w.take();
                        }};
        };
        break;
    case 6:
        make = [&ds] {
            auto t = std::make_shared<TyufTimeRecorder>(&ds);
            // Version 98 and older hold no table; our own output is read as a current one.
            return Kind{[t](BinaryReader& r, std::int32_t v) { t->readFromStream(r, v); },
                        writer(t, &TyufTimeRecorder::writeToStream)};
        };
        break;
    case 7:
        make = [&ds] {
            auto s = std::make_shared<TyufVideoStream>(&ds, 0);
            return Kind{[s](BinaryReader& r, std::int32_t v) { s->readFromStream(r, v); },
                        writer(s, &TyufVideoStream::writeToStream)};
        };
        break;
    case 8:
        make = [&ds] {
            auto s = std::make_shared<TyufStitchFile>(&ds, 0);
            return Kind{[s](BinaryReader& r, std::int32_t v) { s->readFromStream(r, v); },
                        writer(s, &TyufStitchFile::writeToStream)};
        };
        break;
    case 9:
        make = [&ds, &playlists] {
            auto p = std::make_shared<TyufPlayList>(&ds, 0, -1);
            playlists.push_back(p);
            return Kind{[p](BinaryReader& r, std::int32_t v) { p->readFromStream(r, v); },
                        writer(p, &TyufPlayList::writeToStream)};
        };
        break;
    case 10:
        make = [&ds] {
            auto s = std::make_shared<TyufViewerOptionSet>(&ds, 0);
            return Kind{[s](BinaryReader& r, std::int32_t v) { s->readFromStream(r, v); },
                        writer(s, &TyufViewerOptionSet::writeToStream)};
        };
        break;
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
            auto m = std::make_shared<TyufGroupMember>(ds.getGroup(0), -1, true);
            return Kind{[m](BinaryReader& r, std::int32_t v) { m->readFromStream(r, v); },
                        [m] {
                            BinaryWriter w;
                            m->writeToStream(w, true);
                            return w.take();
                        }};
        };
        break;
    }
    exercise(make, data, size, version);
    for (const auto& p : playlists)
        if (TyufPlayList* parent = ds.GetPlayListByID(p->ParentID()))
            parent->RemoveChild(p.get());
    return 0;
}
