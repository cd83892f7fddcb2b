/*
 * Packs a position sample into five 32-bit words and edits single fields in place. SetValues
 * builds a whole sample, while the later setters replace their own bits and carry the neighbouring
 * fields over. This matters because time shares a word with the status, and the two bytes of the
 * height sit in the low ends of the X and Y words. writeTo and readFrom move the raw words in one
 * fixed order, which must stay the same in both.
 */
#include "model/transponder/RawSample.h"

namespace yuf {

namespace {
constexpr std::uint32_t cStatusMask = 0xFu;

std::uint32_t zCentimetres(std::int32_t aZinMM)
{
    // Truncated toward zero; a negative height keeps its low 16 bits.
    return static_cast<std::uint32_t>(aZinMM / 10) & 0xFFFFu;
}
} // namespace

void RyufRawSample::SetValues(std::int32_t aTimeStampInMS, std::int32_t aXinMM, std::int32_t aYinMM,
                              std::int32_t aZinMM, std::int32_t aAntennaID, std::int32_t aQuality,
                              std::int32_t /*aSignal*/, std::int32_t aDistanceMM,
                              std::int32_t aSpeedMMSec, std::int32_t anAccelMMss)
{
    const std::uint32_t z = zCentimetres(aZinMM);
    // Times 10 gives 0.1 ms and times 16 skips the four status bits, which stay 0: 25 ms is stored
    // as 4000, and 4000 / 16 / 10 reads back 25.
    val1 = static_cast<std::uint32_t>(aTimeStampInMS) * 160u;
    val2 = ((static_cast<std::uint32_t>(aXinMM) & 0xFFFFFu) << 12)
           | ((static_cast<std::uint32_t>(aAntennaID) & 3u) << 8) | ((z >> 8) & 0xFFu);
    // Quality bits 11-14 move down to bits 8-11: 0x2800 becomes 0x500, five base stations.
    val3 = ((static_cast<std::uint32_t>(aYinMM) & 0xFFFFFu) << 12)
           | ((static_cast<std::uint32_t>(aQuality) & 0x7800u) >> 3) | (z & 0xFFu);
    val4 = ((static_cast<std::uint32_t>(anAccelMMss) & 0xFFFFu) << 16)
           | (static_cast<std::uint32_t>(aSpeedMMSec) & 0xFFFFu);
    val5 = static_cast<std::uint32_t>(aDistanceMM) & 0x0FFFFFFFu;
}

void RyufRawSample::SetStatus(TyufDataStatus aValue)
{
    const std::uint32_t cur = val1 & cStatusMask;
    const std::uint32_t value = static_cast<std::uint32_t>(aValue) & cStatusMask;
    if (value == ldsOK) {
        // Statuses 1 to 3 survive a reset to ldsOK; higher ones are cleared below.
        if (cur <= 3)
            return;
        val1 &= ~cStatusMask;
        return;
    }
    if (value <= 3)
        return; // states reported by the measurement system are never set afterwards
    if (cur >= 1 && cur <= 3)
        return; // nor overwritten
    val1 |= value;
}

void RyufRawSample::SetTimeStampInMS(std::int32_t aTimeStampInMS)
{
    val1 = static_cast<std::uint32_t>(aTimeStampInMS) * 160u + (val1 & cStatusMask);
}

void RyufRawSample::AddTimeInMS(std::int32_t aTimeInMS)
{
    std::int32_t t = TimeStampInMS() + aTimeInMS;
    std::uint32_t status = val1 & cStatusMask;
    if (t < 0) {
        // 30 ms plus -50 ms gives -20: time 0 is stored and the earlier status is replaced. A
        // negative value would wrap in the unsigned cast below.
        t = 0;
        status = ldsBeforeBeginDts;
    }
    val1 = static_cast<std::uint32_t>(t) * 160u + status;
}

void RyufRawSample::SetXY(std::int32_t aXinMM, std::int32_t aYinMM)
{
    val2 = (val2 & 0xFFFu) | ((static_cast<std::uint32_t>(aXinMM) & 0xFFFFFu) << 12);
    val3 = (val3 & 0xFFFu) | ((static_cast<std::uint32_t>(aYinMM) & 0xFFFFFu) << 12);
}

void RyufRawSample::SetZ(std::int32_t aZinMM)
{
    const std::uint32_t z = zCentimetres(aZinMM);
    val2 = (val2 & ~0xFFu) | ((z >> 8) & 0xFFu);
    val3 = (val3 & ~0xFFu) | (z & 0xFFu);
}

void RyufRawSample::Rotate(std::int32_t aTransposeRotate)
{
    const std::int32_t x = XinMM();
    const std::int32_t y = YinMM();
    switch (aTransposeRotate) {
    // For example (1000, 200) becomes (-200, 1000).
    case 1: SetXY(-y, x); break;
    case 2: SetXY(-x, -y); break;
    case 3: SetXY(y, -x); break;
    default: break;
    }
}

void RyufRawSample::writeTo(BinaryWriter& w) const
{
    w.u32(val1);
    w.u32(val2);
    w.u32(val3);
    w.u32(val4);
    w.u32(val5);
}

RyufRawSample RyufRawSample::readFrom(BinaryReader& r)
{
    RyufRawSample s;
    s.val1 = r.u32();
    s.val2 = r.u32();
    s.val3 = r.u32();
    s.val4 = r.u32();
    s.val5 = r.u32();
    return s;
}

} // namespace yuf
