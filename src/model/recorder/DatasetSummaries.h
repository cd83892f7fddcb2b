#pragma once
// The summaries of a session that the web interface shows: its events (markers, begins and ends
// of exercises and game parts), the tree of exercises and parts with per-player figures of one
// part, and the speed and heart-rate curve of one transponder. The web interface keeps the summary
// objects between requests; these fill them in place. Main thread only.
//
// "Now", the last time a summary shows: the duration while the dataset records (for the curve the
// transponder's last live index update), otherwise the play position.

#include "model/dataset/Dataset.h"
#include "model/seams/LiveOutputs.h"
#include "shared/types/SummaryTypes.h"

#include <QString>

#include <cstdint>

namespace yuf {

// Rebuilds the event list: markers up to now, then per game the begin (and, once ended, the end)
// of each part that began by now; a game's whole-game part only when it is its single part.
void GetEventInfo(TyufDataset& aDataset, IyufEventInfo* anEventInfo);

// Updates the exercise tree in place (exercises by GUID, parts by id; entries that no longer
// exist are removed) and, for the part named by the GUID and part id, the player figures. With
// player data asked for and no part named (empty GUID or part -1) the latest exercise and part
// begun by now are chosen and handed back.
void GetExerciseInfo(TyufDataset& aDataset, IyufDataSetInfo& aDataSetInfo, bool aPlayerData,
                     QString& anExerciseGUID, std::int32_t& aPartID);

// The curve of the transponder the info names: at most about 1000 points at steps of at least
// 100 ms, each with the largest speed since the previous point and that slot's heart rate, then a
// point at the end. A closed span (end set) is rebuilt only when the info was modified.
void GetSpeedAndHeartbeat(TyufDataset& aDataset, IyufSpeedAndHeartbeatInfo& anInfo);

} // namespace yuf
