#pragma once
// The heat map of one athlete: milliseconds per cell of a grid over the field box (the pitch
// lines), counted for the steps on the field with the game clock running. The grid is turned by
// half a turn when the athlete's team plays from right to left in the calculated game part, so
// every map reads in the team's own direction. Finalize describes the grid as a JSON text; a
// picture of it may be attached by whoever draws one.
//
// Cells are found by truncation toward zero, so a position up to one cell outside the left or
// bottom edge still counts in the first cell.

#include "analysis/core/CalculationObject.h"

#include <QByteArray>
#include <QString>

#include <cstdint>
#include <vector>

namespace yuf {

class TyufHeatmapInfo final : public TyufCalculationObject {
public:
    // The most cells a grid may have (1 m cells on a 4 km x 4 km box).
    static constexpr std::int64_t cMaxCells = 16'000'000;

    explicit TyufHeatmapInfo(TyufCalculationCore* aCalculation) : TyufCalculationObject(aCalculation) {}

    TyufFigureKind Kind() const override { return fkHeatmap; }
    // Init with the calculation's resolution.
    bool Init() override;
    // False for hmrNone (nothing is set up); 1 m cells for hmrSmall, 20 x 12 for hmrMedium,
    // 10 x 6 for hmrLarge.
    bool Init(TyufHeatmapResolution aResolution);
    // A grid of X by Y cells over the field box; with 0 cells on either axis (or no field)
    // nothing is set up.
    bool Init(std::int32_t aXCells, std::int32_t aYCells);
    void ProcessTimeFrame(const TyufCalculationParam& aParam) override;
    // Builds MetaData.
    void Finalize() override;
    // The cell counts and the cell times (X-major); box, direction, picture and text are not stored.
    void ReadFromStream(BinaryReader& aStream, std::int32_t aVersion) override;
    void writeToStream(BinaryWriter& aStream) const override;

    std::int32_t XResolution() const { return FXResolution; }
    std::int32_t YResolution() const { return FYResolution; }
    double XResolutionMM() const { return FXResolutionMM; }
    double YResolutionMM() const { return FYResolutionMM; }
    TyufPlayDirection PlayDirection() const { return FPlayDirection; }
    // ms in cell (i, j).
    std::int32_t Sector(std::int32_t i, std::int32_t j) const;
    bool HasPicture() const { return !FHeatmapImage.isEmpty(); }
    const QByteArray& Picture() const { return FHeatmapImage; }
    void SetPicture(const QByteArray& anImage) { FHeatmapImage = anImage; }
    const QString& MetaData() const { return FMetaData; }

    // The JSON text of a grid of aXCells x aYCells cells, cell (i, j) at aCells[i x aYCells + j].
    static QString MetaDataText(std::int32_t aXCells, std::int32_t aYCells, const std::vector<std::int32_t>& aCells);

private:
    double FXResolutionMM = 0;
    double FYResolutionMM = 0;
    TyufPlayDirection FPlayDirection = pldNone;
    std::int32_t FXmin = 0, FXmax = 0, FYmin = 0, FYmax = 0;
    std::int32_t FXResolution = 0;
    std::int32_t FYResolution = 0;
    std::vector<std::int32_t> FSectors; // X-major
    QByteArray FHeatmapImage;
    QString FMetaData;
};

} // namespace yuf
