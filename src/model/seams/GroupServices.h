#pragma once
// What groups (teams, exercise groups, game-part groups) and the transponders' team look-ups use
// of the session dataset and its games: transponders by id, antenna or list position, groups by
// id, the games with their teams and parts, markers, ball possession frames, the offside set,
// visualisation ids, group-changed notices and the factory of a group's team calculation.
//
// The session dataset (a higher layer) implements IyufDatasetGroupServices next to
// IyufDatasetServices and hands it out through IyufDatasetServices::GroupServices; each game
// implements IyufGameServices. Items keep plain pointers; the dataset and its games outlive the
// groups that point at them.

#include "shared/stream/BinaryStream.h"
#include "shared/types/Enums.h"

#include <QString>

#include <array>
#include <cstdint>
#include <memory>

namespace yuf {

class TyufGroup;
class TyufGamePart;
class TyufGame;
class TyufTransponderData;
class IyufDatasetServices;
class IyufDatasetData;

// A set of transponder ids as groups, pass options and the offside test keep it: 13 bytes,
// bit (id mod 8) of byte (id div 8). Ids 0..99 are the declared range, 100..103 fall in the
// spare bits, other ids have no bit (never contained, never added).
class TyufTransponderIdSet {
public:
    static constexpr int cBytes = 13;
    static constexpr int cBits = cBytes * 8; // 104

    static bool hasBit(std::int32_t id) { return id >= 0 && id < cBits; }
    bool contains(std::int32_t id) const { return hasBit(id) && (FBytes[id / 8] >> (id % 8)) & 1; }
    void include(std::int32_t id)
    {
        if (hasBit(id))
            FBytes[id / 8] = static_cast<std::uint8_t>(FBytes[id / 8] | (1u << (id % 8)));
    }
    void exclude(std::int32_t id)
    {
        if (hasBit(id))
            FBytes[id / 8] = static_cast<std::uint8_t>(FBytes[id / 8] & ~(1u << (id % 8)));
    }
    void clear() { FBytes.fill(0); }
    bool empty() const
    {
        for (auto b : FBytes)
            if (b)
                return false;
        return true;
    }
    std::int32_t count() const
    {
        std::int32_t n = 0;
        for (auto b : FBytes)
            n += __builtin_popcount(b);
        return n;
    }
    const std::array<std::uint8_t, cBytes>& bytes() const { return FBytes; }
    void writeTo(BinaryWriter& w) const { w.bytes(FBytes.data(), FBytes.size()); }
    void readFrom(BinaryReader& r) { r.bytes(FBytes.data(), FBytes.size()); }
    bool operator==(const TyufTransponderIdSet&) const = default;

private:
    std::array<std::uint8_t, cBytes> FBytes{};
};

// One dataset marker as groups and transponders read it.
struct RyufMarkerInfo {
    std::int32_t TimeposInMS = 0;
    std::int32_t MarkerType = 0;
    QString Description;
    QString Text; // the marker's GetAsText
};

// One part of a game (index 0 = the whole game).
struct RyufGamePartInfo {
    TyufGamePart* Part = nullptr;
    TyufGroup* Group = nullptr; // the part's group, may be absent
    std::int32_t BeginTimeInMS = 0;
    std::int32_t EndTimeInMS = 0;
    bool PartIsEnded = false;
};

// What a group and a transponder read of a game.
class IyufGameServices {
public:
    virtual ~IyufGameServices() = default;
    virtual TyufGame* GetGameObject() = 0;
    virtual std::int32_t GetGameID() = 0;
    virtual TyufGameType GameType() = 0;
    virtual QString GameName() = 0;
    // Begin and end of part 0 (the whole game).
    virtual std::int32_t GetBeginTimeInMS() = 0;
    virtual std::int32_t GetEndTimeInMS() = 0;
    virtual std::int32_t GetPartCount() = 0;
    virtual RyufGamePartInfo GetPart(std::int32_t index) = 0;
    virtual std::int32_t GetTeamCount() = 0;
    virtual TyufGroup* GetTeam(std::int32_t index) = 0;
    // The first team whose member set holds the id; nullptr when none.
    virtual TyufGroup* GetTeamByMember(std::int32_t transponderID) = 0;
    // nullptr for no team or fewer than two teams; else the second team when aTeam is the first,
    // otherwise the first.
    virtual TyufGroup* GetOpponentTeam(TyufGroup* aTeam) = 0;
};

// A group's team-figure calculation (the analysis engine's), as far as the group record needs it:
// the group owns it and stores it after its record.
class IyufGroupCalculation {
public:
    virtual ~IyufGroupCalculation() = default;
    virtual void writeToStream(BinaryWriter& w) const = 0;
    // aVersion: the session version byte of the file.
    virtual void ReadFromStream(BinaryReader& r, std::int32_t aVersion) = 0;
};

class IyufDatasetGroupServices {
public:
    virtual ~IyufDatasetGroupServices() = default;

    // The dataset's other services (settings, field, notices) and its analysis interface.
    virtual IyufDatasetServices& Services() = 0;
    virtual IyufDatasetData* DatasetData() = 0;

    // ---- transponders and groups
    virtual TyufTransponderData* GetTransponderByTP(std::int32_t aTPID) = 0;
    virtual TyufTransponderData* GetTransponderByAtenna(std::uint16_t anAntennaID) = 0;
    virtual std::int32_t getTransponderCount() = 0;
    // The transponder at a list position (0..count-1), in list order.
    virtual TyufTransponderData* getTransponder(std::int32_t index) = 0;
    virtual TyufGroup* getGroupByID(std::int32_t anID) = 0;

    // ---- games
    virtual std::int32_t getGameCount() = 0;
    virtual IyufGameServices* getGame(std::int32_t index) = 0;
    // The first game that is not yet ended or whose begin..end holds the time; nullptr when none.
    virtual IyufGameServices* GameByTime(std::int32_t aTimeStampInMS) = 0;

    // ---- play position, markers, ball possession
    virtual std::int32_t GetInternalPlayPosInMS() = 0;
    virtual std::int32_t getMarkerCount() = 0;
    virtual RyufMarkerInfo getMarker(std::int32_t index) = 0;
    // The player with the ball at the time, nullptr when nobody has it.
    virtual TyufTransponderData* PlayerWithBall(std::int32_t aTimeStampInMS) = 0;
    // Team id of the external possession frame; 0 without frames.
    virtual std::int32_t BallPossTeamExtern(std::int32_t aTimeStampInMS) = 0;
    // Ball-alive byte of the external ball frame; -1 without frames.
    virtual std::int32_t BallAliveExtern(std::int32_t aTimeStampInMS) = 0;
    // Possession code of the ball-possession frame at the time: 1 or 2 the first or second team
    // has the ball, 3 or 4 a transition of kind 1 or 2, 0 none (also without frames or beyond them).
    virtual std::int32_t BallPossesion(std::int32_t /*aTimeStampInMS*/) { return 0; }
    // The team-mates of the player with the ball that stand offside (see OffsideSet in the group
    // library for the rule, which a dataset may use). aBallId: the ball's TPid, -1 for none.
    virtual TyufTransponderIdSet CalcOffSide(std::int32_t aTimeStampInMS, TyufTransponderData* aPlayerWithBall,
                                             IyufGameServices* aCurrentGame, TyufGroup* aTeamWithBall,
                                             TyufGroup* aTeamOpponent, std::int32_t aBallId) = 0;

    // ---- groups' own needs
    // Last visualisation id + 1, stored and returned.
    virtual std::int32_t IncLastVisualisationID() = 0;
    // Raises the last visualisation id to the value when it is larger.
    virtual void SetLastVisualisationID(std::int32_t value) = 0;
    // NotifyItemChanged(group, itemGroup, its id).
    virtual void notifyGroupChanged(TyufGroup* aGroup) = 0;
    // An empty team calculation of the analysis engine (no team, no definition, ids and times 0).
    virtual std::unique_ptr<IyufGroupCalculation> createGroupCalculation() = 0;

    // ---- the transponders' team look-ups
    // The player role (2 = goalkeeper) of the member record that a team holds for a transponder id;
    // false when the team has no member for it (live figures). Default: none.
    virtual bool GroupMemberRole(TyufGroup* /*team*/, std::int32_t /*tpID*/, std::int32_t& /*role*/) { return false; }
};

} // namespace yuf
