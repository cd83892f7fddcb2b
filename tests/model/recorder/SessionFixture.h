/*
 * Turns a scratch database into the process-wide environment a session needs, and takes it down
 * again. The constructor points the global database manager and the session services at this
 * object and its members, then writes two vests and a preparation that refers to them by row id.
 * The destructor clears both globals before the members go. They hold one set of pointers, so
 * fixtures must not overlap, and code that uses them has to finish while the fixture lives.
 */
#pragma once
// What a recording runs on in the program: a client database with the full schema (a fresh SQLite
// file), the database tables and the analysis engine installed as session services, and a prepared
// recording of two vests (antennas 1001 and 1002, transponders 1 and 2) with the schema's default
// analysis definition.

#include "analysis/engine/AnalysisEngine.h"
#include "database/inventory/AvailableTransponders.h"
#include "database/prepare/PrepareRecordings.h"
#include "database/support/ScratchDatabase.h"
#include "database/tables/DatabaseTables.h"
#include "model/seams/SessionServices.h"
#include "shared/db/Query.h"

#include <gtest/gtest.h>

namespace yuf::test {

class SessionFixture : public IyufDatabaseManager {
public:
    explicit SessionFixture(IyufLiveOutputs* outputs = nullptr) : scratch_(Backend::SQLite)
    {
        // Checked before any global is set, so a backend that is not available leaves nothing to
        // undo when this throws.
        if (!scratch_.Available())
            throw std::runtime_error(scratch_.SkipReason());
        gDatabaseManager = this;
        SetSessionServices({&tables_, &TheAnalysisEngine(), outputs});
        preparation = addPreparation();
    }
    ~SessionFixture() override
    {
        // The services hold the address of tables_, so they are withdrawn while it still exists.
        SetSessionServices({});
        gDatabaseManager = nullptr;
    }
    SessionFixture(const SessionFixture&) = delete;
    SessionFixture& operator=(const SessionFixture&) = delete;

    TyufDatabase& Db() { return scratch_.Db(); }
    ScratchDatabase& Scratch() { return scratch_; }

    // Each connection type gets the same scratch database, so data written through one is seen
    // through the others.
    TyufDatabase* Database(TyufDatabaseConnectionType) override { return &scratch_.Db(); }
    void DatabaseLogMessage(const QString&, int, int, const QString&) override {}
    void DatabaseConnectionStateChanged(const QString&, TyufDBConnectionState) override {}

    // The prepared recording (analysis definition 1, speeds over +-500 ms).
    int preparation = 0;

private:
    int addVest(const QString& vest, int antenna)
    {
        TyufdbAvailableTransponders inv(&Db());
        TyufAvailableTransponder* atp = inv.AddAvailableTP();
        atp->SetDescription(vest);
        atp->SetAntenna1ID(antenna);
        inv.Save(atp);
        return atp->ATPid();
    }
    int addPreparation()
    {
        TyufdbPrepareRecordings preps(&Db());
        TyufPrepareRecording* p = preps.AddPrepareRecording();
        p->SetDescription(QStringLiteral("Training"));
        p->SetActive(true);
        preps.Save(p);
        const int prc = p->PrcID();
        // The update finds the row by its id, so it has to follow Save.
        scratch_.Exec(QStringLiteral("update PREPARE_RECORDING set ANL_ID = 1 where PRC_ID = %1").arg(prc));
        const int v1 = addVest(QStringLiteral("V1"), 1001);
        const int v2 = addVest(QStringLiteral("V2"), 1002);
        for (auto [atp, tp, name] : {std::tuple{v1, 1, "Runner"}, std::tuple{v2, 2, "Stander"}}) {
            TyufQuery q(&Db().Connection());
            q.SetText("insert into PREPARE_TRANSPONDER (PRC_ID, ATP_ID, TP_ID, PRC_ATHLETE_NAME, PRC_ENABLED) "
                      "values (:PRC_ID, :ATP_ID, :TP_ID, :NAME, 1)");
            q.SetParamAsInteger("PRC_ID", prc);
            q.SetParamAsInteger("ATP_ID", atp);
            q.SetParamAsInteger("TP_ID", tp);
            q.SetParamAsString("NAME", QString::fromUtf8(name));
            q.ExecSQL();
        }
        return prc;
    }

    // Declared before tables_, so it is destroyed after it.
    ScratchDatabase scratch_;
    TyufDatabaseTables tables_;
};

} // namespace yuf::test
