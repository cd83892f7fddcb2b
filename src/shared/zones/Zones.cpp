/*
 * Keeps a list of value zones, holds game-speed values with their references, and converts colours
 * to and from text. Zone setters compare first and report a real change to the owning TyufZones,
 * whose Assign relies on this to learn whether anything differed. Game-speed values are set or
 * read from a stream, then condensed by Finalize into two averages. Colours are integers with red
 * in the lowest byte, and negative ones refer to a table of system colours.
 */
#include "shared/zones/Zones.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <optional>
#include <stdexcept>

namespace yuf {

namespace {

// Equal within max(min(|a|, |b|) x 1e-12, 1e-12).
bool sameValue(double a, double b)
{
    // Up to a magnitude of 1 the tolerance is a fixed 1e-12; above that it grows with the smaller
    // value, to 1e-9 at 1000.
    const double eps = std::max(std::min(std::fabs(a), std::fabs(b)) * 1e-12, 1e-12);
    return std::fabs(a - b) <= eps;
}

} // namespace

// ---- TyufZone ----------------------------------------------------------------------------------

void TyufZone::SetModified(bool v)
{
    if (FOwner)
        FOwner->SetModified(v);
}

void TyufZone::SetID(std::int32_t v)
{
    if (FID != v) {
        FID = v;
        SetModified(true);
    }
}

void TyufZone::SetMin(double v)
{
    // A difference within the tolerance keeps the old value, so rounding noise does not count as a
    // change.
    if (!sameValue(FMin, v)) {
        FMin = v;
        SetModified(true);
    }
}

void TyufZone::SetMax(double v)
{
    if (!sameValue(FMax, v)) {
        FMax = v;
        SetModified(true);
    }
}

void TyufZone::SetDescription(const QString& v)
{
    if (FDescription != v) {
        FDescription = v;
        SetModified(true);
    }
}

// Stores the weight without reporting a change, unlike the other setters.
void TyufZone::SetWeight(double v)
{
    FWeight = v;
}

void TyufZone::SetColor(TColor v)
{
    if (FColor != v) {
        FColor = v;
        SetModified(true);
    }
}

void TyufZone::SetVisible(bool v)
{
    if (FVisible != v) {
        FVisible = v;
        SetModified(true);
    }
}

// ---- TyufZones ---------------------------------------------------------------------------------

TyufZones::TyufZones(const TyufZones& source)
{
    Assign(source);
}

// The list owns the zone. The returned pointer survives further additions, since only the
// unique_ptr moves when the vector grows, but it ends with Clear or with an Assign from a list of
// another length.
TyufZone* TyufZones::Add()
{
    FZones.push_back(std::unique_ptr<TyufZone>(new TyufZone(this)));
    return FZones.back().get();
}

TyufZone* TyufZones::AddZone(std::int32_t id, double min, double max, double weight, const QString& description,
                             TColor color, bool visible)
{
    TyufZone* z = Add();
    z->SetID(id);
    z->SetMin(min);
    z->SetMax(max);
    z->SetDescription(description);
    z->SetWeight(weight);
    z->SetColor(color);
    z->SetVisible(visible);
    return z;
}

void TyufZones::Assign(const TyufZones& source)
{
    // Without this test, assigning a list to itself would reach the equal-length branch and reset
    // FModified.
    if (&source == this)
        return;
    FBinKind = source.FBinKind;
    FZoneClass = source.FZoneClass;
    // Different lengths rebuild the list and count as modified, which invalidates zone pointers
    // handed out earlier.
    if (Count() != source.Count()) {
        FModified = true;
        FZones.clear();
        for (const auto& s : source.FZones)
            AddZone(s->FID, s->FMin, s->FMax, s->FWeight, s->FDescription, s->FColor, s->FVisible);
        return;
    }
    // With equal lengths the zones are reused and their pointers stay valid. The flag is cleared
    // first and the setters raise it again, so afterwards it tells whether this assignment changed
    // a zone.
    FModified = false;
    for (int i = 0; i < Count(); ++i) {
        TyufZone* z = FZones[static_cast<std::size_t>(i)].get();
        const TyufZone* s = source.FZones[static_cast<std::size_t>(i)].get();
        z->SetID(s->FID);
        z->SetMin(s->FMin);
        z->SetMax(s->FMax);
        z->SetWeight(s->FWeight);
        z->SetDescription(s->FDescription);
        z->SetColor(s->FColor);
        z->SetVisible(s->FVisible);
    }
}

TyufZone* TyufZones::GetZone(int index) const
{
    if (index < 0 || index >= Count())
        throw std::out_of_range("zone index " + std::to_string(index) + " out of range 0.." +
                                std::to_string(Count() - 1));
    return FZones[static_cast<std::size_t>(index)].get();
}

void TyufZones::Clear()
{
    FZones.clear();
}

void TyufZones::Clear(TyufBinKind binKind, TyufZoneClass zoneClass)
{
    FZones.clear();
    FBinKind = binKind;
    FZoneClass = zoneClass;
}

// The lower limit belongs to a zone and the upper one does not: with zones 0..10 and 10..20, the
// value 10 falls in the second and 20 in none. Where zones overlap, the first in list order wins.
TyufZone* TyufZones::ZoneByValue(double v) const
{
    for (const auto& z : FZones)
        if (z->FMin <= v && v < z->FMax)
            return z.get();
    return nullptr;
}

TColor TyufZones::ZoneColorByValue(double v) const
{
    const TyufZone* z = ZoneByValue(v);
    return z ? z->FColor : clNone;
}

// ---- TyufGameSpeedValues -----------------------------------------------------------------------

TyufGameSpeedValues::TyufGameSpeedValues()
    : FValues(cMaxGameSpeedPeriodes, 0.0), FReferenceValues(cMaxGameSpeedPeriodes, 0.0)
{
}

namespace {
// The size is passed in because ReadFromStream can replace the vectors with ones of another
// length.
void checkIndex(int index, std::size_t size)
{
    if (index < 0 || static_cast<std::size_t>(index) >= size)
        throw std::out_of_range("game-speed index " + std::to_string(index) + " out of range");
}
} // namespace

double TyufGameSpeedValues::GetValues(int index) const
{
    checkIndex(index, FValues.size());
    return FValues[static_cast<std::size_t>(index)];
}

void TyufGameSpeedValues::SetValues(int index, double value)
{
    checkIndex(index, FValues.size());
    FValues[static_cast<std::size_t>(index)] = value;
}

double TyufGameSpeedValues::GetReferenceValue(int index) const
{
    checkIndex(index, FReferenceValues.size());
    return FReferenceValues[static_cast<std::size_t>(index)];
}

void TyufGameSpeedValues::SetReferenceValue(int index, double value)
{
    checkIndex(index, FReferenceValues.size());
    double& ref = FReferenceValues[static_cast<std::size_t>(index)];
    // A changed reference makes the stored averages stale; writing the same number again leaves
    // the flag alone.
    if (ref != value) {
        ref = value;
        FRecalculateNeeded = true;
    }
}

// Averages the values as percentages of their references over first..last inclusive, clipped to
// the existing periods. Periods where either number is 0 are skipped: values 5, 0, 6 with
// references 10, 10, 8 give 50 and 75, so 62.5.
double TyufGameSpeedValues::CalcAverage(int first, int last) const
{
    if (last < first)
        return 0;
    double sum = 0;
    int counted = 0;
    const int n = static_cast<int>(std::min(FValues.size(), FReferenceValues.size()));
    for (int i = std::max(first, 0); i <= last && i < n; ++i) {
        const double v = FValues[static_cast<std::size_t>(i)];
        const double ref = FReferenceValues[static_cast<std::size_t>(i)];
        if (v != 0 && ref != 0) {
            sum += v / ref * 100.0;
            ++counted;
        }
    }
    // With no period counted this returns 0 without dividing by zero; with one, the sum already is
    // the average.
    return counted < 2 ? sum : sum / counted;
}

void TyufGameSpeedValues::Finalize()
{
    FPeakOutput = CalcAverage(0, 4);
    FStamina = CalcAverage(5, 9);
    // An average of 0, as when no period has both a value and a reference, keeps the request for
    // recalculation up.
    FRecalculateNeeded = FPeakOutput == 0 || FStamina == 0;
}

// ReadFromStream expects exactly this order. One count serves both vectors, so they must have the
// same length.
void TyufGameSpeedValues::writeToStream(BinaryWriter& w) const
{
    w.f64(FPeakOutput);
    w.f64(FStamina);
    w.i32(static_cast<std::int32_t>(FValues.size()));
    for (double v : FValues)
        w.f64(v);
    for (double v : FReferenceValues)
        w.f64(v);
    w.boolean(FRecalculateNeeded);
}

void TyufGameSpeedValues::ReadFromStream(BinaryReader& r, std::uint8_t version)
{
    // Records of older versions hold none of these fields; nothing is read and the present values
    // stay.
    if (version >= cCalculationRecordVersionWithGameSpeedValues) {
        const double peak = r.f64();
        const double stamina = r.f64();
        const std::int32_t count = r.i32();
        // Tested before the cast to unsigned, which would turn -1 into a huge count.
        if (count < 0)
            throw EStreamError("Game-speed values: negative period count " + std::to_string(count));
        const std::size_t n = r.checkCount(static_cast<std::uint64_t>(count), 16, "game-speed values");
        // Everything is read into locals first, so an exception halfway leaves the object as it
        // was.
        std::vector<double> values(n);
        std::vector<double> refs(n);
        for (double& v : values)
            v = r.f64();
        for (double& v : refs)
            v = r.f64();
        const bool recalc = r.boolean();
        FPeakOutput = peak;
        FStamina = stamina;
        FValues = std::move(values);
        FReferenceValues = std::move(refs);
        FRecalculateNeeded = recalc;
    }
    // Derived anew on each read, for older versions too, because this flag is not part of the
    // stream. References that are all 0 count as not loaded.
    double sum = 0;
    for (double v : FReferenceValues)
        sum += v;
    FReferenceValuesLoaded = sum > 1;
}

// ---- colour texts ------------------------------------------------------------------------------

namespace {

// Red goes into the lowest byte: rgb(1, 2, 3) is 0x030201.
constexpr TColor rgb(int r, int g, int b)
{
    return static_cast<TColor>(r | (g << 8) | (b << 16));
}

// System colours 0..30 of the standard light scheme.
constexpr std::array<TColor, 31> kSystemColors{
    rgb(200, 200, 200), rgb(0, 0, 0),       rgb(153, 180, 209), rgb(191, 205, 219), rgb(240, 240, 240),
    rgb(255, 255, 255), rgb(100, 100, 100), rgb(0, 0, 0),       rgb(0, 0, 0),       rgb(0, 0, 0),
    rgb(180, 180, 180), rgb(244, 247, 252), rgb(171, 171, 171), rgb(0, 120, 215),   rgb(255, 255, 255),
    rgb(240, 240, 240), rgb(160, 160, 160), rgb(109, 109, 109), rgb(0, 0, 0),       rgb(0, 0, 0),
    rgb(255, 255, 255), rgb(105, 105, 105), rgb(227, 227, 227), rgb(0, 0, 0),       rgb(255, 255, 225),
    rgb(0, 0, 0),       rgb(0, 102, 204),   rgb(185, 209, 234), rgb(215, 228, 242), rgb(51, 153, 255),
    rgb(240, 240, 240)};

std::optional<std::uint32_t> hexValue(QStringView s)
{
    // Eight hex digits fill the 32 bits exactly; a ninth would push the first one out.
    if (s.isEmpty() || s.size() > 8)
        return std::nullopt;
    std::uint32_t v = 0;
    for (QChar c : s) {
        const char16_t u = c.unicode();
        int d;
        if (u >= '0' && u <= '9')
            d = u - '0';
        else if (u >= 'A' && u <= 'F')
            d = u - 'A' + 10;
        else if (u >= 'a' && u <= 'f')
            d = u - 'a' + 10;
        else
            return std::nullopt;
        v = (v << 4) | static_cast<std::uint32_t>(d);
    }
    return v;
}

} // namespace

TColor ColorToRGB(TColor color)
{
    if (color >= 0)
        return color;
    // A negative colour carries a system colour index in its low byte. An index beyond the table
    // gives 0, which is black.
    const int index = color & 0xFF;
    return index < static_cast<int>(kSystemColors.size()) ? kSystemColors[static_cast<std::size_t>(index)] : 0;
}

// Writes the number itself in hex, without "#" and with blue first, so pure red is "0000FF".
// HtmlToColor reads this form back through its branch without "#"; a system colour returns as its
// resolved RGB value.
QString ColorToHTML(TColor color)
{
    const auto v = static_cast<std::uint32_t>(ColorToRGB(color));
    return QStringLiteral("%1").arg(v, 6, 16, QLatin1Char('0')).toUpper();
}

TColor HtmlToColor(const QString& text, TColor defaultColor)
{
    if (text.startsWith(QLatin1Char('#'))) {
        if (text.size() < 7) // characters after the seventh are not read
            return defaultColor;
        // Here red comes first: "#FF8000" gives 255, 128 and 0, stored as 0x0080FF.
        const auto r = hexValue(QStringView(text).mid(1, 2));
        const auto g = hexValue(QStringView(text).mid(3, 2));
        const auto b = hexValue(QStringView(text).mid(5, 2));
        if (!r || !g || !b)
            return defaultColor;
        return rgb(static_cast<int>(*r), static_cast<int>(*g), static_cast<int>(*b));
    }
    // Without "#" the text is the colour number in hex. Eight digits can set the top bit, so
    // "FF000005" names system colour 5.
    const auto v = hexValue(text);
    return v ? static_cast<TColor>(*v) : defaultColor;
}

} // namespace yuf
