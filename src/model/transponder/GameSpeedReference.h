#pragma once
// An athlete's game-speed reference values (the ten distances per minute of the newest distance
// row in the database), as the transponder keeps them for the analysis.
//
// The thread that owns the dataset reads the row and publishes the answer here; the threads that
// step calculations take it over at their next step, so nobody waits for another thread. Every
// answer (also "the athlete has no row") raises the generation; readers compare it with the one
// they saw last.
//
//   ref->Publish(values);                       // owner thread: a row was found
//   if (ref->Generation() != seen) { auto a = ref->Answer(); ... }   // any thread

#include <array>
#include <atomic>
#include <cstdint>
#include <mutex>
#include <optional>

namespace yuf {

using TyufGameSpeedReferenceValues = std::array<double, 10>;

class TyufGameSpeedReference {
public:
    // The newest answer: the values, nullopt when the athlete has none or nothing was answered yet.
    struct RAnswer {
        std::uint64_t Generation = 0; // 0: not answered yet
        std::optional<TyufGameSpeedReferenceValues> Values;
    };

    std::uint64_t Generation() const { return FGeneration.load(std::memory_order_acquire); }
    bool Answered() const { return Generation() != 0; }

    RAnswer Answer() const
    {
        std::lock_guard lock(FLock);
        return {FGeneration.load(std::memory_order_relaxed), FValues};
    }

    // A new answer (nullopt: the athlete has no reference row).
    void Publish(const std::optional<TyufGameSpeedReferenceValues>& aValues)
    {
        std::lock_guard lock(FLock);
        FValues = aValues;
        FRequested.store(false, std::memory_order_relaxed);
        FGeneration.fetch_add(1, std::memory_order_acq_rel);
    }

    // True for the first caller since the last answer: that caller asks the owner thread.
    bool TakeRequest() { return !FRequested.exchange(true, std::memory_order_acq_rel); }

private:
    mutable std::mutex FLock;
    std::optional<TyufGameSpeedReferenceValues> FValues;
    std::atomic<std::uint64_t> FGeneration{0};
    std::atomic<bool> FRequested{false};
};

} // namespace yuf
