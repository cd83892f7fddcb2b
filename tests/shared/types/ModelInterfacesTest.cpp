/*
 * Instantiates a minimal concrete IyufTransponderData and reads it through a base-class reference.
 * A pure virtual left without an override stops the build, and a property that no longer forwards
 * to its getter fails at run time. The stub answers with fixed values, so each expectation can be
 * traced to one override above the test.
 */
#include "shared/types/ModelInterfaces.h"

#include <gtest/gtest.h>

using namespace yuf;

namespace {

// The smallest implementation: shows that the interface is complete and that the default text
// form and the read-only properties go through the implemented getters.
class OneTransponder : public IyufTransponderData {
public:
    TyufTransponderData* GetTransponderObject() override { return nullptr; }
    std::int32_t GetTPid() override { return 12; }
    // Carries the same number as GetTPid; the test's last check relies on such a position being
    // off the field.
    RyufCalculatedPosition calcPosition(std::int32_t) override { return RyufCalculatedPosition::Missing(12); }
    std::int32_t GetAthleteColor() override { return clRed; }
    // Echoes the enum's ordinal, so the text shows which format value arrived: "0" for the
    // default, "5" for ttsShirtNumber. Declaring this override hides the base's other ToString
    // overloads, which the using-declaration brings back.
    QString ToString(TyufTransponderToStringType t) override { return QString::number(int(t)); }
    using IyufTransponderData::ToString;
    bool GetUseSensorSpeed() override { return false; }
    double calcSpeed(std::int32_t, bool& valid, std::int32_t) override { valid = false; return 0; }
    double calcSpeed(std::int32_t, std::int32_t) override { return 0; }
    double calcSpeedNoMax(std::int32_t, bool& valid, std::int32_t) override { valid = false; return 0; }
    double calcAcceleration(std::int32_t) override { return 0; }
    double calcImpact(std::int32_t) override { return 0; }
    double calcLowPassGrav(std::int32_t) override { return 0; }
    double calcHeartbeat(std::int32_t, bool) override { return 0; }
    double calcAverageHeartbeat(std::int32_t, std::int32_t) override { return 0; }
    // Returns false without writing the two reference outputs, so they must not be read after a
    // false result.
    bool calcMaxHeartbeat(std::int32_t, std::int32_t, std::int32_t, double, std::int32_t&, std::int32_t&) override
    {
        return false;
    }
    double calcDistance(std::int32_t, std::int32_t) override { return 0; }
    bool isOnField(std::int32_t) override { return false; }
    bool isOnField(const RyufCalculatedPosition&) override { return false; }
    double calcEnergy(double, double, double) override { return 0; }
    double GetAthleteWeight() override { return 70; }
    double GetAthleteMaxSpeed() override { return 9; }
    double GetAthleteMaxAcceleration() override { return 4; }
    double GetAthleteMaxDeceleration() override { return -4; }
    double GetAthleteRecon() override { return 0; }
    std::int32_t GetAthleteMaxHeartbeat() override { return 220; }
    std::int32_t GetPlayerID() override { return 5; }
    QString GetAthleteName() override { return "Ann"; }
};

} // namespace

TEST(ModelInterfaces, PropertiesReadThroughTheGetters)
{
    OneTransponder t;
    // Calling through the base type exercises the inherited ToString() and property functions as
    // client code would.
    IyufTransponderData& i = t;
    EXPECT_EQ(i.ToString(), "0"); // ttsDefault
    EXPECT_EQ(i.ToString(ttsShirtNumber), "5");
    EXPECT_EQ(i.TPid(), 12);
    EXPECT_EQ(i.AthleteMaxHeartbeat(), 220);
    EXPECT_EQ(i.Athletename(), "Ann");
    EXPECT_EQ(i.AthleteColor(), clRed);
    EXPECT_FALSE(i.calcPosition(0).OnField);
}
