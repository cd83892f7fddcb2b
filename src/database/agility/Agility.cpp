/*
 * Keeps agility tests in the database and in binary streams: the definitions with their lines, and
 * the measured runs with their crossings. A definition list owns its definitions, a definition
 * owns its lines and the run lists of the exercise parts, and a run owns its crossings. Plain
 * pointers lead back up and from a crossing to its line, so an owner has to outlive what it holds.
 * Saving goes from the top down, because lines and crossings write the key that their definition
 * or run has just received. Without a connection to a database, loads and saves return early and
 * the objects live in memory. Query objects are reused, so a result has to be closed before the
 * next statement runs on the same one.
 */
#include "database/agility/Agility.h"

#include "database/dialect/SqlDialect.h"
#include "database/dialect/Statements.h"
#include "database/dialect/Transaction.h"
#include "model/core/NotifyObject.h"
#include "model/transponder/TransponderData.h"
#include "shared/db/Database.h"
#include "shared/db/DatabaseConnection.h"
#include "shared/db/DatabaseError.h"
#include "shared/db/Query.h"
#include "shared/stream/StreamStrings.h"
#include "shared/ui/Translate.h"

#include <algorithm>

namespace yuf {

namespace {

// Smallest records of a version, for checking counts against the bytes left.
std::size_t minDefinitionRecord(std::uint8_t aVersion)
{
    // The 26 bytes are 4 for an empty description, 16 for the id, the two start coordinates and
    // the longest duration, 2 for the two flags and 4 for the line count. The later versions add
    // the shortest duration (4) and one more flag (1), which makes 31. A field added to
    // TyufdbAgilityDef::WriteToStream has to be counted here too.
    return 26 + (aVersion >= cAgilityBlockVersionWithMinDuration ? 5 : 0);
}
// An empty name takes 4 bytes, and the id, the direction and the four coordinates take 4 each: 28
// in all.
constexpr std::size_t cLineRecord = 4 + 6 * 4;
std::size_t minCrossingRecord(std::int32_t aVersion)
{
    // Four doubles (32) and four integers (16) make 48; the highest deceleration adds another
    // double, so newer records take 56. The size has to follow
    // TyufdbAgilityCrossing::ReadFromStream, or a valid count could be refused.
    return 48 + (aVersion >= cAgilityBlockVersionWithMaxDecel ? 8 : 0);
}

// Queries only for a connection of a database (keys and transactions need it).
std::unique_ptr<TyufQuery> queryOn(TyufDatabaseConnection* aConnection)
{
    // Callers take the null result to mean "no database" and skip their work, so a query that
    // exists also vouches for a database behind its connection at the time it was made.
    return aConnection && aConnection->Database() ? std::make_unique<TyufQuery>(aConnection) : nullptr;
}

// A column that must be in the result.
int requiredInteger(TyufQuery& q, const char* aName)
{
    // Checked before the read so that a result without the column fails with the column's name in
    // the message.
    if (!q.FieldExists(QLatin1String(aName)))
        throw EyufDatabaseError(QStringLiteral("Field '%1' not found").arg(QLatin1String(aName)));
    return q.GetFieldAsInteger(QLatin1String(aName));
}

// Turns stored millimetres into the metres of a calculated position: 52500 becomes 52.5. Dividing
// by 1000.0 keeps the fraction, which an integer division would cut to 52. The point is marked as
// on the field without being compared with any field size.
RyufCalculatedPosition fieldPoint(std::int32_t aXinMM, std::int32_t aYinMM)
{
    RyufCalculatedPosition p;
    p.XinM = aXinMM / 1000.0;
    p.YinM = aYinMM / 1000.0;
    p.OnField = true;
    return p;
}

// Records of versions from cAgilityBlockVersionWithMaxDecel on carry the highest deceleration.
double readMaxDecel(BinaryReader& r, std::int32_t aVersion)
{
    // For an older record nothing is consumed, so the next read starts at the field that follows
    // in that layout.
    return aVersion >= cAgilityBlockVersionWithMaxDecel ? r.f64() : 0;
}

} // namespace

// ---------------------------------------------------------------- lines

TyufdbAgilityLine::TyufdbAgilityLine(TyufdbAgilityDef* aDefinition) : FAgilityDef(aDefinition) {}

TyufdbAgilityLine::~TyufdbAgilityLine() = default;

// Creates the query on first use and keeps it for later calls. The result is null for a line
// without a definition or while the definition has no database; the next call then tries again.
TyufQuery* TyufdbAgilityLine::query()
{
    if (!FSQL && FAgilityDef)
        FSQL = queryOn(FAgilityDef->DatabaseConnection());
    return FSQL.get();
}

// Copies the values only. The line stays with its own definition, so a line copied into another
// definition is saved under that definition's key.
void TyufdbAgilityLine::Assign(const TyufdbAgilityLine& aSource)
{
    LineID = aSource.LineID;
    LineName = aSource.LineName;
    CrossingDirection = aSource.CrossingDirection;
    StartXinMM = aSource.StartXinMM;
    StartYinMM = aSource.StartYinMM;
    EndXinMM = aSource.EndXinMM;
    EndYinMM = aSource.EndYinMM;
}

// Fields stay as they were when no row matches or there is no database; the caller gets no sign of
// either.
void TyufdbAgilityLine::Retreive(std::int32_t aAglID, std::int32_t aLineID)
{
    TyufQuery* q = query();
    if (!q)
        return;
    q->SetText("select * from AGILITY_LINES where AGL_ID = :AGL_ID and AGLL_ID = :AGLL_ID ");
    q->SetParamAsInteger("AGL_ID", aAglID);
    q->SetParamAsInteger("AGLL_ID", aLineID);
    TyufQueryCloser closer(*q);
    OpenOrRaise(*q);
    if (!q->IsEmpty())
        DataSetToObject(*q);
}

// Finds the row by the definition's key and the line's own id, and appends one if there is none.
// The definition must already have its key, which is why TyufdbAgilityDef::Save stores its own row
// first. LineID has to be unique within the definition, since two lines with the same id would
// share one row.
void TyufdbAgilityLine::Save()
{
    TyufQuery* q = query();
    if (!q || !FAgilityDef)
        return;
    q->SetText("select * from AGILITY_LINES where AGL_ID = :AGL_ID and AGLL_ID = :AGLL_ID ");
    q->SetParamAsInteger("AGL_ID", FAgilityDef->AgilityID());
    q->SetParamAsInteger("AGLL_ID", LineID);
    TyufQueryCloser closer(*q);
    OpenOrRaise(*q);
    try {
        if (q->IsEmpty())
            q->Append();
        q->SetFieldAsIntegerReq("AGL_ID", FAgilityDef->AgilityID());
        q->SetFieldAsIntegerReq("AGLL_ID", LineID);
        q->SetFieldAsString("AGLL_LINENAME", LineName);
        q->SetFieldAsIntegerReq("AGLL_CROSS_DIRECTION", CrossingDirection);
        q->SetFieldAsIntegerReq("AGLL_START_X_MM", StartXinMM);
        q->SetFieldAsIntegerReq("AGLL_START_Y_MM", StartYinMM);
        q->SetFieldAsIntegerReq("AGLL_END_X_MM", EndXinMM);
        q->SetFieldAsIntegerReq("AGLL_END_Y_MM", EndYinMM);
        q->Post();
    } catch (...) {
        // Drops the half-filled row before the error goes on, so that the caller's transaction
        // does not reach its commit.
        q->Cancel();
        throw;
    }
}

// Serves both a single row and the rows of a whole definition. A missing column raises an error,
// but the fields read before it have been overwritten by then. AGL_ID is not read, because the
// owning definition supplies it.
void TyufdbAgilityLine::DataSetToObject(TyufQuery& aSQL)
{
    LineID = requiredInteger(aSQL, "AGLL_ID");
    if (!aSQL.FieldExists("AGLL_LINENAME"))
        throw EyufDatabaseError(QStringLiteral("Field 'AGLL_LINENAME' not found"));
    LineName = aSQL.GetFieldAsString("AGLL_LINENAME");
    CrossingDirection = requiredInteger(aSQL, "AGLL_CROSS_DIRECTION");
    StartXinMM = requiredInteger(aSQL, "AGLL_START_X_MM");
    StartYinMM = requiredInteger(aSQL, "AGLL_START_Y_MM");
    EndXinMM = requiredInteger(aSQL, "AGLL_END_X_MM");
    EndYinMM = requiredInteger(aSQL, "AGLL_END_Y_MM");
}

// The name comes first here, whereas the members and the table start with the id. The order has to
// match WriteToStream, as the record carries no field marks. The version is not used: the layout
// is the same for each of them.
void TyufdbAgilityLine::ReadFromStream(BinaryReader& r, std::uint8_t)
{
    LineName = readStringFromStream(r);
    LineID = r.i32();
    CrossingDirection = r.i32();
    StartXinMM = r.i32();
    StartYinMM = r.i32();
    EndXinMM = r.i32();
    EndYinMM = r.i32();
}

void TyufdbAgilityLine::WriteToStream(BinaryWriter& w) const
{
    writeStringToStream(w, LineName);
    w.i32(LineID);
    w.i32(CrossingDirection);
    w.i32(StartXinMM);
    w.i32(StartYinMM);
    w.i32(EndXinMM);
    w.i32(EndYinMM);
}

RyufCalculatedPosition TyufdbAgilityLine::StartPos() const { return fieldPoint(StartXinMM, StartYinMM); }
RyufCalculatedPosition TyufdbAgilityLine::EndPos() const { return fieldPoint(EndXinMM, EndYinMM); }

// ---------------------------------------------------------------- crossings

TyufdbAgilityCrossing::TyufdbAgilityCrossing(TyufdbAgilityRun* aRun, TyufdbAgilityLine* aLine)
    : FRun(aRun), FLine(aLine)
{
}

TyufdbAgilityCrossing::~TyufdbAgilityCrossing() = default;

// Inserts one row under the run's TG_ID, so it has to run after the run has drawn that key, as
// TyufdbAgilityRun::Save does. It is a plain insert: a second call would try to add a second row
// rather than change the first.
void TyufdbAgilityCrossing::Save()
{
    TyufdbAgilityDef* def = FRun ? FRun->Definition() : nullptr;
    TyufDatabaseConnection* connection = def ? def->DatabaseConnection() : nullptr;
    if (!connection || !connection->Database())
        return;
    TyufQuery q(connection);
    q.SetText("INSERT INTO TP_AGIL_SPLIT (TG_ID, AGLL_ID, TGS_ENTRY_TIME_MS, TGS_CROSSING_TIME_MS, TGS_DURATION_MS, "
              "TGS_DISTANCE_M, TGS_MAX_SPEED, TGS_AVG_SPEED, TGS_MAX_ACCEL, TGS_MAX_DECEL) VALUES (:TG_ID, :AGLL_ID, "
              ":TGS_ENTRY_TIME_MS, :TGS_CROSSING_TIME_MS, :TGS_DURATION_MS, :TGS_DISTANCE_M, :TGS_MAX_SPEED, "
              ":TGS_AVG_SPEED, :TGS_MAX_ACCEL, :TGS_MAX_DECEL)");
    q.SetParamAsInteger("TG_ID", FRun->TgID());
    // A crossing whose line is not known is stored with line id 0.
    q.SetParamAsInteger("AGLL_ID", FLine ? FLine->LineID : 0);
    q.SetParamAsInteger("TGS_ENTRY_TIME_MS", EntryInMS);
    q.SetParamAsInteger("TGS_CROSSING_TIME_MS", CrossingInMS);
    q.SetParamAsInteger("TGS_DURATION_MS", DurationInMS);
    q.SetParamAsFloat("TGS_DISTANCE_M", DistanceM);
    q.SetParamAsFloat("TGS_MAX_SPEED", MaxSpeed);
    q.SetParamAsFloat("TGS_AVG_SPEED", AvgSpeed);
    q.SetParamAsFloat("TGS_MAX_ACCEL", MaxAccel);
    q.SetParamAsFloat("TGS_MAX_DECEL", MaxDecel);
    q.ExecSQL();
}

void TyufdbAgilityCrossing::ReadFromStream(BinaryReader& r, std::int32_t aVersion)
{
    AvgSpeed = r.f64();
    DistanceM = r.f64();
    MaxAccel = r.f64();
    MaxDecel = readMaxDecel(r, aVersion);
    DurationInMS = r.i32();
    EntryInMS = r.i32();
    MaxSpeed = r.f64();
    CrossingInMS = r.i32();
    const std::int32_t lineID = r.i32();
    // The record holds just the line's id, so the line is looked up in the definition of the run.
    // The definition's lines must therefore be loaded before its runs are read. An unknown id, or
    // a run without a definition, leaves the crossing without a line.
    TyufdbAgilityDef* def = FRun ? FRun->Definition() : nullptr;
    FLine = def ? def->LineByID(lineID) : nullptr;
}

void TyufdbAgilityCrossing::WriteToStream(BinaryWriter& w) const
{
    w.f64(AvgSpeed);
    w.f64(DistanceM);
    w.f64(MaxAccel);
    // Written without a version check, so this record is valid only under a version that carries
    // the highest deceleration.
    w.f64(MaxDecel);
    w.i32(DurationInMS);
    w.i32(EntryInMS);
    w.f64(MaxSpeed);
    w.i32(CrossingInMS);
    w.i32(FLine ? FLine->LineID : 0);
}

// ---------------------------------------------------------------- runs

TyufdbAgilityRun::TyufdbAgilityRun(TyufdbAgilityDef* aDefinition, IyufTransponderData* aTransponder)
    : FAgilityDef(aDefinition), FTransponder(aTransponder)
{
    // The transponder is not owned and may go away before the run does. Its id is copied so that
    // Save can still write it, and the life token tells Transponder() whether the pointer may be
    // used.
    if (aTransponder) {
        FTpID = aTransponder->GetTPid();
        if (TyufTransponderData* t = aTransponder->GetTransponderObject())
            FTransponderLife = t->LifeToken();
    }
}

// Makes a run with no definition and no transponder, to be filled from a row or a stream. Save on
// such a run does nothing, since it reaches the database through the definition.
std::unique_ptr<TyufdbAgilityRun> TyufdbAgilityRun::CreateEmpty() { return std::make_unique<TyufdbAgilityRun>(nullptr, nullptr); }

TyufdbAgilityRun::~TyufdbAgilityRun() = default;

IyufdbAgilityDef* TyufdbAgilityRun::AgilityDef() const { return FAgilityDef; }

IyufTransponderData* TyufdbAgilityRun::Transponder() const
{
    // The token also counts as expired when it was never set, so a transponder that had no object
    // behind it at construction is reported as null too.
    return FTransponder && !FTransponderLife.expired() ? FTransponder : nullptr;
}

// Takes both times in ms and derives the duration: an entry at 12000 and a crossing at 13500 give
// 1500. The distance, speed and acceleration values are left for the caller to fill. The run owns
// the crossing, and the returned pointer stays valid when more are added, because the list holds
// pointers rather than the objects.
TyufdbAgilityCrossing* TyufdbAgilityRun::AddCrossing(TyufdbAgilityLine* aLine, std::int32_t aEntryInMS,
                                                     std::int32_t aCrossingInMS)
{
    auto c = std::make_unique<TyufdbAgilityCrossing>(this, aLine);
    c->EntryInMS = aEntryInMS;
    c->CrossingInMS = aCrossingInMS;
    c->DurationInMS = aCrossingInMS - aEntryInMS;
    FCrossings.push_back(std::move(c));
    return FCrossings.back().get();
}

// Stores the run as a new row with a new TG_ID on each call, so saving the same run twice gives
// two runs. Earlier rows of an exercise part are removed by TyufdbAgilityTests::InitializeTest,
// not here. A run without an exercise id is not stored.
void TyufdbAgilityRun::Save()
{
    TyufDatabaseConnection* connection = FAgilityDef ? FAgilityDef->DatabaseConnection() : nullptr;
    if (!connection || !connection->Database() || ExrID == 0)
        return;
    if (!FSQL)
        FSQL = queryOn(connection);
    TyufTransaction transaction(connection->Database());
    // Drawn before the inserts, because the run's row and the rows of its crossings are tied
    // together by this number.
    FTgID = FAgilityDef->GetNextTGid();
    TyufQuery& q = *FSQL;
    q.SetText("INSERT INTO TP_AGILITY (TG_ID, DTS_ID, TP_ID, EXR_ID, PRT_ID, GRP_ID, TG_NUMBER, AGL_ID, "
              "TG_ENTRY_TIME_MS, TG_DURATION_MS, TG_DISTANCE_M, TG_MAX_SPEED, TG_AVG_SPEED, TG_MAX_ACCEL, "
              "TG_SPEED_INDEX, TG_MAX_DECEL) VALUES (:TG_ID, :DTS_ID, :TP_ID, :EXR_ID, :PRT_ID, :GRP_ID, :TG_NUMBER, "
              ":AGL_ID, :TG_ENTRY_TIME_MS, :TG_DURATION_MS, :TG_DISTANCE_M, :TG_MAX_SPEED, :TG_AVG_SPEED, "
              ":TG_MAX_ACCEL, :TG_SPEED_INDEX, :TG_MAX_DECEL)");
    q.SetParamAsInteger("TG_ID", FTgID);
    q.SetParamAsInteger("DTS_ID", DtsID);
    q.SetParamAsInteger("TP_ID", FTpID);
    q.SetParamAsInteger("EXR_ID", ExrID);
    q.SetParamAsInteger("PRT_ID", PrtID);
    q.SetParamAsInteger("GRP_ID", GrpID);
    q.SetParamAsInteger("TG_NUMBER", Number);
    q.SetParamAsInteger("AGL_ID", FAgilityDef->AgilityID());
    q.SetParamAsInteger("TG_ENTRY_TIME_MS", FEntryInMS);
    q.SetParamAsInteger("TG_DURATION_MS", FDurationInMS);
    q.SetParamAsFloat("TG_DISTANCE_M", FDistanceM);
    q.SetParamAsFloat("TG_MAX_SPEED", MaxSpeed);
    q.SetParamAsFloat("TG_AVG_SPEED", AvgSpeed);
    q.SetParamAsFloat("TG_MAX_ACCEL", MaxAccel);
    q.SetParamAsFloat("TG_SPEED_INDEX", SpeedIndex);
    q.SetParamAsFloat("TG_MAX_DECEL", MaxDecel);
    q.ExecSQL();
    for (const auto& c : FCrossings)
        c->Save();
    // The run and its crossings are committed together; an error in one of the crossings leaves
    // before this point.
    transaction.Commit();
}

// Reads the run's own row and no crossings. The definition and the transponder are not set from it
// either.
void TyufdbAgilityRun::DataSetToObject(TyufQuery& aSQL)
{
    ExrID = aSQL.GetFieldAsInteger("EXR_ID");
    GrpID = aSQL.GetFieldAsInteger("GRP_ID");
    DtsID = aSQL.GetFieldAsInteger("DTS_ID");
    FDurationInMS = aSQL.GetFieldAsInteger("TG_DURATION_MS");
    FTgID = aSQL.GetFieldAsInteger("TG_ID");
    FEntryInMS = aSQL.GetFieldAsInteger("TG_ENTRY_TIME_MS");
    PrtID = aSQL.GetFieldAsInteger("PRT_ID");
    Number = aSQL.GetFieldAsInteger("TG_NUMBER");
    AvgSpeed = aSQL.GetFieldAsFloat("TG_AVG_SPEED");
    FDistanceM = aSQL.GetFieldAsFloat("TG_DISTANCE_M");
    MaxAccel = aSQL.GetFieldAsFloat("TG_MAX_ACCEL");
    MaxDecel = aSQL.GetFieldAsFloat("TG_MAX_DECEL");
    MaxSpeed = aSQL.GetFieldAsFloat("TG_MAX_SPEED");
    SpeedIndex = aSQL.GetFieldAsFloat("TG_SPEED_INDEX");
}

// The database keys of the run and its exercise part are not in the record and keep the values
// they had.
void TyufdbAgilityRun::ReadFromStream(BinaryReader& r, std::int32_t aVersion)
{
    Number = r.i32();
    FEntryInMS = r.i32();
    FDurationInMS = r.i32();
    FDistanceM = r.f64();
    AvgSpeed = r.f64();
    MaxSpeed = r.f64();
    SpeedIndex = r.f64();
    MaxAccel = r.f64();
    MaxDecel = readMaxDecel(r, aVersion);
    const std::int32_t n = r.count32(minCrossingRecord(aVersion), "agility crossings");
    // Collected aside and moved in at the end, so an error in the middle leaves the old crossings
    // in place. Each one is created with this run before it reads, because it finds its line
    // through the run's definition.
    std::vector<std::unique_ptr<TyufdbAgilityCrossing>> crossings;
    for (std::int32_t i = 0; i < n; ++i) {
        crossings.push_back(std::make_unique<TyufdbAgilityCrossing>(this, nullptr));
        crossings.back()->ReadFromStream(r, aVersion);
    }
    FCrossings = std::move(crossings);
}

void TyufdbAgilityRun::WriteToStream(BinaryWriter& w) const
{
    w.i32(Number);
    w.i32(FEntryInMS);
    w.i32(FDurationInMS);
    w.f64(FDistanceM);
    w.f64(AvgSpeed);
    w.f64(MaxSpeed);
    w.f64(SpeedIndex);
    w.f64(MaxAccel);
    w.f64(MaxDecel);
    w.i32(std::int32_t(FCrossings.size()));
    for (const auto& c : FCrossings)
        c->WriteToStream(w);
}

// ---------------------------------------------------------------- run lists

TyufdbAgilityTests::TyufdbAgilityTests(TyufdbAgilityDef* aDefinition, TyufDatabaseConnection* aConnection)
    : FAgilityDef(aDefinition), FConnection(aConnection), FSQL(queryOn(aConnection))
{
}

TyufdbAgilityTests::~TyufdbAgilityTests() = default;

std::int32_t TyufdbAgilityTests::AglID() const { return FAgilityDef ? FAgilityDef->AgilityID() : 0; }

// Ties the list to one exercise part and group, and can drop the stored runs of that part before
// new ones are measured. It must come before BestTimeTPinMS, whose answers depend on the dataset
// set here.
void TyufdbAgilityTests::InitializeTest(std::int32_t aDtsID, std::int32_t aExrID, std::int32_t aPrtID,
                                        std::int32_t aGrpID, bool aRemoveExisting, bool aGetBestTimes)
{
    FDtsID = aDtsID;
    FExrID = aExrID;
    FPrtID = aPrtID;
    FGrpID = aGrpID;
    if (aRemoveExisting && FSQL) {
        TyufQuery& q = *FSQL;
        const auto bind = [&] {
            q.SetParamAsInteger("DTS_ID", FDtsID);
            q.SetParamAsInteger("EXR_ID", FExrID);
            q.SetParamAsInteger("PRT_ID", FPrtID);
            q.SetParamAsInteger("AGL_ID", AglID());
            q.SetParamAsInteger("GRP_ID", FGrpID);
        };
        // Both deletes belong to one transaction, so that runs and their split rows go together.
        TyufTransaction transaction(FConnection->Database());
        // The splits have to go first: they are found through the runs, and once those are deleted
        // the inner select would match nothing and the split rows would stay behind.
        q.SetText("delete from TP_AGIL_SPLIT where TG_ID in (select TG_ID from TP_AGILITY where   DTS_ID = :DTS_ID and "
                  "  EXR_ID = :EXR_ID and   PRT_ID = :PRT_ID and   AGL_ID = :AGL_ID and   GRP_ID = :GRP_ID)");
        bind();
        q.ExecSQL();
        q.SetText("delete from TP_AGILITY where DTS_ID = :DTS_ID and EXR_ID = :EXR_ID and PRT_ID = :PRT_ID and "
                  "AGL_ID = :AGL_ID and GRP_ID = :GRP_ID");
        // The second statement has the same five parameters, and they are bound again after its
        // text is set.
        bind();
        q.ExecSQL();
        transaction.Commit();
    }
    if (aGetBestTimes)
        loadBestTimes();
    else
        FBestPerformancePlayers.clear();
}

// Fills the map from transponder id to the shortest duration in earlier datasets. The path goes
// from an old run to the athlete who wore that transponder then, and on to the transponder of the
// same athlete now. If an athlete ran 9800 and 9500 ms with transponder 7 in dataset 3 and wears
// 12 in dataset 5, the entry in dataset 5 is 12 with 9500. Transponders without an athlete (PLR_ID
// 0) are left out, as they would otherwise share one best time.
void TyufdbAgilityTests::loadBestTimes()
{
    FBestPerformancePlayers.clear();
    if (!FSQL)
        return;
    TyufQuery& q = *FSQL;
    // Earlier runs of each athlete of this dataset, under the transponder the athlete wears here.
    q.SetText("select cur.TP_ID, min(tg.TG_DURATION_MS)" + TyufSqlDialect::Of(q).Alias("BEST_TIME_MS") +
              " from TP_AGILITY tg"
              " inner join TRANSPONDERS tr on tr.DTS_ID = tg.DTS_ID and tr.TP_ID = tg.TP_ID"
              " inner join TRANSPONDERS cur on cur.PLR_ID = tr.PLR_ID and cur.DTS_ID = :CUR_DTS_ID"
              " where tg.DTS_ID < :DTS_ID and tg.AGL_ID = :AGL_ID and cur.PLR_ID <> 0"
              " group by cur.TP_ID");
    // Both names get the current dataset: one picks the transponders worn now, the other limits
    // the runs to datasets with a smaller id.
    q.SetParamAsInteger("CUR_DTS_ID", FDtsID);
    q.SetParamAsInteger("DTS_ID", FDtsID);
    q.SetParamAsInteger("AGL_ID", AglID());
    TyufQueryCloser closer(q);
    OpenOrRaise(q);
    for (q.First(); !q.Eof(); q.Next())
        FBestPerformancePlayers[q.GetFieldAsInteger("TP_ID")] = q.GetFieldAsInteger("BEST_TIME_MS");
}

// A result of 0 means that no earlier time is known, so callers must not compare it as a real
// duration.
std::int32_t TyufdbAgilityTests::BestTimeTPinMS(std::int32_t aTpID) const
{
    const auto it = FBestPerformancePlayers.find(aTpID);
    return it == FBestPerformancePlayers.end() ? 0 : it->second;
}

// Lists the runs of one athlete for a definition over the datasets, fastest per dataset, oldest
// dataset id first. The transponder serves only to find the athlete, who may have worn another one
// elsewhere. The runs it replaces are destroyed, and the new ones carry no crossings.
void TyufdbAgilityTests::ReceiveHistoryTP(std::int32_t aAglID, std::int32_t aDtsID, std::int32_t aTpID)
{
    FAgilityTests.clear();
    if (!FSQL)
        return;
    TyufQuery& q = *FSQL;
    q.SetText("select tg.* from TP_AGILITY tg"
              " inner join TRANSPONDERS tr on tr.DTS_ID = tg.DTS_ID and tr.TP_ID = tg.TP_ID and tg.AGL_ID = :AGL_ID"
              " where tr.PLR_ID = (select PLR_ID from TRANSPONDERS where DTS_ID = :DTS_ID and TP_ID = :TP_ID)"
              " order by tg.DTS_ID, tg.TG_DURATION_MS");
    q.SetParamAsInteger("AGL_ID", aAglID);
    q.SetParamAsInteger("DTS_ID", aDtsID);
    q.SetParamAsInteger("TP_ID", aTpID);
    TyufQueryCloser closer(q);
    OpenOrRaise(q);
    std::int32_t lastDataset = 0;
    // Needed because lastDataset starts at 0: without the flag a first row of dataset 0 would be
    // taken for a repeat. The sort by duration within a dataset makes the first row the fastest:
    // rows (3, 9500), (3, 9800) and (5, 9700) give the runs of 9500 and 9700 ms.
    bool first = true;
    for (q.First(); !q.Eof(); q.Next()) {
        const std::int32_t dts = q.GetFieldAsInteger("DTS_ID");
        if (!first && dts == lastDataset)
            continue;  // only the fastest run of each session
        first = false;
        lastDataset = dts;
        auto run = TyufdbAgilityRun::CreateEmpty();
        run->DataSetToObject(q);
        FAgilityTests.push_back(std::move(run));
    }
}

// ---------------------------------------------------------------- definitions

TyufdbAgilityDef::TyufdbAgilityDef(TyufDatabaseConnection* aConnection) : FConnection(aConnection) {}

TyufdbAgilityDef::~TyufdbAgilityDef()
{
    FAgilityTests.clear();  // runs point at the lines
    FLines.clear();
}

// Made on first use, like the query of a line. Each definition has its own, so it can load lines
// while the list that holds it works with another query.
TyufQuery* TyufdbAgilityDef::query()
{
    if (!FSQL)
        FSQL = queryOn(FConnection);
    return FSQL.get();
}

// Takes over the key as well, so saving the copy would change the same row; SyncWithDatabase
// therefore sets the key to 0 when it wants a new one. The connection stays that of the target,
// and run lists are not copied.
void TyufdbAgilityDef::Assign(const TyufdbAgilityDef& aSource)
{
    FAgilityID = aSource.FAgilityID;
    FDescription = aSource.FDescription;
    UsedFieldDef = aSource.UsedFieldDef;
    FirstLineStartXinMM = aSource.FirstLineStartXinMM;
    FirstLineStartYinMM = aSource.FirstLineStartYinMM;
    MaxDurationInMS = aSource.MaxDurationInMS;
    MinDurationInMS = aSource.MinDurationInMS;
    DetectDecelAfterFinish = aSource.DetectDecelAfterFinish;
    CanCrossStartDuringTest = aSource.CanCrossStartDuringTest;
    CanRunMultiple = aSource.CanRunMultiple;
    Active = aSource.Active;
    // Destroys the old lines, so pointers from AddLine or LineByID end here, including those held
    // by crossings.
    FLines.clear();
    for (const auto& l : aSource.FLines)
        AddLine()->Assign(*l);
}

TyufdbAgilityLine* TyufdbAgilityDef::AddLine()
{
    FLines.push_back(std::make_unique<TyufdbAgilityLine>(this));
    return FLines.back().get();
}

// Returns the first match, or null if the id is unknown or the lines have not been loaded.
TyufdbAgilityLine* TyufdbAgilityDef::LineByID(std::int32_t aLineID) const
{
    for (const auto& l : FLines)
        if (l->LineID == aLineID)
            return l.get();
    return nullptr;
}

void TyufdbAgilityDef::Retreive(std::int32_t aAglID)
{
    TyufQuery* q = query();
    if (!q)
        return;
    q->SetText("select * from AGILITY_TEST where AGL_ID = :AGL_ID");
    q->SetParamAsInteger("AGL_ID", aAglID);
    {
        // The block closes the result before RetreiveLines sets a new text on the same query.
        TyufQueryCloser closer(*q);
        OpenOrRaise(*q);
        if (!q->IsEmpty())
            DataSetToObject(*q);
    }
    RetreiveLines();
}

// Goes by the definition's current key and replaces the lines in memory, so unsaved changes to
// them are lost. Without a database the definition is left with no lines.
void TyufdbAgilityDef::RetreiveLines()
{
    FLines.clear();
    TyufQuery* q = query();
    if (!q)
        return;
    q->SetText("select * from AGILITY_LINES where AGL_ID = :AGL_ID order by AGLL_ID");
    q->SetParamAsInteger("AGL_ID", FAgilityID);
    TyufQueryCloser closer(*q);
    OpenOrRaise(*q);
    for (q->First(); !q->Eof(); q->Next())
        AddLine()->DataSetToObject(*q);
}

// Writes the definition's row and then brings its lines into step with memory: surplus rows are
// deleted, the others updated or added. One transaction spans these steps.
void TyufdbAgilityDef::Save()
{
    TyufQuery* q = query();
    if (!q)
        return;
    TyufTransaction transaction(FConnection->Database());
    q->SetText("select * from AGILITY_TEST where AGL_ID = :AGL_ID");
    q->SetParamAsInteger("AGL_ID", FAgilityID);
    {
        TyufQueryCloser closer(*q);
        OpenOrRaise(*q);
        try {
            if (q->IsEmpty()) {
                q->Append();
                // A definition whose key is not in the table gets a new one, whatever number it
                // had before. It has to be in FAgilityID before the lines are saved, because they
                // read it from there.
                FAgilityID = FConnection->Database()->GetPrimaryKey(*q, "AGL_ID", "AGILITY_TEST");
            }
            q->SetFieldAsString("AGL_DESCRIPTION", FDescription);
            q->SetFieldAsString("AGL_USED_FIELD", UsedFieldDef);
            q->SetFieldAsIntegerReq("AGL_FIRST_LINE_START_X_MM", FirstLineStartXinMM);
            q->SetFieldAsIntegerReq("AGL_FIRST_LINE_START_Y_MM", FirstLineStartYinMM);
            q->SetFieldAsInteger("AGL_MAX_DURATION_MS", MaxDurationInMS);
            q->SetFieldAsInteger("AGL_MIN_DURATION_MS", MinDurationInMS);
            q->SetFieldAsBoolean("AGL_CAN_CROSS_START", CanCrossStartDuringTest);
            q->SetFieldAsBoolean("AGL_CAN_RUN_MULTIPLE", CanRunMultiple);
            q->SetFieldAsBoolean("AGL_DECEL_AFTER_FINISH", DetectDecelAfterFinish);
            q->SetFieldAsIntegerReq("AGL_ACTIVE", Active ? 1 : 0);
            q->Post();
        } catch (...) {
            q->Cancel();
            throw;
        }
    }
    // Relies on lines being numbered from 1 without gaps: with three lines left, stored rows 4 and
    // up are removed. The select above is already closed, so the query can be reused.
    q->SetText("delete from AGILITY_LINES where AGL_ID = :AGL_ID and AGLL_ID > :AGLL_ID");
    q->SetParamAsInteger("AGL_ID", FAgilityID);
    q->SetParamAsInteger("AGLL_ID", LineCount());
    q->ExecSQL();
    for (const auto& l : FLines)
        l->Save();
    transaction.Commit();
}

void TyufdbAgilityDef::DataSetToObject(TyufQuery& aSQL)
{
    FAgilityID = aSQL.GetFieldAsInteger("AGL_ID");
    FDescription = aSQL.GetFieldAsString("AGL_DESCRIPTION");
    UsedFieldDef = aSQL.GetFieldAsString("AGL_USED_FIELD");
    FirstLineStartXinMM = aSQL.GetFieldAsInteger("AGL_FIRST_LINE_START_X_MM");
    FirstLineStartYinMM = aSQL.GetFieldAsInteger("AGL_FIRST_LINE_START_Y_MM");
    MaxDurationInMS = aSQL.GetFieldAsInteger("AGL_MAX_DURATION_MS");
    MinDurationInMS = aSQL.GetFieldAsInteger("AGL_MIN_DURATION_MS");
    CanCrossStartDuringTest = aSQL.GetFieldAsBoolean("AGL_CAN_CROSS_START");
    CanRunMultiple = aSQL.GetFieldAsBoolean("AGL_CAN_RUN_MULTIPLE");
    DetectDecelAfterFinish = aSQL.GetFieldAsBoolean("AGL_DECEL_AFTER_FINISH");
    // A stored 0 stands for "not set" and is replaced by the default. This happens for rows only;
    // ReadFromStream keeps a 0 as it is.
    if (MaxDurationInMS == 0)
        MaxDurationInMS = cDefaultAgilityMaxDurationMS;
    Active = aSQL.GetFieldAsInteger("AGL_ACTIVE") != 0;
}

// Starts a new run list for one exercise part and makes it the last one. The definition owns the
// list; the returned pointer stays valid while more are added. With aRemoveExisting the stored
// runs of that part and group are deleted at once.
TyufdbAgilityTests* TyufdbAgilityDef::NewExercisePart(std::int32_t aDtsID, std::int32_t aExrID, std::int32_t aPrtID,
                                                     std::int32_t aGrpID, bool aRemoveExisting, bool aGetBestTimes)
{
    FAgilityTests.push_back(std::make_unique<TyufdbAgilityTests>(this, FConnection));
    LastAgiltyTestIndex = std::int32_t(FAgilityTests.size()) - 1;
    TyufdbAgilityTests* tests = FAgilityTests.back().get();
    tests->InitializeTest(aDtsID, aExrID, aPrtID, aGrpID, aRemoveExisting, aGetBestTimes);
    return tests;
}

// Gives 0 without a database, which is not a usable key; TyufdbAgilityRun::Save checks for the
// database before it asks.
std::int32_t TyufdbAgilityDef::GetNextTGid()
{
    TyufDatabase* db = FConnection ? FConnection->Database() : nullptr;
    return db ? db->GetNextValue(QStringLiteral("TP_AGILITY")) : 0;
}

// Reads in the order of WriteToStream. Fields are overwritten as they arrive, so an error leaves
// the definition half read; the definition list avoids this by reading into new objects.
void TyufdbAgilityDef::ReadFromStream(BinaryReader& r, std::uint8_t aVersion)
{
    FDescription = readStringFromStream(r);
    FAgilityID = r.i32();
    FirstLineStartXinMM = r.i32();
    FirstLineStartYinMM = r.i32();
    Active = r.u8() != 0;
    MaxDurationInMS = r.i32();
    CanCrossStartDuringTest = r.u8() != 0;
    // Older records end their flags here. The values are reset explicitly, because the object may
    // hold others from before.
    if (aVersion >= cAgilityBlockVersionWithMinDuration) {
        MinDurationInMS = r.i32();
        DetectDecelAfterFinish = r.u8() != 0;
    } else {
        MinDurationInMS = 0;
        DetectDecelAfterFinish = false;
    }
    // These two are not part of the record, so they go back to their defaults instead of keeping
    // the values of an earlier definition.
    UsedFieldDef.clear();
    CanRunMultiple = false;
    // The count is checked against the bytes left before the old lines are dropped: ten lines need
    // at least 280 bytes.
    const std::int32_t n = r.count32(cLineRecord, "agility lines");
    FLines.clear();
    for (std::int32_t i = 0; i < n; ++i)
        AddLine()->ReadFromStream(r, aVersion);
}

// Writes the newest layout, including the fields that depend on the version when read. The version
// number itself is written once by the definition list.
void TyufdbAgilityDef::WriteToStream(BinaryWriter& w) const
{
    writeStringToStream(w, FDescription);
    w.i32(FAgilityID);
    w.i32(FirstLineStartXinMM);
    w.i32(FirstLineStartYinMM);
    w.u8(Active ? 1 : 0);
    w.i32(MaxDurationInMS);
    w.u8(CanCrossStartDuringTest ? 1 : 0);
    w.i32(MinDurationInMS);
    w.u8(DetectDecelAfterFinish ? 1 : 0);
    w.i32(LineCount());
    for (const auto& l : FLines)
        l->WriteToStream(w);
}

// ---------------------------------------------------------------- definition lists

TyufdbAgilityDefinitions::TyufdbAgilityDefinitions(TyufDatabaseConnection* aConnection)
{
    SetDatabaseConnection(aConnection);
}

TyufdbAgilityDefinitions::~TyufdbAgilityDefinitions() = default;

// Definitions already in the list keep the connection they were created with; only later ones get
// the new one.
void TyufdbAgilityDefinitions::SetDatabaseConnection(TyufDatabaseConnection* aConnection)
{
    FConnection = aConnection;
    if (aConnection && !FSQL)
        FSQL = queryOn(aConnection);
}

// An index out of range gives null instead of an error. Open relies on this when its row brings no
// definition.
TyufdbAgilityDef* TyufdbAgilityDefinitions::GetAgilityDef(std::int32_t aIndex)
{
    return aIndex >= 0 && aIndex < Count() ? FDefinitions[std::size_t(aIndex)].get() : nullptr;
}

TyufdbAgilityDef* TyufdbAgilityDefinitions::GetDefinitionByID(std::int32_t aAglID)
{
    for (const auto& d : FDefinitions)
        if (d->AgilityID() == aAglID)
            return d.get();
    return nullptr;
}

// Ignores case, so "Slalom" finds "SLALOM". With several matches the first in the list wins.
TyufdbAgilityDef* TyufdbAgilityDefinitions::GetDefinitionByDescription(const QString& aText) const
{
    for (const auto& d : FDefinitions)
        if (d->Description().compare(aText, Qt::CaseInsensitive) == 0)
            return d.get();
    return nullptr;
}

std::int32_t TyufdbAgilityDefinitions::GetDefinitionIDByDescription(const QString& aText) const
{
    const TyufdbAgilityDef* d = GetDefinitionByDescription(aText);
    return d ? d->AgilityID() : 0;
}

TyufdbAgilityDef* TyufdbAgilityDefinitions::AddDefinition()
{
    FDefinitions.push_back(std::make_unique<TyufdbAgilityDef>(FConnection));
    return FDefinitions.back().get();
}

// Assigning a list to itself has to stop here, since the clear below would empty the source before
// it is copied. Copies keep their keys but use this list's connection.
void TyufdbAgilityDefinitions::Assign(const TyufdbAgilityDefinitions& aSource)
{
    if (&aSource == this)
        return;
    FDefinitions.clear();
    for (const auto& d : aSource.FDefinitions)
        AddDefinition()->Assign(*d);
}

// Destroys the definition together with its lines and run lists; the database is not touched. Null
// is accepted and matches nothing, which lets RemoveDefinitionByID pass on a failed lookup.
bool TyufdbAgilityDefinitions::RemoveDefinition(TyufdbAgilityDef* aDefinition)
{
    const auto it = std::find_if(FDefinitions.begin(), FDefinitions.end(),
                                 [&](const auto& d) { return d.get() == aDefinition; });
    if (it == FDefinitions.end())
        return false;
    FDefinitions.erase(it);
    return true;
}

bool TyufdbAgilityDefinitions::RemoveDefinitionByID(std::int32_t aAglID)
{
    return RemoveDefinition(GetDefinitionByID(aAglID));
}

// Adds the rows of the open query to the end of the list and closes it. Whether older entries stay
// is up to the caller: Retreive clears the list first, Open does not.
void TyufdbAgilityDefinitions::appendFromQuery(bool aWithLines)
{
    // the rows first: loading lines uses the definitions' own queries
    std::vector<TyufdbAgilityDef*> added;
    for (FSQL->First(); !FSQL->Eof(); FSQL->Next()) {
        TyufdbAgilityDef* d = AddDefinition();
        d->DataSetToObject(*FSQL);
        added.push_back(d);
    }
    FSQL->Close();
    if (aWithLines)
        for (TyufdbAgilityDef* d : added)
            d->RetreiveLines();
}

void TyufdbAgilityDefinitions::Retreive(bool aWithLines, bool aActiveOnly, const QString& aDescription)
{
    if (!FSQL)
        return;
    TyufQuery& q = *FSQL;
    q.SetText("select * from AGILITY_TEST ");
    if (aActiveOnly)
        q.Where("AGL_ACTIVE", 1, true, true);
    WhereName(q, "AGL_DESCRIPTION", aDescription, true);
    OrderByName(q, "AGL_DESCRIPTION");
    TyufQueryCloser closer(q);
    OpenOrRaise(q);
    // Cleared only after the query has opened, so a failed query leaves the old definitions
    // usable. Pointers to them end here.
    FDefinitions.clear();
    appendFromQuery(aWithLines);
}

// Splits the flags into the two switches of the other overload. With cAgilityWithLines alone,
// inactive definitions are loaded too.
void TyufdbAgilityDefinitions::Retreive(std::int32_t aFlags, const QString& aTestName)
{
    Retreive((aFlags & cAgilityWithLines) != 0, (aFlags & cAgilityActiveOnly) != 0, aTestName);
}

// Loads the active definitions linked to an exercise name, without their lines. Open and
// MaxNumberOfLines load the lines later, when they meet a definition that has none.
void TyufdbAgilityDefinitions::RetreiveByExrName(const QString& aExerciseName)
{
    if (!FSQL)
        return;
    TyufQuery& q = *FSQL;
    q.SetText("select * from AGILITY_TEST where AGL_ID in ( select AGL_ID from EXERCISE_NAMES where EXN_NAME = "
              ":EXN_NAME ) and AGL_ACTIVE <> 0");
    q.SetParamAsString("EXN_NAME", aExerciseName);
    TyufQueryCloser closer(q);
    OpenOrRaise(q);
    FDefinitions.clear();
    appendFromQuery(false);
}

// Returns a definition ready for use, from the list if it is there, else from the database, in
// which case it joins the list. Changes in memory win over the stored row, as a definition already
// listed is not read again. Null means an unknown id or no database.
TyufdbAgilityDef* TyufdbAgilityDefinitions::Open(std::int32_t aAglID)
{
    if (!FSQL)
        return nullptr;
    if (TyufdbAgilityDef* d = GetDefinitionByID(aAglID)) {
        if (d->LineCount() == 0)
            d->RetreiveLines();
        return d;
    }
    TyufQuery& q = *FSQL;
    q.SetText("select * from AGILITY_TEST where AGL_ID = :AGL_ID");
    q.SetParamAsInteger("AGL_ID", aAglID);
    TyufQueryCloser closer(q);
    OpenOrRaise(q);
    if (q.IsEmpty())
        return nullptr;
    // The new definition lands behind the present ones: with four in the list it gets index 4.
    const std::int32_t first = Count();
    appendFromQuery(true);
    return GetAgilityDef(first);
}

// Rebuilds this list from the database for the descriptions found in aSource, not for its keys. A
// description that is not stored drops out, and one that fits several rows brings them all in.
void TyufdbAgilityDefinitions::ReloadFromDatabase(const TyufdbAgilityDefinitions& aSource)
{
    if (!FSQL)
        return;
    // Copied before the list is cleared, so the call also works when aSource is this very list.
    std::vector<QString> descriptions;
    for (const auto& d : aSource.FDefinitions)
        descriptions.push_back(d->Description());
    FDefinitions.clear();
    TyufQuery& q = *FSQL;
    for (const QString& description : descriptions) {
        q.SetText("select * from AGILITY_TEST where AGL_DESCRIPTION = :AGL_DESCRIPTION");
        q.SetParamAsString("AGL_DESCRIPTION", description);
        // Lives for one pass, so the result is closed before the next description is bound.
        TyufQueryCloser closer(q);
        OpenOrRaise(q);
        appendFromQuery(true);
    }
}

// Matches aSource with the stored definitions by description. Where one is stored, aSource takes
// its values and key; where none is, a copy is saved as new and aSource keeps its own key. aSource
// has to be another list, because the load replaces the content of this one.
void TyufdbAgilityDefinitions::SyncWithDatabase(TyufdbAgilityDefinitions& aSource)
{
    if (aSource.Count() == 0)
        return;
    Retreive(true, false, QString());
    for (const auto& source : aSource.FDefinitions) {
        // Copies added in earlier passes are found here too, so a description that occurs twice in
        // aSource is stored once, and the second entry takes over the values of the first.
        if (const TyufdbAgilityDef* stored = GetDefinitionByDescription(source->Description())) {
            source->Assign(*stored);
            continue;
        }
        TyufdbAgilityDef* copy = AddDefinition();
        copy->Assign(*source);
        copy->SetAgilityID(0);  // a new key
        copy->Save();
    }
}

// Removes a definition from the database and from this list, unless stored runs refer to it. In
// that case it raises an error before anything is deleted.
void TyufdbAgilityDefinitions::DeleteDefinitionByID(std::int32_t aAglID)
{
    if (!FSQL)
        return;
    TyufQuery& q = *FSQL;
    q.SetText("select count(*)" + TyufSqlDialect::Of(q).Alias("TESTS") + " from TP_AGILITY where AGL_ID = :AGL_ID");
    q.SetParamAsInteger("AGL_ID", aAglID);
    std::int32_t tests;
    {
        // Closes the count before the same query is used for the deletes.
        TyufQueryCloser closer(q);
        OpenOrRaise(q);
        tests = q.GetFieldAsInteger("TESTS");
    }
    if (tests > 0)
        throw EyufDatabaseError(tx("Can't remove the agility definition. It is already used in some analyzes. You "
                                   "have to uncheck the \"Active\" checkbox"));
    // The rows that refer to the definition are deleted before the definition's own row.
    DeleteWhere(q, {"AGILITY_LINES", "PREPARE_AGILITY", "AGILITY_TEST"}, "AGL_ID", aAglID);
    RemoveDefinitionByID(aAglID);
}

void TyufdbAgilityDefinitions::NewExercisePart(std::int32_t aDtsID, std::int32_t aExrID, std::int32_t aPrtID,
                                               std::int32_t aGrpID, bool aRemoveExisting, bool aGetBestTimes)
{
    for (const auto& d : FDefinitions)
        d->NewExercisePart(aDtsID, aExrID, aPrtID, aGrpID, aRemoveExisting, aGetBestTimes);
}

// Loads missing lines on the way, so the first call can run one query per definition. A definition
// that has no stored lines is asked for again on each call. An empty list gives 0.
std::int32_t TyufdbAgilityDefinitions::MaxNumberOfLines()
{
    std::int32_t most = 0;
    for (const auto& d : FDefinitions) {
        if (d->LineCount() == 0)
            d->RetreiveLines();
        most = std::max(most, d->LineCount());
    }
    return most;
}

// The version comes first because ReadFromStream needs it to choose the layout of the definitions
// that follow.
void TyufdbAgilityDefinitions::WriteToStream(BinaryWriter& w)
{
    w.u8(cAgilityBlockVersion);
    w.i32(Count());
    for (const auto& d : FDefinitions)
        d->WriteToStream(w);
}

void TyufdbAgilityDefinitions::ReadFromStream(BinaryReader& r)
{
    const std::uint8_t version = r.u8();
    // This mark stands alone without a count, and the present definitions stay as they are.
    if (version == cAgilityNoBlock)
        return;
    // A newer layout cannot be skipped, since its record sizes are unknown here, so reading stops
    // with an error.
    if (version > cAgilityBlockVersion)
        throw EStreamError("Agility definitions of an unknown version " + std::to_string(version));
    const std::int32_t n = r.count32(minDefinitionRecord(version), "agility definitions");
    // The list is replaced only when the whole block has been read; an error on the way leaves the
    // old definitions untouched.
    std::vector<std::unique_ptr<TyufdbAgilityDef>> read;
    for (std::int32_t i = 0; i < n; ++i) {
        read.push_back(std::make_unique<TyufdbAgilityDef>(FConnection));
        read.back()->ReadFromStream(r, version);
    }
    FDefinitions = std::move(read);
}

} // namespace yuf
