#pragma once
// The analysis engine with a plain definition of speed zones of both classes, for benchmarks that
// have no database to read a definition from.

#include "analysis/engine/AnalysisEngine.h"
#include "analysis/support/AnalysisFakes.h"
#include "model/seams/NullServices.h"

#include <memory>

namespace yuf::bench {

class DefinedEngine final : public TyufNullAnalysisEngine {
public:
    std::unique_ptr<IyufCalculation> createCalculation(IyufTransponderData& t, IyufdbAnalyzeDef*,
                                                       TyufCheckIsCanceled cancel, bool reading) override
    {
        return TheAnalysisEngine().createCalculation(t, &FDefinition, std::move(cancel), reading);
    }

private:
    test::TestAnalyzeDef FDefinition;
};

} // namespace yuf::bench
