/*
 * Sets up one transponder for a dataset, passes its identity and settings on to the parts that
 * keep their own copy, and takes in its position samples. The constructor fetches the dataset's
 * services once; without a dataset those pointers stay null, and the code below tests for that
 * before it uses them. A notifying setter compares first, stores, updates the database row or
 * position solver where one is concerned, and tells the dataset last. A new sample passes the time
 * check and packing in appendSample, then appendRawSample, where the order of storing, publishing
 * and linking matters to concurrent readers.
 */
#include "model/transponder/TransponderData.h"

#include "model/seams/NullCalculation.h"
#include "model/seams/SessionTime.h"
#include "shared/log/Logger.h"

#include <algorithm>
#include <atomic>

namespace yuf {

// appendSample refuses times by the first limit; were the session limit larger, a session could
// run on into times whose samples are all refused.
static_assert(cMaxSampleTimeInMS == cMaxSessionTimeInMS, "packed time and session limit differ");

namespace {
// One value for the whole process, shared by all transponders and atomic so that it can be read
// while it is set. It never holds ttsDefault, because its setter replaces that.
std::atomic<std::uint8_t> gDefaultToStringType{ttsName};
} // namespace

// ---- construction -----------------------------------------------------------------------------

TyufTransponderData::TyufTransponderData(IyufDatasetServices* aDataSet, bool aReadingFromStream)
    : TNotifyObject(nullptr), FDataSet(aDataSet), FSession(aDataSet ? &aDataSet->Session() : nullptr),
      FSettings(aDataSet ? &aDataSet->Settings() : nullptr), FNotices(aDataSet ? aDataSet->Notices() : nullptr),
      FFactories(aDataSet ? aDataSet->Factories() : nullptr),
      FStatistics(aDataSet ? aDataSet->Statistics() : nullptr)
{
    if (FDataSet) {
        if (FFactories)
            FDBTransponder = FFactories->createDBTransponder();
        if (FDBTransponder)
            FDBTransponder->SetDtsID(FSession->GetDtsID());
        // The sensitivity goes first: setting the algorithm refills the weight table, which is
        // computed from the sensitivity stored by then.
        FPositions.SetSensitivity(FSettings->PositionSensitivity());
        SetPositionAlgorithm(FSettings->PositionAlgorithm());
    }
    // Written to the field and not through SetAthleteName, so that nobody is notified of an object
    // still under construction.
    FAthleteName = QStringLiteral("Unknown athlete");
    // Comes last because the factory receives a reference to this object, whose position solver
    // has its settings by now.
    FCalculation = newCalculation(GetAnalDef(), aReadingFromStream);
}

std::unique_ptr<IyufCalculation> TyufTransponderData::newCalculation(IyufdbAnalyzeDef* def, bool aReadingFromStream)
{
    if (!FDataSet)
        return nullptr;
    if (!FFactories)
        return std::make_unique<TyufNullCalculation>();
    return FFactories->createCalculation(*this, def, nullptr, aReadingFromStream);
}

TyufTransponderData::~TyufTransponderData()
{
    // These members are declared before the components, so by default they would be destroyed
    // after them. Resetting them here ends the calculation, which was created with a reference to
    // this object, while the samples, index and solver still exist.
    FDBTransponder.reset();
    FDBPosition.reset();
    FCalculation.reset();
}

IyufdbAnalyzeDef* TyufTransponderData::GetAnalDef() const
{
    return FSession ? FSession->AnalyzeDef() : nullptr;
}

// ---- properties --------------------------------------------------------------------------------

void TyufTransponderData::notifyChanged()
{
    if (FNotices)
        FNotices->notifyTransponderChanged(this);
}

namespace {
// Stores the value only when it differs and returns whether it did: setting a weight of 70 over 70
// gives false and no notice. A NaN never equals itself, so storing one counts as a change each
// time.
template <typename T, typename V>
bool storeChanged(T& field, const V& value)
{
    if (field == value)
        return false;
    field = value;
    return true;
}
} // namespace

#define YUF_NOTIFYING_SETTER(Name, Field, Type)                                                    \
    void TyufTransponderData::Name(Type v)                                                         \
    {                                                                                              \
        if (storeChanged(Field, v))                                                                \
            notifyChanged();                                                                       \
    }

YUF_NOTIFYING_SETTER(SetAthleteName, FAthleteName, const QString&)
YUF_NOTIFYING_SETTER(SetAthleteCategory, FAthleteCategory, const QString&)
YUF_NOTIFYING_SETTER(SetAthleteColor, FAthleteColor, std::int32_t)
YUF_NOTIFYING_SETTER(SetAthleteFTP, FAthleteFTP, double)
YUF_NOTIFYING_SETTER(SetAthleteFTPtime, FAthleteFTPtime, std::int32_t)
YUF_NOTIFYING_SETTER(SetAthleteHeight, FAthleteHeight, double)
YUF_NOTIFYING_SETTER(SetAthleteMaxAcceleration, FAthleteMaxAcceleration, double)
YUF_NOTIFYING_SETTER(SetAthleteMaxDeceleration, FAthleteMaxDeceleration, double)
YUF_NOTIFYING_SETTER(SetAthleteMaxHeartbeat, FAthleteMaxHeartbeat, std::int32_t)
YUF_NOTIFYING_SETTER(SetAthleteMaxPowerWkg, FAthleteMaxPowerWkg, double)
YUF_NOTIFYING_SETTER(SetAthleteMaxSpeed, FAthleteMaxSpeed, double)
YUF_NOTIFYING_SETTER(SetAthletePreferredArm, FAthletePreferredArm, std::int32_t)
YUF_NOTIFYING_SETTER(SetAthleteRecon, FAthleteRecon, double)
YUF_NOTIFYING_SETTER(SetAthleteWeight, FAthleteWeight, double)
YUF_NOTIFYING_SETTER(SetShirtNumber, FShirtNumber, std::int32_t)
YUF_NOTIFYING_SETTER(SetVisibleIn3D, FVisibleIn3D, bool)
YUF_NOTIFYING_SETTER(SetRemark, FRemark, const QString&)
YUF_NOTIFYING_SETTER(SetPlayerRole, FPlayerRole, std::int32_t)

#undef YUF_NOTIFYING_SETTER

void TyufTransponderData::SetVestID(const QString& v)
{
    if (!storeChanged(FVestID, v))
        return;
    // The row gets the new id before the notice goes out, so a listener that reads the row finds
    // the same value as here. An unchanged id returns above and does not touch the row.
    if (FDBTransponder)
        FDBTransponder->SetVestID(v);
    notifyChanged();
}

void TyufTransponderData::SetExternalID(const QString& v)
{
    if (!storeChanged(FExternalID, v))
        return;
    if (FDBTransponder)
        FDBTransponder->SetExternalID(v);
    notifyChanged();
}

void TyufTransponderData::SetSystemID(const QString& v)
{
    if (!storeChanged(FSystemID, v))
        return;
    if (FDBTransponder)
        FDBTransponder->SetSystemID(v);
    notifyChanged();
}

void TyufTransponderData::SetRole(TyufTransponderRole v)
{
    if (!storeChanged(FRole, v))
        return;
    // The solver keeps its own copy of the id and of whether this is the ball, so it must follow a
    // role change before listeners ask for positions.
    FPositions.SetIdentity(FTPid, FRole == roleBall);
    notifyChanged();
}

// Unlike the notifying setters, this one neither compares nor notifies: the id is handed to the
// solver, row and calculation even when it is unchanged.
void TyufTransponderData::SetTPid(std::int32_t v)
{
    FTPid = v;
    FPositions.SetIdentity(FTPid, FRole == roleBall);
    if (FDBTransponder)
        FDBTransponder->SetTpID(v);
    if (FCalculation)
        FCalculation->SetTransponderID(v);
}

std::int32_t TyufTransponderData::GetPlayerID()
{
    // The row wins over the stored id, and its value is kept, so this getter changes the object.
    if (FDBTransponder)
        FPlayerID = FDBTransponder->FPlrID();
    return FPlayerID;
}

QString TyufTransponderData::GetPlayerRegistrationId()
{
    // The GetPlayerID call refreshes the stored id from the row first. An id that is stored
    // without a row still gives an empty text, since the registration id is read from the row's
    // player.
    if (GetPlayerID() == 0 || !FDBTransponder || !FDBTransponder->PlayerAssigned())
        return {};
    IyufdbPlayer* player = FDBTransponder->GetPlayer();
    return player ? player->FRegistrationID() : QString();
}

void TyufTransponderData::SetDeviceTypeSetting(std::int32_t id)
{
    // The id is kept even when no session, table or row is found; the other settings then keep
    // their former values.
    FDeviceTypeSetting = id;
    if (!FSession)
        return;
    IyufdbDeviceTypeSettings* table = FSession->DBDeviceTypeSettings();
    if (!table)
        return;
    IyufdbDeviceTypeSetting* row = table->DeviceTypeSettingByID(id);
    if (!row)
        return;
    FSpeedFrameInterval = row->SpeedFrameInterval();
    SetPositionAlgorithm(row->PositionAlgorithm());
    FPositions.SetSensitivity(row->PositionSensitivity());
    FUseSensorSpeed = row->UseSensorSpeed();
    FAccelFrameInterval = row->AccelFrameInterval();
}

void TyufTransponderData::SetDefaultToStringType(TyufTransponderToStringType aType)
{
    gDefaultToStringType.store(aType == ttsDefault ? ttsName : aType);
}

TyufTransponderToStringType TyufTransponderData::DefaultToStringType()
{
    return static_cast<TyufTransponderToStringType>(gDefaultToStringType.load());
}

// With vest id 12, name Ann and shirt number 7, the combined forms give "(12) Ann" and "Ann (7)".
// A type without a case of its own falls back to the name.
QString TyufTransponderData::ToString(TyufTransponderToStringType aType)
{
    if (aType == ttsDefault)
        aType = DefaultToStringType();
    switch (aType) {
    case ttsName: return FAthleteName;
    case ttsNameAndTransponderID: return QStringLiteral("(") + FVestID + QStringLiteral(") ") + FAthleteName;
    case ttsNameAndShirtNumber: return FAthleteName + QStringLiteral(" (") + QString::number(FShirtNumber) + QStringLiteral(")");
    case ttsTransponderID: return FVestID;
    case ttsShirtNumber: return QString::number(FShirtNumber);
    default: return FAthleteName;
    }
}

// ---- sample store --------------------------------------------------------------------------------

bool TyufTransponderData::appendSample(std::int32_t aTimeStampInMS, std::int32_t aXinMM, std::int32_t aYinMM,
                                       std::int32_t aZinMM, std::int32_t anAntennaIndex,
                                       std::int32_t aQuality, std::int32_t aDistanceMM,
                                       std::int32_t aSpeedMMSec, std::int32_t anAccelMMss)
{
    if (aTimeStampInMS < 0)
        return false;
    // A sample exactly at the limit is still stored. The exchange returns the flag's former value,
    // so only the first refusal logs; clearSamples does not reset the flag.
    if (aTimeStampInMS > cMaxSampleTimeInMS) {
        // The packed time would wrap to the session start: refuse instead of storing it there.
        if (!FTimeLimitLogged.exchange(true))
            Logger().error(QStringLiteral("Transponder %1 (%2): sample at %3 ms refused; a session holds samples "
                                          "up to %4 ms (7 h 27 min), later samples are not stored")
                               .arg(FTPid)
                               .arg(FAthleteName)
                               .arg(aTimeStampInMS)
                               .arg(cMaxSampleTimeInMS));
        return false;
    }
    RyufRawSample sample;
    sample.SetValues(aTimeStampInMS, aXinMM, aYinMM, aZinMM, anAntennaIndex, aQuality, 0, aDistanceMM,
                     aSpeedMMSec, anAccelMMss);
    appendRawSample(sample);
    return true;
}

// The time is not checked here, so callers must pass one that is not negative and within the
// limit. Integer division picks the slot: a sample at 1234 ms belongs to slot 12, which covers
// 1200 to 1299 ms.
void TyufTransponderData::appendRawSample(const RyufRawSample& sample)
{
    const std::int32_t time = sample.TimeStampInMS();
    // WriteNext returns the position it wrote to, which is the count before this sample; the new
    // sample stays outside the published count until SetCount below.
    const std::int32_t count = FStore.WriteNext(sample);
    // The slot must exist before LinkSample writes to it.
    FIndex.GrowTo(time / 100);
    FIndex.PrepareFor(time);
    FStore.SetCount(count + 1);
    // Linked after the count is published, so a reader that follows the link finds the sample.
    FIndex.LinkSample(time / 100, count);
}

void TyufTransponderData::clearSamples()
{
    FStore.Clear();
    FIndex.Clear();
    // Cached positions were computed from the samples just removed and would otherwise still be
    // answered.
    invalidatePositionCache();
}

std::size_t TyufTransponderData::allocatedBytes() const
{
    // Heart-rate, motion-sensor and lap data are not counted, and of the live index only the slots
    // are, so the transponder's full memory use is higher.
    return FStore.AllocatedBytes() + FIndex.Slots().allocatedBytes() + FPositions.AllocatedBytes();
}

} // namespace yuf
