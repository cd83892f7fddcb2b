#include "analysis/engine/AnalysisEngine.h"

#include "analysis/engine/Calculation.h"
#include "analysis/engine/DatasetSource.h"

namespace yuf {

std::unique_ptr<IyufCalculation> TyufAnalysisEngine::createCalculation(IyufTransponderData& transponder,
                                                                       IyufdbAnalyzeDef* analyzeDef,
                                                                       TyufCheckIsCanceled checkIsCanceled,
                                                                       bool readingFromStream)
{
    return std::make_unique<TyufCalculation>(&transponder, TyufDatasetSource::ForTransponder(transponder), analyzeDef,
                                             std::move(checkIsCanceled), readingFromStream);
}

void TyufAnalysisEngine::SetDtsID(IyufCalculation& calculation, std::int32_t dtsID)
{
    if (TyufCalculation* c = calculation.GetCalculationObject())
        c->SetDtsID(dtsID);
}

void TyufAnalysisEngine::RemoveAgility(IyufCalculation& calculation, std::int32_t agilityID)
{
    if (TyufCalculation* c = calculation.GetCalculationObject())
        c->RemoveAgility(agilityID);
}

void TyufAnalysisEngine::ReadMemberCalculation(IyufTransponderData& transponder, BinaryReader& r,
                                               std::int32_t version)
{
    TyufCalculation calculation(&transponder, TyufDatasetSource::ForTransponder(transponder), nullptr, nullptr, true);
    calculation.ReadFromStream(r, version);
}

TyufAnalysisEngine& TheAnalysisEngine()
{
    static TyufAnalysisEngine engine;
    return engine;
}

} // namespace yuf
