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
//   TyufFigureList<RSprintBin> sprints;
//   sprints.Append(finished);                                   // stepping thread
//   for (std::int32_t i = 0, n = sprints.Count(); i < n; ++i)   // any thread
//       use(sprints.Get(i));

#include "model/transponder/ChunkedStore.h"

#include <cstdint>
#include <stdexcept>
#include <string>

namespace yuf {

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
    T& Edit(std::int32_t i) { return FStore.at(checked(i)); }

    // Writes the record, then publishes the new count.
    void Append(const T& aRecord)
    {
        const std::int32_t n = FStore.count();
        FStore.at(n) = aRecord;
        FStore.setCount(n + 1);
    }
    // Empties the list and frees its records.
    void Clear() { FStore.clear(); }

    template <typename F>
    void ForEach(F&& f) const
    {
        const std::int32_t n = Count();
        for (std::int32_t i = 0; i < n; ++i)
            f(FStore.get(i));
    }

private:
    std::int32_t checked(std::int32_t i) const
    {
        if (i < 0 || i >= Count())
            throw std::out_of_range("List index out of bounds (" + std::to_string(i) + ")");
        return i;
    }

    // Chunks of 16 records first, growing to 4096: a few sprints cost little, long sessions stay
    // cheap to append to.
    TyufChunkedStore<T, 4, 12> FStore;
};

} // namespace yuf
