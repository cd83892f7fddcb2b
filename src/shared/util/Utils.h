#pragma once
// General helpers: variants to integers, integer lists as text, battery voltage, athlete display
// names and the position weight table.

#include "shared/types/Enums.h"
#include "shared/util/Variant.h"

#include <QString>

#include <array>
#include <cstdint>
#include <vector>

namespace yuf {

// How an athlete's name is shown.
enum TyufNameRepresenting : std::uint8_t {
    nrpNone = 0, nrpFirstName, nrpLastName, nrpFirstLast, nrpLastFirst, nrpShortName
};
YUF_ENUM_RANGE(TyufNameRepresenting, nrpNone, nrpShortName);

// Weight of a sample by its age relative to the wanted time, -999 .. 999 ms.
class TyufPositionWeightArray {
public:
    static constexpr int cRange = cPOSITION_AVGWEIGHT_RANGE;
    static constexpr int cSize = 2 * cRange + 1;

    double& operator[](int ageMs) { return values_[index(ageMs)]; }
    double operator[](int ageMs) const { return values_[index(ageMs)]; }
    // Raises std::out_of_range outside -999 .. 999.
    double at(int ageMs) const;
    void fill(double v) { values_.fill(v); }
    const std::array<double, cSize>& values() const { return values_; }

private:
    static constexpr std::size_t index(int ageMs) { return static_cast<std::size_t>(ageMs + cRange); }
    std::array<double, cSize> values_{};
};

// Camera-follow log record (filled by the camera follow control).
struct TyufRaduZidivirLogRecord {
    std::int32_t TimeStampInMS = 0;
    double PanSpeedFactor = 0, PanPositionFactor = 0;
    std::int32_t ReceivedPan = 0, ReceivedTilt = 0, ReceivedZoom = 0;
    std::int32_t TP_X = 0, TP_Y = 0, TP_Z = 0;
    std::int32_t CurrentPan = 0, CurrentTilt = 0, CurrentZoom = 0;
    std::int32_t TP_VX = 0, TP_VY = 0, TP_VZ = 0;
    std::int32_t TP_NewX = 0, TP_NewY = 0, TP_NewZ = 0;
    std::int32_t NewPanTP = 0, NewTiltTP = 0, NewZoomTP = 0;
    double PanSpeedTP = 0, PanSpeedDif = 0;
    std::int32_t PanCamSpeed = 0;
    double PanDifTPCam = 0, TiltSpeedTP = 0, TiltSpeedDif = 0;
    std::int32_t TiltCamSpeed = 0;
    double TiltDifTPCam = 0;
    std::int32_t ZoomDif = 0, ZoomCamSpeed = 0;
    double PanViewAngle = 0, TiltViewAngle = 0;
};

// The variant's text (the default's decimal text when the variant is null) read as an integer;
// the default when that text is not an integer. Never raises.
std::int32_t VarToInt(const Variant& value, std::int32_t defaultValue);

// The decimal values joined by ";" ("" for an empty list).
QString ArrayOfIntToStr(const std::vector<std::int32_t>& values);

// Battery charge in percent of a cell voltage in mV: 100 above 4071 mV; below 3617 mV 1 (0 for
// 0 mV); otherwise a cubic fit, neither clamped nor rounded.
double BatteryVoltageToPercentage(std::int32_t millivolts);

// The athlete's display name in the chosen representation.
QString MergeAthleteName(const QString& firstName, const QString& middleName, const QString& lastName,
                         const QString& shortName, TyufNameRepresenting representing);

// Fills the weight table for a position algorithm and sensitivity: a single 1 at age 0 for the
// last/closest known position, 1 within +-10 x sensitivity ms for linear interpolation, a Gauss
// curve of width sensitivity / 75 for the weighted averages (a sensitivity of 0 counts as 1);
// posUnknown leaves the table as it is.
void CalculatePositionWeights(TyufPositionAlgorithm algorithm, std::int32_t sensitivity,
                              TyufPositionWeightArray& weights);

} // namespace yuf
