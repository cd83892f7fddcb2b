#pragma once
// What the web interface and the desktop clients add to a session while it is recorded: markers,
// the begin and end of exercises, a corrected event time, a game edited in a client and the athlete
// details of a transponder edited in a client. The recorder hands them over only while its dataset
// records. Main thread only.
//
// Exercises: a begin closes every open game and part and opens a part in the exercise named by its
// GUID (a new exercise game when none has it), so at most one exercise part is open at a time; an
// end closes the open part of the last open game, or of the exercise named by its GUID or text, or
// (none found) makes a closed exercise from the end of the last part up to the event.

#include "model/dataset/Dataset.h"
#include "shared/types/Records.h"

#include <cstdint>

namespace yuf {

// The session time of an event: from its measurement stamp (0.1 ms) when it has one, else from
// its date-time (at most the duration), else the current duration.
std::int32_t EventSessionTime(TyufDataset& aDataset, const RyufEventFromWeb& anEvent);

// A marker, an exercise begin or end, or (gpetAny) a time change of the event with that GUID.
void HandleGamePartEvent(TyufDataset& aDataset, const RyufEventFromWeb& anEvent);

// The dataset's game with the client game's GUID (a new game when none has it) takes over
// everything of the client's game.
TyufGame* HandleGameFromOther(TyufDataset& aDataset, TyufGame& aGame);

// The dataset's transponder of the client transponder's first antenna takes over its athlete
// data (nothing when there is none); with live storage its database row is saved.
TyufTransponderData* HandleTransponderFromOther(TyufDataset& aDataset, TyufTransponderData& aTransponder);

} // namespace yuf
