#pragma once
// The load of one joint over the range, from three channels of the transponder's inertial samples:
// the sum of the squared channel values of the samples from the range's start up to its end,
// divided by 5e9. Computed once when the calculation is finalised; not stored with it.

#include "analysis/core/CalculationObject.h"

#include <cstdint>
#include <vector>

namespace yuf {

class TyufBiomechanicalLoadQuantification final : public TyufCalculationObject {
public:
    // The joints in the order the calculation creates them, and their channels.
    enum TyufJoint : std::int32_t { jointLeftHip = 0, jointRightHip, jointLeftKnee, jointRightKnee };
    static constexpr std::int32_t cJointCount = 4;
    static std::vector<std::int32_t> JointChannels(std::int32_t aJoint);

    explicit TyufBiomechanicalLoadQuantification(TyufCalculationCore* aCalculation)
        : TyufCalculationObject(aCalculation)
    {
    }

    TyufFigureKind Kind() const override { return fkJointLoad; }
    void ProcessTimeFrame(const TyufCalculationParam&) override {}
    void Finalize() override;
    void ReadFromStream(BinaryReader&, std::int32_t) override {}
    void writeToStream(BinaryWriter&) const override {}

    // Load 0 and the channels to sum.
    void SetIndexes(const std::vector<std::int32_t>& aChannels);
    const std::vector<std::int32_t>& IMUIndexes() const { return FIMUIndexes; }
    double Load() const { return FLoad; }

private:
    double FLoad = 0;
    std::vector<std::int32_t> FIMUIndexes;
};

} // namespace yuf
