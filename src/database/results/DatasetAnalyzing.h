#pragma once
// Analysis results in the database: one TP_ANALYZED row per analysed transponder, exercise, part
// and group (key TA_ID from the sequence "TP_ANALAYZED") with its rows in the result tables
// (zone bins, fatigue periods, game speed, heat map, sprints, repeated sprints, accelerations,
// decelerations, impacts, ice-hockey actions and shifts); which definitions ran on a dataset
// (ANALYZES); and the removal of results, agility and ball-possession results and whole datasets.
//
//   TyufdbDatasetAnalyzing writer(db, dtsID, anlID);
//   RyufdbAnalyzedRow r; r.TPid = 3; r.ExrID = 1; r.PrtID = 1; r.DistanceInMM = 8123000; ...
//   const int taID = writer.Add(r);
//   writer.InitSprints(taID); writer.AddSprint(sprint);
//
//   TyufdbDatasetAnalyzing::RemoveCompleteDataset(db, dtsID);

#include "database/results/AccelActions.h"
#include "shared/db/Query.h"
#include "shared/types/IsolatedTypes.h"

#include <QIODevice>
#include <QString>

#include <cstdint>
#include <memory>

namespace yuf {

class TyufDatabase;
class TyufGameSpeedValues;

// The values of one TP_ANALYZED row (distances in mm unless named in metres, times in ms, speeds
// in m/s, accelerations in m/s²).
struct RyufdbAnalyzedRow {
    std::int32_t TPid = 0, ExrID = 0, PrtID = 0, GrpID = 0, PlrRole = 0;
    std::int32_t DistanceInMM = 0, TotalTimeMS = 0;
    double HRIndex = 0;
    std::int32_t HBEnd = 0, HB1Min = 0, HB2Min = 0;
    double HR1Min = 0, HR2Min = 0, HBAvg = 0;
    double SpeedIndex = 0, SpeedAvg = 0, SpeedMax = 0, AccelIndex = 0, AccelMax = 0;
    double BodyLoadIndex = 0, ETLIndex = 0, FifaSpeed = 0;
    std::int32_t CovertArea = 0, MaxXPos = 0, MinXPos = 0, MaxYPos = 0, MinYPos = 0, HBMax = 0;
    std::int32_t SprintCount = 0;
    double SprintMaxSpeed = 0, SprintAvgMaxSpeed = 0, SprintAvgMaxAcc = 0;
    std::int32_t AccelCount = 0;
    double AccelMaxAcc = 0, AccelAvgMaxAcc = 0, ActionIndex = 0;
    std::int32_t DecelCount = 0;
    double DecelMaxAcc = 0, DecelAvgMaxAcc = 0;
    std::int32_t HBTimeMS = 0, HIDistanceInMM = 0;
    double SprintIndexSum = 0, SprintIndexAvg = 0, PowerWkG = 0;
    std::int32_t EnergyJ = 0;
    double DecelIndex = 0, DecelMax = 0;
    bool BadData = false, BadHB = false;
    double PMechAccel = 0, PMechDecel = 0, HMLDistanceM = 0;
    double AVILeft = 0, AVIRight = 0;
    std::int32_t HIDPossInMM = 0, HIHBTimeInMS = 0, DistPossInMM = 0;
    double BMLQHipLeft = 0, BMLQHipRight = 0, BMLQKneeLeft = 0, BMLQKneeRight = 0;
    std::int32_t RepeatedSprintCount = 0;
};

// One sprint (distances, speeds and the acceleration in metres and m/s; positions in whole metres).
struct RyufdbSprintRow {
    std::int32_t TaID = 0, SprintNr = 0, BeginInMS = 0, EndInMS = 0, DurationInMS = 0;
    double DistanceInM = 0, HIDinM = 0, MaxSpeedInMS = 0, MaxAccelInMS = 0, SprintIndex = 0;
    std::int32_t SprintCategory = 0;
    double CumDistStartInM = 0;
    std::int32_t InitPossession = 0, TimePossessionInMS = 0, TimeOpponentInMS = 0;
    std::int32_t StartPosXinM = 0, StartPosYinM = 0, StartZone = 0;
    std::int32_t EndPosXinM = 0, EndPosYinM = 0, EndZone = 0, DirectionDeg = 0;
    QString DirectionTxt;
    bool InitClockRunning = false;
    std::int32_t TimeOnField = 0, TimeEffective = 0, RepeatSprintNr = 0;
};

class TyufdbDatasetAnalyzing {
public:
    // For the removals: no statement is opened.
    TyufdbDatasetAnalyzing(TyufDatabase* aDatabase, std::int32_t aDtsID);
    // For writing the results of one definition: the appending statements are opened.
    TyufdbDatasetAnalyzing(TyufDatabase* aDatabase, std::int32_t aDtsID, std::int32_t aAnlID);
    ~TyufdbDatasetAnalyzing();
    TyufdbDatasetAnalyzing(const TyufdbDatasetAnalyzing&) = delete;
    TyufdbDatasetAnalyzing& operator=(const TyufdbDatasetAnalyzing&) = delete;

    std::int32_t DtsID() const { return FDtsID; }
    std::int32_t AnlID() const { return FAnlID; }
    TyufQuery& SQL() { return *FSQL; }

    // ---- appending rows (each posted at once; an error cancels the row and is passed on)
    // One TP_ANALYZED row; its TA_ID.
    std::int32_t Add(const RyufdbAnalyzedRow& aRow);
    void AddBin(std::int32_t aTaID, TyufBinKind aBinKind, TyufZoneClass aBinKindCalculation, std::int32_t aZone,
                std::int32_t aDistance, std::int32_t aTimeInMS, std::int32_t aEnterCount, double aIndexValue,
                double aIndexPerc);
    void AddFatigue(std::int32_t aTaID, std::int32_t aTimeZone, std::int32_t aDurationInMS, std::int32_t aDistanceInMM,
                    double aSpeedIndex);
    // Nothing for none.
    void AddGameSpeed(std::int32_t aTaID, std::int32_t aGameSpeedType, const TyufGameSpeedValues* aGameSpeedResult);
    // Replaces the result's heat map with the whole device (from its start) and the text.
    void AddHeatmap(std::int32_t aTaID, QIODevice& aHeatmap, const QString& aMetaData);

    // Point the shared result statement at a table after deleting the result's rows there; the
    // rows of that table follow before the next Init.
    void InitSprints(std::int32_t aTaID);
    void InitRepeatedSprints(std::int32_t aTaID);
    void InitImpacts(std::int32_t aTaID);
    void InitAccel(std::int32_t aTaID);
    void InitDecel(std::int32_t aTaID);
    void InitIHA(std::int32_t aTaID);
    void InitIHS(std::int32_t aTaID);
    void AddSprint(const RyufdbSprintRow& aRow);
    void AddRepeatedSprints(std::int32_t aTaID, std::int32_t aRepeatedSprintNr, std::int32_t aBeginInMS,
                            std::int32_t aEndInMS, std::int32_t aDurationInMS, std::int32_t aSprintCount,
                            double aMaxSpeedAvg, std::int32_t aSprintDurationAvgMS, std::int32_t aTimeBetweenAvgMS);
    void AddImpacts(std::int32_t aTaID, std::int32_t aImpactNr, std::int32_t aBeginInMS, std::int32_t aEndInMS,
                    double aMinImpact, double aMaxImpact, double aMinSpeed, double aMaxSpeed,
                    std::int32_t aImpactCategory);
    void AddAcceleration(const RyufdbAccelAction& aAction);
    void AddDeceleration(const RyufdbAccelAction& aAction);
    void AddIHA(std::int32_t aTaID, std::int32_t aIhaNr, std::int32_t aBeginInMS, std::int32_t aEndInMS,
                std::int32_t aDurationInMS, double aMaxSpeedInMS, double aMaxAccelinMS2, double aMaxDecelInMS2,
                double aDistanceInM, std::int32_t aActionCategory, bool aInitClockRunning, std::int32_t aTimeOnField,
                std::int32_t aTimeEffective);
    void AddIHS(std::int32_t aTaID, std::int32_t aIhsNr, std::int32_t aShiftNr, std::int32_t aDirection,
                std::int32_t aMoment, std::int32_t aEffDuration, std::int32_t aAbsDuration, std::int32_t aGameTime);

    // ---- other operations
    // Marks the definition as run on the dataset now.
    void UpdateAnalysedDate(std::int32_t aDtsID, std::int32_t aAnlID);
    // Opens the main statement on the dataset's results with exercise and part names.
    void OpenForEditing();

    // ---- removals (values below 1 / of 0 mean "all")
    static void RemoveExertionAnalyses(TyufDatabase* aDatabase, std::int32_t aDtsID, std::int32_t aExrID,
                                       std::int32_t aAnlID);
    static void RemoveAgilityAnalyses(TyufDatabase* aDatabase, std::int32_t aDtsID);
    static void RemoveBallPosAnalyses(TyufDatabase* aDatabase, std::int32_t aDtsID, std::int32_t aGrpID,
                                      std::int32_t aExrID, std::int32_t aPrtID);
    static void RemoveCompleteDataset(TyufDatabase* aDatabase, std::int32_t aDtsID);
    // Every dataset that stored live positions and no longer records.
    static void RemoveRecordingDatasets(TyufDatabase* aDatabase);

private:
    void removeExertion(std::int32_t aExrID, std::int32_t aAnlID);
    void removeAgility();
    void removeBallPossession(std::int32_t aGrpID, std::int32_t aExrID, std::int32_t aPrtID);
    void removeDataset();
    void initResult(TyufQuery& aSQL, const char* aTable, std::int32_t aTaID);

    TyufDatabase* FDatabase;
    std::int32_t FDtsID;
    std::int32_t FAnlID = 0;
    std::unique_ptr<TyufQuery> FSQL;        // TP_ANALYZED, removals, editing
    std::unique_ptr<TyufQuery> FBins;
    std::unique_ptr<TyufQuery> FFatigue;
    std::unique_ptr<TyufQuery> FGameSpeed;
    std::unique_ptr<TyufQuery> FResult;     // sprints, repeated sprints, impacts, accelerations, decelerations
    std::unique_ptr<TyufQuery> FHeatmap;
    std::unique_ptr<TyufQuery> FIHA;
    std::unique_ptr<TyufQuery> FIHS;
};

} // namespace yuf
