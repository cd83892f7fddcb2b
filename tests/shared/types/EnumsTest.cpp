/*
 * Pins the numeric values, one-byte storage, text tables and bit sets of the shared enumerations.
 * Values are written and read back through the binary stream classes, with attention to
 * enumerations that start at -1, where the signedness of a byte decides what is read. The
 * remaining tests compare members and constants with literal numbers, so a change in the order of
 * members shows up as a failure.
 */
#include "shared/types/Enums.h"
#include "shared/types/IsolatedTypes.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

using namespace yuf;

TEST(Enums, OneByteRoundTripIncludingMinusOne)
{
    BinaryWriter w;
    writeEnum(w, gpetAny);
    writeEnum(w, dscOther);
    writeEnum(w, eveAll);
    writeEnum(w, lcdNone);
    writeEnum(w, mstNone);
    writeEnum(w, posUnknown);
    writeEnum(w, zoneNone);
    writeEnum(w, lcdTopRightToBottomLeft);
    writeEnum(w, dscFitogether);
    writeEnum(w, sportBlastFurnaces);
    writeEnum(w, calcGameSpeedDistanceInfo);
    // Seven members of value -1 become ff. Then come 7, 26 as 1a, and 18 twice as 12.
    EXPECT_EQ(test::hex(w.buffer()), "ff ff ff ff ff ff ff 07 1a 12 12");

    // The bytes carry no type, so they must be read in the order in which they were written.
    BinaryReader r(w.buffer());
    EXPECT_EQ(readEnum<TyufGamePartEventType>(r), gpetAny);
    EXPECT_EQ(readEnum<TyufDataSource>(r), dscOther);
    EXPECT_EQ(readEnum<TyufEventSource>(r), eveAll);
    EXPECT_EQ(readEnum<TyufLineCrossingDirection>(r), lcdNone);
    EXPECT_EQ(readEnum<TyufMeasurementSystemType>(r), mstNone);
    EXPECT_EQ(readEnum<TyufPositionAlgorithm>(r), posUnknown);
    EXPECT_EQ(readEnum<TyufZoneClass>(r), zoneNone);
    EXPECT_EQ(readEnum<TyufLineCrossingDirection>(r), lcdTopRightToBottomLeft);
    EXPECT_EQ(readEnum<TyufDataSource>(r), dscFitogether);
    EXPECT_EQ(readEnum<TyufSports>(r), sportBlastFurnaces);
    EXPECT_EQ(readEnum<TyufCalculationType>(r), calcGameSpeedDistanceInfo);

    // The stored byte of gpetAny is 255: equal to -1 only when read as signed.
    const std::uint8_t b = enumToByte(gpetAny);
    EXPECT_EQ(b, 255);
    EXPECT_NE(static_cast<int>(b), -1);
    EXPECT_EQ(static_cast<int>(static_cast<std::int8_t>(b)), -1);
    // The conversion follows the enumeration's own type, so the byte 255 comes back as -1 here.
    EXPECT_EQ(static_cast<int>(enumFromByte<TyufGamePartEventType>(b)), -1);
    // A type without -1 reads 255 unsigned.
    EXPECT_EQ(static_cast<int>(enumFromByte<TyufGameType>(255)), 255);
}

TEST(Enums, ValuesThatFilesCarry)
{
    // Each value takes one byte in a file, so a wider underlying type would not match the stored
    // form.
    EXPECT_EQ(sizeof(TyufDataSource), 1u);
    EXPECT_EQ(sizeof(TyufSports), 1u);
    EXPECT_EQ(int(dscJEP), 1);
    EXPECT_EQ(int(dscKelvaroOptical), 19);
    EXPECT_EQ(int(dscFitogether), 26);
    EXPECT_EQ(int(evePolarGPX), 21);
    EXPECT_EQ(int(evkOffside), 29);
    EXPECT_EQ(int(ldsBeforeBeginDts), 10);
    EXPECT_EQ(int(startFinished), 12);
    EXPECT_EQ(int(mstASI), 4);
    // The enumerator and the plain constant of nearly the same name must stay equal.
    EXPECT_EQ(int(plrCentralForward_), plrCentralForward);
    EXPECT_EQ(int(plrGoalkeeper_), 2);
    EXPECT_EQ(int(sportBlastFurnaces), 18);
    EXPECT_EQ(int(ptzZYaw), 6);
    EXPECT_EQ(int(bpH2A), 4);
    EXPECT_EQ(int(mocuMagnetometer), 3);
    // auxOFF (2) is followed by auxSet (4): 3 is not a member.
    EXPECT_EQ(int(auxOFF), 2);
    EXPECT_EQ(int(auxSet), 4);
    EXPECT_EQ(int(auxShot), 5);
    EXPECT_TRUE(isAUXType(2));
    EXPECT_FALSE(isAUXType(3));
    EXPECT_TRUE(isAUXType(4));
    EXPECT_FALSE(isAUXType(6));
    // The count includes -1: the values -1 to 26 make 28 members, so 27 is the first one out of
    // range.
    EXPECT_EQ(enumCount<TyufDataSource>(), 28);
    EXPECT_TRUE(enumInRange<TyufDataSource>(-1));
    EXPECT_FALSE(enumInRange<TyufDataSource>(27));
}

TEST(Enums, TextTablesIndexedFromMinusOne)
{
    // Six entries cover the indexes -1 to 4, which is why at() throws for 5 and for -2.
    EXPECT_EQ(cMeasurementSystemType.size(), 6u);
    EXPECT_EQ(cMeasurementSystemType[mstNone], "");
    EXPECT_EQ(cMeasurementSystemType[mstPremium], "Premium");
    // Iterators count positions from 0 while the index starts at -1, so position 1 holds the entry
    // of value 0.
    EXPECT_EQ(*(cMeasurementSystemType.begin() + 1), "Premium"); // the second entry
    EXPECT_EQ(cMeasurementSystemType[mstW_LAN], "(W)LAN");
    EXPECT_EQ(cMeasurementSystemType[mstZXY], "Vortaxa/ZXY");
    EXPECT_EQ(cMeasurementSystemType[mstSTSP], "SwissTiming");
    EXPECT_EQ(cMeasurementSystemType[mstASI], "ASI");
    EXPECT_EQ(cMeasurementSystemType.at(-1), "");
    EXPECT_THROW(cMeasurementSystemType.at(5), std::out_of_range);
    EXPECT_THROW(cMeasurementSystemType.at(-2), std::out_of_range);

    const char* expected[] = {"", "R", "L", "F", "B", "FL", "FR", "BR", "BL"};
    // The plain array starts at 0, hence the shift: -1 reads expected[0] and 7 reads expected[8].
    for (int v = -1; v <= 7; ++v)
        EXPECT_EQ(cDirectionToOrientationShort[static_cast<TyufLineCrossingDirection>(v)], expected[v + 1]) << v;
}

TEST(Enums, SetsUseBitNForValueN)
{
    TyufCalculationTypes s{calcSpeedInfo, calcHeatmap, calcGameSpeedDistanceInfo};
    // The members have the values 0, 8 and 18, and each sets the bit of that number.
    EXPECT_EQ(s.bits(), (1u << 0) | (1u << 8) | (1u << 18));
    EXPECT_TRUE(s.contains(calcHeatmap));
    EXPECT_FALSE(s.contains(calcEnergy));
    s.exclude(calcHeatmap);
    EXPECT_FALSE(s.contains(calcHeatmap));
    TyufEventKindSet k{evkOffside};
    // The literal is unsigned, and value 29 still fits into 32 bits.
    EXPECT_EQ(k.bits(), 1u << 29);
}

TEST(Enums, IsolatedConstants)
{
    EXPECT_EQ(cGameSpeedPeriodesMS[0], 5000);
    // 600000 ms are ten minutes, in line with the field name PGS_10_MIN at the same index.
    EXPECT_EQ(cGameSpeedPeriodesMS[9], 600000);
    EXPECT_EQ(cGameSpeedFieldNames[6], "TGS_2_MIN");
    EXPECT_EQ(cMIPFieldNames[9], "PGS_10_MIN");
    // Red sits in the lowest byte, as in a Windows COLORREF; a colour written as RRGGBB would have
    // it in the highest.
    EXPECT_EQ(clRed, 0x0000FF);
    EXPECT_EQ(clNone, 0x1FFFFFFF);
    EXPECT_EQ(clDefault, 0x20000000);
}
