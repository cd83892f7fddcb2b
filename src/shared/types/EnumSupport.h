#pragma once
// Helpers for the system's small enumerations: one byte on the wire, some starting at -1, text
// tables indexed by an enumeration, and bit sets of enumeration values.

#include "shared/stream/BinaryStream.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <stdexcept>
#include <type_traits>

namespace yuf {

// First and last declared value of an enumeration; specialised next to each enumeration.
template <class E>
struct EnumRange;

#define YUF_ENUM_RANGE(E, FIRST, LAST)                                                            \
    template <>                                                                                   \
    struct EnumRange<E> {                                                                         \
        static constexpr int first = static_cast<int>(FIRST);                                    \
        static constexpr int last = static_cast<int>(LAST);                                      \
    }

// The byte an enumeration value occupies in files and frames (-1 travels as 255).
template <class E>
constexpr std::uint8_t enumToByte(E v)
{
    static_assert(std::is_enum_v<E> && sizeof(E) == 1, "one-byte enumerations only");
    return static_cast<std::uint8_t>(v);
}

// The enumeration value of a stored byte. Types that start at -1 read the byte as signed, so
// 255 becomes -1; every other type reads it unsigned.
template <class E>
constexpr E enumFromByte(std::uint8_t b)
{
    static_assert(std::is_enum_v<E> && sizeof(E) == 1, "one-byte enumerations only");
    if constexpr (std::is_signed_v<std::underlying_type_t<E>>)
        return static_cast<E>(static_cast<std::int8_t>(b));
    else
        return static_cast<E>(b);
}

// Writes / reads an enumeration as its one stored byte.
template <class E>
void writeEnum(BinaryWriter& w, E v)
{
    w.u8(enumToByte(v));
}
template <class E>
E readEnum(BinaryReader& r)
{
    return enumFromByte<E>(r.u8());
}

// Whether an integer lies within the declared range of E (holes such as a skipped value are not
// known here; see the per-type checks where a type has one).
template <class E>
constexpr bool enumInRange(int v)
{
    return v >= EnumRange<E>::first && v <= EnumRange<E>::last;
}

template <class E>
constexpr int enumCount()
{
    return EnumRange<E>::last - EnumRange<E>::first + 1;
}

// A fixed table indexed by an enumeration, whose first entry belongs to the first value of the
// type (which may be -1).
template <class E, class T>
class EnumTable {
public:
    static constexpr std::size_t N = static_cast<std::size_t>(enumCount<E>());

    constexpr EnumTable(const std::array<T, N>& values) : values_(values) {}

    constexpr const T& operator[](E v) const { return values_[index(static_cast<int>(v))]; }
    // Checked access: raises std::out_of_range for a value outside the type.
    const T& at(int v) const
    {
        if (!enumInRange<E>(v))
            throw std::out_of_range("enumeration value out of range");
        return values_[index(v)];
    }
    constexpr std::size_t size() const { return N; }
    constexpr auto begin() const { return values_.begin(); }
    constexpr auto end() const { return values_.end(); }

private:
    static constexpr std::size_t index(int v) { return static_cast<std::size_t>(v - EnumRange<E>::first); }
    std::array<T, N> values_;
};

// A set of enumeration values: bit n for value n (values 0..63).
template <class E>
class EnumSet {
public:
    constexpr EnumSet() = default;
    constexpr EnumSet(std::initializer_list<E> values)
    {
        for (E v : values)
            include(v);
    }
    static constexpr EnumSet fromBits(std::uint64_t bits)
    {
        EnumSet s;
        s.bits_ = bits;
        return s;
    }

    constexpr bool contains(E v) const { return inBits(v) && (bits_ >> bit(v)) & 1U; }
    constexpr void include(E v)
    {
        if (inBits(v))
            bits_ |= std::uint64_t{1} << bit(v);
    }
    constexpr void exclude(E v)
    {
        if (inBits(v))
            bits_ &= ~(std::uint64_t{1} << bit(v));
    }
    constexpr bool empty() const { return bits_ == 0; }
    constexpr std::uint64_t bits() const { return bits_; }
    constexpr bool operator==(const EnumSet&) const = default;
    constexpr EnumSet operator|(EnumSet o) const { return fromBits(bits_ | o.bits_); }
    constexpr EnumSet operator&(EnumSet o) const { return fromBits(bits_ & o.bits_); }

private:
    static constexpr bool inBits(E v) { return static_cast<int>(v) >= 0 && static_cast<int>(v) < 64; }
    static constexpr unsigned bit(E v) { return static_cast<unsigned>(v); }
    std::uint64_t bits_ = 0;
};

} // namespace yuf
