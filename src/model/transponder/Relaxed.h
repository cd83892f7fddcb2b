#pragma once
// A value that one thread writes while another reads it, with no ordering of its own.
//
// Fields of records shared between the recording thread and the recorder's updater thread are
// declared with this wrapper so that the concurrent word accesses are well defined; ordering
// between threads comes from the publishing counters (sample count, live update time stamp),
// which are released by the writer and acquired by the reader. It behaves like the plain value:
// it converts to it, is assigned from it and copies by value.

#include <atomic>

namespace yuf {

template <typename T>
class TyufRelaxed {
public:
    constexpr TyufRelaxed(T v = T{}) noexcept : v_(v) {}
    TyufRelaxed(const TyufRelaxed& o) noexcept : v_(o.load()) {}
    TyufRelaxed& operator=(const TyufRelaxed& o) noexcept
    {
        store(o.load());
        return *this;
    }
    TyufRelaxed& operator=(T v) noexcept
    {
        store(v);
        return *this;
    }
    operator T() const noexcept { return load(); }

    T load() const noexcept { return v_.load(std::memory_order_relaxed); }
    void store(T v) noexcept { v_.store(v, std::memory_order_relaxed); }

    // Read-modify-write for a single writer (not atomic as a whole).
    TyufRelaxed& operator+=(T d) noexcept
    {
        store(static_cast<T>(load() + d));
        return *this;
    }
    TyufRelaxed& operator-=(T d) noexcept
    {
        store(static_cast<T>(load() - d));
        return *this;
    }

private:
    std::atomic<T> v_;
    static_assert(std::atomic<T>::is_always_lock_free, "relaxed fields must be lock-free words");
};

} // namespace yuf
