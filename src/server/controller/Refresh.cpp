// The main window's 500 ms refresh, the transponder and base-station grids and the system-state
// page: what the controller gathers for the refresh, how it applies the result, and the operator's
// actions on both grids.

#include "server/controller/ServerController.h"

#include "database/prepare/PrepareRecordings.h"
#include "measurement/antennas/AntennaList.h"
#include "measurement/zxy/ZXYSystem.h"
#include "shared/config/FieldSettings.h"
#include "shared/config/ServerConfig.h"
#include "shared/thread/CrashReport.h"

#include <stdexcept>

namespace yuf {

// Passes edits in the transponder grid on to the live data. The signals carry the antenna id and
// not the row, so an edit reaches the right transponder whatever its place in the grid. Each call
// adds another set of connections, so a second call for the same grid would apply each edit twice.
void ServerController::connectGridEdits()
{
    connect(FGrid.get(), &TransponderTableModel::activeEdited, this, [this](std::uint16_t antenna, std::int32_t value) {
        if (FServer)
            FServer->TransponderEnable(antenna, value);
    });
    connect(FGrid.get(), &TransponderTableModel::doNotAutoSelectEdited, this, [this](std::uint16_t antenna, bool value) {
        // The grid shows "do not select" while the entry stores "can follow", hence the negation:
        // a ticked box stores false. The list or the entry may be gone by the time of the edit,
        // and the edit is then dropped.
        if (TyufAntennaList* list = GetAntennaList())
            if (TyufAntennaData* entry = list->ItemByAntennaID(antenna))
                entry->SetCanAutoFollow(!value);
    });
    connect(FGrid.get(), &TransponderTableModel::visibleToEdited, this, [this](std::uint16_t antenna, const QString& text) {
        if (FServer)
            FServer->VisibleToChanged(text, antenna);
    });
}

// ---- the refresh -------------------------------------------------------------------------------

void ServerController::timGUIUpdateTimer()
{
    // A tag other than 0 means that a refresh is running or being held back. This also stops a
    // nested call, should a step of the refresh let the timer fire again.
    if (FDestroyed || FGUITimerTag != 0)
        return;
    FGUITimerTag = 1;
    try {
        // The live objects are read into plain values first, the result is computed from those
        // values, and only then is it applied. An exception at any step ends this refresh, and the
        // next one starts afresh.
        TyufRefreshInputs inputs = gatherRefreshInputs();
        applyRefresh(ComputeRefresh(inputs), inputs.Transponders);
    } catch (const std::exception& e) {
        const QString message = QString::fromUtf8(e.what());
        // An error that persists would otherwise be reported twice a second. Only a change of
        // message is reported: A, A, B, A gives three reports. A refresh that succeeds does not
        // clear the stored message, so A, success, A gives one.
        if (message != FLastGUIError) {
            FLastGUIError = message;
            silentCrashReport(QStringLiteral("TKelvaroServerMainForm.timGUIUpdateTimer: ") + message);
            LogServerMessage(QStringLiteral("TKelvaroServerMainForm.timGUIUpdateTimer: ") + message);
        }
    }
    // Only this method's own mark is removed; another value set during the refresh stays and keeps
    // later refreshes out.
    if (FGUITimerTag == 1)
        FGUITimerTag = 0;
    // Sent after a failed refresh too, but not when the guard at the top returned.
    emit refreshed();
}

// Collects the state of the controller's objects for ComputeRefresh. Each object may be absent,
// and its fields then keep the defaults of TyufRefreshInputs, so the computation needs no access
// to the objects themselves.
TyufRefreshInputs ServerController::gatherRefreshInputs()
{
    TyufRefreshInputs in;
    TyufJEPServer* server = FServer.get();
    if (server) {
        in.Recording = server->Recording();
        in.RemainingMS = server->RemainingRecordingTimeInMS();
        in.DurationMS = server->RecordingDurationInMS();
        in.ClientCount = server->ClientCount();
    }

    // A negative selector value means that no preparation is chosen; it is passed on as 0 and no
    // description is looked up.
    in.PreparationID = std::max(0, FState.PreparationSelectorValue);
    if (FPrepareRec && FState.PreparationSelectorValue >= 0)
        if (const TyufPrepareRecording* prep = FPrepareRec->PrepareRecordingByID(FState.PreparationSelectorValue))
            in.PreparationText = prep->Description();
    if (FState.PitchIndex >= 0 && FState.PitchIndex < FState.PitchItems.size())
        in.PitchText = FState.PitchItems[FState.PitchIndex];

    if (FMeasurementControl) {
        in.StartupState = FMeasurementControl->GetStartUpSequence();
        // The packet and error counters come from the first system whatever tab is open, while the
        // state and base stations further down come from the system of the selected tab.
        if (TyufMeasurementSystem* first = FMeasurementControl->GetMeasurementSystem(0)) {
            in.HasFirstSystem = true;
            in.ReceivingErrors = first->ReceivingError();
            in.PacketLengthDifferences = first->PacketLengthDifferent();
            in.MissedPackets = first->MissedPackets();
            in.IncompletePackets = first->NotWholePackedReaded();
            in.FailedBaseStations = first->BaseStationsFailed();
        }
        // Both conditions must hold: without a live server the selected system is left out, even
        // though it exists.
        if (TyufMeasurementSystem* selected = FMeasurementControl->GetMeasurementSystem(FState.SelectedStateTab);
            selected && server) {
            in.HasSelectedSystem = true;
            in.SelectedSystemState = selected->StartUpSequence();
            // Beacon channel and version are read only from a ZXY system; for another kind they
            // stay at their defaults.
            if (auto* zxy = dynamic_cast<TyufZXYSystem*>(selected)) {
                in.SelectedIsZXY = true;
                in.BeaconChannel = zxy->BeaconChannel();
                in.ZXYVersion = zxy->GetSystemVersion();
            }
            in.BaseStations.reserve(static_cast<std::size_t>(selected->BaseStationCount()));
            for (std::int32_t i = 0; i < selected->BaseStationCount(); ++i) {
                const TBaseStation& b = selected->BaseStation(i);
                // The values are matched to the fields of the row by position, so a change in the
                // order of either must be made in both.
                in.BaseStations.push_back({b.HUBid, b.PortID, b.DBValue(), b.NormValue(), b.NormValueSet, b.Failed,
                                           b.XinMM, b.YinMM, b.ZinMM, b.IPAddress});
            }
        }
    }
    in.DatabaseError = FServerConfig.Database().ConnectionError();
    // The count shown last goes in with the new data, and applyRefresh stores the one that comes
    // back.
    in.WindowMissedPackets = FNumberMissedPackages;
    if (FStateObject && FStateObject->JEPSytems().Count() > 0) {
        const TyufJEPStateObject* jep = FStateObject->JEPSytems().Item(0);
        in.PreviousJEPState = jep->State;
        in.PreviousJEPReason = jep->Reason;
    }

    if (server) {
        const TyufAntennaList& list = server->AntennaList();
        in.MeasurementFrequency = list.MeasurementFrequency();
        in.MeasurementCount = list.MeasurementCount();
        // The loop number is cast to the status and also used as the array index, so the statuses
        // must run from 0 to cDataStatusCount - 1 without gaps.
        for (int state = 0; state < cDataStatusCount; ++state)
            in.StatusCounts[static_cast<std::size_t>(state)] = list.GetStatisticsState(static_cast<TyufDataStatus>(state));
        in.LastTimestampMS = list.LastTimestampInMS();
        in.Transponders.reserve(static_cast<std::size_t>(list.Count()));
        for (std::int32_t i = 0; i < list.Count(); ++i)
            in.Transponders.push_back(TransponderRowOf(*list.GetItems(i), list));
    }

    if (FCameraStateObject) {
        in.Cameras.reserve(static_cast<std::size_t>(FCameraStateObject->Count()));
        for (int i = 0; i < FCameraStateObject->Count(); ++i) {
            RyufRefreshCamera c;
            c.CameraIndex = FCameraStateObject->Item(i)->CamIndex();
            // A camera without a panel still gets an entry, marked as such, so the entries stay
            // one for one with the camera state objects.
            if (const IyufCameraPanel* panel = FCameras.Camera(c.CameraIndex)) {
                c.State = panel->ConnectionState();
                c.RecordingFile = panel->RecordingFilename();
                c.RTSPStream = panel->RTSPStream();
                c.Filesize = panel->RecordingFilesize();
                c.Recording = panel->Recording();
                c.Presets = panel->PresetDescriptions();
            } else {
                c.HasPanel = false;
            }
            in.Cameras.push_back(std::move(c));
        }
    }

    if (FBallTrackingClient && FStateObject) {
        in.HasBallTrackingClient = true;
        in.BallTrackingServers = FStateObject->BallTracking().Count();
        in.BallTrackingState = FBallTrackingClient->State();
        in.BallTrackingStatus = FBallTrackingClient->BallTrackingStatus();
        in.BallRecording = FBallTrackingClient->BallRecording();
        in.BallTrackingCameras = FBallTrackingClient->NumberCam();
        in.BallTrackingActiveCameras = FBallTrackingClient->ActiveCam();
    }
    return in;
}

// Takes the snapshot by value because it is completed here and then becomes the new FRefresh.
// Parts that were not computed this time are filled from the previous snapshot, as they would turn
// blank otherwise.
void ServerController::applyRefresh(TyufRefreshSnapshot s, const std::vector<RyufTransponderRow>& aRows)
{
    if (s.SendRemaining && FServer)
        FServer->SendMeasurementState(FMeasurementStatus, s.RemainingMS);
    if (s.MissedPacketsChanged) {
        FNumberMissedPackages = s.WindowMissedPackets;
        if (FServerConfig.LogCommunication())
            logWindow(FMeasurementSystemLog.get(), QStringLiteral("Number missed packets: %1").arg(FNumberMissedPackages));
    }
    if (!s.StatusPanel5)
        s.StatusPanel5 = FRefresh.StatusPanel5; // unchanged
    // With no base stations to show, the caption and image of the last time they were shown are
    // kept.
    if (!s.ShowsBaseStations) {
        s.BaseStationCaption = FRefresh.BaseStationCaption;
        s.FieldStatusImage = FRefresh.FieldStatusImage;
    }
    // Text and colour are kept together, so an old channel text never appears with a new colour.
    if (s.ChannelText.isEmpty()) {
        s.ChannelText = FRefresh.ChannelText;
        s.ChannelColour = FRefresh.ChannelColour;
    }
    if (s.VersionText.isEmpty())
        s.VersionText = FRefresh.VersionText;

    // Must follow the filling-in above, so that the tree also gets the values carried over.
    if (FStateObject)
        ApplyRefreshToStateTree(s, *FStateObject);

    // The grids change inside one update each, so they redraw once.
    if (FServer) {
        FGrid->BeginUpdate();
        for (const RyufTransponderRow& row : aRows)
            FGrid->AntennaToGrid(row);
        FGrid->EndUpdate();
        if (s.ShowsBaseStations) {
            // The row count is set before the rows are written, so each index from 0 to count - 1
            // exists when SetRow uses it.
            FBaseStationGrid->SetRowCount(static_cast<int>(s.BaseStationRows.size()));
            for (std::size_t i = 0; i < s.BaseStationRows.size(); ++i)
                FBaseStationGrid->SetRow(static_cast<int>(i), s.BaseStationRows[i]);
        }
    }
    // Comes last because the move empties s, and because an exception before this point leaves the
    // previous snapshot in place.
    FRefresh = std::move(s);
}

// ---- the operator's actions on the grids -------------------------------------------------------

void ServerController::btnSelectAllClick()
{
    if (FServer)
        FServer->TransponderEnableAll();
}

void ServerController::btnSelectNoneClick()
{
    if (FServer)
        FServer->TransponderDisableAll();
}

void ServerController::btnDeselectOffFieldClick()
{
    if (FServer)
        FServer->TransponderDisableOffField();
}

void ServerController::SetNormValuesClick()
{
    if (FMeasurementControl)
        FMeasurementControl->BaseStationsSetNormValues(0);
}

bool ServerController::GridCellDoubleClick(int aRow, int aColumn)
{
    // The row is checked before its antenna id is read. A double click outside the field column
    // returns false; one inside it counts as handled even when there is no measurement control to
    // act on it.
    if (aRow < 0 || aRow >= FGrid->rowCount() || aColumn != FGrid->ColumnOf(tpcField))
        return false;
    if (FMeasurementControl)
        FMeasurementControl->CycleMeasurementSystem(FGrid->RowAntennaID(aRow));
    return true;
}

void ServerController::SystemStatePageShown()
{
    if (!FMeasurementControl)
        return;
    // The two texts are copied when the page is shown or the tab changes, not by the refresh. If
    // the tab has no system, the earlier texts stay.
    if (TyufMeasurementSystem* system = FMeasurementControl->GetMeasurementSystem(FState.SelectedStateTab)) {
        FState.FieldStatusText = system->LastStatus();
        FState.FieldErrorText = system->LastError();
        changed();
    }
}

void ServerController::StateTabChanged(int aTab)
{
    // Stored first, because both calls below read the selected tab from the state.
    FState.SelectedStateTab = aTab;
    if (aTab >= 0)
        SystemStatePageShown();
    // Shows the new tab's data at once instead of at the next tick; if a refresh is already
    // running, the call does nothing.
    timGUIUpdateTimer();
}

void ServerController::TransposeXChanged(std::int32_t aMM)
{
    // The shift applies to a ZXY field only; for another system, or with no field selected, the
    // edit is ignored.
    if (FField && FField->SystemType() == mstZXY)
        FField->SetFieldTransposeXinMM(aMM);
}

void ServerController::TransposeYChanged(std::int32_t aMM)
{
    if (FField && FField->SystemType() == mstZXY)
        FField->SetFieldTransposeYinMM(aMM);
}

} // namespace yuf
