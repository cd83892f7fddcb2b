#pragma once
// One period of a game: a half, a clock period, an exercise repetition, or the whole game
// (part id 0), with its begin and end in dataset ms, its rest time to the next part, its own
// group of kind gtPart in the dataset, and the GUIDs of its begin and end events.

#include "model/core/NotifyObject.h"
#include "model/transponder/Relaxed.h"

#include <QString>
#include <QUuid>

#include <cstdint>

namespace yuf {

class TyufGame;
class TyufGroup;

class TyufGamePart : public TNotifyObject {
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

    std::int32_t BeginTimeInMS() const { return FBeginTimePartInMS; }
    // The begin moves an open part's end along; see the class notes of the game.
    void SetBeginTimeInMS(std::int32_t ms);
    // Only stores the begin.
    void SetFBeginTimeInMS(std::int32_t ms) { FBeginTimePartInMS = ms; }
    std::int32_t EndTimeInMS() const { return FEndTimeInMS; }
    // A positive end closes the part (ended = begin < end) and pulls a later begin back; 0 or
    // below reopens it (end = begin).
    void SetEndTimeInMS(std::int32_t ms);
    std::int32_t DurationInMS() const { return FEndTimeInMS - FBeginTimePartInMS; }

    bool PartIsEnded() const { return FPartIsEnded; }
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

    // Game id and part id as four upper-case hexadecimal digits each ("00010002").
    QString PartCode() const;
    QString GamePartID() const { return PartCode(); }
    // Game name, "/", part name.
    QString GamePartName() const;
    // Name | begin - end (duration), times as h:nn:ss.
    QString ToString() const;

private:
    void reportChanged();
    void saveMarkerRow(std::int32_t markerType, std::int32_t timeInMS);
    void clearMemberPeakValues();

    std::int32_t FID = 0;
    QString FGUID;
    TyufGame* FGame = nullptr;
    QString FPartName;
    // Times and flags are read by other threads (the updater, look-ups): relaxed words.
    TyufRelaxed<std::int32_t> FBeginTimePartInMS{-1};
    TyufRelaxed<std::int32_t> FEndTimeInMS{-1};
    std::int32_t FPartClass = 0;
    TyufRelaxed<bool> FPartIsEnded{false};
    TyufRelaxed<std::int32_t> FRestTimeInMS{0};
    QString FFieldDimensions;
    QUuid FEndGUID;
    QUuid FBeginGUID;
    TyufGroup* FGroup = nullptr;
};

} // namespace yuf
