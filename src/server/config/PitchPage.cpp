// The "Measurement pitch" page of the server settings: the working copies of the pitches, their
// tabs, the default pitch and the controls of the pitch shown.
#include "server/config/ServerConfigEditor.h"

#include "shared/config/ServerConfig.h"
#include "shared/ui/Translate.h"
#include "shared/ui/UserInteraction.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <numbers>

namespace yuf {

namespace {

using PitchValueGetter = std::function<QVariant(const TyufFieldSettings&)>;
using PSetter = std::function<void(TyufFieldSettings&, const QVariant&)>;

// One row of the pitch page: the description of a control, together with the pair of functions
// that move its value out of and into a pitch. Both work with the stored value; the change between
// stored radians and shown degrees is made in PitchShown and SetPitchShown.
struct PitchEntry {
    TyufConfigFieldInfo Info;
    PitchValueGetter Get;
    PSetter Set;
};

using K = TyufConfigKind;
constexpr TyufConfigPage pgPitch = TyufConfigPage::Pitch;

// Expands to two lambdas with a comma between them, so a single macro fills both Get and Set of a
// row. The argument must name a getter X that has a matching SetX, since the setter's name is
// pasted together from it.
#define YUF_PTEXT(name) \
    [](const TyufFieldSettings& f) { return QVariant(f.name()); }, \
    [](TyufFieldSettings& f, const QVariant& v) { f.Set##name(v.toString()); }
// The cast to int gives QVariant one integer type whatever the getter returns. On the way back
// toInt yields 0 for text that is no number, and SetPitchShown has limited the value by then.
#define YUF_PINT(name) \
    [](const TyufFieldSettings& f) { return QVariant(static_cast<int>(f.name())); }, \
    [](TyufFieldSettings& f, const QVariant& v) { f.Set##name(v.toInt()); }
#define YUF_PBOOL(name) \
    [](const TyufFieldSettings& f) { return QVariant(f.name()); }, \
    [](TyufFieldSettings& f, const QVariant& v) { f.Set##name(v.toBool()); }
#define YUF_PREAL(name) \
    [](const TyufFieldSettings& f) { return QVariant(f.name()); }, \
    [](TyufFieldSettings& f, const QVariant& v) { f.Set##name(v.toDouble()); }

// Captions that several rows share. One constant for each keeps the text identical in all rows of
// a group.
const char* const gJEP = "Remote control Radeve JEP server settings";
const char* const gZXY = "ZXY System settings";
const char* const gSTSP = "SwissTiming System settings";
const char* const gConnected = "Connected systems";
const char* const gTranspose = "Transpose coordinates";
const char* const gOnField = "On field border";
const char* const gMeasurement = "Measurement border";
const char* const gGPS = "GPS Coordinates";
// Limit in millimetres for the offsets and borders, used with both signs: 320 m to either side of
// zero.
constexpr double cCoord = 320000;

// The position of a row is the field number that PitchShown and SetPitchShown take, so a row
// inserted in the middle shifts the numbers after it. PitchFieldIndex finds a number by key and is
// not affected by that.
const std::vector<PitchEntry>& pitchEntries()
{
    static const std::vector<PitchEntry> table = {
        {{"edtFieldID", pgPitch, "Pitch values", "Field ID", "", K::Integer, -1, 1000000}, YUF_PINT(FieldID)},
        {{"cbSystemType", pgPitch, "Pitch values", "System", "", K::List, 0, 0, 0, true, "",
          {{"", mstNone}, {"Premium", mstPremium}, {"(W)LAN", mstW_LAN}, {"Vortaxa/ZXY", mstZXY},
           {"SwissTiming", mstSTSP}, {"ASI", mstASI}}},
         [](const TyufFieldSettings& f) { return QVariant(static_cast<int>(f.SystemType())); },
         [](TyufFieldSettings& f, const QVariant& v) {
             // A number outside -1 to 4 is pulled to the nearer end before the cast: 9 is stored
             // as 4, -7 as -1.
             f.SetSystemType(static_cast<TyufMeasurementSystemType>(std::clamp(v.toInt(), -1, 4)));
         }},
        {{"edtRadeveSettingsDir", pgPitch, gJEP, "Location of Radeve JEP Server configurationfiles", "", K::Folder, 0, 0,
          0, true, "Select JEP ini-file directory"},
         YUF_PTEXT(RadeveSettingsDirectory)},
        {{"edtIPRadeveServer", pgPitch, gJEP, "IP Radeve Server", "", K::Text}, YUF_PTEXT(IPRadeveServer)},
        {{"cbIPControlPC", pgPitch, gJEP, "IP Control PC", "", K::Text}, YUF_PTEXT(IPControlePC)},
        {{"cbIPDataReceiver", pgPitch, gJEP, "IP Data Receiver", "", K::Text}, YUF_PTEXT(IPDataReceiver)},
        {{"edtJEPPort", pgPitch, gJEP, "Port", "", K::Integer, 0, 65535}, YUF_PINT(JEPPort)},
        {{"edtBaseStations", pgPitch, gJEP, "# Basestations", "", K::Integer, 0, 20}, YUF_PINT(NumberOfBaseStations)},
        {{"cbEPCHUB", pgPitch, gJEP, "Powercontrol for HUB", "", K::Text}, YUF_PTEXT(EPCHUB)},
        {{"edtJEPPathLinux", pgPitch, gJEP, "JEP directoy on Linux", "", K::Text}, YUF_PTEXT(JEPPathLinux)},
        {{"edtUDPListenPort", pgPitch, gJEP, "Port number receiving UDP messages", "", K::Integer, 0, 65535},
         YUF_PINT(UDPListenPort)},
        {{"cbJEPDataProtocol", pgPitch, gJEP, "JEP Data protocol", "", K::List, 0, 0, 0, true, "",
          {{"Middle data format", dtpMiddleDataFormat}, {"Long data format", dtpLongDataFormat},
           {"Debug data format", dtpDebugDataFormat}}},
         [](const TyufFieldSettings& f) { return QVariant(static_cast<int>(f.JEPDataProtocol())); },
         [](TyufFieldSettings& f, const QVariant& v) { f.SetJEPDataProtocol(static_cast<TjepDataProtocol>(v.toInt())); }},
        {{"edtZXYIP", pgPitch, gZXY, "IP ZXY", "", K::Text}, YUF_PTEXT(ZXYServerIPAddress)},
        {{"edtZXYDataPort", pgPitch, gZXY, "Data Port", "", K::Integer, 0, 65535}, YUF_PINT(ZXYDataPort)},
        {{"edtZXYControlPort", pgPitch, gZXY, "Control Port", "", K::Integer, 0, 65535}, YUF_PINT(ZXYControlPort)},
        {{"edtZXYUser", pgPitch, gZXY, "Username", "", K::Text}, YUF_PTEXT(ZXYUsername)},
        {{"edtZXYPassword", pgPitch, gZXY, "Password", "", K::Password}, YUF_PTEXT(ZXYPassword)},
        {{"edtSTSPIP", pgPitch, gSTSP, "IP SwissTiming", "", K::Text}, YUF_PTEXT(STSPServerIPAddress)},
        {{"edtSTSPPort", pgPitch, gSTSP, "Port", "", K::Integer, 0, 65535}, YUF_PINT(STSPDataPort)},
        {{"cbGameOn", pgPitch, gConnected, "Game On", "", K::Check}, YUF_PBOOL(GameOnEnabled)},
        {{"cbPosiStageNet", pgPitch, gConnected, "PosiStageNet", "", K::Check}, YUF_PBOOL(PosiStageNetEnabled)},
        {{"cbSCG", pgPitch, gConnected, "SCG Enabled", "", K::Check}, YUF_PBOOL(SCGEnabled)},
        {{"cbNokia", pgPitch, gConnected, "Nokia Enabled", "", K::Check, 0, 0, 0, false}, YUF_PBOOL(NokiaEnabled)},
        {{"cbQualogy", pgPitch, gConnected, "Qualogy Enabled", "", K::Check, 0, 0, 0, false}, YUF_PBOOL(QualogyEnabled)},
        {{"cbAzure", pgPitch, gConnected, "Azure Enabled", "", K::Check, 0, 0, 0, false}, YUF_PBOOL(AMQPEnabled)},
        {{"cbStoreLiveData", pgPitch, gConnected, "Store Livedata", "", K::Check, 0, 0, 0, false},
         YUF_PBOOL(StoreLiveData)},
        {{"edtTransposeX", pgPitch, gTranspose, "Transpose X ", "mm", K::Integer, -cCoord, cCoord},
         YUF_PINT(FieldTransposeXinMM)},
        {{"edtTransposeY", pgPitch, gTranspose, "Transpose Y", "mm", K::Integer, -cCoord, cCoord},
         YUF_PINT(FieldTransposeYinMM)},
        {{"edtRotate", pgPitch, gTranspose, "Rotate", "deg", K::Degrees, -360, 360, 1}, YUF_PREAL(FieldTransposeRotation)},
        {{"edtFieldXLeft", pgPitch, gOnField, "X coordinates left", "mm", K::Integer, -cCoord, cCoord},
         YUF_PINT(FieldBoxXLeft)},
        {{"edtFieldXRight", pgPitch, gOnField, "right", "mm", K::Integer, -cCoord, cCoord}, YUF_PINT(FieldBoxXRight)},
        {{"edtFieldYBottom", pgPitch, gOnField, "Y coordinates bottom", "mm", K::Integer, -cCoord, cCoord},
         YUF_PINT(FieldBoxYBottom)},
        {{"edtFieldYTop", pgPitch, gOnField, "top", "mm", K::Integer, -cCoord, cCoord}, YUF_PINT(FieldBoxYTop)},
        {{"edtMeasXLeft", pgPitch, gMeasurement, "X coordinates left", "mm", K::Integer, -cCoord, cCoord},
         YUF_PINT(MeasurementBoxXLeft)},
        {{"edtMeasXRight", pgPitch, gMeasurement, "right", "mm", K::Integer, -cCoord, cCoord},
         YUF_PINT(MeasurementBoxXRight)},
        {{"edtMeasYBottom", pgPitch, gMeasurement, "Y coordinates bottom", "mm", K::Integer, -cCoord, cCoord},
         YUF_PINT(MeasurementBoxYBottom)},
        {{"edtMeasYTop", pgPitch, gMeasurement, "top", "mm", K::Integer, -cCoord, cCoord}, YUF_PINT(MeasurementBoxYTop)},
        {{"edtGPSZeroLat", pgPitch, gGPS, "GPS Centerpoint (0,0) Latitude", "", K::Real, -90, 90, 6},
         YUF_PREAL(GPSZeroPointLat)},
        {{"edtGPSZeroLon", pgPitch, gGPS, "Longitude", "", K::Real, -180, 180, 6}, YUF_PREAL(GPSZeroPointLon)},
        {{"edtGPSNegXLat", pgPitch, gGPS,
          "GPS point on the sideline between the left corner and middle line (-x) Latitude", "", K::Real, -90, 90, 6},
         YUF_PREAL(GPSPointNegXLat)},
        {{"edtGPSNegXLon", pgPitch, gGPS, "Longitude", "", K::Real, -180, 180, 6}, YUF_PREAL(GPSPointNegXLon)},
        {{"edtGPSPosXLat", pgPitch, gGPS,
          "GPS point on the sideline between the middle line and right corner (+x) Latitude", "", K::Real, -90, 90, 6},
         YUF_PREAL(GPSPointPosXLat)},
        {{"edtGPSPosXLon", pgPitch, gGPS, "Longitude", "", K::Real, -180, 180, 6}, YUF_PREAL(GPSPointPosXLon)},
    };
    return table;
}

#undef YUF_PTEXT
#undef YUF_PINT
#undef YUF_PBOOL
#undef YUF_PREAL

} // namespace

// The descriptions without their functions, copied once on the first call and in the order of
// pitchEntries, so that an index into this list is valid there too. The reference stays valid
// until the program ends.
const std::vector<TyufConfigFieldInfo>& TyufServerConfigEditor::PitchFields()
{
    static const std::vector<TyufConfigFieldInfo> infos = [] {
        std::vector<TyufConfigFieldInfo> v;
        for (const PitchEntry& e : pitchEntries())
            v.push_back(e.Info);
        return v;
    }();
    return infos;
}

// The comparison is exact, including case. An unknown key gives -1, which must not be passed on:
// at() in PitchShown and SetPitchShown throws for it.
int TyufServerConfigEditor::PitchFieldIndex(const char* key)
{
    const auto& f = PitchFields();
    for (std::size_t i = 0; i < f.size(); ++i)
        if (std::strcmp(f[i].Key, key) == 0)
            return static_cast<int>(i);
    return -1;
}

// Reads from FPitch, the copy being edited, so changes that have not yet gone back to the working
// pitch are included.
QVariant TyufServerConfigEditor::PitchShown(int field) const
{
    const PitchEntry& e = pitchEntries().at(field);
    const QVariant v = e.Get(FPitch);
    // Stored radians become degrees with one decimal: 0.7854 gives 45.0001, times ten and rounded
    // 450, so 45.0 is shown. The stored angle keeps its full precision.
    if (e.Info.Kind == K::Degrees)
        return std::round(v.toDouble() * 180.0 / std::numbers::pi * 10.0) / 10.0;
    return v;
}

// Writes one control's value into FPitch and marks it as changed. The working pitch itself gets
// the value later, when saveFieldSettings runs on a change of tab or on saving.
void TyufServerConfigEditor::SetPitchShown(int field, const QVariant& shown)
{
    const PitchEntry& e = pitchEntries().at(field);
    if (std::strcmp(e.Info.Key, "edtFieldID") == 0)
        return; // read only
    QVariant v = shown;
    // The limits are in degrees, so they are applied before the conversion: -400 becomes -360 and
    // is stored as about -6.2832. Integers are held to their row's limits as well, so port 70000
    // becomes 65535. Lists are left alone here, because their rows have 0 for both limits and
    // every choice would end up as 0.
    if (e.Info.Kind == K::Degrees)
        v = std::clamp(shown.toDouble(), e.Info.Min, e.Info.Max) * std::numbers::pi / 180.0;
    else if (e.Info.Kind == K::Integer)
        v = std::clamp(shown.toInt(), static_cast<int>(e.Info.Min), static_cast<int>(e.Info.Max));
    e.Set(FPitch, v);
    FFieldSettingsChanged = true;
    // The settings page on view depends on the system type, so it has to follow at once.
    if (std::strcmp(e.Info.Key, "cbSystemType") == 0)
        systemRule();
}

// ---- rules -----------------------------------------------------------------------------------------

void TyufServerConfigEditor::systemRule()
{
    switch (FPitch.SystemType()) {
    case mstPremium:
    case mstW_LAN:
        FSystemPage = 0;
        break;
    case mstZXY:
        FSystemPage = 1;
        break;
    case mstSTSP:
        FSystemPage = 2;
        break;
    case mstASI:
        FSystemPage = 3;
        break;
    // Any other type, such as none, has no page of its own; the page chosen last stays.
    default:
        break;
    }
}

bool TyufServerConfigEditor::PitchPanelsVisible() const
{
    return FPitch.SystemType() == mstPremium || FPitch.SystemType() == mstW_LAN;
}

// All conditions must hold: a pitch has to be selected, another one may be chosen, the system is
// one of the two with pitch panels, and there is at least one power control row.
bool TyufServerConfigEditor::PowerStatesVisible() const
{
    return FSelectionRequired && FCanChange && PitchPanelsVisible() && !FPowerRows.empty();
}

// Depends on a check box among the editor's general values, not on the pitch, so the answer is the
// same for all pitches.
bool TyufServerConfigEditor::PitchConnectedSystemsVisible() const
{
    return FValues[fieldOf("cbCreateYufFile")].toBool();
}

// Gives the first working copy with this id, or nullptr. FPitches keeps the ownership, so the
// pointer is valid until that pitch is removed.
TyufFieldSettings* TyufServerConfigEditor::workingPitch(std::int32_t id) const
{
    for (const auto& p : FPitches)
        if (p->FieldID() == id)
            return p.get();
    return nullptr;
}

// Sorts by caption without regard to case and keeps the same pitch selected.
void TyufServerConfigEditor::sortTabs()
{
    // The selection is an index and sorting moves the tabs, so the pitch is remembered by its
    // pointer and looked up again afterwards. With nothing selected the index ends as -1.
    TyufFieldSettings* selected = FSelectedTab >= 0 ? FTabs[FSelectedTab].Pitch : nullptr;
    std::stable_sort(FTabs.begin(), FTabs.end(), [](const PitchTab& a, const PitchTab& b) {
        return a.Caption.compare(b.Caption, Qt::CaseInsensitive) < 0;
    });
    FSelectedTab = -1;
    for (std::size_t i = 0; i < FTabs.size(); ++i)
        if (FTabs[i].Pitch == selected)
            FSelectedTab = static_cast<int>(i);
}

// Builds the tabs and the choices for the default pitch anew from FPitches, then selects the first
// tab in sorted order. The tabs point into FPitches without owning anything.
void TyufServerConfigEditor::tabRule()
{
    FTabs.clear();
    FDefaultItems.clear();
    FSelectedTab = -1;
    std::int32_t defaultID = 0;
    // The configuration's default name counts during loading alone; afterwards FDefaultID holds
    // what the user chose, which the configuration does not know until savePitches.
    const QString defaultName = FLoading ? FConfig.DefaultMeasurementPitch() : QString();
    for (const auto& p : FPitches) {
        if (!p->FieldName().isEmpty()) {
            FTabs.push_back({p->FieldName(), p.get()});
            FDefaultItems.emplace_back(p->FieldName(), p->FieldID());
            if (FLoading && FSelectionRequired && p->FieldName().compare(defaultName, Qt::CaseInsensitive) == 0)
                defaultID = p->FieldID();
        } else if (!FSelectionRequired) {
            FTabs.push_back({tx("Default"), p.get()});
            FDefaultItems.emplace_back(tx("Default"), p->FieldID());
        }
    }
    // While loading, the id comes from the matching name, or is 0 when none matches. Later the
    // present default is kept as long as it is still among the choices.
    if (FLoading)
        FDefaultID = defaultID;
    else if (std::none_of(FDefaultItems.begin(), FDefaultItems.end(), [&](const auto& i) { return i.second == FDefaultID; }))
        FDefaultID = 0;
    sortTabs();
    if (!FTabs.empty()) {
        FSelectedTab = 0;
        tabChangeRule();
    }
}

// Turning the requirement on or off makes unnamed pitches vanish or appear, hence the rebuilt
// tabs. The default is cleared first, so that tabRule checks the new value.
void TyufServerConfigEditor::SetSelectionRequired(bool v)
{
    FSelectionRequired = v;
    if (!v)
        FDefaultID = 0;
    tabRule();
}

void TyufServerConfigEditor::SetCanSelectOtherPitch(bool v)
{
    FCanChange = v;
    defaultPitchRule();
}

void TyufServerConfigEditor::SetDefaultPitchID(std::int32_t id)
{
    FDefaultID = id;
    defaultPitchRule();
}

// Brings the default pitch's tab to the front when a selection is required. If no tab has that id,
// the present selection stays.
void TyufServerConfigEditor::defaultPitchRule()
{
    if (!FSelectionRequired)
        return;
    if (FSelectedTab >= 0 && FTabs[FSelectedTab].Pitch->FieldID() == FDefaultID)
        return;
    for (std::size_t i = 0; i < FTabs.size(); ++i)
        if (FTabs[i].Pitch->FieldID() == FDefaultID) {
            FSelectedTab = static_cast<int>(i);
            tabChangeRule();
            return;
        }
}

void TyufServerConfigEditor::SelectTab(int index)
{
    if (index < 0 || index >= static_cast<int>(FTabs.size()))
        return;
    FSelectedTab = index;
    tabChangeRule();
}

// The one way from a selected tab to the controls: the pitch's id goes to SetConfigureFieldID,
// which swaps the contents of FPitch.
void TyufServerConfigEditor::tabChangeRule()
{
    if (FSelectedTab >= 0 && FTabs[FSelectedTab].Pitch)
        SetConfigureFieldID(FTabs[FSelectedTab].Pitch->FieldID());
}

// Changes the pitch being edited. The old one must be saved before the new one is loaded, because
// both use FPitch and the same check marks. The same id again does nothing, so open edits are not
// overwritten.
void TyufServerConfigEditor::SetConfigureFieldID(std::int32_t id)
{
    if (id == FConfigureFieldID)
        return;
    saveFieldSettings(FConfigureFieldID);
    FConfigureFieldID = id;
    loadFieldSettings(id);
}

// Fills FPitch and the camera, base station and power choices from the working copy, and clears
// the changed mark, since nothing differs from that copy yet.
void TyufServerConfigEditor::loadFieldSettings(std::int32_t id)
{
    if (const TyufFieldSettings* p = workingPitch(id)) {
        FConfigureFieldID = id;
        FPitch.Assign(*p);
        const TyufSetOfByte& cameras = p->EnabledCameraIndexes();
        // The set holds byte values, so a camera beyond index 255 can't be in it and is shown
        // unchecked.
        for (std::size_t i = 0; i < FCameraChoices.size(); ++i)
            FCameraChoices[i].Checked = i <= 255 && cameras.contains(static_cast<int>(i));
        const TyufSetOfByte bts = p->GetEnabledBTSIds();
        for (PitchChoice& c : FBTSChoices)
            c.Checked = c.ID >= 0 && c.ID <= 255 && bts.contains(c.ID);
        for (PowerState& s : FPowerStates)
            s.State = p->GetPowerControlState(s.Name);
    } else {
        // Without a working copy for the id, the folder and the check marks are emptied; the other
        // values of FPitch and the power states stay as they were.
        FPitch.SetRadeveSettingsDirectory(QString());
        for (PitchChoice& c : FCameraChoices)
            c.Checked = false;
        for (PitchChoice& c : FBTSChoices)
            c.Checked = false;
    }
    systemRule();
    FFieldSettingsChanged = false;
}

// Copies the edits back into the working pitch. Nothing happens without a change, for id -1 (no
// pitch shown), or when the id has no working copy.
void TyufServerConfigEditor::saveFieldSettings(std::int32_t id)
{
    if (!FFieldSettingsChanged || id == -1)
        return;
    TyufFieldSettings* p = workingPitch(id);
    if (!p)
        return;
    const QString name = p->FieldName(); // the tab's name (renames go to the copy)
    p->Assign(FPitch);
    p->SetFieldName(name);
    TyufSetOfByte cameras;
    for (std::size_t i = 0; i < FCameraChoices.size() && i <= 255; ++i)
        if (FCameraChoices[i].Checked)
            cameras.include(static_cast<int>(i));
    p->SetEnabledCameraIndexes(cameras);
    // EnableBTS and SetPowerControlState set single entries, so the old ones are cleared first;
    // otherwise an unchecked station or a device no longer listed would remain.
    p->ClearBTS();
    for (const PitchChoice& c : FBTSChoices)
        if (c.Checked && c.ID > 0 && c.ID <= 255)
            p->EnableBTS(static_cast<std::uint8_t>(c.ID));
    p->ClearPowerControls();
    for (const PowerState& s : FPowerStates)
        p->SetPowerControlState(s.Name, s.State);
    p->SetModified(true);
    FFieldSettingsChanged = false;
}

void TyufServerConfigEditor::SetCameraChecked(int i, bool v)
{
    FCameraChoices.at(i).Checked = v;
    FFieldSettingsChanged = true;
}

void TyufServerConfigEditor::SetBallTrackingChecked(int i, bool v)
{
    FBTSChoices.at(i).Checked = v;
    FFieldSettingsChanged = true;
}

// States run from -1 to 1; -1 is also what rebuildPowerStates starts with.
void TyufServerConfigEditor::SetPowerState(int i, std::int32_t state)
{
    FPowerStates.at(i).State = std::clamp(state, -1, 1);
    FFieldSettingsChanged = true;
}

QStringList TyufServerConfigEditor::HubPowerControlNames() const
{
    QStringList names{tx("None")};
    for (const auto& r : FPowerRows)
        names << r.DeviceName;
    return names;
}

// Every device starts at -1. The states stored for the pitch come back when loadFieldSettings runs
// afterwards, as in PitchPageShown.
void TyufServerConfigEditor::rebuildPowerStates()
{
    FPowerStates.clear();
    for (const auto& r : FPowerRows)
        FPowerStates.push_back({r.DeviceName, -1});
    std::stable_sort(FPowerStates.begin(), FPowerStates.end(),
                     [](const PowerState& a, const PowerState& b) { return a.Name < b.Name; });
}

void TyufServerConfigEditor::rebuildBTSChoices()
{
    FBTSChoices.clear();
    for (const auto& r : FBTSRows)
        FBTSChoices.push_back({r.Description, r.ID, false});
}

// Takes over changes to the power control or base station rows when the page comes into view. The
// order matters: the rebuilt lists lose their marks, so these are saved to the working pitch first
// and read back from it afterwards.
void TyufServerConfigEditor::PitchPageShown()
{
    if (!FEPCChanged && !FBTSChanged)
        return;
    saveFieldSettings(FConfigureFieldID);
    if (FEPCChanged)
        rebuildPowerStates();
    if (FBTSChanged)
        rebuildBTSChoices();
    loadFieldSettings(FConfigureFieldID);
    FEPCChanged = FBTSChanged = false;
}

// ---- adding, removing, renaming ----------------------------------------------------------------------

void TyufServerConfigEditor::AddPitch(const QString& entered)
{
    const QString name = entered.trimmed();
    if (name.isEmpty())
        return;
    for (std::size_t i = 0; i < FTabs.size(); ++i)
        if (FTabs[i].Caption.compare(name, Qt::CaseInsensitive) == 0) {
            FSelectedTab = static_cast<int>(i);
            // When no other pitch may be chosen, the default follows the pitch just selected or
            // added.
            if (!FCanChange)
                FDefaultID = FTabs[i].Pitch->FieldID();
            tabChangeRule();
            return;
        }
    // The new id is one above the highest in use, with negative ids counted as 0: pitches 0, 2 and
    // 5 give 6, and an empty list gives 1. New pitches therefore never get 0, which stands for no
    // chosen default.
    std::int32_t id = 0;
    for (const auto& p : FPitches)
        id = std::max(id, std::max(0, p->FieldID()));
    auto pitch = std::make_unique<TyufFieldSettings>();
    pitch->SetOwner(&FConfig);
    pitch->SetFieldName(name);
    pitch->SetFieldID(id + 1);
    FTabs.push_back({name, pitch.get()});
    FSelectedTab = static_cast<int>(FTabs.size()) - 1;
    FDefaultItems.emplace_back(name, id + 1);
    // The tab took its pointer before the move. Moving the unique_ptr leaves the pitch at its
    // address, so that pointer stays good.
    FPitches.push_back(std::move(pitch));
    sortTabs();
    if (!FCanChange)
        FDefaultID = id + 1;
    tabChangeRule();
}

// Removes a pitch after a question to the user. Id 0 and the default pitch are refused, so
// FDefaultID never points to a removed pitch.
void TyufServerConfigEditor::RemovePitch(int tab)
{
    if (tab < 0 || tab >= static_cast<int>(FTabs.size()))
        return;
    TyufFieldSettings* p = FTabs[tab].Pitch;
    const std::int32_t id = p->FieldID();
    if (id == 0 || id == FDefaultID) {
        UserInteraction().ShowMessage(umkInformation, tx("Can't remove the default measurement pitch"));
        return;
    }
    if (!UserInteraction().Confirm(tx("Are you sure you want to remove pitch \"%1\" from all systems?")
                                       .arg(p->FieldName())))
        return;
    const auto item = std::find_if(FDefaultItems.begin(), FDefaultItems.end(),
                                   [&](const auto& i) { return i.second == id; });
    if (item != FDefaultItems.end())
        FDefaultItems.erase(item);
    const bool wasShown = FConfigureFieldID == id;
    // The tab goes before the pitch it points to. Erasing from FPitches destroys the pitch, and p
    // must not be used after that; its id was copied earlier for this reason.
    FTabs.erase(FTabs.begin() + tab);
    FPitches.erase(std::find_if(FPitches.begin(), FPitches.end(), [&](const auto& q) { return q.get() == p; }));
    // The edits of the removed pitch are dropped. With -1 as the current id, SetConfigureFieldID
    // has nothing to save and loads the next pitch.
    if (wasShown) {
        FConfigureFieldID = -1;
        FFieldSettingsChanged = false;
    }
    // Falls back to the first tab when the index lies past the end or the shown pitch is gone, and
    // to -1 when no tab is left.
    if (FSelectedTab >= static_cast<int>(FTabs.size()) || wasShown)
        FSelectedTab = FTabs.empty() ? -1 : 0;
    else if (FSelectedTab > tab)
        --FSelectedTab;
    tabChangeRule();
}

// Returns false, after a message for an empty or taken name, and changes nothing in that case.
bool TyufServerConfigEditor::RenamePitch(int tab, const QString& entered)
{
    if (tab < 0 || tab >= static_cast<int>(FTabs.size()))
        return false;
    TyufFieldSettings* p = FTabs[tab].Pitch;
    const QString name = entered.trimmed();
    if (name.isEmpty()) {
        UserInteraction().ShowMessage(umkError, tx("A measurement pitch needs a name."));
        return false;
    }
    // The pitch itself is left out of the comparison, so a change of case alone, "north" to
    // "North", is accepted. The search covers pitches without a tab too.
    for (const auto& q : FPitches)
        if (q.get() != p && q->FieldName().compare(name, Qt::CaseInsensitive) == 0) {
            UserInteraction().ShowMessage(umkError, tx("A measurement pitch named \"%1\" exists already.").arg(q->FieldName()));
            return false;
        }
    const QString old = p->FieldName();
    // savePitches takes the default pitch's name from these items; an old name left here would be
    // stored although no pitch has it any more.
    for (auto& item : FDefaultItems)
        if (item.first == old)
            item.first = name;
    p->SetFieldName(name);
    // The copy being edited needs the new name too, or it would differ from its working pitch.
    if (p->FieldID() == FConfigureFieldID)
        FPitch.SetFieldName(name);
    FTabs[tab].Caption = name;
    sortTabs();
    return true;
}

void TyufServerConfigEditor::RenameSelectedPitch()
{
    if (FSelectedTab < 0)
        return;
    QString value = FTabs[FSelectedTab].Pitch->FieldName();
    if (UserInteraction().InputQuery(tx("Change pitch name"), tx("New pitch name"), value))
        RenamePitch(FSelectedTab, value);
}

// ---- saving ----------------------------------------------------------------------------------------

bool TyufServerConfigEditor::savePitches()
{
    FConfig.SetFieldSelectionRequired(FSelectionRequired);
    QString defaultName;
    for (const auto& item : FDefaultItems)
        if (item.second == FDefaultID) {
            defaultName = item.first;
            break;
        }
    FConfig.SetDefaultMeasurementPitch(defaultName);
    FConfig.SetMeasurementPitchCanChange(FCanChange);
    // Edits of the pitch on view still sit in FPitch and must reach its working copy before the
    // copies below are made.
    saveFieldSettings(FConfigureFieldID);
    while (FConfig.FieldSettingsCount() < static_cast<int>(FPitches.size()))
        FConfig.AddFieldSetting();
    // It doesn't matter which entries are deleted, because all that remain are overwritten. With
    // five stored and three working pitches, two go and three are assigned anew. The counts must
    // match before the loop, which pairs both lists by index.
    while (FConfig.FieldSettingsCount() > static_cast<int>(FPitches.size()))
        FConfig.FieldSettingDelete(0);
    for (std::size_t i = 0; i < FPitches.size(); ++i)
        FConfig.FieldSettings()[i]->Assign(*FPitches[i]);
    FConfig.SortFieldSettings();
    return !FPitches.empty();
}

} // namespace yuf
