#pragma once
// The records a figure collects over a range (sprints, acceleration actions, ...): appended by the
// thread that steps the calculation while summaries, the web interface and the outside feeds read
// them from other threads.
//
// A record is written in full before the count that makes it visible is published, and records
// never move once appended (they live in fixed chunks), so a reader that takes Count() first may
// read every record below it while the list grows. Changing a published record (Edit) and Clear
// belong to the stepping thread while no other thread reads the list: Init, Finalize, a record
// being read, manual data.
//
// Stamp() names the list's contents up to appending: a new list, Clear and Edit take a stamp that no
// list had before, so a reader that remembers what it derived from the first n records of a stamp
// may keep it while the stamp stays and the count grows.
//
//   TyufFigureList<RSprintBin> sprints;
//   sprints.Append(finished);                                   // stepping thread
//   for (std::int32_t i = 0, n = sprints.Count(); i < n; ++i)   // any thread
//       use(sprints.Get(i));

#include "model/transponder/ChunkedStore.h"

#include <atomic>
#include <cstdint>
#include <stdexcept>
#include <string>

namespace yuf {

// A stamp that no figure list had before (never 0).
inline std::uint64_t NextFigureListStamp()
{
    static std::atomic<std::uint64_t> last{0};
    return last.fetch_add(1, std::memory_order_relaxed) + 1;
}

template <typename T>
class TyufFigureList {
public:
    TyufFigureList() = default;
    TyufFigureList(const TyufFigureList&) = delete;
    TyufFigureList& operator=(const TyufFigureList&) = delete;

    std::int32_t Count() const { return FStore.count(); }
    bool Empty() const { return Count() == 0; }

    // A copy of record i; std::out_of_range for an index outside the list.
    T Get(std::int32_t i) const { return FStore.get(checked(i)); }
    const T& operator[](std::int32_t i) const { return FStore.get(checked(i)); }
    // Record i for changing it in place (see above).
    T& Edit(std::int32_t i)
    {
        renewStamp();
        return FStore.at(checked(i));
    }

    // Writes the record, then publishes the new count.
    void Append(const T& aRecord)
    {
        const std::int32_t n = FStore.count();
        FStore.at(n) = aRecord;
        FStore.setCount(n + 1);
    }
    // Empties the list and frees its records.
    void Clear()
    {
        renewStamp();
        FStore.clear();
    }
    std::uint64_t Stamp() const { return FStamp.load(std::memory_order_acquire); }

    template <typename F>
    void ForEach(F&& f) const
    {
        const std::int32_t n = Count();
        for (std::int32_t i = 0; i < n; ++i)
            f(FStore.get(i));
    }

private:
    void renewStamp() { FStamp.store(NextFigureListStamp(), std::memory_order_release); }

    std::int32_t checked(std::int32_t i) const
    {
        if (i < 0 || i >= Count())
            throw std::out_of_range("List index out of bounds (" + std::to_string(i) + ")");
        return i;
    }

    // Chunks of 16 records first, growing to 4096: a few sprints cost little, long sessions stay
    // cheap to append to.
    TyufChunkedStore<T, 4, 12> FStore;
    std::atomic<std::uint64_t> FStamp{NextFigureListStamp()};
};

} // namespace yuf
