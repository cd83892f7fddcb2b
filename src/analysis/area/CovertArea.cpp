/*
 * Sums how long an athlete stayed in each metre square of the measurement box and turns the sums
 * into an area with bounds. Init lays out the grid, ProcessTimeFrame adds a step to one square and
 * keeps the highest sum up to date, and Finalize compares the squares with a threshold drawn from
 * that highest sum. The stream carries the results alone, so Finalize belongs after stepping and
 * not after a read, where it would overwrite the area and bounds from the squares in memory.
 */
#include "analysis/area/CovertArea.h"

#include "analysis/core/CalculationCore.h"

#include <algorithm>
#include <cmath>
#include <stdexcept>

namespace yuf {

bool TyufCovertArea::Init()
{
    FSquareMeters = 0.0;
    FMaxTimeInSquare = 0;
    FResolutionMM = cResolutionMM;
    IyufCalculationSource* ds = FCalculation ? FCalculation->Dataset() : nullptr;
    const std::optional<RyufFieldBox> box = ds ? ds->MeasureBox() : std::nullopt;
    FXmin = box ? box->LeftTop.XinMM : 0;
    FXmax = box ? box->RightBottom.XinMM : 0;
    FYmin = box ? box->RightBottom.YinMM : 0;
    FYmax = box ? box->LeftTop.YinMM : 0;
    // 64-bit arithmetic keeps the subtraction and the later product from overflowing. The division
    // drops a part metre: a side of 68900 mm gives 68 squares.
    const std::int64_t x = (std::int64_t{FXmax} - FXmin) / FResolutionMM;
    const std::int64_t y = (std::int64_t{FYmax} - FYmin) / FResolutionMM;
    // No box, a reversed box or too many squares leaves the grid empty. Init still succeeds,
    // ProcessTimeFrame then returns at once and the area stays 0.
    const bool usable = x > 0 && y > 0 && x * y <= cMaxSquares;
    FXResolution = usable ? static_cast<std::int32_t>(x) : 0;
    FYResolution = usable ? static_cast<std::int32_t>(y) : 0;
    FSectors.assign(static_cast<std::size_t>(std::int64_t{FXResolution} * FYResolution), RAreaBin{});
    return true;
}

void TyufCovertArea::ProcessTimeFrame(const TyufCalculationParam& p)
{
    if (!p.OnField || !p.ClockIsRunning || FSectors.empty())
        return;
    // Nearest square, halves to even.
    const double x = std::nearbyint((p.Pos.XinM * 1000 - FXmin) / FResolutionMM);
    const double y = std::nearbyint((p.Pos.YinM * 1000 - FYmin) / FResolutionMM);
    // Tested as doubles before the cast, since converting NaN or a value outside the integer's
    // range is undefined. A position 0.4 m left of the edge rounds to -0, which passes and lands
    // in square 0.
    if (!(x >= 0 && x < FXResolution && y >= 0 && y < FYResolution))
        return; // also NaN
    RAreaBin& square = FSectors[static_cast<std::size_t>(static_cast<std::int64_t>(x) * FYResolution + static_cast<std::int64_t>(y))];
    square.AddTime(p.TimeFrameInMS);
    if (square.TimeInBinMS > FMaxTimeInSquare)
        FMaxTimeInSquare = square.TimeInBinMS;
}

double TyufCovertArea::Threshold(std::int32_t aMaxTime, std::int32_t aTimeFrame)
{
    // No square can exceed the step length here, so none counts. Otherwise a longest time of 1024
    // ms gives log2 = 10 and a threshold of 2 ms.
    if (aMaxTime < aTimeFrame)
        return aTimeFrame;
    const float log = std::log2(static_cast<float>(aMaxTime));
    return std::pow(2.0, static_cast<double>(log) * 0.1);
}

void TyufCovertArea::Finalize()
{
    const double threshold = Threshold(FMaxTimeInSquare, TimeFrame());
    const double square = FResolutionMM / 1000.0;
    double area = 0;
    // If no square counts, these values stay, and on a non-empty grid the stored minimum then lies
    // above the maximum.
    std::int32_t lowX = FXResolution, lowY = FYResolution, highX = 0, highY = 0;
    for (std::int32_t i = 0; i < FXResolution; ++i)
        for (std::int32_t j = 0; j < FYResolution; ++j) {
            if (!(FSectors[static_cast<std::size_t>(std::int64_t{i} * FYResolution + j)].TimeInBinMS > threshold))
                continue;
            area += square * square;
            lowX = std::min(lowX, i);
            highX = std::max(highX, i);
            lowY = std::min(lowY, j);
            highY = std::max(highY, j);
        }
    FSquareMeters = area;
    // The bounds are the centres of the outermost squares, because steps were rounded to the
    // nearest one: with FXmin at -52500, square 3 gives -49500.
    FMinXPosInMM = static_cast<std::int32_t>(std::int64_t{lowX} * FResolutionMM + FXmin);
    FMaxXPosInMM = static_cast<std::int32_t>(std::int64_t{highX} * FResolutionMM + FXmin);
    FMinYPosInMM = static_cast<std::int32_t>(std::int64_t{lowY} * FResolutionMM + FYmin);
    FMaxYPosInMM = static_cast<std::int32_t>(std::int64_t{highY} * FResolutionMM + FYmin);
}

std::int32_t TyufCovertArea::Square(std::int32_t i, std::int32_t j) const
{
    if (i < 0 || i >= FXResolution || j < 0 || j >= FYResolution)
        throw std::out_of_range("covered-area square out of range");
    return FSectors[static_cast<std::size_t>(std::int64_t{i} * FYResolution + j)].TimeInBinMS;
}

void TyufCovertArea::ReadFromStream(BinaryReader& r, std::int32_t /*aVersion*/)
{
    // Same field order as writeToStream. Members change only after the last read, so a read that
    // throws leaves the earlier results whole.
    const std::int32_t minX = r.i32();
    const std::int32_t minY = r.i32();
    const double area = r.f64();
    const std::int32_t maxX = r.i32();
    const std::int32_t maxTime = r.i32();
    const std::int32_t maxY = r.i32();
    FMinXPosInMM = minX;
    FMinYPosInMM = minY;
    FSquareMeters = area;
    FMaxXPosInMM = maxX;
    FMaxTimeInSquare = maxTime;
    FMaxYPosInMM = maxY;
}

void TyufCovertArea::writeToStream(BinaryWriter& w) const
{
    w.i32(FMinXPosInMM);
    w.i32(FMinYPosInMM);
    w.f64(FSquareMeters);
    w.i32(FMaxXPosInMM);
    w.i32(FMaxTimeInSquare);
    w.i32(FMaxYPosInMM);
}

} // namespace yuf
