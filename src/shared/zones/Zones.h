#pragma once
// Value zones (speed, heart rate, acceleration, deceleration, power), the game-speed values of
// an athlete, and the colour text convention (six hex digits in blue-green-red order).

#include "shared/stream/BinaryStream.h"
#include "shared/types/IsolatedTypes.h"

#include <QString>

#include <cstdint>
#include <memory>
#include <vector>

namespace yuf {

class TyufZones;

// One zone: [Min, Max) with a colour, a name and a weight. Created only by its owning TyufZones.
class TyufZone {
public:
    TyufZone(const TyufZone&) = delete;
    TyufZone& operator=(const TyufZone&) = delete;

    std::int32_t ID() const { return FID; }
    double Min() const { return FMin; }
    double Max() const { return FMax; }
    const QString& Description() const { return FDescription; }
    double Weight() const { return FWeight; }
    TColor Color() const { return FColor; }
    bool Visible() const { return FVisible; }
    TyufZones* Owner() const { return FOwner; }

    // Store the value and mark the owner modified when it differs (Min and Max within a relative
    // tolerance of 1e-12, at least 1e-12). SetWeight marks nothing.
    void SetID(std::int32_t v);
    void SetMin(double v);
    void SetMax(double v);
    void SetDescription(const QString& v);
    void SetWeight(double v);
    void SetColor(TColor v);
    void SetVisible(bool v);
    // Passes the flag to the owner.
    void SetModified(bool v);

private:
    friend class TyufZones;
    explicit TyufZone(TyufZones* owner) : FOwner(owner) {}

    TyufZones* FOwner;
    double FMax = 0;
    double FMin = 0;
    TColor FColor = 0;
    std::int32_t FID = 0;
    bool FVisible = false;
    QString FDescription;
    double FWeight = 0;
};

// An owning list of zones with what they divide.
class TyufZones {
public:
    TyufZones() = default;
    TyufZones(TyufBinKind binKind, TyufZoneClass zoneClass) : FZoneClass(zoneClass), FBinKind(binKind) {}
    // A copy through Assign (so Modified is true when the source has zones).
    TyufZones(const TyufZones& source);
    TyufZones& operator=(const TyufZones&) = delete;

    // A new empty zone appended to the list.
    TyufZone* Add();
    // Add, then the setters in the order id, min, max, description, weight, colour, visible.
    TyufZone* AddZone(std::int32_t id, double min, double max, double weight, const QString& description,
                      TColor color, bool visible);
    // Takes bin kind and zone class; with another zone count rebuilds the list (Modified true);
    // with the same count sets every zone through its setters, so Modified ends true exactly when
    // a value other than a weight changed.
    void Assign(const TyufZones& source);

    int Count() const { return static_cast<int>(FZones.size()); }
    // Raises std::out_of_range outside 0 .. Count - 1.
    TyufZone* GetZone(int index) const;
    TyufZone* Zone(int index) const { return GetZone(index); }

    // Removes all zones (bin kind, zone class and Modified stay).
    void Clear();
    void Clear(TyufBinKind binKind, TyufZoneClass zoneClass);

    // The first zone in list order with Min <= v < Max; none when no zone matches.
    TyufZone* ZoneByValue(double v) const;
    // That zone's colour, clNone when no zone matches.
    TColor ZoneColorByValue(double v) const;

    TyufBinKind BinKind() const { return FBinKind; }
    TyufZoneClass ZoneClass() const { return FZoneClass; }
    bool Modified() const { return FModified; }
    void SetModified(bool v) { FModified = v; }

private:
    std::vector<std::unique_ptr<TyufZone>> FZones;
    TyufZoneClass FZoneClass = zoneAbsolute;
    TyufBinKind FBinKind = binNone;
    bool FModified = false;
};

// The session version from which a calculation record stores its game-speed values.
inline constexpr std::int32_t cCalculationRecordVersionWithGameSpeedValues = 150;

// Ten averaged values of an athlete over the game-speed periods, with reference values, from
// which the peak output (periods 0-4) and the stamina (periods 5-9) follow.
class TyufGameSpeedValues {
public:
    TyufGameSpeedValues();

    int Count() const { return static_cast<int>(FValues.size()); }
    // Indexes outside 0 .. Count - 1 raise std::out_of_range.
    double GetValues(int index) const;
    double Value(int index) const { return GetValues(index); }
    // Does not touch RecalculateNeeded.
    void SetValues(int index, double value);
    double GetReferenceValue(int index) const;
    double ReferenceValue(int index) const { return GetReferenceValue(index); }
    // Sets RecalculateNeeded only when the value differs from the stored one.
    void SetReferenceValue(int index, double value);

    double PeakOutput() const { return FPeakOutput; }
    double Stamina() const { return FStamina; }
    bool RecalculateNeeded() const { return FRecalculateNeeded; }
    bool ReferenceValuesLoaded() const { return FReferenceValuesLoaded; }
    void SetPeakOutput(double v) { FPeakOutput = v; }
    void SetStamina(double v) { FStamina = v; }
    void SetRecalculateNeeded(bool v) { FRecalculateNeeded = v; }
    void SetReferenceValuesLoaded(bool v) { FReferenceValuesLoaded = v; }

    // Mean of value / reference x 100 over the indexes first..last whose value and reference are
    // both non-zero; with fewer than two such entries their plain sum. Indexes beyond the arrays
    // count as missing.
    double CalcAverage(int first, int last) const;
    // PeakOutput := CalcAverage(0, 4); Stamina := CalcAverage(5, 9); RecalculateNeeded when either is 0.
    void Finalize();

    // PeakOutput, Stamina (doubles), count (int32), values, reference values, RecalculateNeeded.
    void writeToStream(BinaryWriter& w) const;
    // Reads the layout above from version 150 on; nothing before. Either way ReferenceValuesLoaded
    // becomes (sum of reference values > 1). A short or inconsistent stream raises EStreamError
    // and leaves the values as they were.
    void ReadFromStream(BinaryReader& r, std::uint8_t version);

private:
    std::vector<double> FValues;
    std::vector<double> FReferenceValues;
    double FStamina = 0;
    double FPeakOutput = 0;
    bool FRecalculateNeeded = true;
    bool FReferenceValuesLoaded = false;
};

// The colour's value (a system colour, negative, resolved first) as at least six upper-case
// hexadecimal digits, blue-green-red from high to low: pure red is "0000FF", clNone "1FFFFFFF".
QString ColorToHTML(TColor color);
// "#RRGGBB" read as red-green-blue (characters 2-7; further ones are not read); any other text as a hexadecimal value (blue-green-red, at
// most eight digits); the default when the text cannot be read.
TColor HtmlToColor(const QString& text, TColor defaultColor);
// The red-green-blue value of a colour: system colours (negative values) become the value of
// the standard light scheme; other values are returned as they are.
TColor ColorToRGB(TColor color);

} // namespace yuf
