/*
 * Answers a calculation's questions by passing them on to the dataset's session, settings or group
 * services at the moment of asking; no answer is kept here. The field, the dataset object, the
 * group services and the database can be absent, and look-ups that go through them then give a
 * fixed neutral value instead of failing. The dataset is held by reference, so it must outlive
 * this source. The two methods that query the database turn standard exceptions into a log entry
 * and an empty answer, and the one that draws run keys also picks its connection by the calling
 * thread.
 */
#include "analysis/engine/DatasetSource.h"

#include "database/athlete/GameSpeed.h"

#include "model/dataset/Dataset.h"
#include "model/dataset/GameClock.h"
#include "model/field/Field.h"
#include "model/group/Group.h"
#include "model/seams/DatasetServices.h"
#include "model/seams/GroupServices.h"
#include "model/transponder/TransponderData.h"
#include "shared/log/Logger.h"

#include "shared/db/Database.h"

#include <exception>
#include <stdexcept>

namespace yuf {

TyufDatasetSource::TyufDatasetSource(IyufDatasetServices& aDataset, TyufTransponderData* aTransponder)
    : FDataset(aDataset), FTransponder(aTransponder)
{
}

std::shared_ptr<IyufCalculationSource> TyufDatasetSource::ForTransponder(IyufTransponderData& aTransponder)
{
    // Both the concrete transponder object and its dataset are tested before the dereference
    // below, because the new source keeps a plain reference to the dataset and does not extend its
    // life.
    TyufTransponderData* tp = aTransponder.GetTransponderObject();
    if (!tp || !tp->DataSet())
        return nullptr;
    return std::make_shared<TyufDatasetSource>(*tp->DataSet(), tp);
}

std::int32_t TyufDatasetSource::GetDtsID() { return FDataset.Session().GetDtsID(); }
TyufDatabase* TyufDatasetSource::GetDatabase() { return FDataset.Session().GetDatabase(); }
TyufSports TyufDatasetSource::SportType() { return FDataset.Session().SportType(); }

TyufSports TyufDatasetSource::FieldSportType()
{
    TyufField* field = FDataset.Session().GetField();
    // Without a field the answer is sportGeneric, even when SportType(), which asks the session
    // itself, names a specific sport.
    return field ? field->SportType() : sportGeneric;
}

TyufDataSource TyufDatasetSource::DataSource() { return FDataset.Settings().DataSource(); }

std::int32_t TyufDatasetSource::DatasetType()
{
    TyufDataset* ds = FDataset.Session().GetDatasetObject();
    return ds ? ds->DatasetType() : 0;
}

std::int32_t TyufDatasetSource::MaxSpeed() { return FDataset.Settings().MaxSpeed(); }
IyufdbAgilityDefinitions* TyufDatasetSource::AgilityDefs() { return FDataset.Session().AgilityDefs(); }
// The one use of the transponder; the constructor accepts nullptr for it, which reads here as 0
// values.
std::int32_t TyufDatasetSource::IMUValuesCount() { return FTransponder ? FTransponder->IMUValuesCount() : 0; }
std::int32_t TyufDatasetSource::DurationInMS() { return FDataset.Session().DurationInMS(); }

std::int32_t TyufDatasetSource::FieldZone(double xInM, double yInM, TyufPlayDirection aPlayDirection)
{
    TyufField* field = FDataset.Session().GetField();
    return field ? field->PositionToZone(xInM, yInM, aPlayDirection) : 0;
}

std::int32_t TyufDatasetSource::BallPossesion(std::int32_t timeInMS)
{
    IyufDatasetGroupServices* gs = FDataset.GroupServices();
    return gs ? gs->BallPossesion(timeInMS) : 0;
}

std::int32_t TyufDatasetSource::BallAliveExtern(std::int32_t timeInMS)
{
    IyufDatasetGroupServices* gs = FDataset.GroupServices();
    // The fallback is -1, not the 0 of the two possession calls, so missing group services stay
    // distinct from an answer of 0.
    return gs ? gs->BallAliveExtern(timeInMS) : -1;
}

std::int32_t TyufDatasetSource::BallPossTeamExtern(std::int32_t timeInMS)
{
    IyufDatasetGroupServices* gs = FDataset.GroupServices();
    return gs ? gs->BallPossTeamExtern(timeInMS) : 0;
}

bool TyufDatasetSource::HasClockData()
{
    TyufDataset* ds = FDataset.Session().GetDatasetObject();
    return ds && ds->TimeOnIce().HasClockData();
}

bool TyufDatasetSource::ClockIsRunning(std::int32_t timeInMS)
{
    TyufDataset* ds = FDataset.Session().GetDatasetObject();
    // The fallback is the opposite of HasClockData: without a dataset object there is no clock
    // data, yet the clock counts as running, so a caller that counts only running time still
    // counts everything.
    return !ds || ds->TimeOnIce().IsRunning(timeInMS);
}

IyufGameServices* TyufDatasetSource::GameByID(std::int32_t id)
{
    IyufDatasetGroupServices* gs = FDataset.GroupServices();
    if (!gs)
        return nullptr;
    const std::int32_t n = gs->getGameCount();
    // Linear search in which empty entries are skipped and the first game with the id wins; an
    // unknown id ends in nullptr, the same answer as missing group services.
    for (std::int32_t i = 0; i < n; ++i)
        if (IyufGameServices* g = gs->getGame(i); g && g->GetGameID() == id)
            return g;
    return nullptr;
}

IyufGroupData* TyufDatasetSource::GroupByID(std::int32_t id)
{
    IyufDatasetGroupServices* gs = FDataset.GroupServices();
    return gs ? gs->getGroupByID(id) : nullptr;
}

std::optional<RyufFieldBox> TyufDatasetSource::FieldBox()
{
    TyufField* field = FDataset.Session().GetField();
    // An empty optional means no field, which keeps it apart from a field whose box has zero size.
    return field ? std::optional<RyufFieldBox>(field->getFieldBox()) : std::nullopt;
}

std::optional<RyufFieldBox> TyufDatasetSource::MeasureBox()
{
    TyufField* field = FDataset.Session().GetField();
    return field ? std::optional<RyufFieldBox>(field->getMeasureBox()) : std::nullopt;
}

double TyufDatasetSource::MaxPower()
{
    TyufDataset* ds = FDataset.Session().GetDatasetObject();
    // The default applies only when the dataset object is missing; whatever value the dataset
    // holds, 0 included, is passed on unchanged.
    return ds ? ds->MaxPower() : cDefaultMaxPower;
}

const TyufField* TyufDatasetSource::GetField() { return FDataset.Session().GetField(); }

std::int32_t TyufDatasetSource::ClockTimeInS(std::int32_t timeInMS)
{
    TyufDataset* ds = FDataset.Session().GetDatasetObject();
    // 0 can mean a missing dataset object as well as a clock standing at 0; HasClockData helps to
    // tell them apart.
    return ds ? static_cast<std::int32_t>(ds->TimeOnIce().ClockTimeInS(timeInMS)) : 0;
}

bool TyufDatasetSource::Recording() { return FDataset.Session().Recording(); }

void TyufDatasetSource::NotifyAgilityTest(TyufAgilityNotice aNotice, std::shared_ptr<TyufdbAgilityTest> aCopy)
{
    TyufDataset* ds = FDataset.Session().GetDatasetObject();
    if (!ds)
        return;
    // Only added and changed are tested by name, so a new kind of notice would be sent as
    // dtssDeleting unless it gets its own branch here.
    const TyufDatasetSignalType type = aNotice == agnAdded   ? dtssAdded
                                     : aNotice == agnChanged ? dtssChanged
                                                             : dtssDeleting;
    // Ownership of the copy moves on with the signal; when there is no dataset object the early
    // return simply drops it.
    ds->NotifyAgilityTestCopy(type, std::move(aCopy));
}

void TyufDatasetSource::StopAllRunningTests(std::int32_t anExcludedTPid, std::int32_t anAgilityID)
{
    if (TyufDataset* ds = FDataset.Session().GetDatasetObject())
        ds->StopAllRunningTestes(anExcludedTPid, anAgilityID);
}

std::int32_t TyufDatasetSource::NextAgilityRunID()
{
    // 0 means that no key was drawn, either for want of a database or because the draw failed, so
    // callers must not use it as a run id.
    TyufDatabase* db = FDataset.Session().GetDatabase();
    if (!db)
        return 0;
    try {
        // The session's connection is used only on its owner thread. Both paths draw from the same
        // named counter with the same connection string, so the thread does not decide which
        // number series is used.
        if (FDataset.Session().OnOwnerThread())
            return db->GetNextValue(QStringLiteral("TP_AGILITY"));
        // Connections belong to the thread that opened them.
        TyufDatabase own(nullptr, QStringLiteral("AgilityRunKeys"));
        // A failed connection is raised as an exception so that it reaches the same log entry and
        // 0 result as a failed draw.
        if (!own.Initialize(db->ConnectionString()))
            throw std::runtime_error(own.ConnectionError().toStdString());
        // The private connection is a local object and ends with this return; each draw off the
        // owner thread therefore pays for opening one.
        return own.GetNextValue(QStringLiteral("TP_AGILITY"));
    } catch (const std::exception& e) {
        Logger().error(QStringLiteral("TyufDatasetSource.NextAgilityRunID: %1").arg(QString::fromUtf8(e.what())));
        return 0;
    }
}

bool TyufDatasetSource::OnOwnerThread() { return FDataset.Session().OnOwnerThread(); }

void TyufDatasetSource::RunOnOwnerThread(std::function<void()> aWork)
{
    FDataset.Session().RunOnOwnerThread(std::move(aWork));
}

std::optional<std::array<double, 10>> TyufDatasetSource::GameSpeedReference(std::int32_t aPlayerID)
{
    TyufDatabase* db = FDataset.Session().GetDatabase();
    // Athlete id 0 is treated as no athlete and costs no query.
    if (!db || aPlayerID == 0)
        return std::nullopt;
    try {
        TyufdbMIPPlayer rows(db);
        rows.GetMIPPlayer(aPlayerID, gstDistance);
        if (rows.GetObjectCount() == 0)
            return std::nullopt;
        TyufGameSpeedValues& values = rows.GetObjects(0)->MIPValues();
        // Starts as zeros, so a row with fewer than ten values still gives a full array: with 7
        // values, indexes 0 to 6 are filled and 7 to 9 stay 0. Values beyond the tenth are
        // ignored.
        std::array<double, 10> result{};
        for (int i = 0; i < 10 && i < values.Count(); ++i)
            result[static_cast<std::size_t>(i)] = values.GetValues(i);
        // The array is returned by value and does not depend on the row object, which goes out of
        // scope here.
        return result;
    } catch (const std::exception& e) {
        Logger().error(QStringLiteral("TyufDatasetSource.GameSpeedReference: athlete %1: %2")
                           .arg(aPlayerID)
                           .arg(QString::fromUtf8(e.what())));
        return std::nullopt;
    }
}

} // namespace yuf
