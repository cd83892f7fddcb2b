#pragma once
// A group of transponders of one session: a free group, the team of an exercise, match or
// session, or the players of one game part. It holds its members (kept in step with the member
// transponders' group lists and, for game teams, with the groups of the game's parts), its
// visualisations, score, formation, shirt colour, play direction, lap-race settings and laps,
// ids and GUID, and its team calculation; it computes the tactical figures on demand and reads
// and writes the group record of the session file.
//
// Threads: groups are changed on the main thread; figures read member positions through the
// transponders (which guard their own caches).

#include "model/core/NotifyObject.h"
#include "model/group/GroupItems.h"
#include "model/group/GroupTypes.h"
#include "model/seams/GroupServices.h"
#include "shared/stream/BinaryStream.h"
#include "shared/types/Enums.h"
#include "shared/types/IsolatedTypes.h"
#include "shared/types/ModelInterfaces.h"
#include "shared/types/Records.h"
#include "shared/util/Variant.h"

#include <QString>

#include <cstdint>
#include <memory>
#include <mutex>
#include <vector>

namespace yuf {

class TyufDynaValueDef;
class TyufField;
class TyufTransponderData;

class TyufGroup : public TNotifyObject, public IyufGroupData {
public:
    // aDataSet may be nullptr (a team read inside a game record).
    TyufGroup(IyufDatasetGroupServices* aDataSet, std::int32_t anID, TyufGroupType aGroupType);
    // Frees visualisations, laps, members and the team calculation, and takes the group out of the
    // group lists of its member transponders.
    ~TyufGroup() override;

    // ---- identity ------------------------------------------------------------------------------
    IyufDatasetGroupServices* Dataset() const { return FDataSet; }
    IyufGameServices* Game() const { return FGame; }
    void SetGame(IyufGameServices* v) { FGame = v; }
    TyufGamePart* Part() const { return FGamePart; }
    void SetPart(TyufGamePart* v) { FGamePart = v; }
    std::int32_t ID() const { return FID; }
    TyufGroupType GroupType() const { return FGroupType; }
    const QString& GUID() const { return FGUID; }
    void SetGUID(const QString& v) { FGUID = v; }
    QString getGroupName() const { return FName; }
    QString Name() const { return FName; }
    void setGroupName(const QString& v);
    std::int32_t ShirtColor() const { return FShirtColor; }
    // Also the athlete colour of every member transponder.
    void setShirtColor(std::int32_t v);
    bool VisibleIn3D() const { return FVisibleIn3D; }
    // Also every visualisation's and every member transponder's visibility.
    void SetVisibleIn3D(bool v);
    std::int32_t NumberOfLaps() const { return FNumberOfLaps; }
    void SetNumberOfLaps(std::int32_t v);
    std::int32_t MembersToFinish() const { return FMembersToFinish; }
    void SetMembersToFinish(std::int32_t v);
    std::int32_t Score() const { return FScore; }
    void SetScore(std::int32_t v);
    TyufPlayDirection PlayDirection() const { return FPlayDirection; }
    void SetPlayDirection(TyufPlayDirection v);
    const QString& Formation() const { return FFormation; }
    void SetFormation(const QString& v) { FFormation = v; }
    const QString& ExternalID() const { return FExternalID; }
    void SetExternalID(const QString& v) { FExternalID = v; }
    const QString& SystemID() const { return FSystemID; }
    void SetSystemID(const QString& v) { FSystemID = v; }
    IyufGroupCalculation* GroupCalculation() const { return FGroupCalculation.get(); }
    // The session's field (through the dataset), or nullptr.
    TyufField* Field() const;

    // ---- members -------------------------------------------------------------------------------
    // nullptr without dataset or when the dataset lacks the transponder; the existing member for
    // an id already present; else a new member with the transponder's player role.
    TyufGroupMember* NewMember(std::int32_t aTransponderId);
    // Takes the member (freed at once when the dataset lacks its transponder); tells the
    // transponder, sets the id's bit and, for a game team, adds the id to every part group.
    void AddMember(std::unique_ptr<TyufGroupMember> aMember);
    void AddAllTransponders();
    void AddTranspondersFromGame();
    void AddAllTeamMembers();
    // Out-of-range error outside 0..count-1. Recursief: a game team also deletes the member from
    // every part group of its game.
    void DeleteMember(std::int32_t aMemberIndex, bool Recursief);
    void DeleteMember(TyufTransponderData* aTransponder, bool Recursief);
    void ClearMembers();
    const TyufTransponderIdSet& MemberSet() const { return FMembers; }
    TyufTransponderIdSet getMemberSet() const { return FMembers; }
    void setMemberSet(const TyufTransponderIdSet& aValue);
    std::int32_t getMemberCount() const { return static_cast<std::int32_t>(FMemberList.size()); }
    std::int32_t MemberCount() const { return getMemberCount(); }
    TyufGroupMember* GetMember(std::int32_t anIndex) const;
    TyufGroupMember* Member(std::int32_t anIndex) const { return GetMember(anIndex); }
    TyufGroupMember* GetMemberByTransponderID(std::int32_t aTransponderId) const;
    TyufGroupMember* GetMemberByAntennaID(std::uint16_t aAntennaID) const;

    // ---- visualisations ------------------------------------------------------------------------
    TyufVisualisation* NewVisualisation(TyufVisualisationType aType);
    TyufVisualisation* AddVisualisation(std::unique_ptr<TyufVisualisation> aVisualisation);
    void DeleteVisualisation(TyufVisualisation* aVisualisation);
    void DeleteVisualisationAt(std::int32_t aIndex);
    void DeleteVisualisation(TyufVisualisationType aVisualisationType);
    TyufVisualisation* GetVisualisation(std::int32_t aIndex) const;
    TyufVisualisation* Visualisation(std::int32_t aIndex) const { return GetVisualisation(aIndex); }
    std::int32_t VisualisationCount() const { return static_cast<std::int32_t>(FVisualisations.size()); }
    TyufVisualisation* getVisualisationByType(TyufVisualisationType aType) const;
    TyufVisualisationSet VisualisationSet() const { return FVisualisationSet; }

    // ---- laps ------------------------------------------------------------------------------------
    TyufGroupLap* getLap(std::int32_t anIndex) const;
    std::int32_t getLapCount() const { return static_cast<std::int32_t>(FLaps.size()); }
    TyufGroupLap* AddLap(std::int32_t aLapNumber);
    void ClearLaps() { FLaps.clear(); }
    // The lock of this group's lap race (TyufGroupLapRace): held by every race operation, and by
    // code that reads the group laps by other means while a recording runs.
    std::recursive_mutex& RaceLock() const { return FRaceLock; }

    // ---- other -----------------------------------------------------------------------------------
    void AssignFromOther(TyufGroup& aGroup);
    QString ToString(TyufGroupToStringType aGroupToString = gtsName) const;
    // The play direction at the time (-1: the dataset's play position); a match team plays the
    // other way in the even-numbered parts.
    TyufPlayDirection CurrentPlayDirection(std::int32_t aCurrentTimeInMS) override;
    // From the members' positions in the first second after the begin time (0: the game's begin).
    TyufPlayDirection CalcPlayDirection(std::int32_t aBeginTimeMS);

    // ---- IyufGroupData ---------------------------------------------------------------------------
    TyufGroup* GetGroupObject() override { return this; }
    std::int32_t GetGroupID() override { return FID; }
    double calcGroupLength(std::int32_t t) override;
    double calcGroupWidth(std::int32_t t) override;
    double calcGroupArea(std::int32_t t) override;
    std::int32_t IndexMemberPositions(std::int32_t t, TyufCalculatedPositionArray& aPositionArray,
                                      bool aExcludeKeeper) override;

    // ---- tactical figures (metres, m^2, m/s) -----------------------------------------------------
    std::int32_t calcMemberPositions(std::int32_t t, TyufCalculatedPositionArray& aPositionArray, bool aExcludeKeeper);
    RyufCalculatedPosition calcPosition(std::int32_t t, TyufVisualisationType aVisualisationType);
    RyufCalculatedPosition IndexPosition(std::int32_t t, TyufVisualisationType aVisualisationType, bool anExcludeKeeper);
    RyufCalculatedPosition calcCentroid(std::int32_t t);
    RyufCalculatedPosition IndexCentroid(std::int32_t t);
    double calcAverageDistanceFromCenterInM(std::int32_t t, RyufCalculatedPosition& aCenterPoint);
    double calcAverageDistanceFromCenterInM(std::int32_t t);
    void calcEnclosingBox(std::int32_t t, RyufCalculatedPosition& aLeftTop, RyufCalculatedPosition& aRightBottom,
                          bool anExcludeKeeper);
    double calcLengthPerWidthRatio(std::int32_t t);
    double calcPerimeter(std::int32_t) { return 0; }
    void calcConvexHullPositions(std::int32_t t, TyufCalculatedPositionArray& aPositionArray, bool aExcludeKeeper);
    double calcConvexHullAreaInM2(std::int32_t t, bool aExcludeKeeper);
    double calcSpeed(std::int32_t t, std::int32_t anInterval);
    double indexCentroidSpeed(std::int32_t t, std::int32_t anInterval, bool anExcludeKeeper);
    double calcAvgSpeed(std::int32_t t, bool aExcludeKeeper);
    double indexAvgSpeed(std::int32_t t, bool anExcludeKeeper);
    void calcLinePositions(std::int32_t t, TyufCalculatedPositionArray& aPositionArray);
    // Number of polygon points (0 with fewer than three non-keepers on the field).
    double calcUncoveredArea(std::int32_t t, TyufCalculatedPositionArray& aPositionArray);
    std::int32_t calcDefenseCounter(std::int32_t t, TyufCalculatedPositionArray& aPositionArray,
                                    std::int32_t aMaxNumberValues);
    // Value of a group quantity in the definition's display unit; null when there is none.
    Variant calcDynamicValue(const TyufDynaValueDef* aValueDef, std::int32_t aUnit, std::int32_t aTimestamp,
                             std::int32_t aRangeStart, std::int32_t aRangeEnd, std::int32_t anArgument = 0);

    // ---- group record ----------------------------------------------------------------------------
    void writeToStream(BinaryWriter& w, bool aWriteCalculations);
    // Reads the record of a session version (4 and older: nothing). Bad input raises EStreamError;
    // what was read before stays.
    void readFromStream(BinaryReader& r, std::int32_t aVersion);
    // The team record of session versions 41 and older (nothing for newer ones).
    void readOldTeamFromStream(BinaryReader& r, std::int32_t aVersion);

private:
    void notifyChanged();
    TyufTransponderData* transponderOf(const TyufGroupMember& m) const;
    bool keeperLeftOut(const TyufGroupMember& m, bool excludeKeeper, bool exceptFreeGroup) const;
    bool fieldOnField(const RyufCalculatedPosition& p) const;
    std::int32_t lastSampleTimeOfMembers() const;
    static RyufCalculatedPosition positionOfType(const TyufCalculatedPositionArray& positions,
                                                 TyufVisualisationType aType, TyufPlayDirection direction);

    IyufDatasetGroupServices* FDataSet = nullptr;
    IyufGameServices* FGame = nullptr;
    std::int32_t FID = 0;
    TyufGroupType FGroupType = gtGroup;
    QString FName;
    std::int32_t FShirtColor = clNone;
    TyufTransponderIdSet FMembers;
    bool FVisibleIn3D = true;
    std::int32_t FNumberOfLaps = 0;
    std::int32_t FMembersToFinish = 0;
    std::vector<std::unique_ptr<TyufGroupMember>> FMemberList;
    std::vector<std::unique_ptr<TyufGroupLap>> FLaps;
    mutable std::recursive_mutex FRaceLock;
    std::int32_t FScore = 0;
    std::vector<std::unique_ptr<TyufVisualisation>> FVisualisations;
    TyufVisualisationSet FVisualisationSet;
    TyufPlayDirection FPlayDirection = pldNone;
    QString FFormation;
    QString FExternalID;
    QString FSystemID;
    TyufGamePart* FGamePart = nullptr;
    std::unique_ptr<IyufGroupCalculation> FGroupCalculation;
    QString FGUID;
};

// The offside rule as the dataset applies it (its CalcOffSide may call this): empty unless the
// team with the ball has a play direction at the time and the opponent more than one valid
// computed position; otherwise every player of that team (keepers included) beyond the
// opponent's second position in the play direction and, with a ball on the field, beyond the
// ball.
TyufTransponderIdSet OffsideSet(std::int32_t aTimeStampInMS, TyufGroup* aTeamWithBall, TyufGroup* aTeamOpponent,
                                TyufTransponderData* aBall);

} // namespace yuf
