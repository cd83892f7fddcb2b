/*
 * Tests build a session by creating games, groups and transponders through the helper methods,
 * which return raw pointers while the dataset keeps ownership. Groups and transponders receive the
 * dataset as their constructor argument, and the service overrides answer from the same containers
 * and public fields that the test fills. A game has to exist before a group can be linked to it,
 * and linking does not enter the group in the game's team list: the test assigns that list itself.
 * Tracks are added last and extend the session duration.
 */
#pragma once
// A stand-in for the session dataset's group and game services: transponders, groups and games
// held in memory, markers and ball frames set by the test, the offside rule of the group library,
// and the stored team calculation. Groups are freed before transponders.

#include "model/field/Field.h"
#include "model/group/Group.h"
#include "model/group/GroupItems.h"
#include "model/seams/GroupServices.h"
#include "model/transponder/TransponderData.h"
#include "model/support/FakeDataset.h"
#include "model/support/TransponderTracks.h"

#include <functional>
#include <map>
#include <memory>
#include <vector>

namespace yuf::test {

// Holds teams as plain pointers into the dataset's groups and owns none of them. Index getters use
// at(), so an index out of range throws instead of reading past the end.
class FakeGame final : public IyufGameServices {
public:
    TyufGame* GetGameObject() override { return nullptr; }
    std::int32_t GetGameID() override { return id; }
    TyufGameType GameType() override { return type; }
    QString GameName() override { return name; }
    std::int32_t GetBeginTimeInMS() override { return parts.empty() ? 0 : parts[0].BeginTimeInMS; }
    std::int32_t GetEndTimeInMS() override { return parts.empty() ? 0 : parts[0].EndTimeInMS; }
    std::int32_t GetPartCount() override { return static_cast<std::int32_t>(parts.size()); }
    RyufGamePartInfo GetPart(std::int32_t i) override { return parts.at(static_cast<std::size_t>(i)); }
    std::int32_t GetTeamCount() override { return static_cast<std::int32_t>(teams.size()); }
    TyufGroup* GetTeam(std::int32_t i) override { return teams.at(static_cast<std::size_t>(i)); }
    TyufGroup* GetTeamByMember(std::int32_t id) override
    {
        // The first team in list order wins if an id is a member of both.
        for (TyufGroup* t : teams)
            if (t->getMemberSet().contains(id))
                return t;
        return nullptr;
    }
    TyufGroup* GetOpponentTeam(TyufGroup* aTeam) override
    {
        if (!aTeam || teams.size() < 2)
            return nullptr;
        // Whatever is not teams[0] gets teams[0] back, even a group that does not play in this
        // game. With a single team the result is null, which is how a test sets up a group without
        // an opponent.
        return aTeam == teams[0] ? teams[1] : teams[0];
    }

    std::int32_t id = 1;
    TyufGameType type = gameMatch;
    QString name = "Final";
    std::vector<TyufGroup*> teams;
    std::vector<RyufGamePartInfo> parts; // part 0 = the whole game
};

class FakeGroupDataset : public FakeDataset, public IyufDatasetGroupServices {
public:
    FakeGroupDataset() { field = &ownField; }
    // The destructor body runs while all members are still alive. Left to member destruction, the
    // groups would go only after the markers and the ball callback declared below them.
    ~FakeGroupDataset() override { groups.clear(); }

    IyufDatasetGroupServices* GroupServices() override { return this; }
    IyufDatasetServices& Services() override { return *this; }
    IyufDatasetData* DatasetData() override { return nullptr; }

    TyufTransponderData* GetTransponderByTP(std::int32_t id) override
    {
        for (auto& t : transponders)
            if (t->TPid() == id)
                return t.get();
        return nullptr;
    }
    TyufTransponderData* GetTransponderByAtenna(std::uint16_t antenna) override
    {
        for (auto& t : transponders)
            if (t->Antenna1ID() == antenna)
                return t.get();
        return nullptr;
    }
    std::int32_t getTransponderCount() override { return static_cast<std::int32_t>(transponders.size()); }
    TyufTransponderData* getTransponder(std::int32_t i) override { return transponders.at(static_cast<std::size_t>(i)).get(); }
    TyufGroup* getGroupByID(std::int32_t id) override
    {
        for (auto& g : groups)
            if (g->ID() == id)
                return g.get();
        return nullptr;
    }
    std::int32_t getGameCount() override { return static_cast<std::int32_t>(games.size()); }
    IyufGameServices* getGame(std::int32_t i) override { return games.at(static_cast<std::size_t>(i)).get(); }
    IyufGameServices* GameByTime(std::int32_t t) override
    {
        // Both ends are inclusive and the first match wins: with games 0..10000 and 10000..20000,
        // time 10000 belongs to the first.
        for (auto& g : games)
            if (t >= g->GetBeginTimeInMS() && t <= g->GetEndTimeInMS())
                return g.get();
        return nullptr;
    }
    std::int32_t GetInternalPlayPosInMS() override { return playPos; }
    std::int32_t getMarkerCount() override { return static_cast<std::int32_t>(markers.size()); }
    RyufMarkerInfo getMarker(std::int32_t i) override { return markers.at(static_cast<std::size_t>(i)); }
    TyufTransponderData* PlayerWithBall(std::int32_t t) override { return playerWithBall ? playerWithBall(t) : nullptr; }
    std::int32_t BallPossTeamExtern(std::int32_t) override { return possessionTeam; }
    std::int32_t BallAliveExtern(std::int32_t) override { return ballAlive; }
    TyufTransponderIdSet CalcOffSide(std::int32_t t, TyufTransponderData*, IyufGameServices*, TyufGroup* team,
                                     TyufGroup* opponent, std::int32_t) override
    {
        // Only time and the two teams decide; the transponder, the game and the last number are
        // ignored.
        return OffsideSet(t, team, opponent, nullptr);
    }
    std::int32_t IncLastVisualisationID() override { return ++lastVisualisationID; }
    // Only raises the counter: at 5, setting 3 leaves 5 and the next id is 6.
    void SetLastVisualisationID(std::int32_t v) override { lastVisualisationID = std::max(lastVisualisationID, v); }
    void notifyGroupChanged(TyufGroup*) override { ++groupNotices; }
    std::unique_ptr<IyufGroupCalculation> createGroupCalculation() override
    {
        return std::make_unique<TyufStoredGroupCalculation>();
    }

    // ---- building the session
    TyufTransponderData* addTransponder(std::int32_t tpid, std::int32_t playerRole = 0)
    {
        auto tp = std::make_unique<TyufTransponderData>(this, false);
        tp->SetTPid(tpid);
        // The antenna id is derived from the transponder id, so id 3 is found under 0x1203. The
        // cast keeps 16 bits, so distinct antennas need ids that stay within that range.
        tp->SetAntenna1ID(static_cast<std::uint16_t>(0x1200 + tpid));
        tp->SetPlayerRole(playerRole);
        transponders.push_back(std::move(tp));
        // The vector owns pointers, not objects, so this address stays valid when later additions
        // make the vector grow.
        return transponders.back().get();
    }
    TyufGroup* addGroup(IyufGameServices* game, TyufGroupType type)
    {
        // Part groups count from 1001 and all others from 1, so lookup by id stays unambiguous for
        // up to 1000 other groups.
        const std::int32_t id = type == gtPart ? ++partGroupCounter : ++groupCounter;
        groups.push_back(std::make_unique<TyufGroup>(this, id, type));
        groups.back()->SetGame(game);
        return groups.back().get();
    }
    FakeGame* addGame(std::int32_t begin, std::int32_t end, TyufGameType type = gameMatch)
    {
        games.push_back(std::make_unique<FakeGame>());
        FakeGame* g = games.back().get();
        g->type = type;
        // Taken after the push, so the first game gets id 1.
        g->id = static_cast<std::int32_t>(games.size());
        g->parts.push_back({nullptr, nullptr, begin, end, false});
        return g;
    }
    void deleteGroup(TyufGroup* g)
    {
        // Destroys the group, leaving g dangling. A game's team list is not updated, so the group
        // must be taken out of it separately.
        std::erase_if(groups, [g](const auto& p) { return p.get() == g; });
    }
    // Samples every 100 ms from `from` to `to` at the path's position (mm), with the 100 ms index
    // filled with the same positions.
    void track(TyufTransponderData* tp, std::int32_t from, std::int32_t to,
               const std::function<std::pair<std::int32_t, std::int32_t>(std::int32_t)>& path)
    {
        trackTransponder(*tp, from, to, path);
        // The duration never shrinks: a track to 5000 after one to 10000 leaves 10000. load()
        // gives std::max two arguments of the same type.
        duration = std::max(duration.load(), to);
    }
    void stand(TyufTransponderData* tp, double xInM, double yInM, std::int32_t to = 10000)
    {
        standTransponder(*tp, xInM, yInM, to);
        duration = std::max(duration.load(), to);
    }

    TyufField ownField;
    std::vector<std::unique_ptr<TyufTransponderData>> transponders;
    std::vector<std::unique_ptr<FakeGame>> games;
    std::vector<std::unique_ptr<TyufGroup>> groups;
    std::vector<RyufMarkerInfo> markers;
    std::function<TyufTransponderData*(std::int32_t)> playerWithBall;
    std::int32_t possessionTeam = 0;
    std::int32_t ballAlive = -1;
    std::int32_t playPos = 0;
    std::int32_t lastVisualisationID = 0;
    std::int32_t groupCounter = 0;
    std::int32_t partGroupCounter = 1000;
    int groupNotices = 0;
};

} // namespace yuf::test
