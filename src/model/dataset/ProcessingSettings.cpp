// The processing settings of a session dataset: their changes with what each one reports, the
// data source's stored processing setting, the analysis definition, and the weight tables.
#include "model/dataset/ProcessingSettings.h"

#include "model/dataset/Dataset.h"
#include "shared/clientconfig/ClientConfig.h"

#include <cmath>

namespace yuf {

namespace {

constexpr double cE = 2.718281828; // the weight formulas' constant, as the tables always used it

std::int32_t maxSpeedOf(TyufSports aSport)
{
    return aSport == sportSoccer ? 15 : aSport == sportSkiJumping ? 40 : 20;
}

} // namespace

// FSportType is declared before FMaxSpeed, so the speed limit can be computed from it; keep that
// order. The body reads the dataset's tables, which must therefore be usable before this object is
// built.
TyufProcessingSettings::TyufProcessingSettings(TyufDataset& aDataset)
    : FDataset(aDataset), FSportType(ClientConfig().Sport()), FMaxSpeed(maxSpeedOf(FSportType)),
      FNameRepresenting(ClientConfig().NameRepresenting())
{
    // The first active definition; the power cap stays (a new dataset's is 50).
    if (IyufdbAnalyzeDefinitionsTable* defs = FDataset.Tables().AnalyzeDefinitions())
        for (std::int32_t i = 0; i < defs->GetObjectCount(); ++i)
            if (IyufdbAnalyzeDefRow* def = defs->GetObjects(i); def && def->Active()) {
                // The fields are set directly because SetAnalyzeDef would also take over the
                // definition's PowerMax. Without an active definition the pointer stays null and
                // the id 0.
                FAnalyzeDef_ = def;
                FAnalyzeDefID = def->ID();
                break;
            }
    // The interval and sensitivity come from the member initialisers (5000 and 75), so this table
    // starts with 5000 weights.
    preCalculateHeartbeatWeights();
    preCalculateAccelerometerWeights();
}

// ---- sport and source ------------------------------------------------------------------------------

void TyufProcessingSettings::SetSportType(TyufSports aSport)
{
    const std::int32_t maxSpeed = maxSpeedOf(aSport);
    // The limit is compared as well as the sport: setting the same sport again restores a limit
    // that differs from the sport's own, and that counts as a change.
    const bool changed = aSport != FSportType || maxSpeed != FMaxSpeed;
    FSportType = aSport;
    FMaxSpeed = maxSpeed;
    if (changed)
        FDataset.SetChanged(true);
}

void TyufProcessingSettings::setDataSource(TyufDataSource aSource)
{
    // Setting the current source again does nothing: it neither reloads the stored setting nor
    // logs a refusal while recording.
    if (aSource == FDataSource)
        return;
    if (FDataset.Recording()) {
        FDataset.LogMessage(QStringLiteral("TyufDataset.setDataSource: the data source is not changed while recording"));
        return;
    }
    FDataSource = aSource;
    TyufSessionTables& tables = FDataset.Tables();
    // The new source is kept even when no setting id is found for it. With an id but no stored
    // row, only FDeviceTypeSetting changes and the algorithm, sensitivity and speed values stay.
    if (auto settingID = tables.DeviceTypes().DeviceTypeSettingID(aSource)) {
        FDeviceTypeSetting = *settingID;
        IyufdbDeviceTypeSettingsTable* stored = tables.DeviceTypeSettings();
        if (IyufdbDeviceTypeSetting* s = stored ? stored->DeviceTypeSettingByID(*settingID) : nullptr) {
            FPositionAlgorithm = s->PositionAlgorithm();
            FPositionSensitivity = s->PositionSensitivity();
            FSpeedFrameInterval = s->SpeedFrameInterval();
            FUseSensorSpeed = s->UseSensorSpeed();
        }
    }
    FDataset.SetChanged(true);
}

// ---- positions ---------------------------------------------------------------------------------------

void TyufProcessingSettings::reportFilterChange()
{
    FDataset.NotifyItemChanged(&FDataset, itemFilter, 0);
}

// The caller hands over its assignment as aStore, so that a refusal comes before the field is
// touched. False means refused, and nothing has changed then.
bool TyufProcessingSettings::changePositionSetting(const char* anOperation, const std::function<void()>& aStore)
{
    // The transponders rewrite their weight tables from these settings without a lock.
    if (FDataset.Recording()) {
        FDataset.LogMessage(
            QStringLiteral("TyufDataset.%1: not changed while recording").arg(QLatin1String(anOperation)));
        return false;
    }
    // The value is stored before the caches are emptied; the other way round, a position computed
    // in between could fill a cache from the old setting again.
    aStore();
    SetIndexesNeedsToRebuild(true);
    {
        // The guard covers only the walk over the transponders. Its scope ends before
        // reportFilterChange, so the notification does not run under this lock.
        TyufDatasetReadGuard guard(FDataset.Lock());
        for (std::int32_t i = 0; i < FDataset.getTransponderCount(); ++i)
            FDataset.getTransponder(i)->invalidatePositionCache();
    }
    FStatistics.ResetGaussian();
    reportFilterChange();
    return true;
}

bool TyufProcessingSettings::SetPositionAlgorithm(TyufPositionAlgorithm v)
{
    // An unchanged value returns true without any work, even while recording; false is left to
    // mean a refusal.
    return v == FPositionAlgorithm ||
           changePositionSetting("SetPositionAlgorithm", [this, v] { FPositionAlgorithm = v; });
}

bool TyufProcessingSettings::SetPositionSensitivity(std::int32_t v)
{
    return v == FPositionSensitivity ||
           changePositionSetting("SetPositionSensitivity", [this, v] { FPositionSensitivity = v; });
}

void TyufProcessingSettings::SetDistanceInterval(std::int32_t v)
{
    if (v == FDistanceInterval)
        return;
    FDistanceInterval = v;
    // Only the indexes are marked stale. Unlike the position settings, this leaves the
    // transponders' position caches as they are.
    SetIndexesNeedsToRebuild(true);
    reportFilterChange();
}

void TyufProcessingSettings::SetSpeedFrameInterval(std::int32_t v)
{
    if (v == FSpeedFrameInterval)
        return;
    FSpeedFrameInterval = v;
    reportFilterChange();
}

void TyufProcessingSettings::SetUseLastKnownRawIn3DViewer(bool v)
{
    if (v == FUseLastKnownRawIn3DViewer)
        return;
    FUseLastKnownRawIn3DViewer = v;
    reportFilterChange();
}

// ---- heart rate and weights ------------------------------------------------------------------------

void TyufProcessingSettings::SetHeartbeatInterval(std::int32_t v)
{
    if (v == FHeartbeatInterval)
        return;
    FHeartbeatInterval = v;
    // The weights are computed from the field, so it must be stored first. The table's size
    // follows the interval too.
    preCalculateHeartbeatWeights();
    FDataset.SetChanged(true);
}

void TyufProcessingSettings::SetHeartbeatSensitivity(std::int32_t v)
{
    if (v == FHeartbeatSensitivity)
        return;
    FHeartbeatSensitivity = v;
    preCalculateHeartbeatWeights();
    FDataset.SetChanged(true);
}

void TyufProcessingSettings::preCalculateAccelerometerWeights()
{
    // A bell curve over x = i / 15: entry 0 is 1, entry 15 (x = 1) is about 0.755, and the last,
    // entry 75 (x = 5), is about 0.0009.
    const double sigma = 4.0 / 3.0;
    for (std::size_t i = 0; i < FAccelerometerWeight.size(); ++i) {
        const double x = static_cast<double>(i) / 15.0;
        FAccelerometerWeight[i] = std::pow(cE, -(x * x) / (2 * sigma * sigma));
    }
}

void TyufProcessingSettings::preCalculateHeartbeatWeights()
{
    // An interval of 0 or less gives an empty table, so every heart-rate weight is then 0, and the
    // division by the interval below is never reached.
    const std::int32_t n = std::max(FHeartbeatInterval, 0);
    // The sensitivity sets the width of the curve: 75 gives a = 1, and 150 gives a = 2 with slower
    // falling weights.
    const double a = FHeartbeatSensitivity / 75.0;
    std::vector<double> weights(static_cast<std::size_t>(n));
    for (std::int32_t i = 0; i < n; ++i) {
        // The interval always spans five units of x. At 5000, i = 1000 gives x = 1 and, with
        // sensitivity 75, a weight of about 0.607; at the far end it is close to 0.
        const double x = i / (FHeartbeatInterval / 5.0);
        weights[static_cast<std::size_t>(i)] = std::pow(cE, -(x * x) / (2 * a * a));
    }
    FHeartbeatWeight = std::move(weights);
}

double TyufProcessingSettings::getAccelerometerWeight(std::int32_t aDistance) const
{
    const std::int32_t d = std::abs(aDistance);
    // The weights are symmetric, so -15 and 15 give the same one. Distances beyond 75 weigh
    // nothing.
    return d < static_cast<std::int32_t>(FAccelerometerWeight.size()) ? FAccelerometerWeight[static_cast<std::size_t>(d)]
                                                                      : 0.0;
}

double TyufProcessingSettings::getHeartbeatWeight(std::int32_t aDistance) const
{
    // Widened before abs, because the lowest 32-bit value has no positive counterpart in 32 bits.
    // A distance equal to the interval already lies outside the table and gives 0.
    const std::int64_t d = std::abs(static_cast<std::int64_t>(aDistance));
    return d < static_cast<std::int64_t>(FHeartbeatWeight.size()) ? FHeartbeatWeight[static_cast<std::size_t>(d)] : 0.0;
}

// ---- analysis definition and power cap -------------------------------------------------------------

void TyufProcessingSettings::SetAnalyzeDefID(std::int32_t anID)
{
    // The power cap stays: a session file or a prepared recording brings its own.
    IyufdbAnalyzeDefinitionsTable* defs = FDataset.Tables().AnalyzeDefinitions();
    // Pointer and id change together or not at all, so a missing table or an unknown id leaves the
    // current pair matching.
    if (IyufdbAnalyzeDefRow* def = defs ? defs->AnalyzeDefRowByID(anID) : nullptr) {
        FAnalyzeDef_ = def;
        FAnalyzeDefID = anID;
    }
}

void TyufProcessingSettings::SetAnalyzeDef(IyufdbAnalyzeDefRow* aDef)
{
    // The row is held by a plain pointer and not owned, so it must stay alive as long as
    // AnalyzeDefRow can hand it out.
    FAnalyzeDef_ = aDef;
    if (aDef) {
        FAnalyzeDefID = aDef->ID();
        // A definition without a power cap (0 or NULL) keeps the dataset's: a cap of 0 would make
        // every metabolic power and energy figure 0.
        if (aDef->PowerMax() > 0)
            FMaxPower = aDef->PowerMax();
    } else {
        // Only the definition is dropped; the power cap in use stays.
        FAnalyzeDefID = 0;
    }
}

void TyufProcessingSettings::SetMaxPower(double v)
{
    // The comparison is exact, so even a tiny difference marks the dataset changed.
    if (v == FMaxPower)
        return;
    FMaxPower = v;
    FDataset.SetChanged(true);
}

} // namespace yuf
