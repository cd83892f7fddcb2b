/*
 * Connects the dataset's engine interface to the concrete calculation classes. The factory methods
 * build a calculation together with the source it reads, and the other methods turn an interface
 * back into its TyufCalculation through GetCalculationObject. A calculation without such an object
 * is accepted everywhere: changes to it do nothing, and queries answer 0 or nullptr.
 */
#include "analysis/engine/AnalysisEngine.h"

#include "analysis/agility/AgilityCalc.h"
#include "analysis/engine/Calculation.h"
#include "analysis/engine/DatasetSource.h"
#include "analysis/possession/BallPossession.h"
#include "analysis/team/GroupCalculation.h"
#include "model/dataset/Game.h"

namespace yuf {

std::unique_ptr<IyufCalculation> TyufAnalysisEngine::createCalculation(IyufTransponderData& transponder,
                                                                       IyufdbAnalyzeDef* analyzeDef,
                                                                       TyufCheckIsCanceled checkIsCanceled,
                                                                       bool readingFromStream)
{
    return std::make_unique<TyufCalculation>(&transponder, TyufDatasetSource::ForTransponder(transponder), analyzeDef,
                                             std::move(checkIsCanceled), readingFromStream);
}

std::unique_ptr<IyufGroupCalculation> TyufAnalysisEngine::createGroupCalculation(IyufDatasetGroupServices& dataset)
{
    return std::make_unique<TyufGroupCalculation>(std::make_shared<TyufDatasetSource>(dataset.Services(), nullptr));
}

std::unique_ptr<IyufBallPossession> TyufAnalysisEngine::createBallPossession(TyufGame& game)
{
    // Checked before construction, so callers must expect nullptr for a game outside a dataset.
    if (!game.Dataset())
        return nullptr;
    return std::make_unique<TyufBallPossesion>(game);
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

std::int32_t TyufAnalysisEngine::AgilityCalcCount(IyufCalculation& calculation)
{
    TyufCalculation* c = calculation.GetCalculationObject();
    return c ? c->AgilityInfo()->Count() : 0;
}

IyufAgilityCalc* TyufAnalysisEngine::AgilityCalc(IyufCalculation& calculation, std::int32_t index)
{
    TyufCalculation* c = calculation.GetCalculationObject();
    // The index is checked before Item is called, so an index at or above the count, or a negative
    // one, gives nullptr.
    return c && index >= 0 && index < c->AgilityInfo()->Count() ? c->AgilityInfo()->Item(index) : nullptr;
}

void TyufAnalysisEngine::ReadMemberCalculation(IyufTransponderData& transponder, BinaryReader& r,
                                               std::int32_t version)
{
    // The last argument keeps the constructor from creating and initialising figures before the
    // stream is read. The calculation is local: reading moves r past the block, and the object is
    // gone on return.
    TyufCalculation calculation(&transponder, TyufDatasetSource::ForTransponder(transponder), nullptr, nullptr, true);
    calculation.ReadFromStream(r, version);
}

TyufAnalysisEngine& TheAnalysisEngine()
{
    // Constructed on the first call; the language makes that safe when several threads call at
    // once.
    static TyufAnalysisEngine engine;
    return engine;
}

} // namespace yuf
