// Counts, look-ups, queries by time and team, and the composite edits that rearrange the
// dataset's own items. Look-ups take the dataset lock shared for their walk.
#include "model/dataset/Dataset.h"

#include "shared/types/MathSupport.h"

#include <QCoreApplication>

#include <algorithm>
#include <cmath>
#include <stdexcept>

namespace yuf {

namespace {

// Backs the getters that treat a bad index as a caller's error: it raises std::out_of_range with
// the getter's name and the index. The caller keeps its shared guard for the whole call, so the
// list cannot change between the bounds check and the access.
template <class T>
T* atOrThrow(const std::vector<std::unique_ptr<T>>& list, std::int32_t index, const char* what)
{
    // The negative test has to come first, because a negative index cast to size_t becomes a huge
    // number.
    if (index < 0 || static_cast<std::size_t>(index) >= list.size())
        throw std::out_of_range(std::string(what) + ": list index out of bounds (" + std::to_string(index) + ")");
    return list[static_cast<std::size_t>(index)].get();
}

// The lenient counterpart of atOrThrow: any index outside the list, negative ones included, gives
// a null pointer. Look-ups can therefore pass on an index they got from elsewhere without checking
// it first.
template <class T>
T* atOrNull(const std::vector<std::unique_ptr<T>>& list, std::int32_t index)
{
    return index >= 0 && static_cast<std::size_t>(index) < list.size() ? list[static_cast<std::size_t>(index)].get()
                                                                       : nullptr;
}

template <class T>
std::int32_t countOf(const std::vector<std::unique_ptr<T>>& list)
{
    return static_cast<std::int32_t>(list.size());
}

// Covers A-Z and a-z and nothing else, so digits, hyphens, blanks and accented letters all end a
// word in TransponderByLastPartOfName.
bool isAsciiLetter(QChar c)
{
    return (c >= QLatin1Char('A') && c <= QLatin1Char('Z')) || (c >= QLatin1Char('a') && c <= QLatin1Char('z'));
}

// Characters from..from+3 (0-based) of a part code read as hexadecimal; none when missing or not
// hexadecimal.
std::optional<std::int32_t> hexField(const QString& code, int from)
{
    // Four characters must exist from this position on. Since mid() would hand back a shorter
    // piece at the end of the text, a cut-off field would otherwise be read as a smaller number.
    if (code.size() < from + 4)
        return std::nullopt;
    bool ok = false;
    const int v = code.mid(from, 4).toInt(&ok, 16);
    return ok ? std::optional<std::int32_t>(v) : std::nullopt;
}

} // namespace

// ---- counts and list access -----------------------------------------------------------------------

std::int32_t TyufDataset::getTransponderCount()
{
    TyufDatasetReadGuard g(FLock);
    return countOf(FTransponders);
}

// The guard covers the look-up and is gone when the caller gets the pointer. The dataset still
// owns the object through its unique_ptr: growth of the list does not move it, but its removal
// leaves the pointer dangling. The same goes for the other getters and look-ups here that return
// pointers.
TyufTransponderData* TyufDataset::getTransponder(std::int32_t anIndex)
{
    TyufDatasetReadGuard g(FLock);
    return atOrNull(FTransponders, anIndex);
}

std::int32_t TyufDataset::getMarkerCount()
{
    TyufDatasetReadGuard g(FLock);
    return countOf(FMarkers);
}

// Throws on a bad index, unlike getTransponder, getGamePtr, getVideoStream and GetCamera, which
// give null. Callers that loop up to the count must expect the exception if the list shrinks
// between the two calls.
TyufMarker* TyufDataset::getMarkerPtr(std::int32_t anIndex)
{
    TyufDatasetReadGuard g(FLock);
    return atOrThrow(FMarkers, anIndex, "getMarker");
}

std::int32_t TyufDataset::GetEventCount()
{
    TyufDatasetReadGuard g(FLock);
    return countOf(FEvents);
}

TyufEvent* TyufDataset::GetEvent(std::int32_t anIndex)
{
    TyufDatasetReadGuard g(FLock);
    return atOrThrow(FEvents, anIndex, "GetEvent");
}

std::int32_t TyufDataset::getGroupCount()
{
    TyufDatasetReadGuard g(FLock);
    return countOf(FGroups);
}

TyufGroup* TyufDataset::getGroup(std::int32_t anIndex)
{
    TyufDatasetReadGuard g(FLock);
    return atOrThrow(FGroups, anIndex, "getGroup");
}

std::int32_t TyufDataset::getGameCount()
{
    TyufDatasetReadGuard g(FLock);
    return countOf(FGames);
}

TyufGame* TyufDataset::getGamePtr(std::int32_t anIndex)
{
    TyufDatasetReadGuard g(FLock);
    return atOrNull(FGames, anIndex);
}

// Shares the lenient bounds rule of getGamePtr, so a bad index gives null here too.
IyufGameServices* TyufDataset::getGame(std::int32_t anIndex)
{
    return getGamePtr(anIndex);
}

std::int32_t TyufDataset::getVideoStreamCount()
{
    TyufDatasetReadGuard g(FLock);
    return countOf(FVideoStreams);
}

TyufVideoStream* TyufDataset::getVideoStream(std::int32_t anIndex)
{
    TyufDatasetReadGuard g(FLock);
    return atOrNull(FVideoStreams, anIndex);
}

std::int32_t TyufDataset::GetStitchFileCount()
{
    TyufDatasetReadGuard g(FLock);
    return countOf(FStitchFiles);
}

TyufStitchFile* TyufDataset::GetStitchFile(std::int32_t anIndex)
{
    TyufDatasetReadGuard g(FLock);
    return atOrThrow(FStitchFiles, anIndex, "GetStitchFile");
}

std::int32_t TyufDataset::GetPlayListCount()
{
    TyufDatasetReadGuard g(FLock);
    return countOf(FPlaylists);
}

TyufPlayList* TyufDataset::GetPlaylist(std::int32_t anIndex)
{
    TyufDatasetReadGuard g(FLock);
    return atOrThrow(FPlaylists, anIndex, "GetPlaylist");
}

std::int32_t TyufDataset::GetCameraCount()
{
    TyufDatasetReadGuard g(FLock);
    return countOf(FCameras);
}

TyufCamera* TyufDataset::GetCamera(std::int32_t anIndex)
{
    TyufDatasetReadGuard g(FLock);
    return atOrNull(FCameras, anIndex);
}

std::int32_t TyufDataset::PathCount()
{
    TyufDatasetReadGuard g(FLock);
    return countOf(FPaths);
}

TyufPath* TyufDataset::GetPath(std::int32_t anIndex)
{
    TyufDatasetReadGuard g(FLock);
    return atOrThrow(FPaths, anIndex, "GetPath");
}

std::int32_t TyufDataset::ViewerOptionSetCount()
{
    TyufDatasetReadGuard g(FLock);
    return countOf(FViewerOptionSets);
}

TyufViewerOptionSet* TyufDataset::GetViewerOptionSet(std::int32_t anIndex)
{
    TyufDatasetReadGuard g(FLock);
    return atOrThrow(FViewerOptionSets, anIndex, "GetViewerOptionSet");
}

// ---- look-ups -------------------------------------------------------------------------------------

TyufTransponderData* TyufDataset::GetTransponderByTP(std::int32_t aTPID)
{
    TyufDatasetReadGuard g(FLock);
    // The antenna table supplies the list index, and atOrNull turns an index outside the list into
    // null. Table and list are read under one guard, so they belong to the same state.
    return atOrNull(FTransponders, FAntennas.ListIndexOfTPid(aTPID));
}

TyufTransponderData* TyufDataset::GetTransponderByAtenna(std::uint16_t anAntennaID)
{
    TyufDatasetReadGuard g(FLock);
    // The same two-step way as by TP id, from the antenna id to its record and from there to the
    // list position.
    return atOrNull(FTransponders, FAntennas.AntennaRec(anAntennaID).TPIndex);
}

// Compares without regard to case and takes the first hit in list order, so with duplicate ids the
// earlier transponder wins.
TyufTransponderData* TyufDataset::GetTransponderByExternalID(const QString& anID)
{
    TyufDatasetReadGuard g(FLock);
    for (auto& t : FTransponders)
        if (t->ExternalID().compare(anID, Qt::CaseInsensitive) == 0)
            return t.get();
    return nullptr;
}

TyufTransponderData* TyufDataset::GetTransponderByName(const QString& aName)
{
    TyufDatasetReadGuard g(FLock);
    for (auto& t : FTransponders)
        if (t->GetAthleteName().compare(aName, Qt::CaseInsensitive) == 0)
            return t.get();
    return nullptr;
}

// Searches with the last word of the name and, if that is too short or matches nobody, calls
// itself with the text before it. For "Smit, J" the word "J" is too short, the rest "Smit," ends
// in a comma and gives an empty word, and the next rest "Smit" is finally searched.
TyufTransponderData* TyufDataset::TransponderByLastPartOfName(const QString& aName)
{
    if (aName.isEmpty())
        return nullptr;
    // The last word: the ASCII letters at the end of the name.
    qsizetype start = aName.size();
    // Walks back from the end while letters follow each other; start ends up on the first letter
    // of the word, or at the size of the name if its last character is no letter.
    while (start > 0 && isAsciiLetter(aName[start - 1]))
        --start;
    const QString word = aName.mid(start);
    // Dropping the separator shortens the text in each round, which makes the recursion end at the
    // empty name at the latest. At start 0 nothing is left to try.
    const QString rest = start > 0 ? aName.left(start - 1) : QString(); // without the separator
    // Words of one or two letters, such as initials, would be contained in too many names to be
    // useful.
    if (word.size() < 3)
        return TransponderByLastPartOfName(rest);

    const QString searched = word.trimmed();
    TyufTransponderData* candidate = nullptr;
    TyufTransponderData* preferred = nullptr;
    std::int32_t matches = 0;
    {
        // The block ends the shared hold before the recursion below, which takes the lock anew for
        // its own walk.
        TyufDatasetReadGuard g(FLock);
        for (auto& t : FTransponders) {
            const QString name = t->GetAthleteName();
            // A case-sensitive substring test, so "Smit" also matches "Smits" but not "smit". All
            // matches are counted, as the count decides which candidate is used.
            if (!name.contains(searched, Qt::CaseSensitive))
                continue;
            ++matches;
            candidate = t.get();
            // The first character of the searched name breaks ties. It is still that of the full
            // name in a recursive call, because the rest is a leading piece of it.
            if (!name.isEmpty() && name[0] == aName[0])
                preferred = t.get();
        }
    }
    // A single match is taken whatever its first character. With several, the last one that shares
    // the first character wins, and without such a one simply the last match.
    TyufTransponderData* result = matches > 1 && preferred ? preferred : candidate;
    if (!result && start > 0)
        return TransponderByLastPartOfName(rest);
    return result;
}

TyufGame* TyufDataset::getGameByID(std::int32_t anID)
{
    TyufDatasetReadGuard g(FLock);
    for (auto& game : FGames)
        if (game->ID() == anID)
            return game.get();
    return nullptr;
}

TyufGame* TyufDataset::GameByGUID(const QUuid& aGUID)
{
    TyufDatasetReadGuard g(FLock);
    for (auto& game : FGames)
        if (game->GUID() == aGUID)
            return game.get();
    return nullptr;
}

TyufGame* TyufDataset::GameByName(const QString& aName)
{
    TyufDatasetReadGuard g(FLock);
    for (auto& game : FGames)
        if (game->Name().compare(aName, Qt::CaseInsensitive) == 0)
            return game.get();
    return nullptr;
}

// A code whose first four characters cannot be read as hexadecimal is looked up as game id 0
// rather than rejected, in contrast to GetGamePartByCode.
TyufGame* TyufDataset::GetGameByPartCode(const QString& aPartCode)
{
    return getGameByID(hexField(aPartCode, 0).value_or(0));
}

// The code holds the game id in characters 0 to 3 and the part id in characters 4 to 7, both
// hexadecimal. "001A0003" means part 3 of game 26. Further characters are ignored, and a field
// that cannot be read gives null.
TyufGamePart* TyufDataset::GetGamePartByCode(const QString& aPartCode)
{
    const auto gameID = hexField(aPartCode, 0);
    const auto partID = hexField(aPartCode, 4);
    if (!gameID || !partID)
        return nullptr;
    TyufGame* game = getGameByID(*gameID);
    if (!game)
        return nullptr;
    // Part ids are not list positions, so the id is translated first; a negative index stands for
    // an unknown part.
    const std::int32_t index = game->GetPartIndex(*partID);
    return index < 0 ? nullptr : game->GetPartPtr(index);
}

TyufGroup* TyufDataset::getGroupByID(std::int32_t anID)
{
    TyufDatasetReadGuard g(FLock);
    for (auto& group : FGroups)
        if (group->ID() == anID)
            return group.get();
    return nullptr;
}

TyufGroup* TyufDataset::getGroupByGUID(const QString& aGUID)
{
    TyufDatasetReadGuard g(FLock);
    for (auto& group : FGroups)
        if (group->GUID() == aGUID)
            return group.get();
    return nullptr;
}

// Takes the id as a Variant and compares it as a double, so a fractional value such as 3.5 matches
// no group instead of being rounded to one. gtNone acts as a wildcard for the type.
TyufGroup* TyufDataset::findGroupByID(const Variant& anID, TyufGroupType aGroupType)
{
    const std::optional<double> id = anID.toDouble();
    if (anID.isNull() || !id)
        return nullptr;
    TyufDatasetReadGuard g(FLock);
    for (auto& group : FGroups)
        if (group->ID() == *id && (aGroupType == gtNone || group->GroupType() == aGroupType))
            return group.get();
    return nullptr;
}

// Searches from the end, so of several groups with one name the most recently placed in the list
// is found. The comparison is exact, upper and lower case included, whereas GameByName ignores
// case.
TyufGroup* TyufDataset::GroupByName(const QString& aName)
{
    TyufDatasetReadGuard g(FLock);
    for (auto it = FGroups.rbegin(); it != FGroups.rend(); ++it)
        if ((*it)->getGroupName() == aName)
            return it->get();
    return nullptr;
}

// Gives the first marker with this id; getMarkerByID gives the last. The two differ as soon as an
// id occurs twice.
TyufMarker* TyufDataset::findMarkerByID(std::int32_t anID)
{
    TyufDatasetReadGuard g(FLock);
    for (auto& m : FMarkers)
        if (m->ID() == anID)
            return m.get();
    return nullptr;
}

TyufMarker* TyufDataset::getMarkerByID(std::int32_t anID)
{
    TyufDatasetReadGuard g(FLock);
    for (auto it = FMarkers.rbegin(); it != FMarkers.rend(); ++it)
        if ((*it)->ID() == anID)
            return it->get();
    return nullptr;
}

TyufMarker* TyufDataset::findMarkerByGUID(const QUuid& aGUID)
{
    TyufDatasetReadGuard g(FLock);
    for (auto& m : FMarkers)
        if (m->GUID() == aGUID)
            return m.get();
    return nullptr;
}

// Needs FMarkers in ascending order of time: the walk stops at the first later marker, so one
// placed out of order behind it would be missed. Of several markers at the same millisecond the
// first is taken.
TyufMarker* TyufDataset::findMarkerByTime(std::int32_t aTimeInMS)
{
    TyufDatasetReadGuard g(FLock);
    for (auto& m : FMarkers) {
        if (m->TimeposInMS() == aTimeInMS)
            return m.get();
        if (m->TimeposInMS() > aTimeInMS)
            break;
    }
    return nullptr;
}

TyufEvent* TyufDataset::findEventByID(std::int32_t anID)
{
    TyufDatasetReadGuard g(FLock);
    for (auto& e : FEvents)
        if (e->ID() == anID)
            return e.get();
    return nullptr;
}

TyufVideoStream* TyufDataset::GetVideoStreamByID(std::int32_t anID)
{
    TyufDatasetReadGuard g(FLock);
    for (auto& s : FVideoStreams)
        if (s->ID() == anID)
            return s.get();
    return nullptr;
}

TyufVideoStream* TyufDataset::GetVideoStreamByCameraIndex(std::int32_t aCameraIndex)
{
    TyufDatasetReadGuard g(FLock);
    for (auto& s : FVideoStreams)
        if (s->CameraIndex() == aCameraIndex)
            return s.get();
    return nullptr;
}

TyufStitchFile* TyufDataset::GetStitchFileByID(std::int32_t anID)
{
    TyufDatasetReadGuard g(FLock);
    for (auto& s : FStitchFiles)
        if (s->ID() == anID)
            return s.get();
    return nullptr;
}

// Falls back to the root playlist for ids below 1 and for ids it does not find, so a caller cannot
// tell an unknown id from the root by a null result.
TyufPlayList* TyufDataset::GetPlayListByID(std::int32_t anID)
{
    if (anID < 1)
        return FPlayListRoot.get();
    TyufDatasetReadGuard g(FLock);
    for (auto it = FPlaylists.rbegin(); it != FPlaylists.rend(); ++it)
        if ((*it)->ID() == anID)
            return it->get();
    return FPlayListRoot.get();
}

TyufCamera* TyufDataset::GetCameraByID(std::int32_t anID)
{
    TyufDatasetReadGuard g(FLock);
    for (auto& c : FCameras)
        if (c->ID() == anID)
            return c.get();
    return nullptr;
}

TyufCamera* TyufDataset::GetCameraByIndex(std::int32_t aCameraIndex)
{
    TyufDatasetReadGuard g(FLock);
    for (auto& c : FCameras)
        if (c->CameraIndex() == aCameraIndex)
            return c.get();
    return nullptr;
}

TyufViewerOptionSet* TyufDataset::ViewerOptionByID(std::int32_t anID)
{
    TyufDatasetReadGuard g(FLock);
    for (auto& s : FViewerOptionSets)
        if (s->ID() == anID)
            return s.get();
    return nullptr;
}

TyufViewerOptionSet* TyufDataset::ViewerOptionByName(const QString& aName)
{
    TyufDatasetReadGuard g(FLock);
    for (auto& s : FViewerOptionSets)
        if (s->Description() == aName)
            return s.get();
    return nullptr;
}

// Visualisations belong to groups, so the walk goes through all of them; the guard held outside
// both loops keeps the groups in place meanwhile.
TyufVisualisation* TyufDataset::VisualisationByID(std::int32_t anID)
{
    TyufDatasetReadGuard g(FLock);
    for (auto& group : FGroups)
        for (std::int32_t i = 0; i < group->VisualisationCount(); ++i)
            if (TyufVisualisation* v = group->GetVisualisation(i); v->ID() == anID)
                return v;
    return nullptr;
}

// ---- queries by time and team ------------------------------------------------------------------------

TyufGame* TyufDataset::ActiveGame(std::int32_t aTimeInMS)
{
    TyufDatasetReadGuard g(FLock);
    // A game that has not ended matches at any time, even one before its begin, and hides later
    // games in the list. Ended games match with both limits included, unlike in PlayerInTeam,
    // where the end time is excluded.
    for (auto& game : FGames)
        if (!game->GameIsEnded() || (game->BeginTimeInMS() <= aTimeInMS && aTimeInMS <= game->EndTimeInMS()))
            return game.get();
    return nullptr;
}

IyufGameServices* TyufDataset::GameByTime(std::int32_t aTimeInMS)
{
    return ActiveGame(aTimeInMS);
}

// Gives the id of the team the transponder plays in at that time, or 0 for none. If an overlapping
// game does not have the transponder in a team, the next game in the list is tried.
std::int32_t TyufDataset::PlayerInTeam(std::int32_t aTimeInMS, std::int32_t aTransponderID)
{
    // Keeps ids outside 0 to cMaxTransponderID - 1 away from the member sets.
    if (aTransponderID < 0 || aTransponderID >= cMaxTransponderID)
        return 0;
    TyufDatasetReadGuard g(FLock);
    for (auto& game : FGames) {
        // The end is exclusive, so back-to-back games do not overlap. With games from 0 to 60000
        // and from 60000 to 120000, time 60000 belongs to the second alone.
        if (!(game->BeginTimeInMS() <= aTimeInMS && aTimeInMS < game->EndTimeInMS()))
            continue;
        for (TyufGroup* team : game->FTeams)
            if (team->MemberSet().contains(aTransponderID))
                return team->ID();
    }
    return 0;
}

// The first team found with the first transponder decides: if the second is not in it, the answer
// is false without a look at later games. An id out of range on either side also gives false.
bool TyufDataset::InSameTeam(std::int32_t aTimeInMS, std::int32_t aTransponderID1, std::int32_t aTransponderID2)
{
    if (aTransponderID1 < 0 || aTransponderID1 >= cMaxTransponderID)
        return false;
    TyufDatasetReadGuard g(FLock);
    for (auto& game : FGames) {
        if (!(game->BeginTimeInMS() <= aTimeInMS && aTimeInMS < game->EndTimeInMS()))
            continue;
        for (TyufGroup* team : game->FTeams)
            if (team->MemberSet().contains(aTransponderID1))
                return aTransponderID2 >= 0 && aTransponderID2 < cMaxTransponderID &&
                       team->MemberSet().contains(aTransponderID2);
    }
    return false;
}

std::int32_t TyufDataset::NumberGames(TyufGameType aGameType)
{
    TyufDatasetReadGuard g(FLock);
    return static_cast<std::int32_t>(
        std::count_if(FGames.begin(), FGames.end(), [aGameType](const auto& game) { return game->GetGameType() == aGameType; }));
}

// Finds the marker nearest to the time, strictly within the range. For time 1000 and range 500,
// markers at 500 and 1500 do not count; a range of 0 finds nothing, not even an exact hit.
TyufMarker* TyufDataset::FindClosestMarker(std::int32_t aTimeInMS, std::int32_t aRange)
{
    TyufDatasetReadGuard g(FLock);
    TyufMarker* best = nullptr;
    std::int64_t bestDistance = 0;
    // In 64 bits, so that adding or subtracting the range cannot overflow near the limits of the
    // 32-bit time.
    const std::int64_t t = aTimeInMS;
    for (auto& m : FMarkers) {
        const std::int64_t pos = m->TimeposInMS();
        // Relies on the ascending marker order: from here on the markers can only be further away.
        if (pos > t + aRange)
            break;
        if (pos <= t - aRange || pos >= t + aRange)
            continue;
        const std::int64_t d = std::abs(pos - t);
        // The strict comparison keeps the earlier marker on a tie. With time 1000 and markers at
        // 700 and 1300, the one at 700 stays.
        if (!best || d < bestDistance) {
            best = m.get();
            bestDistance = d;
        }
    }
    return best;
}

// Looks at both ends of every game part and names the nearest, prefixed with the translated word
// for begin or end. Here the range is inclusive, and the text stays empty if no end lies within
// it.
QString TyufDataset::FindClosestGamePartName(std::int32_t aTimeInMS, std::int32_t aRange)
{
    TyufDatasetReadGuard g(FLock);
    QString result;
    // One more than the range, so that an end exactly at the range still passes the strict
    // comparison below. On equal distances the first found stays, so the begin of a part goes
    // before its own end.
    std::int64_t best = std::int64_t(aRange) + 1;
    for (auto& game : FGames)
        for (auto& part : game->FParts) {
            const std::int64_t dBegin = std::abs(std::int64_t(part->BeginTimeInMS()) - aTimeInMS);
            if (dBegin <= aRange && dBegin < best) {
                best = dBegin;
                result = QCoreApplication::translate("TyufDataset", "Begin") + QLatin1Char(' ') + part->PartName();
            }
            const std::int64_t dEnd = std::abs(std::int64_t(part->EndTimeInMS()) - aTimeInMS);
            if (dEnd <= aRange && dEnd < best) {
                best = dEnd;
                result = QCoreApplication::translate("TyufDataset", "End") + QLatin1Char(' ') + part->PartName();
            }
        }
    return result;
}

// Takes the front of the list as the lowest time, which holds as long as FMarkers is sorted.
// Without markers the span starts at 0, and FindMarkerHighestTime then ends it at the dataset's
// duration.
std::int32_t TyufDataset::FindMarkerLowestTime()
{
    TyufDatasetReadGuard g(FLock);
    return FMarkers.empty() ? 0 : FMarkers.front()->TimeposInMS();
}

std::int32_t TyufDataset::FindMarkerHighestTime()
{
    TyufDatasetReadGuard g(FLock);
    return FMarkers.empty() ? DurationInMS() : FMarkers.back()->TimeposInMS();
}

// Walks back from the end, so with sorted markers the first hit is the latest start marker. One
// exactly at the given time does not count, and -1 stands for none.
std::int32_t TyufDataset::LastStartMarkerTimeInMS(std::int32_t aTimeInMS) const
{
    TyufDatasetReadGuard g(FLock);
    for (auto it = FMarkers.rbegin(); it != FMarkers.rend(); ++it)
        if ((*it)->MarkerType() == mktStart && (*it)->TimeposInMS() < aTimeInMS)
            return (*it)->TimeposInMS();
    return -1;
}

TyufVideoStream* TyufDataset::FirstVideoStreamByTime(std::int32_t aTimeInMS)
{
    TyufDatasetReadGuard g(FLock);
    for (auto& s : FVideoStreams) {
        const std::int64_t videoTime = std::int64_t(aTimeInMS) + s->OffsetInMS();
        // Session time plus offset is the position in the video, and it must lie strictly after 0.
        // With offset -5000 and duration 60000, session times 5001 to 64999 match. A stored
        // duration of 0 sets no upper limit.
        if (videoTime > 0 && (s->DurationInMS() == 0 || videoTime < s->DurationInMS()))
            return s.get();
    }
    return nullptr;
}

// Appends one entry per transponder in list order and does not clear aList. Entry and transponder
// share an index only if the caller passes an empty list.
void TyufDataset::GetLongAvaragePositions(std::int32_t aBeginInMS, std::int32_t anEndInMS,
                                          std::vector<RyufCalculatedPosition>& aList)
{
    TyufDatasetReadGuard g(FLock);
    for (auto& t : FTransponders)
        aList.push_back(t->CalcLongAvgPos(aBeginInMS, anEndInMS));
}

// ---- composite edits -----------------------------------------------------------------------------------

TyufGame* TyufDataset::AddGameFromParts(TyufGame* aSource, std::int32_t aTeamClass)
{
    // The match is created before the source is checked, so a null source still yields a new match
    // without copied parts. Growth of the game list does not invalidate aSource, because the games
    // are held by unique_ptr.
    TyufGame* match = addGame(0, gameMatch, 2, QString());
    if (!aSource)
        return match;
    // The chaining below compares neighbours, so the parts must be in order first.
    aSource->SortParts();
    const std::int32_t count = aSource->GetPartCount();
    for (std::int32_t i = 1; i < count; ++i) {
        // Counts how many parts follow part i with a gap of at most 1000 ms each. If one ends at
        // 60000, the next still belongs to the chain when it begins at 61000, but not at 61001.
        std::int32_t chained = 0;
        while (i + chained + 1 < count) {
            TyufGamePart* cur = aSource->GetPartPtr(i + chained);
            TyufGamePart* next = aSource->GetPartPtr(i + chained + 1);
            if (std::int64_t(cur->EndTimeInMS()) < std::int64_t(next->BeginTimeInMS()) - 1000)
                break;
            ++chained;
        }
        // Four or five parts in a row become one part of the match, from the begin of the first to
        // the end of the last. A count of 3 from i = 1 joins parts 1 to 4.
        if (chained == 3 || chained == 4) {
            TyufGamePart* first = aSource->GetPartPtr(i);
            TyufGamePart* last = aSource->GetPartPtr(i + chained);
            match->AddPart(QStringLiteral("Part %1").arg(match->GetPartCount()), -1, first->BeginTimeInMS(),
                           last->EndTimeInMS(), false);
            // Skips the parts just joined; together with the loop's own step the walk goes on
            // behind the chain.
            i += chained;
        }
    }
    // aTeamClass counts from 1, so 1 fills the match's first team and 2 its second, both from the
    // source's first team. With 0 no members are copied.
    if (aTeamClass != 0)
        if (TyufGroup* sourceTeam = aSource->GetTeam(0))
            if (TyufGroup* target = match->GetTeam(aTeamClass - 1))
                for (std::int32_t m = 0; m < sourceTeam->getMemberCount(); ++m)
                    target->NewMember(sourceTeam->GetMember(m)->TransponderID());
    return match;
}

// Copies a game with its parts cut into pieces of the given length, numbered through across all
// source parts. The part at index 0 is not cut or copied.
TyufGame* TyufDataset::AddGameWithParts(TyufGame* aSource, std::int32_t aPartLengthInMinutes)
{
    if (!aSource)
        return nullptr;
    TyufGame* game = addGame(aSource->BeginTimeInMS(), aSource->GetGameType(), aSource->GetTeamCount(), aSource->Name());
    game->SetInitialized(false);
    // Restores the initialized state and marks the game changed on every way out, also when an
    // exception leaves the function halfway.
    struct Finish {
        TyufGame* g;
        ~Finish()
        {
            g->SetInitialized(true);
            g->SetChanged(true);
        }
    } finish{game};

    game->SetEndTimeInMS(aSource->EndTimeInMS());
    const std::int64_t d = std::int64_t(aPartLengthInMinutes) * 60000;
    std::int32_t number = 0;
    for (std::int32_t i = 1; i < aSource->GetPartCount(); ++i) {
        TyufGamePart* part = aSource->GetPartPtr(i);
        const std::int64_t e = part->EndTimeInMS();
        std::int64_t begin = part->BeginTimeInMS();
        // Cuts pieces while more than 1.9 lengths remain, so the last piece is longer than nine
        // tenths of a length instead of a small leftover. With 10 minutes, 45 minutes become 10,
        // 10, 10 and 15, and 39.5 become 10, 10, 10 and 9.5. A length of 0 or less would loop
        // without end, so such parts are taken whole.
        if (d > 0)
            while (begin + 2 * d < e + d / 10) {
                game->AddPart(QStringLiteral("Part %1").arg(++number), -1, static_cast<std::int32_t>(begin),
                              static_cast<std::int32_t>(begin + d), true);
                begin += d;
            }
        game->AddPart(QStringLiteral("Part %1").arg(++number), -1, static_cast<std::int32_t>(begin),
                      static_cast<std::int32_t>(e), true);
    }
    for (std::int32_t t = 0; t < game->GetTeamCount(); ++t)
        if (TyufGroup* source = aSource->GetTeam(t))
            game->GetTeam(t)->AssignFromOther(*source);
    return game;
}

// Hands an athlete's data from one vest to another: between transponders of the dataset if the new
// vest is among them, else between entries of the recording being prepared. It copies rather than
// swaps, so the old vest keeps its data.
void TyufDataset::ChangeAthletesVest(const QString& anOldVestID, const QString& aNewVestID)
{
    TyufTransponderData* oldT = nullptr;
    TyufTransponderData* newT = nullptr;
    {
        TyufDatasetReadGuard g(FLock);
        for (auto& t : FTransponders) {
            if (!oldT && t->VestID() == anOldVestID)
                oldT = t.get();
            if (!newT && t->VestID() == aNewVestID)
                newT = t.get();
            if (oldT && newT)
                break;
        }
    }
    // The setters run after the shared guard is gone: a thread that holds the lock shared and then
    // asks for it exclusively gets std::logic_error.
    if (newT) {
        // If the new vest is known but the old one is not, nothing happens; the prepared recording
        // is not tried.
        if (!oldT)
            return;
        newT->SetAthleteName(oldT->GetAthleteName());
        newT->SetAthleteCategory(oldT->AthleteCategory());
        newT->SetAthleteMaxHeartbeat(oldT->StoredAthleteMaxHeartbeat());
        newT->SetAthleteMaxSpeed(oldT->GetAthleteMaxSpeed());
        newT->SetAthleteMaxAcceleration(oldT->GetAthleteMaxAcceleration());
        newT->SetAthleteMaxDeceleration(oldT->GetAthleteMaxDeceleration());
        newT->SetAthleteMaxPowerWkg(oldT->AthleteMaxPowerWkg());
        newT->SetAthleteHeight(oldT->AthleteHeight());
        newT->SetAthleteWeight(oldT->GetAthleteWeight());
        newT->SetAthleteFTP(oldT->AthleteFTP());
        newT->SetAthleteFTPtime(oldT->AthleteFTPtime());
        newT->SetAthleteColor(oldT->GetAthleteColor());
        newT->SetAthletePreferredArm(oldT->AthletePreferredArm());
        // The player id is passed on only when both sides have a database record.
        if (newT->DBTransponder() && oldT->DBTransponder())
            newT->DBTransponder()->SetPlrID(oldT->DBTransponder()->FPlrID());
        return;
    }
    RyufPrepareRecording* recording = PrepareRec();
    if (!recording)
        return;
    RyufPrepareTransponder* oldP = recording->TransponderByVest(anOldVestID);
    RyufPrepareTransponder* newP = recording->TransponderByVest(aNewVestID);
    if (!oldP || !newP)
        return;
    newP->AthleteName = oldP->AthleteName;
    newP->PlrId = oldP->PlrId;
    newP->MaxHB = oldP->MaxHB;
    newP->TeamID = oldP->TeamID;
    newP->ShortcutChar = oldP->ShortcutChar;
}

// Moves whatever carries this GUID, looking at markers first and then at the begin and end of
// every game part; false means that nothing carries it. The GUIDs are compared as text, so aGUID
// must be spelled just as GUIDToString writes it.
bool TyufDataset::ChangeEventTimeStamp(const QString& aGUID, double aDateTime)
{
    std::int32_t t = FTimes.SessionTimeOf(aDateTime);
    // A time beyond the end of the session is pulled back to its duration.
    t = std::min(t, DurationInMS());
    TyufMarker* marker = nullptr;
    {
        TyufDatasetReadGuard g(FLock);
        for (auto& m : FMarkers)
            if (GUIDToString(m->GUID()) == aGUID) {
                marker = m.get();
                break;
            }
    }
    if (marker) {
        // Done outside the guard, since a change of the marker may need the lock exclusively.
        marker->setTimepos(t);
        return true;
    }
    for (std::int32_t gi = 0; gi < getGameCount(); ++gi) {
        TyufGame* game = getGamePtr(gi);
        for (std::int32_t pi = 0; pi < game->GetPartCount(); ++pi) {
            TyufGamePart* part = game->GetPartPtr(pi);
            if (GUIDToString(part->BeginGUID()) == aGUID) {
                part->SetBeginTimeInMS(t);
                return true;
            }
            if (GUIDToString(part->EndGUID()) == aGUID) {
                part->SetEndTimeInMS(t);
                return true;
            }
        }
    }
    return false;
}

// Takes the lock exclusively because list positions change. Pointers to events stay valid, as only
// the owning unique_ptrs move, but an index fetched earlier may now mean another event.
void TyufDataset::EventsSortOnTime()
{
    TyufDatasetWriteGuard g(FLock);
    std::stable_sort(FEvents.begin(), FEvents.end(), [](const auto& a, const auto& b) {
        // Events with the same start are ordered by descending kind; the stable sort leaves those
        // equal in both in their previous order.
        if (a->TimeStart() != b->TimeStart())
            return a->TimeStart() < b->TimeStart();
        return a->EventKind() > b->EventKind();
    });
}

void TyufDataset::ForceTelemetryToSwissTiming()
{
    FSettings.SetUseTelemetryIDs(true);
    TyufDatasetReadGuard g(FLock);
    for (auto& t : FTransponders)
        t->ForceTelemetryToSwissTiming();
}

// Sets the start time first, because the training times are worked out afterwards through FTimes.
// Without games the training times stay as they were.
void TyufDataset::SetDatasetDetails(double aStartDateTime, std::int32_t aDurationInMS, bool aFirstSampleSet)
{
    FTimes.SetTimestampDays(aStartDateTime);
    TyufGame* earliest = nullptr;
    TyufGame* latest = nullptr;
    {
        TyufDatasetReadGuard g(FLock);
        // Begin and end are searched separately, since the game that starts first need not be the
        // one that ends last. Once there is a game both pointers are set, so testing one of them
        // is enough below.
        for (auto& game : FGames) {
            if (!earliest || game->BeginTimeInMS() < earliest->BeginTimeInMS())
                earliest = game.get();
            if (!latest || game->EndTimeInMS() > latest->EndTimeInMS())
                latest = game.get();
        }
    }
    if (earliest) {
        SetBeginTraining(FTimes.TimeOfDay(earliest->BeginTimeInMS()));
        SetEndTraining(FTimes.TimeOfDay(latest->EndTimeInMS()));
    }
    SetDurationInMS(aDurationInMS);
    FTimes.SetFirstSampleSet(aFirstSampleSet);
    FTimes.SetTimeStampSet(true);
}

} // namespace yuf
