#pragma once
// The prepared recordings (with the transponder inventory) and the measurement pitches as the
// session dataset asks for them, served by the preparation and pitch tables.

#include "model/seams/DatasetTables.h"

#include <memory>

namespace yuf {

std::unique_ptr<IyufdbPrepareRecordings> CreatePrepareRecordingsSeam(TyufDatabase* db);
std::unique_ptr<IyufDBMeasurementPitches> CreateMeasurementPitchesSeam(TyufDatabase* db);

} // namespace yuf
