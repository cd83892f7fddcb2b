#pragma once
// What the session dataset offers the objects it owns (transponders first of all), by concern:
// the session itself (DatasetSession.h), the measurement settings (DatasetSettings.h), change
// notices with the lap and sector hand-over (DatasetNotices.h), the factories of objects that
// higher layers make (DatasetFactories.h), the position statistics (DatasetStatistics.h) and the
// group and game look-ups (GroupServices.h).
//
// The session dataset (a higher layer) implements this interface. Every accessor returns the same
// object for the dataset's whole life, so items may keep what it returns; items keep a plain
// pointer to the dataset, which outlives them. A stand-in for tests implements the concerns its
// test uses and leaves the optional ones absent.

#include "model/seams/DatasetFactories.h"
#include "model/seams/DatasetNotices.h"
#include "model/seams/DatasetSession.h"
#include "model/seams/DatasetSettings.h"
#include "model/seams/DatasetStatistics.h"

namespace yuf {

class IyufDatasetGroupServices;

class IyufDatasetServices {
public:
    virtual ~IyufDatasetServices() = default;

    virtual IyufDatasetSession& Session() = 0;
    virtual IyufDatasetSettings& Settings() = 0;
    // nullptr: changes, laps and summaries are reported to nobody.
    virtual IyufDatasetNotices* Notices() { return nullptr; }
    // nullptr: transponders get the null calculation, no database rows and no split.
    virtual IyufDatasetFactories* Factories() { return nullptr; }
    // nullptr: the position statistics are not counted.
    virtual TyufDatasetStatistics* Statistics() { return nullptr; }
    // nullptr for a dataset without groups and games.
    virtual IyufDatasetGroupServices* GroupServices() { return nullptr; }
};

} // namespace yuf
