#pragma once
// The analysis engine with a plain definition of speed zones of both classes, for benchmarks that
// have no database to read a definition from. Its action thresholds are 0 unless asked for those
// of a playing definition: with a minimum acceleration of 0 every change of sign of the
// acceleration starts an action, so even a steady run yields about ten actions a second.

#include "analysis/engine/AnalysisEngine.h"
#include "analysis/support/AnalysisFakes.h"
#include "model/seams/NullServices.h"

#include <memory>

namespace yuf::bench {

class DefinedEngine final : public TyufNullAnalysisEngine {
public:
    explicit DefinedEngine(bool playingThresholds = false)
    {
        if (playingThresholds)
            FDefinition.UsePlayingThresholds();
    }
    std::unique_ptr<IyufCalculation> createCalculation(IyufTransponderData& t, IyufdbAnalyzeDef*,
                                                       TyufCheckIsCanceled cancel, bool reading) override
    {
        return TheAnalysisEngine().createCalculation(t, &FDefinition, std::move(cancel), reading);
    }

private:
    test::TestAnalyzeDef FDefinition;
};

} // namespace yuf::bench
