/*
 * Spreads an athlete's time on the field over a grid of cells and delivers it as JSON text and as
 * a stream record. The Init overloads narrow a resolution setting down to cell counts; the last
 * one sizes the grid from the field box and fixes the play direction. ProcessTimeFrame adds steps
 * to cells, turning the pitch round for a team that plays right to left. Finalize must follow the
 * last step, because the text is a snapshot of the cells. A map read from a record holds its cells
 * but takes no further steps.
 */
#include "analysis/area/HeatmapInfo.h"

#include "analysis/core/CalculationCore.h"
#include "model/dataset/GamePart.h"
#include "model/group/Group.h"
#include "model/seams/GroupServices.h"
#include "shared/util/JSONUtils.h"

#include <cmath>
#include <string>

namespace yuf {

namespace {

// The play direction of the athlete's team in the calculation's game part (part 0: the whole game).
TyufPlayDirection teamPlayDirection(const TyufCalculationCore& c)
{
    IyufGameServices* game = c.Game();
    if (!game)
        return pldNone;
    for (std::int32_t i = 0, n = game->GetPartCount(); i < n; ++i) {
        const RyufGamePartInfo part = game->GetPart(i);
        if (!part.Part || part.Part->ID() != c.PartID())
            continue;
        TyufGroup* team = game->GetTeamByMember(c.TransponderID());
        // Asked once, 1 ms into the part, and kept for the whole grid. A member without a team
        // gives pldNone, which leaves the cells unturned.
        return team ? team->CurrentPlayDirection(part.BeginTimeInMS + 1) : pldNone;
    }
    return pldNone;
}

} // namespace

bool TyufHeatmapInfo::Init()
{
    // Without a calculation the setting counts as hmrNone, for which Init answers false.
    return Init(FCalculation ? FCalculation->Thresholds().HeatmapResolution : hmrNone);
}

bool TyufHeatmapInfo::Init(TyufHeatmapResolution aResolution)
{
    switch (aResolution) {
    case hmrSmall: {
        IyufCalculationSource* ds = FCalculation ? FCalculation->Dataset() : nullptr;
        const std::optional<RyufFieldBox> box = ds ? ds->FieldBox() : std::nullopt;
        if (!box)
            return Init(0, 0);
        // Cells of about one metre: a field of 105.9 m by 68 m gives 105 by 68 cells. The cells
        // still span the whole length, because their size is worked out from the count (105900 /
        // 105 = 1008.57 mm).
        const std::int64_t length = std::int64_t{box->RightBottom.XinMM} - box->LeftTop.XinMM;
        const std::int64_t width = std::int64_t{box->LeftTop.YinMM} - box->RightBottom.YinMM;
        return Init(static_cast<std::int32_t>(length / 1000), static_cast<std::int32_t>(width / 1000));
    }
    case hmrMedium: return Init(20, 12);
    case hmrLarge: return Init(10, 6);
    case hmrNone: break;
    }
    return false;
}

bool TyufHeatmapInfo::Init(std::int32_t aXCells, std::int32_t aYCells)
{
    // Success without a grid: no member is changed, so a new object keeps no cells and
    // ProcessTimeFrame skips its steps.
    if (aXCells == 0 || aYCells == 0)
        return true;
    IyufCalculationSource* ds = FCalculation ? FCalculation->Dataset() : nullptr;
    const std::optional<RyufFieldBox> box = ds ? ds->FieldBox() : std::nullopt;
    // A grid needs the field; a box turned inside out or too fine a grid gives none.
    if (!box || aXCells < 0 || aYCells < 0 || std::int64_t{aXCells} * aYCells > cMaxCells)
        return true;
    FPlayDirection = FCalculation ? teamPlayDirection(*FCalculation) : pldNone;
    FXResolution = aXCells;
    FYResolution = aYCells;
    FXmin = box->LeftTop.XinMM;
    FXmax = box->RightBottom.XinMM;
    FYmin = box->RightBottom.YinMM;
    FYmax = box->LeftTop.YinMM;
    // Kept as double because a side need not be whole: 68000 mm over 12 cells is 5666.67 mm. A box
    // without extent gives a side of 0, which ProcessTimeFrame tests before it divides.
    FXResolutionMM = (static_cast<double>(FXmax) - FXmin) / aXCells;
    FYResolutionMM = (static_cast<double>(FYmax) - FYmin) / aYCells;
    FSectors.assign(static_cast<std::size_t>(std::int64_t{aXCells} * aYCells), 0);
    return true;
}

void TyufHeatmapInfo::ProcessTimeFrame(const TyufCalculationParam& p)
{
    if (!p.OnField || !p.ClockIsRunning || FXResolutionMM == 0 || FYResolutionMM == 0 || FSectors.empty())
        return;
    const double x = std::trunc((p.Pos.XinM * 1000 - FXmin) / FXResolutionMM);
    const double y = std::trunc((p.Pos.YinM * 1000 - FYmin) / FYResolutionMM);
    // This range reaches one cell past each edge and keeps the casts below well defined; the exact
    // test comes after the turn.
    if (!(x >= -1 && x <= FXResolution && y >= -1 && y <= FYResolution))
        return; // also NaN
    auto i = static_cast<std::int32_t>(x);
    auto j = static_cast<std::int32_t>(y);
    // Turns the grid by 180 degrees by flipping both indexes: in a 20 x 12 grid, cell (2, 3)
    // becomes (17, 8). An index of -1 becomes the cell count and the reverse, so the test below
    // still drops it.
    if (FPlayDirection == pldRightToLeft) {
        i = FXResolution - i - 1;
        j = FYResolution - j - 1;
    }
    if (i >= 0 && i < FXResolution && j >= 0 && j < FYResolution)
        FSectors[static_cast<std::size_t>(std::int64_t{i} * FYResolution + j)] += p.TimeFrameInMS;
}

std::int32_t TyufHeatmapInfo::Sector(std::int32_t i, std::int32_t j) const
{
    if (i < 0 || i >= FXResolution || j < 0 || j >= FYResolution)
        throw std::out_of_range("heat-map cell out of range");
    return FSectors[static_cast<std::size_t>(std::int64_t{i} * FYResolution + j)];
}

QString TyufHeatmapInfo::MetaDataText(std::int32_t aXCells, std::int32_t aYCells, const std::vector<std::int32_t>& aCells)
{
    OrderedJson sectors = OrderedJson::array();
    for (std::int32_t i = 0; i < aXCells; ++i) {
        OrderedJson column = OrderedJson::array();
        for (std::int32_t j = 0; j < aYCells; ++j) {
            OrderedJson cell = OrderedJson::object();
            cell["Y"] = j;
            // X-major, as in FSectors: for 2 x 1 cells with times 5 and 7, X 0 gets 5 and X 1 gets
            // 7. Fewer values than aXCells * aYCells make at() throw std::out_of_range.
            cell["TimeMS"] = aCells.at(static_cast<std::size_t>(std::int64_t{i} * aYCells + j));
            column.push_back(std::move(cell));
        }
        OrderedJson row = OrderedJson::object();
        row["X"] = i;
        row["Y"] = std::move(column);
        sectors.push_back(std::move(row));
    }
    OrderedJson text = OrderedJson::object();
    text["XResolution"] = aXCells;
    text["YResolution"] = aYCells;
    text["Sectors"] = std::move(sectors);
    return QString::fromStdString(text.dump());
}

void TyufHeatmapInfo::Finalize()
{
    FMetaData = MetaDataText(FXResolution, FYResolution, FSectors);
}

void TyufHeatmapInfo::ReadFromStream(BinaryReader& r, std::int32_t /*aVersion*/)
{
    const std::int32_t x = r.i32();
    const std::int32_t y = r.i32();
    std::vector<std::int32_t> cells;
    if (x != 0 && y != 0) {
        // Must come before the casts, where -1 would turn into a huge unsigned count. The product
        // of two positive 32-bit numbers fits in 64 bits.
        if (x < 0 || y < 0)
            throw EStreamError("Heat map: negative number of cells in the record");
        cells.resize(r.checkCount(static_cast<std::uint64_t>(x) * static_cast<std::uint64_t>(y), 4, "heat-map cells"));
        for (std::int32_t& c : cells)
            c = r.i32();
    }
    FXResolution = x;
    FYResolution = y;
    FSectors = std::move(cells);
    // The record has no field box. Cell sizes of 0 make ProcessTimeFrame ignore steps, so the
    // cells stay as recorded.
    FXResolutionMM = FYResolutionMM = 0;
    FXmin = FXmax = FYmin = FYmax = 0;
    FPlayDirection = pldNone;
}

void TyufHeatmapInfo::writeToStream(BinaryWriter& w) const
{
    w.i32(FXResolution);
    w.i32(FYResolution);
    // ReadFromStream applies the same test, so with a zero count the record ends after the two
    // numbers. No length is written, so FSectors must hold exactly FXResolution * FYResolution
    // values.
    if (FXResolution != 0 && FYResolution != 0)
        for (std::int32_t c : FSectors)
            w.i32(c);
}

} // namespace yuf
