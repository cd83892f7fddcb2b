#pragma once
// An analysis definition without zone or category lists (it sizes no bin index), with the spike
// limits of its fields. `Base` is the definition interface the code under test asks for; a test
// overrides what else it needs.

#include "model/seams/DatabaseRows.h"
#include "model/seams/DatasetTables.h"

#include <cstdint>

namespace yuf::test {

template <class Base = IyufdbAnalyzeDef>
class ZonelessAnalyzeDef : public Base {
public:
    double maxValidSpeed = 12; // m/s
    double maxValidAccel = 10; // m/s²

    TyufdbAnalyzeDef* GetAnalyzeDefObject() override { return nullptr; }
    std::int32_t SpeedZonesAbsoluteCount() const override { return 0; }
    std::int32_t SpeedZonesRelativeCount() const override { return 0; }
    std::int32_t HeartbeatZonesAbsoluteCount() const override { return 0; }
    std::int32_t HeartbeatZonesRelativeCount() const override { return 0; }
    std::int32_t AccelZonesAbsoluteCount() const override { return 0; }
    std::int32_t AccelZonesRelativeCount() const override { return 0; }
    std::int32_t DecelZonesAbsoluteCount() const override { return 0; }
    std::int32_t DecelZonesRelativeCount() const override { return 0; }
    std::int32_t PowerZonesAbsoluteCount() const override { return 0; }
    double FMaxValidSpeed() const override { return maxValidSpeed; }
    double FMaxValidAccel() const override { return maxValidAccel; }
    std::int32_t SprintCategoriesCount() const override { return 0; }
    std::int32_t AccelerationCategoriesCount() const override { return 0; }
    std::int32_t DecelerationCategoriesCount() const override { return 0; }
};

} // namespace yuf::test
