#pragma once
// Between the session model and the database tables: a stored athlete copied onto a transponder of
// a dataset, a dataset's properties stored, and one transponder's analysis stored as one result
// with its rows in the result tables.
//
//   PlayerToTransponder(*athlete, *transponder, nrpFirstLast);
//   TyufDatasetToDatabase::SavePropertiesToDB(db, dataset, false);   // settles the id by files
//   const int failedStep = TyufDatasetToDatabase::AddAnalyzed(db, calculation);   // 0: stored

#include "shared/util/Utils.h"

#include <cstdint>

namespace yuf {

class IyufCalculationResults;
class TyufDatabase;
class TyufDataset;
class TyufdbDatasetAnalyzing;
class TyufdbPlayer;
class TyufTransponderData;

// Copies the athlete's shirt number, maxima (not the deceleration), name in the given form,
// category, weight, colour, height, arm and recon onto the transponder; the system id only when
// the athlete has one; the role only when the transponder has none, and then also to its member
// in every group of its dataset that has a member of it without a role.
void PlayerToTransponder(const TyufdbPlayer& aPlayer, TyufTransponderData& aTransponder,
                         TyufNameRepresenting aNameRepresenting);

class TyufDatasetToDatabase {
public:
    // Stores the dataset's properties (TyufdbDatasetProperties): the id is settled against other
    // sessions' files unless the database's values are to be overwritten. Raises on errors.
    static void SavePropertiesToDB(TyufDatabase* aDatabase, TyufDataset& aDataset, bool aOverwriteDBValues);
    // Marks the definition as run on the dataset now. Raises on errors.
    static void InitAnalyzing(TyufDatabase* aDatabase, std::int32_t aDBDtsID, std::int32_t aAnalyzeID);
    // The distance, high-intensity and acceleration-deceleration game-speed results of the
    // calculation under the result. Raises on errors.
    static void SaveGameSpeedToDatabase(TyufdbDatasetAnalyzing& lAnalyzing, std::int32_t aTaID,
                                        const IyufCalculationResults& aCalculation);
    // Stores the calculation as one TP_ANALYZED row with its child rows. 0 when all was stored,
    // else the number of the step (1 to 19) in which a database or calculation error stopped it
    // (reported as a silent crash report); rows posted before stay.
    static std::int32_t AddAnalyzed(TyufDatabase* aDatabase, IyufCalculationResults& aCalculation);
};

} // namespace yuf
