/*
 * Decodes raw hub records byte by byte, so neither alignment nor the machine's byte order matters.
 * The caller guarantees the minimum length of `data` before either reader is used.
 */
#include "measurement/jep/JEPRecords.h"

namespace yuf {

namespace {

inline std::uint16_t le16(const std::uint8_t* p)
{
    return static_cast<std::uint16_t>(p[0] | (p[1] << 8));
}

inline std::uint32_t le32(const std::uint8_t* p)
{
    // Widened before shifting: a top byte of 0x80 or more, shifted by 24 as an int, would run into
    // the sign bit.
    return static_cast<std::uint32_t>(p[0]) | (static_cast<std::uint32_t>(p[1]) << 8)
        | (static_cast<std::uint32_t>(p[2]) << 16) | (static_cast<std::uint32_t>(p[3]) << 24);
}

} // namespace

RyufJEPRecordMid RyufJEPRecordMid::Read(const std::uint8_t* data, std::int32_t size)
{
    RyufJEPRecordMid r;
    r.Timestamp = le32(data);
    r.IDandStatus = le16(data + 4);
    r.Quality = le16(data + 6);
    r.Telemetry.SetValue(le32(data + 8));
    r.XinMM = static_cast<std::int32_t>(le32(data + 12));
    r.YinMM = static_cast<std::int32_t>(le32(data + 16));
    r.ZinMM = static_cast<std::int32_t>(le32(data + 20));
    if (size >= cJEPRecordMidSize) {
        r.vx = static_cast<std::int16_t>(le16(data + 24));
        r.vy = static_cast<std::int16_t>(le16(data + 26));
        r.vz = static_cast<std::int16_t>(le16(data + 28));
    }
    return r;
}

std::array<RyufBSInfo, cJEPBSInfoCount> ReadJEPBSInfos(const std::uint8_t* data)
{
    std::array<RyufBSInfo, cJEPBSInfoCount> infos;
    for (std::int32_t i = 0; i < cJEPBSInfoCount; ++i) {
        // Entry i begins at 64 + 12 * i; the last one, i = 19, covers bytes 292 to 303, the end of
        // a 304-byte record.
        const std::uint8_t* e = data + cJEPBSInfoOffset + i * RyufBSInfo::cSize;
        infos[static_cast<std::size_t>(i)].hubPort = e[0];
        infos[static_cast<std::size_t>(i)].chi2 = e[3];
    }
    return infos;
}

} // namespace yuf
