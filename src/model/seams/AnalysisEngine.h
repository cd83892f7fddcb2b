#pragma once
// What the session dataset and its games use of the analysis engine beyond a transponder's own
// calculation (Calculation.h): creating calculations, the dataset id and agility tests of a
// calculation, the agility tests it finds, equestrian data, the ball-possession analysis of a game
// and the team calculation of a group.
//
// The engine lives in a higher layer and implements IyufAnalysisEngine (installed through
// SetSessionServices). Without it the dataset uses the null engine of NullServices.h: null
// calculations, no agility tests, no possession analysis.

#include "model/core/NotifyObject.h"
#include "model/seams/Calculation.h"
#include "model/seams/DatabaseRows.h"
#include "model/seams/GroupServices.h"
#include "shared/stream/BinaryStream.h"
#include "shared/types/ModelInterfaces.h"

#include <QString>

#include <cstdint>
#include <memory>

namespace yuf {

class TyufGame;
class IyufdbAgilityDef;

// One run of an agility test found by the engine. It is a model object so that the dataset's
// agility notices can name it and a notice queued about a test that is gone is dropped.
class TyufdbAgilityTest : public TNotifyObject {
public:
    // The notice id of the run.
    virtual std::int32_t TgID() const = 0;
    virtual std::int32_t EntryInMS() const = 0;
    virtual std::int32_t GetExitInMS() const = 0;
    virtual std::int32_t DurationInMS() const = 0;
    virtual double DistanceM() const = 0;
    virtual IyufdbAgilityDef* AgilityDef() const = 0;
};

// The detection of one agility test for one transponder.
class IyufAgilityCalc {
public:
    virtual ~IyufAgilityCalc() = default;
    virtual std::int32_t GetAgilityID() const = 0;
    virtual std::int32_t FinishedTestCount() const = 0;
    virtual TyufdbAgilityTest* FinishedTest(std::int32_t index) = 0;
    virtual void MarkTestAsInvalid(TyufdbAgilityTest* test) = 0;
    // Marks every test still running invalid, the last one first (none by default).
    virtual void MarkRunningTestsAsInvalid() {}
};

// The possession analysis of one game; while it works it calls the dataset's
// InitPlayerWithBallData, SetPlayerWithBall and SetTeamWithBall and the game's PassesClear and
// PassAdd.
class IyufBallPossession {
public:
    virtual ~IyufBallPossession() = default;
    virtual void Analyse() = 0;
    virtual void AnalyseOptaEvents() = 0;
};

class IyufAnalysisEngine {
public:
    virtual ~IyufAnalysisEngine() = default;
    // The calculation of one transponder (never nullptr). Called from the main thread and from
    // the tasks of a parallel rebuild at once: implementations are thread-safe.
    virtual std::unique_ptr<IyufCalculation> createCalculation(IyufTransponderData& transponder,
                                                               IyufdbAnalyzeDef* analyzeDef,
                                                               TyufCheckIsCanceled checkIsCanceled,
                                                               bool readingFromStream) = 0;
    // An empty team calculation of a group of the dataset; nullptr: the group keeps its stored
    // record as read.
    virtual std::unique_ptr<IyufGroupCalculation> createGroupCalculation(IyufDatasetGroupServices& dataset) = 0;
    // Gives a calculation the dataset's database id.
    virtual void SetDtsID(IyufCalculation& calculation, std::int32_t dtsID) = 0;
    // Stops detecting an agility test in a calculation.
    virtual void RemoveAgility(IyufCalculation& calculation, std::int32_t agilityID) = 0;
    // The agility detections of a calculation.
    virtual std::int32_t AgilityCalcCount(IyufCalculation& calculation) = 0;
    virtual IyufAgilityCalc* AgilityCalc(IyufCalculation& calculation, std::int32_t index) = 0;
    // The possession analysis of a game.
    virtual std::unique_ptr<IyufBallPossession> createBallPossession(TyufGame& game) = 0;
    // Consumes the calculation block of a group-member record of session versions 150 to 152
    // (it has no length); the transponder's calculation reads it.
    virtual void ReadMemberCalculation(IyufTransponderData& transponder, BinaryReader& r, std::int32_t version) = 0;
};

} // namespace yuf
