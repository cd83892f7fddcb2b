#pragma once
// The analysis engine as the session dataset reaches it (IyufAnalysisEngine): calculations for its
// transponders, the calculation block of older group-member records, and the engine's share of
// agility tests, team figures and ball possession. It holds no state, so any thread may use it.
//
//   SetSessionServices({&tables, &TheAnalysisEngine(), &outputs}); // once at program start

#include "model/seams/AnalysisEngine.h"

namespace yuf {

class TyufAnalysisEngine final : public IyufAnalysisEngine {
public:
    std::unique_ptr<IyufCalculation> createCalculation(IyufTransponderData& transponder, IyufdbAnalyzeDef* analyzeDef,
                                                       TyufCheckIsCanceled checkIsCanceled,
                                                       bool readingFromStream) override;
    // The group's team calculation over the dataset, empty.
    std::unique_ptr<IyufGroupCalculation> createGroupCalculation(IyufDatasetGroupServices& dataset) override;
    void SetDtsID(IyufCalculation& calculation, std::int32_t dtsID) override;
    void RemoveAgility(IyufCalculation& calculation, std::int32_t agilityID) override;
    std::int32_t AgilityCalcCount(IyufCalculation& calculation) override;
    IyufAgilityCalc* AgilityCalc(IyufCalculation& calculation, std::int32_t index) override;
    // The game's possession analysis; nullptr for a game without dataset.
    std::unique_ptr<IyufBallPossession> createBallPossession(TyufGame& game) override;
    // Reads the block into a calculation of the transponder without definition and drops it.
    void ReadMemberCalculation(IyufTransponderData& transponder, BinaryReader& r, std::int32_t version) override;
};

// The program's engine.
TyufAnalysisEngine& TheAnalysisEngine();

} // namespace yuf
