#pragma once
// The thresholds of the analysis: one record that an analysis definition stores (table
// ANALYZE_DEF) and that every calculation made with the definition copies, and the table of its
// fields. The definition row reads and writes the columns of the table; a calculation copies the
// fields of the table from its definition (each change marks its results stale).
//
// A new threshold is a member of RyufCalculationThresholds and a line in
// cCalculationThresholdFields; the figure that uses it reads it from its calculation's
// Thresholds().

#include "shared/types/Enums.h"

#include <cstdint>
#include <variant>

namespace yuf {

// Units as the definition stores them: speeds m/s, accelerations m/s², MS milliseconds, MM
// millimetres; the ice-hockey times are milliseconds and its distances millimetres. The names are
// the calculation's; the definition calls three of them AccelminAccel, SprintMaxStandSpeed and
// SprintMinStandTimeMS.
struct RyufCalculationThresholds {
    double SprintMinSprintSpeed = 0;
    // The definition's stored high-intensity speed; in a calculation, the one in use for its
    // athlete (TyufdbAnalyzeDef::SprintMinHIDSpeed of the athlete's maximum speed).
    double SprintMinHIDSpeed = 0;
    std::int32_t SprintMinSprintTimeMS = 0;
    double SprintMaxStandingSpeed = 0;
    std::int32_t SprintMinStandingTimeMS = 0;
    double AccelMinSpeed = 0;
    double AccelMinAccel = 0;
    std::int32_t AccelMinSpeedTimeMS = 0;
    std::int32_t AccelMinAccelTimeMS = 0;
    double MaxValidAccel = 0;
    double MaxValidSpeed = 0;
    bool SprintShowInvalid = false;
    bool SplitAccelAndDecel = false;
    double HMLDistMinSpeed = 0;
    double HMLDistMinAccel = 0;
    TyufHeatmapResolution HeatmapResolution = hmrNone;
    double IcehockeyActionMinSpeed = 0;
    double IcehockeyActionMinAccel = 0;
    std::int32_t IcehockeyActionMinAccelTime = 0;
    double IcehockeyActionMinDecel = 0;
    std::int32_t IcehockeyActionMinTime = 0;
    std::int32_t IcehockeyActionMaxTime = 0;
    double IcehockeyActionMinDeltaSpeed = 0;
    std::int32_t IcehockeyShiftsTransitionTime = 0;
    std::int32_t IcehockeyShiftsTransitionDistanceIn = 0;
    std::int32_t IcehockeyShiftsTransitionDistanceOut = 0;
    double GallopMinImpact = 0;
    std::int32_t GallopMinDurationMS = 0;
    std::int32_t GallopMinThresholdMS = 0;
    std::int32_t GallopMinDistObstacleMM = 0;
    bool SplitDecelBins = false; // kept with the calculation record only: no column, never copied
};

// One threshold of the definition: the ANALYZE_DEF column that stores it and the member that
// holds it. Numbers store 0 as NULL (the heat-map resolution too), flags 0 or 1.
struct RyufCalculationThresholdField {
    using R = RyufCalculationThresholds;
    const char* column;
    std::variant<std::int32_t R::*, double R::*, bool R::*, TyufHeatmapResolution R::*> field;
    // false: a calculation does not take the stored value (it takes the high-intensity speed in
    // use for its athlete).
    bool copied = true;
};

inline constexpr RyufCalculationThresholdField cCalculationThresholdFields[] = {
    {"ANL_SPLIT_ACC_DEC", &RyufCalculationThresholds::SplitAccelAndDecel},
    {"ANL_SPRINT_MIN_SPRINT_SPEED", &RyufCalculationThresholds::SprintMinSprintSpeed},
    {"ANL_SPRINT_MIN_SPRINT_TIME_MS", &RyufCalculationThresholds::SprintMinSprintTimeMS},
    {"ANL_SPRINT_MAX_STAND_SPEED", &RyufCalculationThresholds::SprintMaxStandingSpeed},
    {"ANL_SPRINT_MIN_STAND_TIME_MS", &RyufCalculationThresholds::SprintMinStandingTimeMS},
    {"ANL_SPRINT_MIN_HID_SPEED", &RyufCalculationThresholds::SprintMinHIDSpeed, false}, // written as the one in use
    {"ANL_SPRINT_MAX_VALID_ACC", &RyufCalculationThresholds::MaxValidAccel},
    {"ANL_SPRINT_MAX_VALID_SPEED", &RyufCalculationThresholds::MaxValidSpeed},
    {"ANL_SPRINT_SHOW_INVALID", &RyufCalculationThresholds::SprintShowInvalid},
    {"ANL_ACCEL_MIN_SPEED", &RyufCalculationThresholds::AccelMinSpeed},
    {"ANL_ACCEL_MIN_ACCEL", &RyufCalculationThresholds::AccelMinAccel},
    {"ANL_ACCEL_MIN_SPEED_TIME_MS", &RyufCalculationThresholds::AccelMinSpeedTimeMS},
    {"ANL_ACCEL_MIN_ACCEL_TIME_MS", &RyufCalculationThresholds::AccelMinAccelTimeMS},
    {"ANL_HEATMAP_RESOLUTION", &RyufCalculationThresholds::HeatmapResolution},
    {"ANL_ICEHOCKEY_ACTION_MIN_SPEED", &RyufCalculationThresholds::IcehockeyActionMinSpeed},
    {"ANL_ICEHOCKEY_ACTION_MIN_ACCEL", &RyufCalculationThresholds::IcehockeyActionMinAccel},
    {"ANL_ICEHOCKEY_ACTION_MIN_ACCEL_TIME", &RyufCalculationThresholds::IcehockeyActionMinAccelTime},
    {"ANL_ICEHOCKEY_ACTION_MIN_DECEL", &RyufCalculationThresholds::IcehockeyActionMinDecel},
    {"ANL_ICEHOCKEY_ACTION_MIN_TIME", &RyufCalculationThresholds::IcehockeyActionMinTime},
    {"ANL_ICEHOCKEY_ACTION_MAX_TIME", &RyufCalculationThresholds::IcehockeyActionMaxTime},
    {"ANL_ICEHOCKEY_ACTION_DELTA_SPEED", &RyufCalculationThresholds::IcehockeyActionMinDeltaSpeed},
    {"ANL_ICEHOCKEY_SHIFTS_TRANSITION_TIME", &RyufCalculationThresholds::IcehockeyShiftsTransitionTime},
    {"ANL_ICEHOCKEY_SHIFTS_TRANSITION_DISTANCE_IN", &RyufCalculationThresholds::IcehockeyShiftsTransitionDistanceIn},
    {"ANL_ICEHOCKEY_SHIFTS_TRANSITION_DISTANCE_OUT", &RyufCalculationThresholds::IcehockeyShiftsTransitionDistanceOut},
    {"ANL_HMLD_MIN_SPEED", &RyufCalculationThresholds::HMLDistMinSpeed},
    {"ANL_HMLD_MIN_ACCEL", &RyufCalculationThresholds::HMLDistMinAccel},
    {"ANL_GALLOP_MIN_IMPACT", &RyufCalculationThresholds::GallopMinImpact},
    {"ANL_GALLOP_MIN_DURATION_MS", &RyufCalculationThresholds::GallopMinDurationMS},
    {"ANL_GALLOP_MIN_THRESHOLD_MS", &RyufCalculationThresholds::GallopMinThresholdMS},
    {"ANL_GALLOP_MIN_DIST_OBST_MM", &RyufCalculationThresholds::GallopMinDistObstacleMM},
};

} // namespace yuf
