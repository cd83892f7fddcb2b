/*
 * Applies what clients send to the dataset: game part events, and whole games or transponders to
 * be copied in. An event's time is first turned into session milliseconds, then its type selects
 * the marker, exercise or timestamp handling. Markers and exercises are looked up by the event's
 * GUID, so a repeated marker event updates its marker instead of adding a second one. Games and
 * transponders are matched with the dataset's own objects, overwritten from the received one and
 * then announced.
 */
#include "model/recorder/ClientEvents.h"

#include "shared/types/MathSupport.h"

#include <algorithm>
#include <limits>
#include <mutex>

namespace yuf {

namespace {

constexpr double cMSPerDay = 86400000.0;

// Saturates instead of wrapping, so a far-off stamp keeps its direction and does not turn into an
// unrelated session time.
std::int32_t clampToInt32(std::int64_t v)
{
    return static_cast<std::int32_t>(std::clamp<std::int64_t>(v, std::numeric_limits<std::int32_t>::min(),
                                                             std::numeric_limits<std::int32_t>::max()));
}

void notifyPart(TyufDataset& ds, TyufGamePart* part)
{
    if (part)
        ds.NotifyItemChanged(part, itemGamePart, part->ID());
}

// Ends the part at t and tells the subscribers.
void endPart(TyufDataset& ds, TyufGamePart* part, std::int32_t t)
{
    part->SetEndTimeInMS(t);
    part->SetPartIsEnded(true);
    notifyPart(ds, part);
}

// Every game other than `except` that is still open is marked ended; every open part of it ends
// at t.
void closeOpenGames(TyufDataset& ds, TyufGame* except, std::int32_t t)
{
    for (std::int32_t gi = 0; gi < ds.getGameCount(); ++gi) {
        TyufGame* game = ds.getGamePtr(gi);
        // Games already ended are skipped whole, so their parts keep their end times. A null
        // except closes all open games.
        if (!game || game == except || game->GameIsEnded())
            continue;
        game->SetGameIsEnded(true);
        for (std::int32_t pi = 0; pi < game->GetPartCount(); ++pi) {
            TyufGamePart* part = game->GetPartPtr(pi);
            if (part && !part->PartIsEnded())
                endPart(ds, part, t);
        }
    }
}

// A new exercise game beginning at `begin`, named by the event, with its GUID and every
// transponder in its one team.
TyufGame* newExercise(TyufDataset& ds, const RyufEventFromWeb& e, std::int32_t begin)
{
    TyufGame* game = ds.addGame(begin, gameExercise, 1, e.EventText);
    // Storing the event's GUID is what lets a later event for the same exercise find this game
    // again. The parts are left to the callers, because a begin and an end event need different
    // ones.
    game->SetGUID(e.EventGUID);
    if (TyufGroup* team = game->GetTeam(0))
        team->AddAllTransponders();
    return game;
}

void exerciseBegin(TyufDataset& ds, const RyufEventFromWeb& e, std::int32_t t)
{
    TyufGame* g = nullptr;
    if (ds.getGameCount() > 0) {
        g = ds.GameByGUID(e.EventGUID);
        // The game with this GUID is spared, since it continues with a new part; when it is
        // unknown, g is null and all open games are closed.
        closeOpenGames(ds, g, t);
        if (g) {
            g->AddPart(QString(), -1, t, t, false);
            g->SetGameIsEnded(false);
        }
    }
    if (!g) {
        g = newExercise(ds, e, t);
        // The part starts out with t as both its times and false as its last argument, where
        // exerciseEnd passes true for a part that is already over.
        g->AddPart(QString(), -1, t, t, false);
        g->SetGameIsEnded(false);
        g->SetChanged(true);
    }
}

void exerciseEnd(TyufDataset& ds, const RyufEventFromWeb& e, std::int32_t t)
{
    TyufGame* g = nullptr;
    const std::int32_t games = ds.getGameCount();
    if (games > 0) {
        TyufGame* last = ds.getGamePtr(games - 1);
        // An open last game takes the end event whatever its GUID. Only otherwise is the game
        // sought by GUID, and then by the event's text as its name.
        if (last && !last->GameIsEnded())
            g = last;
        else if (!(g = ds.GameByGUID(e.EventGUID)))
            g = ds.GameByName(e.EventText);
    }

    TyufGamePart* changed = nullptr;
    if (g) {
        const std::int32_t parts = g->GetPartCount();
        TyufGamePart* lastPart = g->GetPartPtr(parts - 1);
        if (parts < 2) {
            changed = g->AddPart(QString(), -1, g->BeginTimeInMS(), t, true);
            changed->SetInitialized(true);
        } else if (lastPart->PartIsEnded()) {
            // The new part begins where the last one ended, which leaves no gap: a last part ended
            // at 60000 and an event at 90000 give the part 60000 to 90000.
            changed = g->AddPart(QString(), -1, lastPart->EndTimeInMS(), t, true);
            changed->SetInitialized(true);
            g->SetEndTimeInMS(t);
        } else {
            lastPart->SetEndTimeInMS(t);
            lastPart->SetPartIsEnded(true);
            changed = lastPart;
            g->SetEndTimeInMS(t);
        }
    } else {
        // An end without a matching game still produces an exercise: open games are closed at t
        // and a new one covers the time from the end of the dataset's last part, or from 0, up to
        // t.
        closeOpenGames(ds, nullptr, t);
        std::int32_t begin = 0;
        {
            // The read guard covers just the lookup and the reading of the end time; its scope
            // closes before newExercise changes the dataset.
            TyufDatasetReadGuard guard = ds.ReadGuard();
            if (TyufGamePart* lastPart = ds.LastPart())
                begin = lastPart->EndTimeInMS();
        }
        g = newExercise(ds, e, begin);
        g->SetInitialized(true);
        changed = g->AddPart(QString(), -1, begin, t, true);
        changed->SetInitialized(true);
    }
    notifyPart(ds, changed);
}

void marker(TyufDataset& ds, const RyufEventFromWeb& e, std::int32_t t)
{
    if (TyufMarker* m = ds.findMarkerByGUID(e.EventGUID)) {
        m->SetDescription(e.EventText);
        m->setTimepos(t);
        // Symbol 0 means that the event carries none, so the marker keeps the one it has.
        if (e.EventSymbol != 0)
            m->setSymbol(e.EventSymbol);
        return;
    }
    ds.addMarker(t, e.EventText, mktNormal, e.EventSymbol, GUIDToString(e.EventGUID));
}

} // namespace

std::int32_t EventSessionTime(TyufDataset& aDataset, const RyufEventFromWeb& anEvent)
{
    // The JEP stamp takes precedence and is not limited to the session's duration, unlike the time
    // of day below.
    if (anEvent.EventJEPTime != 0)
        return clampToInt32(aDataset.SessionTimeOfStamp(anEvent.EventJEPTime));
    if (anEvent.EventTime != 0) {
        // Both values are in days, so a difference of 0.01 gives 864000 ms; with a duration of
        // 600000 the result is 600000. An event before the session's timestamp gives a negative
        // time.
        const double ms = (anEvent.EventTime - aDataset.TimestampDays()) * cMSPerDay;
        // The limits are tested on the double, so RoundInt32 is given only values that fit.
        const std::int32_t t = ms >= std::numeric_limits<std::int32_t>::max() ? std::numeric_limits<std::int32_t>::max()
                               : ms <= std::numeric_limits<std::int32_t>::min()
                                   ? std::numeric_limits<std::int32_t>::min()
                                   : RoundInt32(ms);
        return std::min(t, aDataset.DurationInMS());
    }
    return aDataset.DurationInMS();
}

void HandleGamePartEvent(TyufDataset& aDataset, const RyufEventFromWeb& anEvent)
{
    const std::int32_t t = EventSessionTime(aDataset, anEvent);
    switch (anEvent.EventType) {
    case gpetAny:
        // Passes the event's own time on unconverted; t is not used for this type.
        aDataset.ChangeEventTimeStamp(GUIDToString(anEvent.EventGUID), anEvent.EventTime);
        break;
    case gpetMarker:
        marker(aDataset, anEvent, t);
        break;
    case gpetExerciseBegin:
        exerciseBegin(aDataset, anEvent, t);
        break;
    case gpetExerciseEnd:
        exerciseEnd(aDataset, anEvent, t);
        break;
    }
}

TyufGame* HandleGameFromOther(TyufDataset& aDataset, TyufGame& aGame)
{
    TyufGame* game = aDataset.GameByGUID(aGame.GUID());
    if (!game)
        game = aDataset.addGame(aGame.BeginTimeInMS(), aGame.GetGameType(), 0, QString());
    game->AssignFromOther(aGame);
    aDataset.notifyGameChanged(game);
    return game;
}

TyufTransponderData* HandleTransponderFromOther(TyufDataset& aDataset, TyufTransponderData& aTransponder)
{
    // Matched by antenna id. An unknown transponder is not added, unlike an unknown game, and the
    // caller gets null.
    TyufTransponderData* tp = aDataset.GetTransponderByAtenna(aTransponder.Antenna1ID());
    if (!tp)
        return nullptr;
    {
        // The copy also changes the position method that the live update uses meanwhile.
        std::lock_guard round(tp->LiveUpdateSection());
        tp->AssignFromOther(&aTransponder);
    }
    // Subscribers are told, and the record is saved, after the live update lock has been released.
    aDataset.notifyTransponderChanged(tp);
    // The record is saved only during a recording that stores live positions, and only if both the
    // record and the transponder database exist.
    if (aDataset.Recording() && aDataset.StoreLivePositions() && tp->DBTransponder() && aDataset.DBTransponders())
        aDataset.DBTransponders()->Save(*tp->DBTransponder());
    return tp;
}

} // namespace yuf
