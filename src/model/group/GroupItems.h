#pragma once
// The items a group owns: its members, its visualisations, its group laps, and the stored form of
// its team calculation, each with its stream record inside the group record.

#include "model/core/NotifyObject.h"
#include "model/group/GroupTypes.h"
#include "model/seams/GroupServices.h"
#include "model/transponder/FigureTypes.h"
#include "shared/stream/BinaryStream.h"
#include "shared/types/IsolatedTypes.h"

#include <cstdint>
#include <vector>

namespace yuf {

class TyufGroup;
class TyufTransponderData;

// One member of a group: the transponder it stands for and the member's data in this group. A
// member of a part's group holds the athlete's peak output and stamina in that part.
class TyufGroupMember final : public IyufMIPGroupMember {
public:
    static constexpr std::size_t cRecordSize = 36; // newest layout

    // aReadingFromStream has no further effect.
    TyufGroupMember(TyufGroup* aGroup, std::int32_t aTransponderID, bool aReadingFromStream = false);

    TyufGroup* Group() const { return FGroup; }
    std::int32_t TransponderID() const { return FTransponderID; }
    // The dataset's transponder with the member's id; nullptr without dataset or transponder.
    TyufTransponderData* GetTransponder() const;
    TyufTransponderData* Transponder() const { return GetTransponder(); }
    // The transponder's first antenna id, else the stored one.
    std::uint16_t GetAntennaID() const;
    std::uint16_t AntennaID() const { return GetAntennaID(); }

    std::int32_t Role() const { return FRole; }
    // Stores a changed role and reports the group changed (with a dataset).
    void SetRole(std::int32_t v);
    std::int32_t BeginTime() const { return FBeginTime; }
    std::int32_t EndTime() const { return FEndTime; }
    // Store a changed time, clear the MIP values and report the group changed.
    void SetBeginTime(std::int32_t v);
    void SetEndTime(std::int32_t v);
    std::int32_t SetupPosition() const { return FSetupPosition; }
    void SetSetupPosition(std::int32_t v);
    bool BadData() const { return FBadData; }
    void SetBadData(bool v);
    bool BadHB() const { return FBadHB; }
    void SetBadHB(bool v);
    std::int32_t LapCount() const { return FLapCount; }
    void SetLapCount(std::int32_t v) { FLapCount = v; }
    std::int32_t LastLapTime() const { return FLastLapTime; }
    void SetLastLapTime(std::int32_t v) { FLastLapTime = v; }
    bool Checked() const { return FChecked; }
    void SetChecked(bool v) { FChecked = v; }
    std::int32_t GameTeamID() const { return FGameTeamID; }
    void SetGameTeamID(std::int32_t v) { FGameTeamID = v; }
    std::int32_t MIPPeakoutput() const { return FMIPPeakoutput_; }
    std::int32_t MIPStamina() const { return FMIPStamina_; }
    // IyufMIPGroupMember: plain stores (the transponder's analysis computes them).
    std::int32_t FMIPPeakoutput() const override { return FMIPPeakoutput_; }
    std::int32_t FMIPStamina() const override { return FMIPStamina_; }
    void SetMIPPeakoutput(std::int32_t v) override { FMIPPeakoutput_ = v; }
    void SetMIPStamina(std::int32_t v) override { FMIPStamina_ = v; }

    // Copies role, begin and end time, setup position and bad-data flag, then the bad-heart-rate
    // flag through its setter.
    void AssignFromOther(const TyufGroupMember& aGroupMember);

    // Member record (36 bytes, newest layout); the antenna id is refreshed from the transponder
    // first. aWriteCalculations does not change the record.
    void writeToStream(BinaryWriter& w, bool aWriteCalculations = true);
    // The record of a session version: role one byte before 42, setup position from 62, bad-data
    // flags from 93 and 97, antenna id from 108 (before: the transponder's), game team id from
    // 150, MIP values from 153; versions 150..152 carry a calculation flag and, when set, a
    // per-transponder calculation without a length, which the analysis engine reads and drops
    // (without the engine, or for a transponder the dataset lacks, it raises EStreamError).
    void readFromStream(BinaryReader& r, std::int32_t aVersion);
    // Smallest record of a version (for checking counts against the bytes left).
    static std::size_t minRecordSize(std::int32_t aVersion);

private:
    void notifyGroup();

    TyufGroup* FGroup = nullptr;
    std::int32_t FTransponderID = 0;
    std::int32_t FRole = 0;
    std::int32_t FEndTime = 0;
    std::int32_t FBeginTime = 0;
    std::int32_t FSetupPosition = 0;
    std::int32_t FLapCount = 0;
    std::int32_t FLastLapTime = 0;
    bool FBadData = false;
    bool FBadHB = false;
    std::uint16_t FAntennaID = 0;
    bool FChecked = false;
    std::int32_t FGameTeamID = 0;
    std::int32_t FMIPPeakoutput_ = 0;
    std::int32_t FMIPStamina_ = 0;
};

// How one group is drawn in the 3D viewer.
class TyufVisualisation : public TNotifyObject {
public:
    static constexpr std::size_t cRecordSize = 13;

    // Colour and 3D visibility from the group.
    TyufVisualisation(TyufGroup* aGroup, std::int32_t aID, TyufVisualisationType aVisualisationType);

    TyufGroup* Group() const { return FGroup; }
    std::int32_t ID() const { return FID; }
    TyufVisualisationType VisualisationType() const { return FVisualisationType; }
    // Store a changed type and report the visualisation changed (with a dataset).
    void SetVisualisationType(TyufVisualisationType v);
    std::int32_t Color() const { return FColor; }
    // Store a changed value and report the visualisation changed (with a dataset).
    void SetColor(std::int32_t v);
    bool VisibleIn3DViewer() const { return FVisibleIn3DViewer; }
    void SetVisibleIn3DViewer(bool v);
    void SetVisibleIn3DViewerNoUpdate(bool v) { FVisibleIn3DViewer = v; }
    // Whether it is drawn at the time: a hidden one or one of a group without a game never (the
    // flag itself); an open game while recording always; a game of one part within its begin and
    // end; otherwise within one of its parts after the whole-game part.
    bool ShowIn3DViewer(std::int32_t aTimeInMS) const;
    // The group's name, " - ", the caption of the type.
    QString ToString() const;

    // ID (from 94, raising the dataset's last id; before: the dataset's next id), type (from 42;
    // above 15 becomes 15) and colour, visible byte (from 43). Marks the object initialised.
    void readFromStream(BinaryReader& r, std::int32_t aVersion);
    void writeToStream(BinaryWriter& w) const;

private:
    void notifyChanged();

    TyufGroup* FGroup = nullptr;
    IyufDatasetGroupServices* FDataSet = nullptr;
    std::int32_t FID = 0;
    TyufVisualisationType FVisualisationType = grpTeam;
    std::int32_t FColor = clNone;
    bool FVisibleIn3DViewer = true;
};

// One lap of a group's lap race.
class TyufGroupLap {
public:
    static constexpr std::size_t cRecordSize = 16;

    TyufGroupLap(TyufGroup* aGroup, std::int32_t aLapNumber) : FGroup(aGroup), FLapNumber(aLapNumber) {}

    TyufGroup* Group() const { return FGroup; }
    std::int32_t EntryInMS() const { return FEntryInMS; }
    void SetEntryInMS(std::int32_t v) { FEntryInMS = v; }
    std::int32_t ExitInMS() const { return FExitInMS; }
    void SetExitInMS(std::int32_t v) { FExitInMS = v; }
    std::int32_t MembersOut() const { return FMembersOut; }
    std::int32_t LapNumber() const { return FLapNumber; }
    const std::vector<std::int32_t>& ExitTimes() const { return FExitTimes; }

    // A member left the lap at the time (0 is ignored); see the lap race rules.
    void incMemberOut(std::int32_t aTimeStampInMS);
    // Whether enough members left the lap at or before the time. A lap read from a file has no
    // exit times: it answers from its stored exit time.
    bool EnoughMembersFinished(std::int32_t aTimeStampInMS) const;
    bool IsLastLap() const;

    void writeToStream(BinaryWriter& w) const;
    void readFromStream(BinaryReader& r);

private:
    TyufGroup* FGroup = nullptr;
    std::int32_t FEntryInMS = 0;
    std::int32_t FExitInMS = 0;
    std::int32_t FMembersOut = 0;
    std::vector<std::int32_t> FExitTimes;
    std::int32_t FLapNumber = 0;
};

// The team calculation record kept as data: what a group holds when the dataset has no analysis
// engine (or the group has no dataset). It reads every layout and writes the newest one, so that
// a session passes through unchanged.
class TyufStoredGroupCalculation final : public IyufGroupCalculation {
public:
    struct Section { // area, length, width
        std::int64_t TotalPossession = 0;
        std::int32_t DeviderPossession = 0;
        std::int64_t TotalOpponent = 0;
        std::int32_t DeviderOpponent = 0;
    };
    struct VerticalItem {
        std::int32_t PlayerMax = 0;
        double MaxLengthM = 0;
        std::int32_t EndTimeMS = 0;
        std::int32_t BeginTimeMS = 0;
        double MaxDistPlayerM = 0;
        std::int32_t MaxDistPlayerTimeMS = 0;
        std::int32_t MaxLengthTime = 0;
    };
    struct Vertical {
        double MaxLengthM = 0;
        std::int32_t MinDuration = 0;
        std::vector<VerticalItem> Items;
    };

    void writeToStream(BinaryWriter& w) const override;
    void ReadFromStream(BinaryReader& r, std::int32_t aVersion) override;

    std::int32_t GroupID = 0, BeginTimeInMS = 0, EndTimeInMS = 0, TimeInPossessionMS = 0, TimeOppPossessionMS = 0;
    std::int32_t DtsID = 0, AnalyseID = 0, ExerciseID = 0, PartID = 0;
    std::int32_t TeamHorzCompMinTimeMS = 0, TeamVertCompMaxLengthMM = 0, TeamHorzCompMaxLengthMM = 0,
                 TeamVertCompMinTimeMS = 0;
    bool HasArea = false, HasLength = false, HasWidth = false, HasVertical = false;
    Section Area, Length, Width;
    Vertical VerticalCompactness;
    bool RecalculationNeeded = true;
};

} // namespace yuf
