// The transponder settings texts built from a preparation, and the swap of two athletes' vests.
#include "database/prepare/PrepareRecordings.h"

#include "database/dialect/SqlDialect.h"
#include "database/dialect/Statements.h"
#include "database/dialect/Transaction.h"

#include <QDateTime>

namespace yuf {

namespace {

// Builds an 80-character separator: the semicolon that marks a comment in the ini text, then 79
// times the given character.
QString rule(QChar c) { return ";" + QString(79, c); }

// One data row of the ini table. The widths line up with the ID1 to parentTP heading, and
// trackmode, sensors and parentTP are fixed at 0, so callers choose only the antennas and the
// enabled flag.
QString antennaLine(int a1, int a2, int a3, int a4, int enabled)
{
    return QString::asprintf(" %5d %5d %5d %5d       %1d         0       0        0", a1, a2, a3, a4, enabled);
}

} // namespace

// Clears the list before looking at the preparation, so a missing or empty preparation leaves no
// old text and not even the header. The rows follow the order of the preparation's transponders.
void TyufdbPrepareRecordings::CreateRadeveTPIni(TyufPrepareRecording* aPrep, QStringList* aList, bool aAllDisabled)
{
    if (!aList)
        return;
    aList->clear();
    if (!aPrep || aPrep->TPCount() == 0)
        return;
    TyufdbAvailableTransponders inventory(database_);
    // The inventory must be loaded before the loop below can look up antennas and roles by ATPid.
    inventory.GetAll();
    QStringList& l = *aList;
    l << rule('*') << "; Transponder ini file" << ";" << "; Insert here the transponders to be tracked in the system."
      << "; The initial enabled status can be changed later when the" << "; system is running." << ";"
      << "; Note: Use the semicolon ';' to add comments to this file if necessary." << rule('*') << "";
    l << "; " + QDateTime::currentDateTime().toString("yyyy-MM-dd HH:mm:ss") +
             " Auto generated Transponder.ini by yufServer"
      << "";
    l << rule('-') << "; Field descriptions:" << ";"
      << "; ID1 to ID4    ID of the transponders antennas to be tracked"
      << ";               Valid ID range is 20 to 16383"
      << "; enabled       Initial status of the transponder" << ";                 1 ... enabled"
      << ";                 0 ... disabled" << "; trackmode     Tracking mode for this specific transponder"
      << ";                 0 ... default (as set in parameter.ini)" << ";                 1 ... 2D satic"
      << ";                 2 ... 2D dynamic" << ";                31 ... 3D static"
      << "; sensors       Check telemetry channel for sensor data and use"
      << ";               in calculation when possible." << ";                 1 ... enabled"
      << ";                 0 ... disabled" << "; parentTP      Parent transponder ID for calculation of heading."
      << ";" << rule('-') << ";  ID1   ID2   ID3   ID4 enabled trackmode sensors parentTP" << rule('-');
    for (const auto& tp : aPrep->Transponders()) {
        const TyufAvailableTransponder* atp = inventory.GetATPByID(tp->ATPid());
        // Transponders that the inventory does not know, or whose role is not 0, get no row.
        if (!atp || atp->TPRole() != 0)
            continue;
        // aAllDisabled overrides the transponder's own setting but keeps its rows in the text.
        const int enabled = aAllDisabled ? 0 : (tp->Enabled() ? 1 : 0);
        // A combined transponder is one row with all four antennas, zeros included. Otherwise each
        // antenna is tracked by itself: antennas 101, 102, 0, 0 give the rows "101 0 0 0" and "102
        // 0 0 0", and the unused ids give none.
        if (atp->Combined()) {
            l << antennaLine(atp->Antenna1ID(), atp->Antenna2ID(), atp->Antenna3ID(), atp->Antenna4ID(), enabled);
            continue;
        }
        for (int id : {atp->Antenna1ID(), atp->Antenna2ID(), atp->Antenna3ID(), atp->Antenna4ID()})
            if (id != 0)
                l << antennaLine(id, 0, 0, 0, enabled);
    }
}

// Writes one ini section per transponder, named by its TPid. Unlike CreateRadeveTPIni it has no
// header, keeps every role and writes antenna ids of 0 as well.
void TyufdbPrepareRecordings::CreateKelvaroTPIni(TyufPrepareRecording* aPrep, QStringList* aList)
{
    if (!aList)
        return;
    aList->clear();
    if (!aPrep)
        return;
    TyufdbAvailableTransponders inventory(database_);
    inventory.GetAll();
    auto flag = [](bool b) { return QString(b ? "1" : "0"); };
    for (const auto& tp : aPrep->Transponders()) {
        const TyufAvailableTransponder* atp = inventory.GetATPByID(tp->ATPid());
        // Without an inventory entry there are no antennas, role or port to write, so the whole
        // section is left out.
        if (!atp)
            continue;
        *aList << "[" + QString::number(tp->TPid()) + "]" << "Active=" + flag(tp->Enabled())
               << "Description=" + atp->Description() << "Name=" + tp->AthleteName() << "VisibleTo=all clients"
               << "ForceHosand=" + flag(atp->ForceHosand()) << "Role=" + QString::number(atp->TPRole())
               << "Combined=" + flag(atp->Combined()) << "Shortcut=" + tp->ShortcutChar()
               << "NMEAPort=" + QString::number(atp->NMEAPort()) << "Antennas="
               << "Antenna1=" + QString::number(atp->Antenna1ID()) << "Antenna2=" + QString::number(atp->Antenna2ID())
               << "Antenna3=" + QString::number(atp->Antenna3ID()) << "Antenna4=" + QString::number(atp->Antenna4ID());
    }
}

// Returns 0 when the vests were exchanged, 1 when a save failed and was rolled back, and 2 when
// either vest is not in the preparation; in that last case nothing is written.
int TyufdbPrepareRecordings::ChangeAthletesVest(std::int32_t aPrcID, const QString& aOldVestID,
                                                const QString& aNewVestID)
{
    // Only a holder for the rows read below; the saves go through this object's SaveTransponder.
    TyufPrepareRecording swap(nullptr);
    {
        TyufQueryCloser closer(*sql_);
        sql_->SetText("select atp.ATP_DESCRIPTION, prt.* from AVAILABLE_TRANSPONDERS atp");
        sql_->AddLine(" inner join PREPARE_TRANSPONDER prt on (atp.ATP_ID = prt.ATP_ID)");
        sql_->AddLine("where prt.PRC_ID = :PRC_ID and (atp.ATP_DESCRIPTION = :OLD_VEST or atp.ATP_DESCRIPTION = :NEW_VEST)");
        OrderByName(*sql_, "atp.ATP_DESCRIPTION");
        sql_->SetParamAsInteger("PRC_ID", aPrcID);
        sql_->SetParamAsString("OLD_VEST", aOldVestID);
        sql_->SetParamAsString("NEW_VEST", aNewVestID);
        OpenOrRaise(*sql_);
        for (sql_->First(); !sql_->Eof(); sql_->Next()) {
            TyufPrepareTransponder* tp = swap.AddTranponder(sql_->GetFieldAsInteger("TP_ID"));
            tp->DataSetToObject(*sql_);
        }
    }
    // The found flags are kept apart from the ids, so no id value has to stand for "not found".
    bool oldFound = false, newFound = false;
    std::int32_t oldATP = 0, newATP = 0;
    for (const auto& tp : swap.Transponders()) {
        if (tp->VestID() == aOldVestID) {
            oldATP = tp->ATPid();
            oldFound = true;
        }
        if (tp->VestID() == aNewVestID) {
            newATP = tp->ATPid();
            newFound = true;
        }
    }
    if (!oldFound || !newFound)
        return 2;
    // The else matters: with old id 7 and new id 9, a transponder just moved from 7 to 9 would
    // otherwise be moved straight back to 7.
    for (auto& tp : swap.Transponders()) {
        if (tp->ATPid() == oldATP)
            tp->SetATPid(newATP);
        else if (tp->ATPid() == newATP)
            tp->SetATPid(oldATP);
    }
    // Each save finds its row by the preparation and the transponder's new inventory id, so the
    // athletes change rows while every inventory transponder keeps its own.
    TyufTransaction transaction(database_);
    for (auto& tp : swap.Transponders()) {
        // One failed save undoes the others too, so no vest ends up with half of the exchange.
        if (SaveTransponder(tp.get()) != 0) {
            transaction.Rollback();
            return 1;
        }
    }
    transaction.Commit();
    return 0;
}

} // namespace yuf
