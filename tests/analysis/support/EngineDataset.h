#pragma once
// A dataset stand-in (field, games, groups, transponders) whose transponders get the analysis
// engine's calculation with a plain analysis definition, and a database object, so that rebuilds
// replay the calculation.

#include "analysis/engine/AnalysisEngine.h"
#include "analysis/support/AnalysisFakes.h"
#include "model/group/GroupFakes.h"
#include "shared/db/Database.h"

namespace yuf::test {

// A dataset with a field, games and groups whose transponders get the engine's calculation with
// a plain analysis definition (with a soccer definition's sprint and acceleration thresholds);
// with a database, so that a rebuild replays the calculation.
class EngineDataset : public FakeGroupDataset {
public:
    class Definitions final : public IyufdbAnalyzeDefinitions {
    public:
        void OpenSpikeSettings() override {}
        IyufdbAnalyzeDef* AnalyzeDefByID(std::int32_t) override { return nullptr; }
    };

    EngineDataset()
    {
        useTelemetryIDs = true;
        positionAlgorithm = posLinearInterpolation;
        positionSensitivity = 5;
        def.UsePlayingThresholds();
    }
    IyufdbAnalyzeDef* AnalyzeDef() override { return &def; }
    TyufDatabase* GetDatabase() override { return &database; }
    IyufdbAnalyzeDefinitions* DBAnalyzeDefinitions() override { return &definitions; }
    std::unique_ptr<IyufCalculation> createCalculation(IyufTransponderData& tp, IyufdbAnalyzeDef* d,
                                                       TyufCheckIsCanceled cancel, bool reading) override
    {
        return TheAnalysisEngine().createCalculation(tp, d, std::move(cancel), reading);
    }

    TestAnalyzeDef def;
    Definitions definitions;
    TyufDatabase database{nullptr, QStringLiteral("engine test")};
};

} // namespace yuf::test
