#pragma once
// Value records and small enumerations of a field (pitch) definition. Coordinates are integer
// millimetres with the origin at the centre of the field, X along its length, Y across it and
// positive towards the top edge; angles are counter-clockwise.

#include "shared/stream/BinaryStream.h"
#include "shared/types/EnumSupport.h"

#include <cmath>
#include <cstdint>
#include <string>

namespace yuf {

// Surface material of a field or of its track (stored as one byte).
enum TyufMaterialType : std::uint8_t {
    matNone = 0,
    matGrassDark,
    matGrassLight,
    matIce,
    matConcrete,
    matRedClay,
    matGrassDarkLight,
    matWood,
    matSand,
    matCustom
};
YUF_ENUM_RANGE(TyufMaterialType, matNone, matCustom);

// Direction of the straights of an oval track (stored as one byte; other byte values are kept).
enum TyufTrackOrientation : std::uint8_t { trackHorizontal = 0, trackVertical = 1 };
YUF_ENUM_RANGE(TyufTrackOrientation, trackHorizontal, trackVertical);

// Side of an ice-hockey rink that holds the penalty box.
enum TyufIceHockeyPenaltyArea : std::uint8_t { ipaNone = 0, ipaPosY = 1, ipaNegY = 2 };
YUF_ENUM_RANGE(TyufIceHockeyPenaltyArea, ipaNone, ipaNegY);

// Alignment asked of GetSoccerGoal.
enum TyufGoalAlign : std::uint8_t { igNone = 0, igTop, igBottom, igLeft, igRight, igClient, igCustom };
YUF_ENUM_RANGE(TyufGoalAlign, igNone, igCustom);

namespace fieldmath {

// Rounds to the nearest integer, halves to even. Values beyond the 32-bit range wrap like a
// 32-bit assignment; NaN gives 0. Never undefined behaviour.
inline std::int32_t roundToInt32(double v)
{
    if (!std::isfinite(v))
        return 0;
    double r = std::nearbyint(v); // default rounding mode: to nearest, ties to even
    if (r >= -9.0e18 && r <= 9.0e18)
        return static_cast<std::int32_t>(static_cast<std::uint32_t>(static_cast<std::int64_t>(r)));
    return 0;
}

// a + b with 32-bit wrap-around (no signed overflow).
inline std::int32_t addWrap(std::int32_t a, std::int64_t b)
{
    return static_cast<std::int32_t>(static_cast<std::uint32_t>(static_cast<std::int64_t>(a) + b));
}

// (a + b) div 2, truncating toward zero, without overflow.
inline std::int32_t halfSum(std::int32_t a, std::int32_t b)
{
    return static_cast<std::int32_t>((static_cast<std::int64_t>(a) + b) / 2);
}

inline std::int32_t negWrap(std::int32_t a)
{
    return static_cast<std::int32_t>(0u - static_cast<std::uint32_t>(a));
}

} // namespace fieldmath

// A field point in mm (8 bytes in streams: X, Y as int32).
struct RyufFieldPosition {
    std::int32_t XinMM = 0;
    std::int32_t YinMM = 0;

    // Quarter turn counter-clockwise: (x, y) becomes (-y, x).
    void Rotate90Deg();
    // Turn about the origin by whole or fractional degrees, each coordinate rounded to mm.
    void Rotate(double aDegrees);
    void Transpose(std::int32_t aXOffsetInMM, std::int32_t aYOffsetInMM);

    void write(BinaryWriter& w) const;
    static RyufFieldPosition read(BinaryReader& r);

    bool operator==(const RyufFieldPosition&) const = default;
};

// A field rectangle in mm (16 bytes). LeftTop holds the smaller X and the larger Y.
struct RyufFieldBox {
    RyufFieldPosition LeftTop;
    RyufFieldPosition RightBottom;

    // Edges included.
    bool PositionInBox(double aXinMM, double aYinMM) const;
    std::int32_t LengthInMM() const;
    std::int32_t WidthInMM() const;
    std::int32_t CentreXInMM() const { return fieldmath::halfSum(LeftTop.XinMM, RightBottom.XinMM); }
    std::int32_t CentreYInMM() const { return fieldmath::halfSum(LeftTop.YinMM, RightBottom.YinMM); }
    // The corner operations; the corners are not re-sorted afterwards.
    void Rotate(double aDegrees);
    void Rotate90Deg();
    void Transpose(std::int32_t aXOffsetInMM, std::int32_t aYOffsetInMM);

    void write(BinaryWriter& w) const;
    static RyufFieldBox read(BinaryReader& r);

    bool operator==(const RyufFieldBox&) const = default;
};

// Centres of the two bends of an oval track and its radii (24 bytes).
struct RyufTrackDefinition {
    RyufFieldPosition TrackCorner1;
    RyufFieldPosition TrackCorner2;
    std::int32_t TrackStartRadiusInMM = 0;
    std::int32_t TrackEndRadiusInMM = 0;

    static constexpr std::size_t cStreamSize = 24;
    void write(BinaryWriter& w) const;
    static RyufTrackDefinition read(BinaryReader& r);
    bool operator==(const RyufTrackDefinition&) const = default;
};

// A short string of up to 32 one-byte characters, stored as a length byte and 32 bytes. The
// characters are kept as raw bytes (the stored form); longer texts are cut to 32 bytes.
struct TyufShortString32 {
    std::string Bytes;

    TyufShortString32() = default;
    TyufShortString32(std::string s) : Bytes(std::move(s)) { clip(); }
    TyufShortString32(const char* s) : Bytes(s) { clip(); }

    static constexpr std::size_t cMaxLength = 32;
    static constexpr std::size_t cStreamSize = 33;
    void write(BinaryWriter& w) const;
    static TyufShortString32 read(BinaryReader& r);
    bool operator==(const TyufShortString32&) const = default;

private:
    void clip()
    {
        if (Bytes.size() > cMaxLength)
            Bytes.resize(cMaxLength);
    }
};

// A lane of the track (41 bytes).
struct RyufLaneDef {
    std::int32_t StartRadiusInMM = 0;
    std::int32_t EndRadiusInMM = 0;
    TyufShortString32 Description;

    static constexpr std::size_t cStreamSize = 41;
    void write(BinaryWriter& w) const;
    static RyufLaneDef read(BinaryReader& r);
    bool operator==(const RyufLaneDef&) const = default;
};

// A track sector: distances along the track from the finish line (45 bytes).
struct RyufSectorDef {
    std::int32_t Num = 0;
    std::int32_t StartInMM = 0;
    std::int32_t EndInMM = 0;
    TyufShortString32 Description;

    static constexpr std::size_t cStreamSize = 45;
    void write(BinaryWriter& w) const;
    static RyufSectorDef read(BinaryReader& r);
    bool operator==(const RyufSectorDef&) const = default;
};

// A rectangular field sector (53 bytes).
struct RyufFieldSectorDef {
    std::int32_t Num = 0;
    RyufFieldBox Box;
    TyufShortString32 Description;

    static constexpr std::size_t cStreamSize = 53;
    void write(BinaryWriter& w) const;
    static RyufFieldSectorDef read(BinaryReader& r);
    bool operator==(const RyufFieldSectorDef&) const = default;
};

} // namespace yuf
