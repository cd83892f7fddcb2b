// The transponder and base-station grids without widgets: rows, cell texts, looks, what is reported
// to the view and the operator's edits.
#include "measurement/antennas/AntennaList.h"
#include "measurement/antennas/FollowData.h"
#include "server/controller/BaseStationTableModel.h"
#include "server/controller/TransponderTableModel.h"


#include <gtest/gtest.h>

namespace yuf {
namespace {

// A row that triggers no special look by its base stations: 8 is above the limit, which lies
// between 5 and 6. Tests change single fields from here. TPid is the antenna number modulo 100, so
// 16 gives 16 and 116 would give 16 too.
RyufTransponderRow row(std::uint16_t antenna)
{
    RyufTransponderRow r;
    r.AntennaID = antenna;
    r.TPid = antenna % 100;
    r.Enabled = 1;
    r.VestID = QString::number(antenna);
    r.Basestations = 8;
    return r;
}

// The cells a model reported changed, in order (first and last of each report).
struct ChangeLog {
    // The connection captures this log and lasts as long as the model, so the log must stay in
    // place while the model still reports changes. The tests declare it after the grid and do not
    // copy it.
    explicit ChangeLog(QAbstractItemModel& model)
    {
        QObject::connect(&model, &QAbstractItemModel::dataChanged,
                         [this](const QModelIndex& a, const QModelIndex& b) { reports.emplace_back(a, b); });
    }
    // Counts reports, not cells: a report that spans a whole row counts as one.
    int count() const { return static_cast<int>(reports.size()); }
    void clear() { reports.clear(); }
    std::vector<std::pair<QModelIndex, QModelIndex>> reports;
};

class TransponderGrid : public ::testing::Test {
protected:
    // Adds one camera column as the switchboard would. Name and caption count cameras from 1,
    // while the index that the grid is asked for and reports in its edits counts from 0.
    TransponderGrid()
    {
        TyufGridColumn camera;
        camera.Name = "tvTPCam1";
        camera.Caption = "Cam 1";
        camera.Boolean = true;
        camera.Tag = 0;
        // The insertion shifts the columns behind Shortcut by one. The helpers and tests therefore
        // go through ColumnOf and do not use a column id as a position.
        grid.InsertColumn(grid.ColumnOf(tpcShortcut) + 1, camera);
    }
    TyufGridStyle style(int r, TyufTPColumn id) const { return grid.CellStyle(r, grid.ColumnOf(id)); }
    // Reads through the model index as a view does, so it gives the formatted text, where Cell
    // gives the stored value.
    QString text(int r, TyufTPColumn id) const { return grid.index(r, grid.ColumnOf(id)).data().toString(); }

    TransponderTableModel grid;
};

TEST_F(TransponderGrid, RowsComeForVisibleTransponders)
{
    RyufTransponderRow hidden = row(16);
    hidden.Visible = false;
    // False means that nothing was written. A hidden transponder does not get a row, but it does
    // not lose one either, as the later call shows.
    EXPECT_FALSE(grid.AntennaToGrid(hidden));
    EXPECT_EQ(grid.rowCount(), 0);
    hidden.Visible = true;
    EXPECT_TRUE(grid.AntennaToGrid(hidden));
    // Once made, a row stays when its transponder hides again.
    hidden.Visible = false;
    hidden.AthleteName = "Bea";
    // The row is not just kept but still updated: the new name arrives although the transponder is
    // hidden again.
    EXPECT_TRUE(grid.AntennaToGrid(hidden));
    ASSERT_EQ(grid.rowCount(), 1);
    EXPECT_EQ(grid.Cell(0, "tvTPName").toString(), "Bea");
    EXPECT_EQ(grid.Cell(0, "tvTPAntennaID1").toInt(), 16);
    EXPECT_EQ(grid.Cell(0, "tvTPID").toInt(), 16);
    // The camera column sits behind Shortcut and shows the follow state.
    EXPECT_EQ(grid.CameraColumn(0), grid.ColumnOf(tpcShortcut) + 1);
    // The entry for camera 5 has to be skipped without disturbing the one for camera 0, whose box
    // is ticked below.
    hidden.CameraFollow = {{0, true}, {5, true}}; // camera 5 has no column
    grid.AntennaToGrid(hidden);
    EXPECT_EQ(grid.index(0, grid.CameraColumn(0)).data(Qt::CheckStateRole).toInt(), Qt::Checked);
}

TEST_F(TransponderGrid, CellTexts)
{
    RyufTransponderRow r = row(20);
    // This flag decides whether a position is shown, not the numbers: the latitude of 52.2 leaves
    // its cell empty until the flag is set further down.
    r.HasLatLong = false; // latitude 52.2 with longitude 0
    r.Latitude = 52.2;
    r.X = 12.345;
    r.Quality = 97;
    r.Gravity = 1.234;
    r.BeaconSeenSec = 5.2;
    // An index into the role choices set below, counted from 0: 1 picks "Ball" out of
    // "Transponder", "Ball", "Object".
    r.TPRole = 1;
    // The text is put in capitals and split after the fourth character, so "abcd1234" becomes
    // "ABCD 1234". An empty version stays empty.
    r.Firmware = FirmwareText("abcd1234");
    grid.SetRoleChoices({"Transponder", "Ball", "Object"});
    grid.AntennaToGrid(r);
    EXPECT_EQ(text(0, tpcFirmware), "ABCD 1234");
    EXPECT_EQ(text(0, tpcLatitude), "");
    EXPECT_EQ(text(0, tpcLongitude), "");
    // Each column has its own precision: 12.345 is shown with one decimal as "12.3", the
    // acceleration 1.234 with two as "1.23", and 5.2 seconds without any as "5".
    EXPECT_EQ(text(0, tpcX), "12.3");
    EXPECT_EQ(text(0, tpcQuality), "97 %");
    EXPECT_EQ(text(0, tpcAccel), "1.23");
    EXPECT_EQ(text(0, tpcLastBeaconSeen), "5");
    EXPECT_EQ(text(0, tpcRole), "Ball");
    EXPECT_EQ(FirmwareText(""), "");
    r.HasLatLong = true;
    r.Longitude = 4.5;
    // The same antenna number finds its existing row, so the texts below are read from row 0
    // again.
    grid.AntennaToGrid(r);
    EXPECT_EQ(text(0, tpcLatitude), "52.2000000");
    EXPECT_EQ(grid.index(0, grid.ColumnOf(tpcActive)).data(Qt::CheckStateRole).toInt(), Qt::Checked);
}

TEST_F(TransponderGrid, ContentLooks)
{
    // One changed field per case, or two where a switched-off transponder must suppress a rule,
    // and the look expected in one column.
    struct Case {
        const char* what;
        std::function<void(RyufTransponderRow&)> set;
        TyufTPColumn column;
        TyufGridStyle style; // row 0 is an even row
    };
    // The beacon's age is low at 121 s, medium at 91 s and full at 5 s, while 0 gets no colour.
    // Base stations are low at 5 and normal at 6. With Enabled at 0 these rules and the battery
    // rule no longer apply, so even 200 s or 0 base stations keep the plain row colour.
    const Case cases[] = {
        {"beacon 121 s", [](auto& r) { r.BeaconSeenSec = 121; }, tpcLastBeaconSeen, gsLowBattery},
        {"beacon 91 s", [](auto& r) { r.BeaconSeenSec = 91; }, tpcLastBeaconSeen, gsMediumBattery},
        {"beacon 5 s", [](auto& r) { r.BeaconSeenSec = 5; }, tpcLastBeaconSeen, gsFullBattery},
        {"beacon 0 s", [](auto& r) { r.BeaconSeenSec = 0; }, tpcLastBeaconSeen, gsEven},
        {"battery low", [](auto& r) { r.BatteryState = 1; }, tpcBatteryPerc, gsLowBattery},
        {"battery medium", [](auto& r) { r.BatteryState = 2; }, tpcBatteryState, gsMediumBattery},
        {"battery full", [](auto& r) { r.BatteryState = 3; }, tpcBatteryPerc, gsFullBattery},
        {"battery unknown", [](auto& r) { r.BatteryState = 0; }, tpcBatteryPerc, gsEven},
        {"5 base stations", [](auto& r) { r.Basestations = 5; }, tpcBasestations, gsLowBaseStation},
        {"6 base stations", [](auto& r) { r.Basestations = 6; }, tpcBasestations, gsEven},
        {"wrong placement", [](auto& r) { r.UpsideDown = true; }, tpcUpsideDown, gsUpsideDown},
        {"position", [](auto&) {}, tpcY, gsReadonly},
        {"paused", [](auto& r) { r.Enabled = 2; }, tpcActive, gsPauseMode},
        {"off: position", [](auto& r) { r.Enabled = 0; }, tpcZ, gsReadonly},
        {"off: address", [](auto& r) { r.Enabled = 0; }, tpcMacAddress, gsReadonly},
        {"off: no battery rule", [](auto& r) { r.Enabled = 0; r.BatteryState = 1; }, tpcBatteryPerc, gsEven},
        {"off: no beacon rule", [](auto& r) { r.Enabled = 0; r.BeaconSeenSec = 200; }, tpcLastBeaconSeen, gsEven},
        {"off: no base-station rule", [](auto& r) { r.Enabled = 0; r.Basestations = 0; }, tpcBasestations, gsEven},
    };
    for (const Case& c : cases) {
        // A new grid for each case puts the row at index 0, an even row, and keeps looks of an
        // earlier case out.
        TransponderTableModel fresh;
        RyufTransponderRow r = row(30);
        c.set(r);
        fresh.AntennaToGrid(r);
        EXPECT_EQ(fresh.CellStyle(0, fresh.ColumnOf(c.column)), c.style) << c.what;
    }
    // Odd rows have the other row colour; a position off the field is grey.
    grid.AntennaToGrid(row(1));
    // The second antenna lands in row 1, the first odd row.
    grid.AntennaToGrid(row(2));
    EXPECT_EQ(style(1, tpcName), gsOdd);
    // The look of the position cells depends on another cell of the same row, so writing OnField
    // is enough to turn X grey.
    grid.SetCell(1, grid.ColumnOf(tpcOnField), false);
    EXPECT_EQ(style(1, tpcX), gsOffField);
    // The view asks for the look through this role, which must agree with CellStyle.
    EXPECT_EQ(grid.index(1, grid.ColumnOf(tpcX)).data(TyufGridRoles::Style).toInt(), gsOffField);
}

TEST_F(TransponderGrid, OnlyChangedCellsAreReportedAtTheEndOfAnUpdate)
{
    RyufTransponderRow r = row(40);
    grid.AntennaToGrid(r);
    ChangeLog spy(grid);
    // Until EndUpdate, changes are collected and not reported, so a round over many transponders
    // does not redraw the view at every cell.
    grid.BeginUpdate();
    grid.AntennaToGrid(r);
    r.Frequency = 25;
    r.AthleteName = "Cleo";
    grid.AntennaToGrid(r);
    EXPECT_EQ(spy.count(), 0); // nothing before the end of the update
    grid.EndUpdate();
    // Of the two calls, the first wrote the same values and adds nothing. The second changed two
    // fields, and each gives a report of its own.
    ASSERT_EQ(spy.count(), 2);
    EXPECT_EQ(spy.reports[0].first.column(), grid.ColumnOf(tpcName));
    EXPECT_EQ(spy.reports[1].first.column(), grid.ColumnOf(tpcFreq));

    // A transponder switched off changes the looks of its whole row.
    spy.clear();
    r.Enabled = 0;
    grid.AntennaToGrid(r);
    // Outside BeginUpdate and EndUpdate the reports come at once. The second one spans the first
    // to the last column, because Enabled affects cells whose own values did not change.
    ASSERT_EQ(spy.count(), 2);
    EXPECT_EQ(spy.reports[1].first.column(), 0);
    EXPECT_EQ(spy.reports[1].second.column(), grid.columnCount() - 1);
}

TEST_F(TransponderGrid, TheOperatorsClickAndEditorAreNotOverwritten)
{
    RyufTransponderRow r = row(50);
    grid.AntennaToGrid(r);
    // A mouse button held in the grid: existing rows wait, new rows still come.
    grid.SetMouseHeld(true);
    r.Enabled = 0;
    // False tells the caller that the row was not written. The cell keeps 1, so a click in
    // progress is not undone by incoming data.
    EXPECT_FALSE(grid.AntennaToGrid(r));
    EXPECT_EQ(grid.Cell(0, "tvTPActive").toInt(), 1);
    EXPECT_TRUE(grid.AntennaToGrid(row(51)));
    grid.SetMouseHeld(false);
    // Once the button is released the caller hands in the row again, and now Enabled 0 is written.
    EXPECT_TRUE(grid.AntennaToGrid(r));
    EXPECT_EQ(grid.Cell(0, "tvTPActive").toInt(), 0);

    // The cell with the operator's editor keeps what the editor shows; the rest is written.
    const int visibleTo = grid.ColumnOf(tpcVisibleTo);
    grid.SetCell(0, visibleTo, "none");
    // From here this one cell is closed to writing, and the SetCell that follows is dropped
    // without an error. It needs both row and column to match, so Frequency in the same row still
    // changes to 9.
    grid.SetEditingCell(0, visibleTo);
    grid.SetCell(0, visibleTo, "all clients");
    r.Frequency = 9;
    grid.AntennaToGrid(r);
    EXPECT_EQ(grid.Cell(0, visibleTo).toString(), "none");
    EXPECT_EQ(grid.Cell(0, "tvTPFreq").toInt(), 9);
    // Row and column -1 match no cell and so end the protection.
    grid.SetEditingCell(-1, -1);
}

TEST_F(TransponderGrid, EditsAreReportedAsIntents)
{
    grid.AntennaToGrid(row(60));
    // The four signals write into one list, so the test checks their order and their number along
    // with their values.
    QStringList intents;
    QObject::connect(&grid, &TransponderTableModel::activeEdited, [&](std::uint16_t a, std::int32_t v) {
        intents << QStringLiteral("active %1 %2").arg(a).arg(v);
    });
    QObject::connect(&grid, &TransponderTableModel::doNotAutoSelectEdited, [&](std::uint16_t a, bool v) {
        intents << QStringLiteral("dnas %1 %2").arg(a).arg(v);
    });
    QObject::connect(&grid, &TransponderTableModel::cameraFollowEdited, [&](std::int32_t c, std::uint16_t a, bool v) {
        intents << QStringLiteral("cam %1 %2 %3").arg(c).arg(a).arg(v);
    });
    QObject::connect(&grid, &TransponderTableModel::visibleToEdited, [&](std::uint16_t a, const QString& t) {
        intents << QStringLiteral("visible %1 %2").arg(a).arg(t);
    });
    const auto at = [this](TyufTPColumn id) { return grid.index(0, grid.ColumnOf(id)); };
    // A check state goes in and the plain value comes out: Unchecked arrives as 0, Checked as 1.
    // The signal carries the antenna number, not the row, so receivers do not depend on the order
    // of rows.
    EXPECT_TRUE(grid.setData(at(tpcActive), Qt::Unchecked, Qt::CheckStateRole));
    EXPECT_TRUE(grid.setData(at(tpcDNAS), Qt::Checked, Qt::CheckStateRole));
    EXPECT_TRUE(grid.setData(grid.index(0, grid.CameraColumn(0)), Qt::Checked, Qt::CheckStateRole));
    EXPECT_TRUE(grid.setData(at(tpcVisibleTo), "none", Qt::EditRole));
    // A refused edit returns false and emits nothing, which is why the list below has four entries
    // for five edits.
    EXPECT_FALSE(grid.setData(at(tpcName), "Eve", Qt::EditRole)); // read-only
    EXPECT_EQ(intents, (QStringList{"active 60 0", "dnas 60 1", "cam 0 60 1", "visible 60 none"}));
    EXPECT_TRUE(grid.flags(at(tpcActive)) & Qt::ItemIsUserCheckable);
    // Cells that are only for display offer neither an editor nor a tick box, so the view does not
    // let the operator begin an edit that setData would refuse.
    EXPECT_FALSE(grid.flags(at(tpcFreq)) & (Qt::ItemIsEditable | Qt::ItemIsUserCheckable));
}

TEST(TransponderRows, AnEntryOfTheAntennaListBecomesItsRow)
{
    TyufAntennaList list(nullptr);
    // Camera number 2 has index 1. Both appear in the row: CameraFollow uses the index and
    // FollowedBy the number. The returned position in the list is what the follow list below
    // needs.
    const std::int32_t followIndex = list.AddCamera(2, 1); // camera index 1
    TyufAntennaData* a = list.AddAntenna(nullptr, 77, 1, 5);
    a->SetTagVersion("abcd1234");
    // Given in milliseconds and shown in seconds: 91500 becomes 91.5.
    a->SetTimeSinceBeaconPacket(91500);
    a->SetCanAutoFollow(false);
    // 2.5 lies exactly between two whole numbers and goes to the even one, 2; rounding halves up
    // would give 3.
    a->SetAccelerationX(2.5); // halves to even
    TyufFollowAntennas follow(&list, followIndex);
    // Followed antennas are entered through the follow list, yet the row is built from the antenna
    // and the antenna list alone, so this must come before TransponderRowOf.
    follow.Add(77);
    const RyufTransponderRow r = TransponderRowOf(*a, list);
    EXPECT_EQ(r.AntennaID, 77);
    // Comes from the last argument of AddAntenna, 5, and is not derived from antenna 77 as the row
    // helper above does it.
    EXPECT_EQ(r.TPid, 5);
    EXPECT_EQ(r.Firmware, "ABCD 1234");
    EXPECT_DOUBLE_EQ(r.BeaconSeenSec, 91.5);
    EXPECT_FALSE(r.CanAutoFollow);
    EXPECT_EQ(r.AccelX, 2);
    EXPECT_EQ(r.CameraFollow, (std::vector<std::pair<std::int32_t, bool>>{{1, true}}));
    EXPECT_EQ(r.FollowedBy, "2");
}

TEST(BaseStationGrid, LooksFollowLevelsAndNorms)
{
    // The norm cell has its own expectation because it can differ from the other three.
    struct Case {
        const char* what;
        RyufBaseStationRow row;
        TyufGridStyle others; // BS, Failed, dB
        TyufGridStyle norm;
    };
    // The numbers behind the flag are the level and its norm. A level 4 under the norm (76 to 80)
    // warns, and that goes before the rule for less than 100 dB; a gap of 2 (78 to 80) leaves the
    // low level look. A norm 20 under the level colours only its own cell, and that warning stays
    // even when the station has failed.
    const Case cases[] = {
        {"76 dB under a norm of 80", {101, false, 76, 80, 0, 0, 0, ""}, gsBaseStationWarning, gsBaseStationWarning},
        {"below 100 dB", {101, false, 78, 80, 0, 0, 0, ""}, gsBaseStationLowDB, gsBaseStationLowDB},
        {"strong", {101, false, 120, 118, 0, 0, 0, ""}, gsEven, gsEven},
        {"norm well below", {101, false, 120, 100, 0, 0, 0, ""}, gsEven, gsBaseStationWarning},
        {"failed", {101, true, 120, 118, 0, 0, 0, ""}, gsBaseStationError, gsBaseStationError},
        {"failed, norm well below", {101, true, 120, 100, 0, 0, 0, ""}, gsBaseStationError, gsBaseStationWarning},
    };
    for (const Case& c : cases) {
        BaseStationTableModel grid;
        // SetRow fills a row that exists already, so the count is set first.
        grid.SetRowCount(1);
        grid.SetRow(0, c.row);
        for (int column : {BaseStationTableModel::colBS, BaseStationTableModel::colFailed, BaseStationTableModel::colDB})
            EXPECT_EQ(grid.CellStyle(0, column), c.others) << c.what;
        EXPECT_EQ(grid.CellStyle(0, BaseStationTableModel::colNorm), c.norm) << c.what;
        // The position takes no part in these rules and keeps the even row's colour in every case.
        EXPECT_EQ(grid.CellStyle(0, BaseStationTableModel::colX), gsEven) << c.what;
    }
}

TEST(BaseStationGrid, RowsAndReportedCells)
{
    BaseStationTableModel grid;
    grid.SetRowCount(2);
    // In order: station number, failed flag, level, norm, the three coordinates and the address.
    // Level 120 over norm 118 starts without a warning.
    const RyufBaseStationRow a{102, false, 120, 118, 1.5, 2.25, 3, "10.0.0.2"};
    grid.SetRow(0, a);
    EXPECT_EQ(grid.index(0, BaseStationTableModel::colX).data().toString(), "1.50");
    EXPECT_EQ(grid.index(0, BaseStationTableModel::colBS).data().toInt(), 102);
    ChangeLog spy(grid);
    grid.SetRow(0, a);
    // Writing the same row again is silent, so polling unchanged stations costs the view nothing.
    EXPECT_EQ(spy.count(), 0);
    RyufBaseStationRow b = a;
    b.IPAddress = "10.0.0.3";
    grid.SetRow(0, b);
    // The address has no influence on the looks, so only its own cell is reported.
    EXPECT_EQ(spy.count(), 1);
    b.DBValue = 90; // the four coloured cells change their looks
    spy.clear();
    grid.SetRow(0, b);
    // 90 is 28 under the norm of 118. Station, failed, dB and norm cells change their looks, and
    // the dB cell, whose value changes as well, is still reported only once.
    EXPECT_EQ(spy.count(), 4);
    grid.SetRowCount(1);
    EXPECT_EQ(grid.rowCount(), 1);
}

} // namespace
} // namespace yuf
