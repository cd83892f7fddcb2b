#pragma once
// One period of a game: a half, a clock period, an exercise repetition, or the whole game
// (part id 0), with its begin and end in dataset ms, its rest time to the next part, its own
// group of kind gtPart in the dataset, and the GUIDs of its begin and end events. While a
// recording stores live positions, every begin and end is also saved as a marker row.
//
// The peak-output figures of a transponder read a part through IyufMIPGamePart: its times, and
// the member of its group that holds the athlete's figures in it.

#include "model/core/NotifyObject.h"
#include "model/seams/GroupServices.h"
#include "model/transponder/FigureTypes.h"
#include "model/transponder/Relaxed.h"
#include "shared/stream/BinaryStream.h"

#include <QString>
#include <QUuid>

#include <cstdint>

namespace yuf {

class TyufGame;
class TyufGroup;

class TyufGamePart : public TNotifyObject, public IyufMIPGamePart {
public:
    // A part of the game (new GUIDs, begin and end -1, not ended, initialised). With
    // aCreateGroup and a game of a dataset, a gtPart group is created in the dataset for the game,
    // linked to the part and filled with the game's team members.
    TyufGamePart(TyufGame* aGame, std::int32_t anID, bool aCreateGroup);
    // Forgets its group and game; the group stays in the dataset.
    ~TyufGamePart() override;

    std::int32_t ID() const { return FID; }
    void SetID(std::int32_t v) { FID = v; }
    const QString& GUID() const { return FGUID; }
    void SetGUID(const QString& v) { FGUID = v; }
    TyufGame* Game() const { return FGame; }
    TyufGroup* Group() const { return FGroup; }
    void SetGroup(TyufGroup* v) { FGroup = v; }
    const QUuid& BeginGUID() const { return FBeginGUID; }
    void SetBeginGUID(const QUuid& v) { FBeginGUID = v; }
    const QUuid& EndGUID() const { return FEndGUID; }
    void SetEndGUID(const QUuid& v) { FEndGUID = v; }

    std::int32_t BeginTimeInMS() const { return FBeginTimePartInMS_; }
    // Moves an open part's end along (an open part has zero length until its end is set); part 1
    // beginning before its game moves the game's begin; saves the begin's marker row while
    // recording with live positions; clears the peak values of the part group's members.
    void SetBeginTimeInMS(std::int32_t ms);
    // Only stores the begin.
    void SetFBeginTimeInMS(std::int32_t ms) { FBeginTimePartInMS_ = ms; }
    std::int32_t EndTimeInMS() const { return FEndTimeInMS_; }
    // A positive end closes the part (ended = begin < end) and pulls a later begin back; 0 or
    // below reopens it (end = begin). The game's last part moves the game's end when it ends
    // later; saves the end's marker row while recording with live positions.
    void SetEndTimeInMS(std::int32_t ms);
    std::int32_t DurationInMS() const { return FEndTimeInMS_ - FBeginTimePartInMS_; }

    bool PartIsEnded() const { return FPartIsEnded_; }
    // A change to false also reopens the game.
    void SetPartIsEnded(bool v);
    std::int32_t RestTimeInMS() const { return FRestTimeInMS; }
    void SetRestTimeInMS(std::int32_t v);
    const QString& PartName() const { return FPartName; }
    void SetPartName(const QString& v);
    std::int32_t PartClass() const { return FPartClass; }
    void SetPartClass(std::int32_t v);
    const QString& FieldDimensions() const { return FFieldDimensions; }
    void SetFieldDimensions(const QString& v);
    // Transponder ids active in the part (kept in memory only).
    TyufTransponderIdSet& ActivePlayers() { return FActivePlayers; }

    // Game id and part id as four upper-case hexadecimal digits each ("00010002").
    QString PartCode() const;
    QString GamePartID() const { return PartCode(); }
    // Game name, "/", part name.
    QString GamePartName() const;
    // Name | begin - end (duration), times as h:nn:ss.
    QString ToString() const;

    // Copies id, GUID and name, then the end and the begin shifted from the source's dataset time
    // to this dataset's (the source game's DatasetFirstJEPtime minus this dataset's first-sample
    // tick; no shift when either part has no game), then the part class.
    void AssignFromOther(const TyufGamePart& aSource);

    // The part record of the newest layout; the group id is 0 without a group.
    void writeToStream(BinaryWriter& w) const;
    // The record of a session version: id from 42, GUID from 151, class from 52, rest time and
    // field dimensions from 126, begin and end GUIDs from 130, group id from 150. A part of a
    // dataset that does not record is marked ended. The group with the stored id is linked; without
    // one, a game of a dataset gets a new part group with all its teams' members. Stream errors
    // pass to the caller; what was read before stays.
    void readFromStream(BinaryReader& r, std::int32_t aVersion);
    // Smallest record of a version (for checking counts against the bytes left).
    static std::size_t minRecordSize(std::int32_t aVersion);

    // ---- IyufMIPGamePart --------------------------------------------------------------------------
    bool FPartIsEnded() const override { return FPartIsEnded_; }
    std::int32_t FBeginTimePartInMS() const override { return FBeginTimePartInMS_; }
    std::int32_t FEndTimeInMS() const override { return FEndTimeInMS_; }
    bool HasGroup() const override { return FGroup != nullptr; }
    // The part group's member for the id, made in the group when missing; nullptr without a group
    // or when the dataset lacks the transponder.
    IyufMIPGroupMember* MemberByTransponderID(std::int32_t tpID) override;

private:
    void reportChanged();
    void saveMarkerRow(std::int32_t markerType, std::int32_t timeInMS);
    void clearMemberPeakValues();

    std::int32_t FID = 0;
    QString FGUID;
    TyufGame* FGame = nullptr;
    QString FPartName;
    // Times and flags are read by other threads (the updater, look-ups): relaxed words.
    TyufRelaxed<std::int32_t> FBeginTimePartInMS_{-1};
    TyufRelaxed<std::int32_t> FEndTimeInMS_{-1};
    std::int32_t FPartClass = 0;
    TyufTransponderIdSet FActivePlayers;
    TyufRelaxed<bool> FPartIsEnded_{false};
    TyufRelaxed<std::int32_t> FRestTimeInMS{0};
    QString FFieldDimensions;
    QUuid FEndGUID;
    QUuid FBeginGUID;
    TyufGroup* FGroup = nullptr;
};

} // namespace yuf
