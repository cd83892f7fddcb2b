#pragma once
// The objects that a session dataset makes for its items through higher layers: the analysis
// calculation of a transponder, its database rows, and new transponders (the split of one).
//
// The session dataset (a higher layer) implements it. createCalculation is called from parallel
// rebuild tasks as well and must be safe to call from any thread.

#include "model/seams/Calculation.h"
#include "model/seams/DatabaseRows.h"

#include <cstdint>
#include <memory>

namespace yuf {

class TyufTransponderData;
class IyufTransponderData;

class IyufDatasetFactories {
public:
    virtual ~IyufDatasetFactories() = default;

    // The analysis calculation of one transponder (never nullptr; a dataset without analysis
    // returns a TyufNullCalculation).
    virtual std::unique_ptr<IyufCalculation> createCalculation(IyufTransponderData& transponder,
                                                               IyufdbAnalyzeDef* analyzeDef,
                                                               TyufCheckIsCanceled checkIsCanceled,
                                                               bool readingFromStream) = 0;
    // A new transponder row on the dataset's database; nullptr without a database.
    virtual std::unique_ptr<IyufdbTransponder> createDBTransponder() = 0;
    // A new live position row for (dataset id, TPid); nullptr without a database.
    virtual std::unique_ptr<IyufdbPosition> createDBPosition(std::int32_t dtsID, std::int32_t tpID) = 0;
    // The transponder of an antenna id, creating, numbering and configuring one when the antenna is
    // not yet mapped; nullptr for a dataset that cannot add transponders.
    virtual TyufTransponderData* AddTransponder(std::uint16_t antennaID, TyufTransponderData* prepared,
                                                std::int32_t playerID) = 0;
};

} // namespace yuf
