#pragma once
// The team calculation of a group: steps through a time range and feeds the team figures (mean
// area, width and length with and without the ball, the periods the team stands stretched too
// long, and the position and speed deviation of every member from a reference member) with the
// group's play direction, whether its side has the ball and whether the ball is in play.
//
// Every group owns one, created empty (no team, no definition, no figures); the group record
// carries it. It runs on the thread that calls Execute and locks nothing.
//
//   TyufGroupCalculation calc(source, &team, &definition, 0, 90 * 60000);
//   calc.Execute(100);
//   calc.Area()->AvgAreaPoss();

#include "analysis/core/CalculationSource.h"
#include "model/seams/Calculation.h"
#include "model/seams/DatabaseRows.h"
#include "model/seams/GroupServices.h"
#include "shared/stream/BinaryStream.h"
#include "shared/types/ModelInterfaces.h"

#include <QString>

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

namespace yuf {

class TyufGroupCalculation;
class TyufStoredGroupCalculation;

// One team figure: fed once per step, in the order the calculation holds them.
class TyufGroupCalcObject {
public:
    explicit TyufGroupCalcObject(TyufGroupCalculation* aGroupCalc) : FGroupCalc(aGroupCalc) {}
    TyufGroupCalcObject(const TyufGroupCalcObject&) = delete;
    TyufGroupCalcObject& operator=(const TyufGroupCalcObject&) = delete;
    virtual ~TyufGroupCalcObject() = default;

    TyufGroupCalculation* GroupCalc() const { return FGroupCalc; }
    IyufGroupData* Team() const;

    virtual bool Init() { return true; }
    virtual void ProcessTimeFrame(std::int32_t aTimeInMS, TyufPlayDirection aPlayDirection, bool aTeamHasPossession,
                                  bool aBallAlive) = 0;
    virtual void Finalize() {}

private:
    TyufGroupCalculation* FGroupCalc;
};

// The mean of a group value (area m², width or length m) over the steps with the ball in play,
// split by which side has the ball. Totals hold the rounded values.
class TyufTeamAverage : public TyufGroupCalcObject {
public:
    using TyufGroupCalcObject::TyufGroupCalcObject;

    bool Init() override;
    void ProcessTimeFrame(std::int32_t aTimeInMS, TyufPlayDirection, bool aTeamHasPossession, bool aBallAlive) override;
    // 0 when nothing was counted.
    double AvgPoss() const { return DeviderPossession ? double(TotalPossession) / DeviderPossession : 0.0; }
    double AvgOpp() const { return DeviderOpponent ? double(TotalOpponent) / DeviderOpponent : 0.0; }

    std::int64_t TotalPossession = 0;
    std::int32_t DeviderPossession = 0;
    std::int64_t TotalOpponent = 0;
    std::int32_t DeviderOpponent = 0;

protected:
    virtual double Value(IyufGroupData& aTeam, std::int32_t aTimeInMS) = 0;
};

class TyufTeamAvgArea final : public TyufTeamAverage {
public:
    using TyufTeamAverage::TyufTeamAverage;
    double AvgAreaPoss() const { return AvgPoss(); }
    double AvgAreaOpp() const { return AvgOpp(); }

private:
    double Value(IyufGroupData& aTeam, std::int32_t t) override { return aTeam.calcGroupArea(t); }
};

class TyufTeamAvgWidth final : public TyufTeamAverage {
public:
    using TyufTeamAverage::TyufTeamAverage;
    double AvgWidthPoss() const { return AvgPoss(); }
    double AvgWidthOpp() const { return AvgOpp(); }

private:
    double Value(IyufGroupData& aTeam, std::int32_t t) override { return aTeam.calcGroupWidth(t); }
};

class TyufTeamAvgLength final : public TyufTeamAverage {
public:
    using TyufTeamAverage::TyufTeamAverage;
    double AvgLengthPoss() const { return AvgPoss(); }
    double AvgLengthOpp() const { return AvgOpp(); }

private:
    double Value(IyufGroupData& aTeam, std::int32_t t) override { return aTeam.calcGroupLength(t); }
};

// One period in which the group stood longer than the limit along the field.
struct TyufTeamVerticalCompItem {
    std::int32_t PlayerMax = 0; // TPid of the member farthest from his neighbour at an end
    double MaxLengthM = 0;
    std::int32_t EndTimeMS = 0;
    std::int32_t BeginTimeMS = 0;
    double MaxDistPlayerM = 0;
    std::int32_t MaxDistPlayerTimeMS = 0;
    std::int32_t MaxLengthTime = 0;
    std::int32_t DurationMS() const { return EndTimeMS - BeginTimeMS; }
};

class TyufTeamVerticalCompactness final : public TyufGroupCalcObject {
public:
    using TyufGroupCalcObject::TyufGroupCalcObject;

    bool Init() override;
    void ProcessTimeFrame(std::int32_t aTimeInMS, TyufPlayDirection, bool, bool) override;

    double MaxLengthM = 0;
    std::int32_t MinDuration = 0;
    std::unique_ptr<TyufTeamVerticalCompItem> CurrentItem; // the open period
    std::vector<TyufTeamVerticalCompItem> Items;
};

// A stretch in which a member's difference stayed at or above the signal limit.
struct TyufRMSESignal {
    double MaxDiff = 0;
    std::int32_t EndTimeMS = 0;
    std::int32_t BeginTimeMS = 0;
};

// One member compared with the reference member.
class TyufRMSEObject {
public:
    TyufRMSEObject(IyufTransponderData* aTP, double aSignalDiff) : TP(aTP), SignalDiff(aSignalDiff) {}
    void AddDiff(std::int32_t aTimeInMS, double aDiff);
    double RMSE() const;
    bool SignalOpen() const { return FSignalOpen; }

    std::vector<TyufRMSESignal> Signals;
    std::int32_t SampleCount = 0;
    double SquaredDif = 0;
    IyufTransponderData* TP; // not owned
    double SignalDiff;

private:
    bool FSignalOpen = false;
};

// The deviation of every member from the reference member (the first with set-up position 1,
// else member 0): the position figure compares planar distances (m), the speed figure signed
// speed differences (m/s). Kept in memory only.
class TyufTeamRMSE : public TyufGroupCalcObject {
public:
    TyufTeamRMSE(TyufGroupCalculation* aGroupCalc, double aSignalDiff)
        : TyufGroupCalcObject(aGroupCalc), SignalDiff(aSignalDiff)
    {
    }
    // False (and nothing compared) for a group of fewer than two members.
    bool Init() override;
    std::int32_t RefTPid() const { return RefTP ? RefTP->GetTPid() : 0; }
    double RMSE(std::int32_t aTPid) const;

    IyufTransponderData* RefTP = nullptr; // not owned
    std::vector<TyufRMSEObject> RMSEList;
    double SignalDiff;
};

class TyufTeamRMSEPosition final : public TyufTeamRMSE {
public:
    using TyufTeamRMSE::TyufTeamRMSE;
    void ProcessTimeFrame(std::int32_t aTimeInMS, TyufPlayDirection, bool, bool) override;
};

class TyufTeamRMSESpeed final : public TyufTeamRMSE {
public:
    using TyufTeamRMSE::TyufTeamRMSE;
    void ProcessTimeFrame(std::int32_t aTimeInMS, TyufPlayDirection, bool, bool) override;
};

// A group's members as the deviation figures read them: set-up position and transponder, in
// member order. The default reads the group object of the team.
struct RyufTeamMember {
    std::int32_t SetupPosition = 0;
    IyufTransponderData* Transponder = nullptr;
};
using TyufTeamMembers = std::function<std::vector<RyufTeamMember>(IyufGroupData&)>;

class TyufGroupCalculation final : public IyufGroupCalculation {
public:
    // Empty: no team, no definition, no figures, results stale. aSource answers the data source,
    // the outside ball frames and groups by id (a record read finds its team there); may be
    // nullptr.
    explicit TyufGroupCalculation(std::shared_ptr<IyufCalculationSource> aSource);
    // Created and initialised for a team and a definition (none: as the empty one).
    TyufGroupCalculation(std::shared_ptr<IyufCalculationSource> aSource, IyufGroupData* aTeam,
                         const IyufdbAnalyzeDef* anAnalyzeDef, std::int32_t aBeginInMS, std::int32_t anEndInMS,
                         TyufCheckIsCanceled aCheckIsCanceled = {}, std::vector<RyufGamePartInfo> aSumParts = {});
    ~TyufGroupCalculation() override;

    void Init(IyufGroupData* aTeam, const IyufdbAnalyzeDef* anAnalyzeDef, std::int32_t aBeginInMS,
              std::int32_t anEndInMS, TyufCheckIsCanceled aCheckIsCanceled = {});
    void CreateCalculationObjects(const IyufdbAnalyzeDef* anAnalyzeDef);
    // Steps the range (or the sum parts) in steps of aTimeFrame ms; true at once when nothing is
    // stale, false without a team or when a step failed (reported once; Finalize still runs).
    bool Execute(std::int32_t aTimeFrame);
    bool ProcessTimeFrame(std::int32_t aTimeInMS);
    void Finalize();

    // The group calculation record; a read is all or nothing.
    void writeToStream(BinaryWriter& w) const override;
    void ReadFromStream(BinaryReader& r, std::int32_t aVersion) override;

    IyufGroupData* Team() const { return FTeam; }
    bool IsCanceled() const { return FCheckIsCanceled && FCheckIsCanceled(); }
    std::int32_t DurationInMS() const { return FEndTimeInMS - FBeginTimeInMS; }
    std::int32_t TimeFrame() const { return FTimeFrame; }
    std::int32_t BeginTimeInMS() const { return FBeginTimeInMS; }
    std::int32_t EndTimeInMS() const { return FEndTimeInMS; }
    void SetBeginTimeInMS(std::int32_t v) { setStale(FBeginTimeInMS, v); }
    void SetEndTimeInMS(std::int32_t v) { setStale(FEndTimeInMS, v); }
    std::int32_t TeamVertCompMaxLengthMM() const { return FTeamVertCompMaxLengthMM; }
    void SetTeamVertCompMaxLengthMM(std::int32_t v) { setStale(FTeamVertCompMaxLengthMM, v); }
    std::int32_t TeamVertCompMinTimeMS() const { return FTeamVertCompMinTimeMS; }
    void SetTeamVertCompMinTimeMS(std::int32_t v) { setStale(FTeamVertCompMinTimeMS, v); }
    std::int32_t TeamHorzCompMaxLengthMM() const { return FTeamHorzCompMaxLengthMM; }
    std::int32_t TeamHorzCompMinTimeMS() const { return FTeamHorzCompMinTimeMS; }
    bool TeamCalcVertCompactness() const { return FTeamCalcVertCompactness; }
    bool TeamCalcHorzCompactness() const { return FTeamCalcHorzCompactness; }
    bool RecalculationNeeded() const { return FRecalculationNeeded; }
    void SetRecalculationNeeded(bool v) { FRecalculationNeeded = v; }
    std::int32_t TimeInPossessionMS() const { return FTimeInPossessionMS; }
    std::int32_t TimeOppPossessionMS() const { return FTimeOppPossessionMS; }
    std::int32_t GroupID() const { return FGroupID; }
    std::int32_t AnalyseID() const { return FAnalyseID; }
    std::int32_t DtsID() const { return FDtsID; }
    void SetIds(std::int32_t anExerciseID, std::int32_t aPartID, std::int32_t aGroupID);

    TyufTeamAvgArea* Area() const { return FArea; }
    TyufTeamAvgWidth* Width() const { return FWidth; }
    TyufTeamAvgLength* Length() const { return FLength; }
    TyufTeamVerticalCompactness* VerticalCompactness() const { return FVerticalCompactness; }
    TyufTeamRMSEPosition* RMSEPosition() const { return FRMSEPosition; }
    TyufTeamRMSESpeed* RMSESpeed() const { return FRMSESpeed; }
    std::int32_t FigureCount() const { return static_cast<std::int32_t>(FObjects.size()); }
    TyufGroupCalcObject* Figure(std::int32_t i) const { return FObjects.at(static_cast<std::size_t>(i)).get(); }

    // The members the deviation figures compare (tests give their own).
    void SetMemberSource(TyufTeamMembers aMembers) { FMembers = std::move(aMembers); }
    std::vector<RyufTeamMember> Members() const;

private:
    void setStale(std::int32_t& aField, std::int32_t v);
    void clearFigures();
    void takeLimits(const IyufdbAnalyzeDef& anAnalyzeDef);
    void stepRange(std::int32_t aBegin, std::int32_t anEnd, bool& aLastResult);
    TyufStoredGroupCalculation toRecord() const;

    std::shared_ptr<IyufCalculationSource> FSource;
    IyufGroupData* FTeam = nullptr; // not owned
    std::vector<std::unique_ptr<TyufGroupCalcObject>> FObjects;
    TyufCheckIsCanceled FCheckIsCanceled;
    TyufTeamMembers FMembers;
    std::vector<RyufGamePartInfo> FSumParts;
    std::int32_t FTimeFrame = 0;
    std::int32_t FBeginTimeInMS = 0, FEndTimeInMS = 0;
    std::int32_t FTimeInPossessionMS = 0, FTimeOppPossessionMS = 0;
    std::int32_t FAnalyseID = 0, FExerciseID = 0, FPartID = 0, FGroupID = 0, FDtsID = 0;
    bool FTeamCalcHorzCompactness = false, FTeamCalcVertCompactness = false;
    std::int32_t FTeamHorzCompMinTimeMS = 0, FTeamVertCompMaxLengthMM = 0, FTeamHorzCompMaxLengthMM = 0,
                 FTeamVertCompMinTimeMS = 0;
    bool FRecalculationNeeded = true;
    TyufTeamAvgArea* FArea = nullptr;
    TyufTeamAvgWidth* FWidth = nullptr;
    TyufTeamAvgLength* FLength = nullptr;
    TyufTeamVerticalCompactness* FVerticalCompactness = nullptr;
    TyufTeamRMSEPosition* FRMSEPosition = nullptr;
    TyufTeamRMSESpeed* FRMSESpeed = nullptr;
};

} // namespace yuf
