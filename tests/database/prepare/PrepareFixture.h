/*
 * Fills a scratch database with vests, preparations and prepared transponders. Vests and
 * preparations go through the classes under test, so they get real keys, and the returned ids feed
 * the prepared rows, which are written with plain SQL. Create the first two before linking them.
 */
#pragma once
// Inventory transponders and preparations for the preparation tests.

#include "database/support/ScratchDatabase.h"

#include "database/prepare/PrepareRecordings.h"

namespace yuf::test {

class PrepareTest : public DatabaseTest {
protected:
    // A stored inventory transponder; its ATP_ID.
    int AddVest(const QString& vest, int a1, int a2 = 0, bool combined = false, int role = 0)
    {
        // The list ends with this method, so the id is returned and not the pointer.
        TyufdbAvailableTransponders inv(Db());
        TyufAvailableTransponder* atp = inv.AddAvailableTP();
        atp->SetDescription(vest);
        atp->SetAntenna1ID(a1);
        atp->SetAntenna2ID(a2);
        atp->SetCombined(combined);
        atp->SetTPRole(role);
        inv.Save(atp);
        // Read after Save, because the key is drawn there.
        return atp->ATPid();
    }
    // A stored preparation; its PRC_ID.
    int AddPreparation(const QString& description, bool active = true, double date = 0)
    {
        TyufdbPrepareRecordings preps(Db());
        TyufPrepareRecording* p = preps.AddPrepareRecording();
        p->SetDescription(description);
        p->SetActive(active);
        p->SetExpectDate(date);
        preps.Save(p);
        return p->PrcID();
    }
    // A stored prepared transponder row.
    void AddPrepared(int prc, int atp, int tp, const QString& athlete = {}, int team = 0, int plr = 0)
    {
        TyufQuery q(&Db()->Connection());
        // The rows are enabled; team and player are 0 unless given.
        q.SetText("insert into PREPARE_TRANSPONDER (PRC_ID, ATP_ID, TP_ID, PRC_ATHLETE_NAME, TEAM_ID, PLR_ID, "
                  "PRC_ENABLED) values (:PRC_ID, :ATP_ID, :TP_ID, :NAME, :TEAM_ID, :PLR_ID, 1)");
        q.SetParamAsInteger("PRC_ID", prc);
        q.SetParamAsInteger("ATP_ID", atp);
        q.SetParamAsInteger("TP_ID", tp);
        q.SetParamAsString("NAME", athlete);
        q.SetParamAsInteger("TEAM_ID", team);
        q.SetParamAsInteger("PLR_ID", plr);
        q.ExecSQL();
    }
    // One text per row, with the columns joined by "|".
    QStringList Rows(const QString& sql) { return Scratch().Cli(sql); }
};

} // namespace yuf::test
