// The window as the switchboard of the cameras: requests of desktop clients and the video server,
// reports of the camera panels, the camera columns of the transponder grid and the camera
// selector input.

#include "server/controller/CameraSwitchboard.h"

#include "measurement/antennas/AntennaList.h"
#include "measurement/control/MeasurementControl.h"
#include "outputs/liveserver/JEPServer.h"
#include "outputs/web/WebStateTree.h"
#include "server/controller/CurrentMeasurement.h"
#include "server/controller/TransponderTableModel.h"
#include "shared/camera/CameraSettings.h"
#include "shared/config/FieldSettings.h"
#include "shared/config/ServerConfig.h"
#include "shared/log/LogWindowModel.h"
#include "shared/thread/Clock.h"
#include "video/seams/LiveVideoCompilation.h"

#include <QTime>

#include <algorithm>

namespace yuf {

namespace {

// Gate for presets and speeds: while a panel tracks in another mode, such as trkAuto, those
// commands are dropped silently so they do not work against the tracking.
bool takesManualCommands(const IyufCameraPanel& panel)
{
    const TyufTrackingMode mode = panel.TrackMode();
    return mode == trkNone || mode == trkJoystick;
}

// A value outside the listed states falls through to 0, the same image a camera has before its
// first report.
std::int32_t tabImage(TyufCamConnection state)
{
    switch (state) {
    case comNA: return 4;
    case comConnected: return 1;
    case comNotconnected: return 2;
    case comUnknown: return 3;
    case comRecording: return 5;
    case comNotRecording: return 6;
    }
    return 0;
}

} // namespace

TyufCameraSwitchboard::TyufCameraSwitchboard(const Wiring& aWiring, QObject* parent)
    : QObject(parent), FServerConfig(aWiring.Config), FClock(aWiring.Clock), FMeasurement(aWiring.Measurement),
      FGrid(aWiring.Grid), FCameras(aWiring.Cameras), FServer(aWiring.Server), FStateObject(aWiring.StateObject),
      FVideoCompilation(aWiring.VideoCompilation), FMeasurementControl(aWiring.MeasurementControl),
      FVideoServerLog(aWiring.VideoServerLog)
{
    // From here on, ticks the operator makes in a camera column reach the panel through
    // cameraFollowTick.
    connect(&FGrid, &TransponderTableModel::cameraFollowEdited, this, &TyufCameraSwitchboard::cameraFollowTick);
}

// Only the upper bound is tested, so callers must pass an index of 0 or more. Missing or
// differently typed camera settings count as "not PTZ".
bool TyufCameraSwitchboard::isPTZCamera(int aCameraIndex) const
{
    const auto* cameras = dynamic_cast<const TyufCamerasSettings*>(FServerConfig.Cameras());
    return cameras && aCameraIndex < cameras->Count() && cameras->Camera(aCameraIndex).PTZCamera();
}

// ---- the cameras' grid columns -------------------------------------------------------------------

void TyufCameraSwitchboard::ApplyCameraColumns()
{
    // Brings the columns in line with the configured camera count by adding or removing at the
    // end. Columns that stay are not touched, so a changed PTZ setting reaches them through
    // ShowCameraColumns instead.
    const int count = FServerConfig.CamCount();
    const int have = static_cast<int>(FTPCamCols.size());
    if (count < have) {
        for (int i = have - 1; i >= count; --i) {
            // Looked up by name, because a column's position in the grid can shift while the name
            // stays the same.
            const int column = FGrid.ColumnIndex(FTPCamCols[static_cast<std::size_t>(i)]);
            if (column >= 0)
                FGrid.RemoveColumn(column);
            FTPCamCols[static_cast<std::size_t>(i)].clear();
        }
        FTPCamCols.resize(static_cast<std::size_t>(count));
    } else if (count > have) {
        FTPCamCols.resize(static_cast<std::size_t>(count));
        for (int i = have; i < count; ++i) {
            TyufGridColumn column;
            column.Name = QStringLiteral("tvTPCam%1").arg(i + 1);
            column.Caption = QStringLiteral("Cam %1").arg(i + 1);
            column.Boolean = true;
            column.Hideable = false;
            column.Tag = i;
            column.Visible = isPTZCamera(i);
            // Camera columns sit side by side after the Shortcut column. With Shortcut at position
            // 2, camera 0 goes to 3 and camera 1 to 4, which relies on the lower-numbered cameras
            // being in place already, hence the ascending loop.
            FGrid.InsertColumn(FGrid.ColumnIndex(QStringLiteral("tvTPShortcut")) + 1 + i, column);
            FTPCamCols[static_cast<std::size_t>(i)] = column.Name;
        }
    }
    FTPCamColCount = count;
}

void TyufCameraSwitchboard::ShowCameraColumns()
{
    // Panels and columns are built separately, so the loop stops at the shorter of the two lists.
    for (std::size_t i = 0; i < static_cast<std::size_t>(FCameras.Count()) && i < FTPCamCols.size(); ++i) {
        const int index = static_cast<int>(i);
        ShowCameraColumn(index, FCameras.Camera(index)->InUse() && isPTZCamera(index));
    }
}

void TyufCameraSwitchboard::ShowCameraColumn(int aCameraIndex, bool aVisible)
{
    if (aCameraIndex < 0 || static_cast<std::size_t>(aCameraIndex) >= FTPCamCols.size())
        return;
    const int column = FGrid.ColumnIndex(FTPCamCols[static_cast<std::size_t>(aCameraIndex)]);
    if (column >= 0)
        FGrid.SetColumnVisible(column, aVisible);
}

void TyufCameraSwitchboard::GetCameraConfig(TyufArrayOfCamSetting& cameras) const
{
    // The caller's list is replaced, not extended. Since unused panels are skipped, an entry's
    // position need not equal its camera index; CameraID carries the index.
    cameras.clear();
    auto* settings = dynamic_cast<const TyufCamerasSettings*>(FServerConfig.Cameras());
    for (const auto& panel : FCameras) {
        if (!panel->InUse())
            continue;
        TyufCamSetting c;
        const int index = panel->CameraIndex();
        c.CameraID = static_cast<std::uint8_t>(index);
        c.FollowingAntennaIDs = panel->FollowingAntennaIDs();
        c.TrackingMode = panel->TrackMode();
        // The clamp keeps the narrowing cast from wrapping: a zoom of 300 becomes 255 instead of
        // 44.
        c.ZoomLevel = static_cast<std::uint8_t>(std::clamp(panel->ZoomPercent(), 0, 255));
        c.CamState = panel->ConnectionState();
        c.Presets = panel->PresetDescriptions();
        c.RTSPStream = panel->RTSPStream();
        // A panel without an entry in the settings is still listed, with the fields below left as
        // constructed.
        if (settings && index < settings->Count()) {
            const TyufCameraSetting& s = settings->Camera(index);
            c.IPAddress = s.IPAddress();
            c.Manufacturer = s.Manufacturer();
            c.RecordingType = s.RecordingType();
            c.LineIndex = s.LineIndex();
            c.EnableAudio = s.EnableAudio();
            c.Username = s.RTSPUsername();
            c.Password = s.RTSPPassword();
            c.GameOnID = s.GameOnID();
        }
        cameras.push_back(std::move(c));
    }
}

// An unknown index gives false, so such a camera is treated as one that may follow several
// transponders.
bool TyufCameraSwitchboard::followsOnlyOne(std::int32_t aCameraIndex) const
{
    const auto* cameras = dynamic_cast<const TyufCamerasSettings*>(FServerConfig.Cameras());
    return cameras && aCameraIndex >= 0 && aCameraIndex < cameras->Count()
           && cameras->Camera(aCameraIndex).FollowOnlyOneTP();
}

std::int32_t TyufCameraSwitchboard::CameraTabImage(std::int32_t aCameraIndex) const
{
    return aCameraIndex >= 0 && static_cast<std::size_t>(aCameraIndex) < FCameraTabImages.size()
               ? FCameraTabImages[static_cast<std::size_t>(aCameraIndex)]
               : 0;
}

// ---- requests of desktop clients and the video server -------------------------------------------

void TyufCameraSwitchboard::FollowAntennaIDs(std::uint8_t cameraIndex, const TyufArrayOfWord& antennaIds)
{
    // Each request travels with its own camera and ids, so two requests before the first is
    // handled each reach their camera.
    QMetaObject::invokeMethod(
        this,
        [this, cameraIndex, antennaIds] {
            // The index is tested when the queued call runs, not when it is posted, because the
            // panel list can change in between.
            if (cameraIndex >= FCameras.Count())
                return;
            // The order matters: the first call puts the requested ids into the grid as ticks and
            // may move the focus, and the second builds the panel's follow list from those ticks
            // and that focus. Swapped, the panel would get the previous ticks. Ids without a row
            // in the grid are lost on the way.
            UpdateCamProperties(cameraIndex, antennaIds);
            CamPropertiesChange(cameraIndex);
        },
        Qt::QueuedConnection);
}

void TyufCameraSwitchboard::CameraGotoPreset(std::uint8_t cameraIndex, const QString& presetName)
{
    if (IyufCameraPanel* panel = FCameras.Camera(cameraIndex); panel && takesManualCommands(*panel))
        panel->GotoPreset(presetName);
}

void TyufCameraSwitchboard::CameraPTZSpeed(std::uint8_t cameraIndex, std::int32_t pan, std::int32_t tilt,
                                           std::int32_t zoom)
{
    // Scales the integers to fractions: pan 127 becomes 1.0, tilt -127 becomes -1.0 and zoom 7
    // becomes 1.0. The divisors are doubles on purpose, as an integer division would turn every
    // speed below full into 0. Values beyond those ranges are passed on unclamped.
    if (IyufCameraPanel* panel = FCameras.Camera(cameraIndex); panel && takesManualCommands(*panel))
        panel->PTZSpeed(pan / 127.0, tilt / 127.0, zoom / 7.0);
}

void TyufCameraSwitchboard::CameraChangeZoom(std::uint8_t cameraIndex, std::int32_t zoom)
{
    QMetaObject::invokeMethod(
        this,
        [this, cameraIndex, zoom] {
            // The panel is looked up when the queued call runs, so a camera removed meanwhile is
            // skipped. Unlike presets and speeds, the zoom is set in any tracking mode.
            if (IyufCameraPanel* panel = FCameras.Camera(cameraIndex))
                panel->SetZoomPercentage(zoom);
        },
        Qt::QueuedConnection);
}

void TyufCameraSwitchboard::CameraStartedFollowing(std::uint8_t cameraIndex, TyufAntennaData* antenna)
{
    // Outside a recording the event is dropped, not stored for later. The time counts from
    // midnight of the clock's day, so 10:00 is passed as 36000000.
    if (FServer && FServer->Recording() && FVideoCompilation)
        FVideoCompilation->CameraStartedFollowing(cameraIndex, antenna, FClock.now().time().msecsSinceStartOfDay());
}

void TyufCameraSwitchboard::CameraStoppedFollowing(std::uint8_t cameraIndex, TyufAntennaData* antenna)
{
    // Takes the same conditions and time base as CameraStartedFollowing, so that the start and
    // stop times can be compared.
    if (FServer && FServer->Recording() && FVideoCompilation)
        FVideoCompilation->CameraStoppedFollowing(cameraIndex, antenna, FClock.now().time().msecsSinceStartOfDay());
}

void TyufCameraSwitchboard::CameraTrackmodeManual(std::int32_t aCameraID)
{
    // Ids count from 1 and panel indexes from 0, so id 3 switches panel 2. An id beyond the list
    // does nothing; it does not fall through to the loop over all cameras.
    if (aCameraID > 0) {
        if (IyufCameraPanel* panel = FCameras.Camera(aCameraID - 1))
            panel->SetTrackMode(trkJoystick);
        return;
    }
    for (const auto& panel : FCameras)
        panel->SetTrackMode(trkJoystick);
}

// ---- reports of the camera panels ----------------------------------------------------------------

void TyufCameraSwitchboard::CameraFollowingAntennaIDs(std::int32_t aCameraIndex, const TyufArrayOfWord& anAntennaIDs,
                                                      TyufTrackingMode aMode)
{
    // The server takes the index as one byte; without the range test, 256 would arrive as camera
    // 0.
    if (FServer && aCameraIndex >= 0 && aCameraIndex <= 0xFF)
        FServer->FollowingAntennaIDs(static_cast<std::uint8_t>(aCameraIndex), anAntennaIDs, aMode);
    // The header colour is set even without a server, so the window shows automatic following
    // either way. Modes other than trkAuto reset it.
    const int column = FGrid.CameraColumn(aCameraIndex);
    if (column >= 0)
        FGrid.SetHeaderStyle(column, aMode == trkAuto ? gsAutoFollowing : gsEven);
}

void TyufCameraSwitchboard::CameraZoomChanged(std::int32_t aCameraIndex, std::int32_t aZoomPercent)
{
    if (FServer && aCameraIndex >= 0 && aCameraIndex <= 0xFF)
        FServer->CameraZoomChanged(static_cast<std::uint8_t>(aCameraIndex), aZoomPercent);
}

void TyufCameraSwitchboard::CameraStateChange(std::int32_t aCameraIndex, TyufCamConnection aState)
{
    if (aCameraIndex < 0 || aCameraIndex > 0xFF)
        return;
    // The image list grows on demand: a first report from camera 4 makes it five long, with 0 for
    // cameras that have not reported yet.
    if (FCameraTabImages.size() <= static_cast<std::size_t>(aCameraIndex))
        FCameraTabImages.resize(static_cast<std::size_t>(aCameraIndex) + 1, 0);
    FCameraTabImages[static_cast<std::size_t>(aCameraIndex)] = tabImage(aState);
    // Emitted after the image is stored, so a directly connected slot that asks CameraTabImage
    // gets the new one.
    emit changed();
    if (FServer) {
        const IyufCameraPanel* panel = FCameras.Camera(aCameraIndex);
        // The final 0 sits where CameraJEPStartSet passes the start time in milliseconds. Without
        // a panel the file name is empty, but the state is still sent.
        FServer->SendCamRecording(static_cast<std::uint8_t>(aCameraIndex), aState,
                                  panel ? panel->RecordingFilename() : QString(), 0);
    }
}

void TyufCameraSwitchboard::CameraJEPStartSet(std::int32_t aCameraIndex, std::int32_t aStartMS)
{
    // Logged before the checks, so the report leaves a trace even when there is no panel or server
    // to act on it.
    FVideoServerLog.AddText(QStringLiteral("CameraJEPStartSet: Cam %1 - JEPTimeStartTime %2").arg(aCameraIndex).arg(aStartMS));
    // A null result also covers an index outside the list, so no separate range test is needed
    // before the send.
    const IyufCameraPanel* panel = FCameras.Camera(aCameraIndex);
    if (panel && FServer)
        FServer->SendCamRecording(static_cast<std::uint8_t>(aCameraIndex), panel->ConnectionState(),
                                  panel->RecordingFilename(), aStartMS);
}

void TyufCameraSwitchboard::SendCamPosition(const RyufCamPosCommunication& aPosition)
{
    // The position goes out only if the current measurement has a field and that field has this
    // camera enabled.
    const TyufFieldSettings* field = FMeasurement.Field();
    if (field && FServer && field->EnabledCameraIndexes().contains(aPosition.CameraIndex))
        FServer->SendCameraPosition(aPosition);
}

// ---- the camera columns of the grid --------------------------------------------------------------

void TyufCameraSwitchboard::UpdateCamProperties(std::int32_t aCameraIndex, const TyufArrayOfWord& anAntennaIDs)
{
    const int column = FGrid.CameraColumn(aCameraIndex);
    if (column < 0)
        return;
    const bool onlyOne = followsOnlyOne(aCameraIndex);
    const int vest = FGrid.ColumnOf(tpcVest);
    // The focus stays where it was unless a follow-only-one camera gets a newly ticked row below.
    int focus = FGrid.FocusedRow();
    QStringList vests;
    FGrid.BeginUpdate();
    for (int row = 0; row < FGrid.rowCount(); ++row) {
        const std::uint16_t antenna = FGrid.RowAntennaID(row);
        const bool found = std::find(anAntennaIDs.begin(), anAntennaIDs.end(), antenna) != anAntennaIDs.end();
        // Cells are written only when the tick differs. For a follow-only-one camera the focus
        // moves to the newly ticked row, and to the last of them if there are several; a row that
        // was ticked already does not move it.
        if (FGrid.Cell(row, column).toBool() != found) {
            FGrid.SetCell(row, column, found);
            if (found && onlyOne)
                focus = row;
        }
        // Gathers the vest of every followed row, not just of the newly ticked ones, because the
        // web state takes the complete text each time.
        if (found)
            vests << FGrid.Cell(row, vest).toString();
    }
    if (FStateObject) {
        // Entries are matched by their camera index, not by position. Vests 7 and 12 are written
        // as "7;12", and an empty id list clears the text.
        const TyufCamerasStateObject& cameras = FStateObject->Cameras();
        for (int i = 0; i < cameras.Count(); ++i)
            if (cameras.Item(i)->CamIndex() == aCameraIndex)
                cameras.Item(i)->SetFollowing(vests.join(QLatin1Char(';')));
    }
    FGrid.EndUpdate();
    // Set once the update has ended, and needed by CamPropertiesChange, which takes a
    // follow-only-one camera's transponder from the focused row.
    FGrid.FocusRow(focus);
}

void TyufCameraSwitchboard::CamPropertiesChange(std::int32_t aCameraIndex)
{
    IyufCameraPanel* panel = FCameras.Camera(aCameraIndex);
    const int column = FGrid.CameraColumn(aCameraIndex);
    if (!panel || column < 0)
        return;
    TyufArrayOfWord ids;
    // A follow-only-one camera gets at most one id, that of the focused row, and an empty list if
    // that row is not ticked. Ticks in other rows are ignored.
    if (followsOnlyOne(aCameraIndex)) {
        const int row = FGrid.FocusedRow();
        if (row >= 0 && row < FGrid.rowCount() && FGrid.Cell(row, column).toBool())
            ids.push_back(FGrid.RowAntennaID(row));
    } else {
        for (int row = 0; row < FGrid.rowCount(); ++row) {
            if (!FGrid.Cell(row, column).toBool())
                continue;
            // Here each ticked transponder is also added to the panel one by one, before the whole
            // list is set below.
            panel->FollowAntennasAdd(FGrid.RowAntennaID(row));
            ids.push_back(FGrid.RowAntennaID(row));
        }
    }
    // Also called with an empty list, which is how clearing the last tick reaches the panel.
    panel->SetFollowAntennasIDs(ids);
}

// Passes on just the one transponder that was ticked or unticked; the panel's other followed ids
// are not sent again.
void TyufCameraSwitchboard::cameraFollowTick(std::int32_t aCameraIndex, std::uint16_t anAntennaID, bool aChecked)
{
    IyufCameraPanel* panel = FCameras.Camera(aCameraIndex);
    if (!panel)
        return;
    if (aChecked)
        panel->FollowAntennasAdd(anAntennaID);
    else
        panel->FollowAntennasDelete(anAntennaID);
}

QString TyufCameraSwitchboard::CameraSelectorKeyUp(const QString& aText, int aKey)
{
    // The digits of the main keyboard: a transponder's shortcut followed by the camera number.
    if (aKey < '0' || aKey > '9' || aText.size() < 2)
        return aText;
    // The last character picks the camera and the rest is the shortcut: "123" means shortcut "12"
    // on camera 3, which is index 2. A last character that is not a digit gives -1 and is refused
    // below, as is 0.
    const QChar last = aText.back();
    const int cameraIndex = (last.isDigit() ? last.digitValue() : 0) - 1;
    // Only camera numbers 1 to 6 are accepted; with any other the text stays, so the operator can
    // go on typing.
    if (cameraIndex < 0 || cameraIndex > 5)
        return aText;
    const int column = FGrid.CameraColumn(cameraIndex);
    // A camera without a visible column cannot be switched from the input, and the text stays as
    // well.
    if (column < 0 || !FGrid.Column(column).Visible)
        return aText;
    const QString shortcut = aText.chopped(1);
    IyufCameraPanel* panel = FCameras.Camera(cameraIndex);
    const int shortcutColumn = FGrid.ColumnOf(tpcShortcut);
    // There is no early exit: each row with this shortcut is toggled, and the focus ends on the
    // last match. The comparison is exact, including case.
    for (int row = 0; row < FGrid.rowCount() && panel; ++row) {
        if (FGrid.Cell(row, shortcutColumn).toString() != shortcut)
            continue;
        // The current tick decides the direction, so entering the same text again can undo the
        // first entry. The cell itself is not written here.
        if (FGrid.Cell(row, column).toBool())
            panel->FollowAntennasDelete(FGrid.RowAntennaID(row));
        else
            panel->FollowAntennasAdd(FGrid.RowAntennaID(row));
        FGrid.FocusRow(row);
    }
    // An empty result clears the input. This happens even if no row had the shortcut or the camera
    // has no panel.
    return QString();
}

// ---- what the panels read ----------------------------------------------------------------------

TyufField* TyufCameraSwitchboard::GetFieldDef()
{
    return FMeasurement.FieldDef();
}

TyufMeasurementStatus TyufCameraSwitchboard::GetMeasurementState()
{
    return FMeasurement.MeasurementStatus();
}

std::int32_t TyufCameraSwitchboard::GetTimeStampLastPos()
{
    // Without a server the answer is 0, which a caller cannot tell from a real time of 0.
    return FServer ? FServer->TimestampLastPositionMS() : 0;
}

TyufAntennaList* TyufCameraSwitchboard::GetAntennaList()
{
    // The list belongs to the server, so the pointer must not be kept beyond the server's life; it
    // is null while there is none.
    return FServer ? &FServer->AntennaList() : nullptr;
}

std::int32_t TyufCameraSwitchboard::GetBaseStationsPos(std::int32_t aPitchID, TyufArrayOfPositionRec& aPositions)
{
    // Without a measurement control the result is 0 and aPositions is left as the caller passed
    // it.
    return FMeasurementControl ? FMeasurementControl->GetBaseStationsPos(aPitchID, aPositions) : 0;
}

} // namespace yuf
