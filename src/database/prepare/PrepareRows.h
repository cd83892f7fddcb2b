#pragma once
// The rows of a prepared recording (a preparation: the template of a session set up before the
// athletes go on the pitch): the preparation itself (PREPARE_RECORDING) and its child lists,
// each kept in its own table under the preparation's PRC_ID: the worn transponders
// (PREPARE_TRANSPONDER, copies of their inventory and athlete values when loaded with them), the
// sections a camera follows an athlete in (PREPARE_SECTION), which camera follows in which
// section (PREPARE_CAMERA), the planned exercises (PREPARE_EXERCISES) and the connected agility
// tests (PREPARE_AGILITY). The collections that load and save them are in PrepareRecordings.h.
//
// Rows are found for saving by their whole key (preparation and own id), so a row never
// overwrites another one of the same preparation.

#include "shared/db/DBComponent.h"
#include "shared/types/Enums.h"

#include <QString>
#include <QStringList>

#include <cstdint>
#include <memory>
#include <vector>

namespace yuf {

class TyufPrepareTransponder : public TyufDBComponent {
public:
    explicit TyufPrepareTransponder(TyufDatabase* aDatabase) : TyufDBComponent(aDatabase) {}

    static void PrepareOpen(TyufQuery& aSQL);
    void PrepareSave(TyufQuery& aSQL) override;
    void Delete(TyufQuery& aSQL) override;
    void PrepareParams(TyufQuery& aSQL) override;
    // Reads the row's columns, and the inventory and athlete values when the result holds them.
    void DataSetToObject(TyufQuery& aSQL) override;
    // Writes the row's own columns only.
    void ObjectToDataSet(TyufQuery& aSQL) override;

    // Setters mark the row modified when the value changes.
    std::int32_t PrcID() const { return FPrcID; }
    void SetPrcID(std::int32_t v);
    std::int32_t TPid() const { return FTpID; }
    void SetTPid(std::int32_t v);
    std::int32_t PlrId() const { return FPlrId; }
    void SetPlrId(std::int32_t v);
    const QString& AthleteName() const { return FAthleteName; }
    void SetAthleteName(const QString& v);
    std::int32_t MaxHB() const { return FMaxHB; }
    void SetMaxHB(std::int32_t v);
    std::int32_t TeamID() const { return FTeamID; }
    void SetTeamID(std::int32_t v);
    const QString& VisibleTo() const { return FVisibleTo; }
    void SetVisibleTo(const QString& v);
    std::int32_t ATPid() const { return FATPid; }
    void SetATPid(std::int32_t v);
    bool Enabled() const { return FEnabled; }
    void SetEnabled(bool v);
    const QString& ShortcutChar() const { return FShortcutChar; }
    void SetShortcutChar(const QString& v);
    // Plain stores.
    const QString& VestID() const { return FVestID; }
    void SetVestID(const QString& v) { FVestID = v; }
    std::int32_t AntennaID() const { return FAntenna1ID; }
    void SetAntennaID(std::int32_t v) { FAntenna1ID = v; }
    const QString& MACAddress() const { return FMACAddress; }
    void SetMACAddress(const QString& v) { FMACAddress = v; }
    // Copies of the inventory transponder and of the athlete, read-only.
    std::int32_t Antenna1ID() const { return FAntenna1ID; }
    std::int32_t Antenna2ID() const { return FAntenna2ID; }
    std::int32_t Antenna3ID() const { return FAntenna3ID; }
    std::int32_t Antenna4ID() const { return FAntenna4ID; }
    bool Combined() const { return FCombined; }
    std::int32_t TPRole() const { return FTPRole; }
    std::int32_t NMEAPort() const { return FNMEAPort; }
    const QString& NMEAIP() const { return FNMEAIP; }
    std::int32_t DataSource() const { return FDataSource; }
    std::int32_t DeviceTypeSetting() const { return FDeviceTypeSetting; }
    std::int64_t ASIDeviceID() const { return FASIDeviceID; }
    void SetASIDeviceID(std::int64_t v) { FASIDeviceID = v; } // plain store
    const QString& ASISerialNumber() const { return FASISerialNumber; }
    const QString& ASIDeviceType() const { return FASIDeviceType; }
    const QString& ASIDeviceName() const { return FASIDeviceName; }
    const QString& ASIFirmwareVersion() const { return FASIFirmwareVersion; }
    std::int32_t ShirtNumber() const { return FShirtNumber; }
    // Whether one of the four antenna ids is aAntennaID.
    bool HasAntenna(std::int32_t aAntennaID) const;

private:
    std::int32_t FTpID = 0;
    QString FAthleteName;
    std::int32_t FPrcID = 0;
    std::int32_t FTeamID = 0;
    std::int32_t FATPid = 0;
    QString FVisibleTo;
    std::int32_t FPlrId = 0;
    QString FVestID;
    std::int32_t FTPRole = 0;
    std::int32_t FAntenna2ID = 0;
    std::int32_t FAntenna3ID = 0;
    std::int32_t FAntenna1ID = 0;
    std::int32_t FAntenna4ID = 0;
    bool FCombined = false;
    bool FEnabled = false;
    QString FShortcutChar;
    std::int32_t FNMEAPort = 0;
    QString FNMEAIP;
    std::int32_t FMaxHB = 0;
    std::int32_t FShirtNumber = 0;
    QString FMACAddress;
    std::int64_t FASIDeviceID = 0;
    QString FASISerialNumber;
    QString FASIDeviceType;
    QString FASIDeviceName;
    QString FASIFirmwareVersion;
    std::int32_t FDataSource = 0;
    std::int32_t FDeviceTypeSetting = 0;
};

class TyufPrepareCamera : public TyufDBComponent {
public:
    explicit TyufPrepareCamera(TyufDatabase* aDatabase) : TyufDBComponent(aDatabase) {}

    static void PrepareOpen(TyufQuery& aSQL);
    void PrepareSave(TyufQuery& aSQL) override;
    void Delete(TyufQuery& aSQL) override;
    void PrepareParams(TyufQuery& aSQL) override;
    void DataSetToObject(TyufQuery& aSQL) override;
    void ObjectToDataSet(TyufQuery& aSQL) override;
    // Copies every value through the setters.
    void Assign(const TyufPrepareCamera& aOther);

    std::int32_t PrcID() const { return FPrcID; }
    void SetPrcID(std::int32_t v);
    std::int32_t CamIndex() const { return FCamIndex; }
    void SetCamIndex(std::int32_t v);
    std::int32_t PrsID() const { return FPrsID; }
    void SetPrsID(std::int32_t v);
    std::int32_t FollowOrder() const { return FFollowOrder; }
    void SetFollowOrder(std::int32_t v);
    const QString& LineStart() const { return FLineStart; }
    void SetLineStart(const QString& v);
    std::int32_t LineStartDirection() const { return FLineStartDirection; }
    void SetLineStartDirection(std::int32_t v);
    const QString& LineFinish() const { return FLineFinish; }
    void SetLineFinish(const QString& v);
    std::int32_t LineFinishDirection() const { return FLineFinishDirection; }
    void SetLineFinishDirection(std::int32_t v);
    // The stored directions as crossing directions (lcdNone for a number out of range).
    TyufLineCrossingDirection StartDirection() const;
    TyufLineCrossingDirection FinishDirection() const;

private:
    std::int32_t FPrcID = 0;
    std::int32_t FCamIndex = 0;
    std::int32_t FPrsID = 0;
    QString FLineFinish;
    QString FLineStart;
    std::int32_t FFollowOrder = 0;
    std::int32_t FLineFinishDirection = 0;
    std::int32_t FLineStartDirection = 0;
};

class TyufPrepareSection : public TyufDBComponent {
public:
    using CameraList = std::vector<std::unique_ptr<TyufPrepareCamera>>;
    explicit TyufPrepareSection(TyufDatabase* aDatabase) : TyufDBComponent(aDatabase) {}

    static void PrepareOpen(TyufQuery& aSQL);
    void PrepareSave(TyufQuery& aSQL) override;
    void Delete(TyufQuery& aSQL) override;
    void PrepareParams(TyufQuery& aSQL) override;
    void DataSetToObject(TyufQuery& aSQL) override;
    void ObjectToDataSet(TyufQuery& aSQL) override;

    std::int32_t PrsID() const { return FPrsID; }
    void SetPrsID(std::int32_t v);
    std::int32_t PrcID() const { return FPrcID; }
    void SetPrcID(std::int32_t v);
    const QString& Description() const { return FDescription; }
    void SetDescription(const QString& v);
    std::int32_t TimeToAddMS() const { return FTimeToAddMS; }
    void SetTimeToAddMS(std::int32_t v);

    // Copies of the preparation's cameras of this section, in follow order.
    const CameraList& Cameras() const { return FCameras; }
    // Appends a copy of aCamera (which stays with its owner).
    TyufPrepareCamera* AddCamera(const TyufPrepareCamera& aCamera);
    int CameraCount() const { return int(FCameras.size()); }
    std::int32_t CameraIndex(int i) const;
    std::int32_t CameraFollowOrder(int i) const;

private:
    CameraList FCameras;
    std::int32_t FPrcID = 0;
    std::int32_t FPrsID = 0;
    QString FDescription;
    std::int32_t FTimeToAddMS = 0;
};

class TyufDBPrepareExercise : public TyufDBComponent {
public:
    explicit TyufDBPrepareExercise(TyufDatabase* aDatabase) : TyufDBComponent(aDatabase) {}

    static void PrepareOpen(TyufQuery& aSQL);
    void PrepareSave(TyufQuery& aSQL) override;
    void Delete(TyufQuery& aSQL) override;
    void PrepareParams(TyufQuery& aSQL) override;
    // Reads the exercise type's name (EXT_NAME) when the result holds it.
    void DataSetToObject(TyufQuery& aSQL) override;
    void ObjectToDataSet(TyufQuery& aSQL) override;

    // Plain stores.
    std::int32_t PrcID() const { return FPrcID; }
    void SetPrcID(std::int32_t v) { FPrcID = v; }
    std::int32_t ExnID() const { return FExnID; }
    void SetExnID(std::int32_t v) { FExnID = v; }
    const QString& Description() const { return FDescription; }
    void SetDescription(const QString& v) { FDescription = v; }
    std::int32_t Order() const { return FOrder; }
    void SetOrder(std::int32_t v) { FOrder = v; }
    std::int32_t ExpectedParts() const { return FExpectedParts; }
    void SetExpectedParts(std::int32_t v) { FExpectedParts = v; }

private:
    std::int32_t FPrcID = 0;
    std::int32_t FOrder = 0;
    std::int32_t FExnID = 0;
    std::int32_t FExpectedParts = 0;
    QString FDescription;
};

class TyufConnectedAgilityTest : public TyufDBComponent {
public:
    explicit TyufConnectedAgilityTest(TyufDatabase* aDatabase) : TyufDBComponent(aDatabase) {}

    static void PrepareOpen(TyufQuery& aSQL);
    void PrepareSave(TyufQuery& aSQL) override;
    void Delete(TyufQuery& aSQL) override;
    void PrepareParams(TyufQuery& aSQL) override;
    void DataSetToObject(TyufQuery& aSQL) override;
    void ObjectToDataSet(TyufQuery& aSQL) override;

    std::int32_t PrcID() const { return FPrcID; }
    void SetPrcID(std::int32_t v) { FPrcID = v; }
    std::int32_t AglID() const { return FAglID; }
    void SetAglID(std::int32_t v) { FAglID = v; }

private:
    std::int32_t FPrcID = 0;
    std::int32_t FAglID = 0;
};

class TyufPrepareRecording : public TyufDBComponent {
public:
    template <class T>
    using List = std::vector<std::unique_ptr<T>>;

    explicit TyufPrepareRecording(TyufDatabase* aDatabase) : TyufDBComponent(aDatabase) {}
    ~TyufPrepareRecording() override;

    static void PrepareOpen(TyufQuery& aSQL);
    void PrepareSave(TyufQuery& aSQL) override;
    // Removes the exercises, agility links, teams, transponders, cameras and sections of the
    // preparation, then its row, in one transaction.
    void Delete(TyufQuery& aSQL) override;
    // The new key goes to the preparation and to the children that have no preparation yet.
    void AfterInsert(TyufQuery& aSQL) override;
    void PrepareParams(TyufQuery& aSQL) override;
    void DataSetToObject(TyufQuery& aSQL) override;
    void ObjectToDataSet(TyufQuery& aSQL) override;

    // ---- values (setters mark the preparation modified when the value changes) ----
    std::int32_t PrcID() const { return FPrcID; }
    // Also the PrcID of every prepared transponder.
    void SetPrcID(std::int32_t v);
    const QString& Description() const { return FDescription; }
    void SetDescription(const QString& v);
    bool Active() const { return FActive; }
    void SetActive(bool v);
    std::int32_t DatasetType() const { return FDatasetType; }
    void SetDatasetType(std::int32_t v);
    std::int32_t DataSource() const { return FDataSource; }
    void SetDataSource(std::int32_t v);
    std::int32_t AnalyzeDefID() const { return FAnalyzeDefID; }
    void SetAnalyzeDefID(std::int32_t v);
    bool StoreLivePositions() const { return FStoreLivePositions; }
    void SetStoreLivePositions(bool v);
    bool LiveVideoCompilation() const { return FLiveVideoCompilation; }
    void SetLiveVideoCompilation(bool v);
    // Days since 30 Dec 1899; 0 = any day.
    double ExpectDate() const { return FExpectDate; }
    void SetExpectDate(double v);
    bool IsDefault() const { return FIsDefault; }
    void SetIsDefault(bool v);
    std::int32_t PitchID() const { return FPitchID; }
    void SetPitchID(std::int32_t v);
    std::int32_t FieldID() const { return FPitchID; }
    void SetFieldID(std::int32_t v) { SetPitchID(v); }
    const QString& FieldName() const { return FFieldName; }
    void SetFieldName(const QString& v);
    bool AntennaIDsReceived() const { return FAntennaIDsReceived; }
    void SetAntennaIDsReceived(bool v) { FAntennaIDsReceived = v; }
    // The transponder number the next AddTranponder(-1) hands out (stored without marking).
    std::int32_t NextTransponderID() const { return FNextTransponderID; }
    void SetNextTransponderID(std::int32_t v) { FNextTransponderID = v; }

    // ---- transponders ----
    List<TyufPrepareTransponder>& Transponders() { return FTransponders; }
    const List<TyufPrepareTransponder>& Transponders() const { return FTransponders; }
    TyufPrepareTransponder* Transponder(int i) const { return GetTransponder(i); }
    TyufPrepareTransponder* GetTransponder(int i) const;
    int TPCount() const { return int(FTransponders.size()); }
    int GetTPCount() const { return TPCount(); }
    // The listed transponder with that number (the next number raised past it); otherwise (and
    // for -1) a new one numbered NextTransponderID, which never repeats a listed number.
    TyufPrepareTransponder* AddTranponder(std::int32_t aTpID);
    TyufPrepareTransponder* TransponderByID(std::int32_t aTpID) const;
    // nullptr for 0; else the first transponder with the id as one of its four antenna ids.
    TyufPrepareTransponder* TransponderByAntenna(std::uint16_t aAntennaID) const;
    // The vest id compares exactly.
    TyufPrepareTransponder* TransponderByVest(const QString& aVestID) const;
    void ClearTransponders();
    // The largest transponder number (0 for none); NextTransponderID becomes one more.
    std::int32_t GetMaxTransponderID();
    std::int32_t MaxTransponderID() { return GetMaxTransponderID(); }
    // The team most prepared transponders belong to: a later team wins only with at least three
    // more transponders than the leader so far; 0 without transponders.
    std::int32_t GetTeamID() const;
    std::int32_t TeamID() const { return GetTeamID(); }

    // ---- roaming pitches (MPT_IDs joined with ";"; items kept as written, duplicates too) ----
    QString RoamingPitches() const { return FRoamingPitches.join(';'); }
    void SetRoamingPitches(const QString& v);
    // Item i as a number, 0 when it is none; raises std::out_of_range outside the list.
    std::int32_t RoamingPitch(int i) const;
    int RoamingPitchAdd(std::int32_t aMPTid);
    int RoamingPitchIndexOf(std::int32_t aMPTid) const;
    int RoamingPitchCount() const { return int(FRoamingPitches.size()); }
    void RoamingPitchClear() { FRoamingPitches.clear(); }

    // ---- sections, cameras, exercises, agility tests ----
    List<TyufPrepareSection>& Sections() { return FSections; }
    const List<TyufPrepareSection>& Sections() const { return FSections; }
    List<TyufPrepareCamera>& Cameras() { return FCameras; }
    List<TyufDBPrepareExercise>& Exercises() { return FExercises; }
    List<TyufConnectedAgilityTest>& AgilityTests() { return FAgilityTests; }
    // The section with that id, or a new one; then its description and lead time are set.
    TyufPrepareSection* AddSection(std::int32_t aSectionID, const QString& aDescription, std::int32_t aTimeMS);
    TyufPrepareSection* SectionById(std::int32_t aSectionID) const;
    void ClearSections() { FSections.clear(); }
    // The camera with that index, or a new one; then its values are set.
    TyufPrepareCamera* AddCamera(std::int32_t aCamIndex, std::int32_t aSectionID, std::int32_t aFollowOrder,
                                 const QString& aLineStart, std::int32_t aStartDirection, const QString& aLineFinish,
                                 std::int32_t aFinishDirection);
    TyufPrepareCamera* CameraByIndex(std::int32_t aCamIndex) const;
    void ClearCameras() { FCameras.clear(); }
    // The last listed test with that id, or a new one (for -1 always a new one with ids 0).
    TyufConnectedAgilityTest* AddConnectedAgilityTest(std::int32_t aAglID);
    bool IsConnectedAgility(std::int32_t aAglID) const;
    void ClearConnectedAglilityTests() { FAgilityTests.clear(); }
    TyufConnectedAgilityTest* GetAgilityTest(int i) const;
    TyufConnectedAgilityTest* AgilityTest(int i) const { return GetAgilityTest(i); }
    int GetAglCount() const { return int(FAgilityTests.size()); }
    int AglCount() const { return GetAglCount(); }
    // Plans exercise type aTypeID: with an order, the exercises at or after it move one up and
    // the new one takes it; without (0), it goes after the highest. A type already planned keeps
    // its name and place and only takes the expected parts. Nothing is written.
    TyufDBPrepareExercise* AddExercise(std::int32_t aTypeID, const QString& aName, std::int32_t aExpectedParts,
                                       std::int32_t aOrder);
    TyufDBPrepareExercise* IsExerciseSelected(std::int32_t aTypeID) const;
    void ClearExercises() { FExercises.clear(); }

private:
    List<TyufPrepareTransponder> FTransponders;
    List<TyufConnectedAgilityTest> FAgilityTests;
    List<TyufPrepareCamera> FCameras;
    List<TyufPrepareSection> FSections;
    List<TyufDBPrepareExercise> FExercises;
    QStringList FRoamingPitches;
    std::int32_t FPrcID = 0;
    bool FIsDefault = false;
    double FExpectDate = 0;
    QString FDescription;
    std::int32_t FDatasetType = 0;
    bool FActive = false;
    std::int32_t FPitchID = 0;
    std::int32_t FNextTransponderID = 1;
    QString FFieldName;
    bool FStoreLivePositions = false;
    bool FAntennaIDsReceived = false;
    bool FLiveVideoCompilation = false;
    std::int32_t FDataSource = 1;
    std::int32_t FAnalyzeDefID = 0;
};

} // namespace yuf
