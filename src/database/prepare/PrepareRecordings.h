#pragma once
// The table collections of prepared recordings: TyufdbPrepareRecordings lists, opens, saves and
// deletes preparations and loads and saves their child lists; it also builds the transponder
// settings texts handed to the measurement systems and swaps two athletes' vests.
//
// Each save of a child list replaces all rows of the preparation in that table, in one
// transaction: when a write fails part-way the stored rows stay as they were.
//
//   TyufdbPrepareRecordings preparations(db);
//   preparations.GetAll(true, true);                         // active ones for today
//   if (TyufPrepareRecording* prc = preparations.OpenPrc(id)) {
//       preparations.GetTPAndAntennaIDs(prc);                // transponders with their antennas
//       preparations.GetCameraSetup(prc);
//       preparations.GetExercises(prc);
//   }

#include "database/inventory/AvailableTransponders.h"
#include "database/prepare/PrepareRows.h"

#include <QStringList>

#include <memory>

namespace yuf {

class TyufPrepareSections : public TyufGenericDatabaseObject<TyufPrepareSection> {
public:
    explicit TyufPrepareSections(TyufDatabase* aDatabase) : TyufGenericDatabaseObject(aDatabase) {}
    // Replaces aList (the own list when nullptr) with the sections of aPrcID, each with copies of
    // its cameras in follow order (none for aPrcID 0).
    void RetreiveByPreparation(std::int32_t aPrcID, List* aList = nullptr);
    void DeleteByPreparation(std::int32_t aPrcID);
};

class TyufPrepareCameras : public TyufGenericDatabaseObject<TyufPrepareCamera> {
public:
    explicit TyufPrepareCameras(TyufDatabase* aDatabase) : TyufGenericDatabaseObject(aDatabase) {}
    // Replaces aList (the own list when nullptr) with the cameras of aPrcID by section and order.
    void RetreiveByPreparation(std::int32_t aPrcID, List* aList = nullptr);
    void DeleteByPreparation(std::int32_t aPrcID);
};

class TyufDBPrepareExercises : public TyufGenericDatabaseObject<TyufDBPrepareExercise> {
public:
    explicit TyufDBPrepareExercises(TyufDatabase* aDatabase) : TyufGenericDatabaseObject(aDatabase) {}
    // Replaces aList with the planned exercises of aPrcID in running order, named after their
    // exercise type (exercises whose type is missing are left out).
    void RetreiveByPreparation(std::int32_t aPrcID, List* aList = nullptr);
    // Replaces the stored exercises of aPrcID with aList (each taking aPrcID).
    void SaveAll(std::int32_t aPrcID, List& aList);
    void DeleteByPreparation(std::int32_t aPrcID);
};

class TyufdbPrepareRecordings : public TyufGenericDatabaseObject<TyufPrepareRecording> {
public:
    explicit TyufdbPrepareRecordings(TyufDatabase* aDatabase);
    ~TyufdbPrepareRecordings() override;

    // A new active preparation in the list; it has no key until it is saved (Save).
    TyufPrepareRecording* AddPrepareRecording();
    // Empties the list and the inventory list.
    void Clear();
    // Replaces the list, by description: with aOnlyToday those dated today or undated, with
    // aActiveOnly only active ones. The inventory is loaded again too.
    void GetAll(bool aActiveOnly, bool aOnlyToday);
    // Replaces the list with the preparation aPrcID and returns it (nullptr when there is none).
    TyufPrepareRecording* OpenPrc(std::int32_t aPrcID);
    TyufPrepareRecording* PrepareRecordingByID(std::int32_t aPrcID) const;
    // Deletes the listed preparation with that id with all its rows; nothing when none is listed.
    void DeleteByID(std::int32_t aPrcID);
    TyufPrepareRecording* GetPrepareRecording(int i) const { return GetObjects(i); }
    TyufPrepareRecording* PrepareRecording(int i) const { return GetObjects(i); }
    List& PrepareRecordings() { return objects_; }
    TyufdbAvailableTransponders& AvailableTransponders() { return *FAvailableTP; }

    // Reads the row aPrcID into aPrep (when there is one), then its transponders with antennas.
    void GetPrepareRecordingAndAntennas(std::int32_t aPrcID, TyufPrepareRecording* aPrep);
    // Adds the stored transponders of aPrep to its list (without inventory values).
    void GetTransponders(TyufPrepareRecording* aPrep);
    // Replaces aPrep's transponders with the stored ones that have an inventory transponder, by
    // vest id, with their inventory and athlete values.
    void GetTPAndAntennaIDs(TyufPrepareRecording* aPrep);
    // Replaces the stored transponders of aPrep with its list.
    void SaveTransponders(TyufPrepareRecording* aPrep);
    // Writes one prepared transponder into its row (inserted when missing): 0 when written, 1
    // when the write failed (the failure is logged, not raised).
    int SaveTransponder(TyufPrepareTransponder* aTransponder);
    // The last listed inventory transponder having aAntennaID as one of its antenna ids.
    TyufAvailableTransponder* GetAvailableByAntenna(std::int32_t aAntennaID) const;

    void GetConnectedAgilityTests(TyufPrepareRecording* aPrep);
    void SaveConnectedAgilityTests(TyufPrepareRecording* aPrep);
    void GetCameraSetup(TyufPrepareRecording* aPrep);
    void SaveCameraSetup(TyufPrepareRecording* aPrep);
    void GetExercises(TyufPrepareRecording* aPrep);
    void SaveExercises(TyufPrepareRecording* aPrep);

    // The Transponder.ini text for the measurement system: a commented header, then one line
    // per antenna of each athlete transponder (one line for combined antennas) with its enabled
    // state (0 for all with aAllDisabled). Empty without preparation or transponders.
    void CreateRadeveTPIni(TyufPrepareRecording* aPrep, QStringList* aList, bool aAllDisabled);
    // The sectioned transponder text: one section per prepared transponder that is in the inventory.
    void CreateKelvaroTPIni(TyufPrepareRecording* aPrep, QStringList* aList);
    // Swaps the athletes (number, athlete, team, name, enabled, shortcut) of the two vests in
    // the stored preparation aPrcID, both rows in one transaction: 0 done, 1 a write failed
    // (nothing changed), 2 a vest is not in the preparation (nothing written).
    int ChangeAthletesVest(std::int32_t aPrcID, const QString& aOldVestID, const QString& aNewVestID);

private:
    // Reads the current row of sql_ into a transponder of aPrep.
    void loadTransponderRow(TyufPrepareRecording* aPrep);

    std::unique_ptr<TyufdbAvailableTransponders> FAvailableTP;
    std::unique_ptr<TyufPrepareSections> FSections;
    std::unique_ptr<TyufPrepareCameras> FCameras;
    std::unique_ptr<TyufDBPrepareExercises> FExercises;
};

} // namespace yuf
