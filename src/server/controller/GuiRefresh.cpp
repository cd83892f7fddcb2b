/*
 * Turns the values gathered for one refresh into a snapshot, then copies that snapshot into the
 * web state tree. ComputeRefresh passes one TyufRefreshSnapshot through a chain of helpers; each
 * fills its own group of values, and some read what an earlier one wrote, so their order matters.
 * Trouble travels upwards by comparing TyufStateKind values: from a camera or the ball tracking
 * server to its branch, and from the branches to the root. ApplyRefreshToStateTree makes no
 * judgements of its own and skips the parts that the snapshot marks as not written or not shown.
 */
#include "server/controller/GuiRefresh.h"

#include "shared/ui/Translate.h"
#include "video/camera/DomeCamera.h"

#include <QFileInfo>
#include <QLocale>

#include <algorithm>

namespace yuf {

namespace {

// State and reason of a camera entry by its panel's connection state.
void cameraState(TyufCamConnection state, TyufStateKind& kind, QString& reason)
{
    // Each listed state returns from inside the switch. A value outside the list falls through to
    // the information state below, so a new connection state needs its own case here to count as
    // an error.
    switch (state) {
    case comNA: kind = stkError; reason = QStringLiteral("Not available"); return;
    case comConnected: kind = stkOK; reason = QStringLiteral("Idle"); return;
    case comNotconnected: kind = stkError; reason = QStringLiteral("Not connected"); return;
    case comUnknown: kind = stkError; reason = QStringLiteral("Unknown"); return;
    case comRecording: kind = stkRecording; reason = QStringLiteral("Recording"); return;
    case comNotRecording: kind = stkError; reason = QStringLiteral("Not recording"); return;
    }
    kind = stkInformation;
    reason = QStringLiteral("Unknown state");
}

QString percentText(std::int32_t count, std::int32_t total)
{
    // The divisor is at least 1, so an empty antenna list gives "0.00 %" instead of a division by
    // zero. The factor 100.0 makes the whole calculation floating point: 1 of 8 gives "12.50 %".
    return QString::number(100.0 * count / std::max(1, total), 'f', 2) + QStringLiteral(" %");
}

QString groupedNumber(std::int32_t value)
{
    // The locale is fixed so that the grouping does not follow the machine's regional settings:
    // 1234567 becomes "1,234,567" everywhere. The default number options keep the group separators
    // switched on.
    QLocale english(QLocale::English, QLocale::UnitedStates);
    english.setNumberOptions(QLocale::DefaultNumberOptions);
    return english.toString(value);
}

void measurementEntry(const TyufRefreshInputs& in, TyufRefreshSnapshot& s)
{
    s.PreparationID = in.PreparationID;
    s.Preparation = in.PreparationText;
    s.Pitch = in.PitchText;
    // Without a first system the three counters keep the snapshot's initial 0.
    if (in.HasFirstSystem) {
        s.ReceivingErors = in.ReceivingErrors;
        s.InvalidPacketSize = in.PacketLengthDifferences;
        s.LostPackages = in.MissedPackets;
    }
    // The previous state and reason are copied first because startFinished keeps them. All other
    // start-up states overwrite both in the switch, the ones without a case of their own as
    // "Initiating".
    s.JEPState = in.PreviousJEPState;
    s.JEPReason = in.PreviousJEPReason;
    switch (in.StartupState) {
    case startNone:
        s.JEPState = stkOK;
        s.JEPReason = QStringLiteral("Not measuring");
        break;
    case startRunning:
        if (in.FailedBaseStations > 0) {
            s.JEPState = stkWarning;
            s.JEPReason = tx("%1 Basestation(s) failed").arg(in.FailedBaseStations);
        } else {
            s.JEPState = stkOK;
            s.JEPReason = QStringLiteral("Activated");
        }
        break;
    case startFinished:
        break; // as it was
    default:
        s.JEPState = stkWarning;
        s.JEPReason = QStringLiteral("Initiating");
        break;
    }
}

void statusBar(const TyufRefreshInputs& in, TyufRefreshSnapshot& s)
{
    // The previous count is carried over before the early return, because statistics shows this
    // field even when there is no first system.
    s.WindowMissedPackets = in.WindowMissedPackets;
    if (!in.HasFirstSystem)
        return;
    // Panel 5 has room for one message, so the first match wins: receiving errors, then packet
    // length differences, then the database error. With none of them the optional stays unset and
    // the panel keeps its text.
    if (in.ReceivingErrors >= 1)
        s.StatusPanel5 = QStringLiteral("Errors: %1").arg(in.ReceivingErrors);
    else if (in.PacketLengthDifferences >= 1)
        s.StatusPanel5 = QStringLiteral("Packet length differences: %1").arg(in.PacketLengthDifferences);
    else if (!in.DatabaseError.isEmpty())
        s.StatusPanel5 = in.DatabaseError;
    // The test is for a difference, not for growth, so a counter that starts again is taken over
    // too: a shown 12 with a new 0 sets the count to 0 and marks it as changed.
    if (in.MissedPackets != in.WindowMissedPackets) {
        s.WindowMissedPackets = in.MissedPackets;
        s.MissedPacketsChanged = true;
    }
    // Up to 10 incomplete packets are tolerated; the text appears from the 11th and is emptied
    // again once the count is lower.
    s.StatusPanel4 = in.IncompletePackets >= 11 ? QStringLiteral("Wrong packed size") : QString();
}

void dataBranch(const TyufRefreshInputs& in, TyufRefreshSnapshot& s)
{
    s.Recording = in.Recording;
    if (in.Recording) {
        s.DataState = stkRecording;
        s.DataReason = QStringLiteral("Server is recording");
        s.DurationInMS = in.DurationMS;
        s.RemainingInMS = in.RemainingMS;
        s.RecordingPanel = rpRed;
        s.RecordingPanelText = tx("Server is recording");
    } else {
        s.DataState = stkOK;
        s.DataReason = QStringLiteral("Server is not recording");
        // Both times are set to zero outside a recording, so the tree shows no leftovers of the
        // last one. The -1 for a recording without a maximum can therefore reach RemainingInMS
        // only while the server records.
        s.DurationInMS = 0;
        s.RemainingInMS = 0;
        if (in.ClientCount > 0) {
            s.RecordingPanel = rpGreen;
            s.RecordingPanelText = tx("Not recording");
        } else {
            s.RecordingPanel = rpOff;
            s.RecordingPanelText = tx("No clients connected");
        }
    }
}

void statistics(const TyufRefreshInputs& in, TyufRefreshSnapshot& s)
{
    s.FrequencyText = QStringLiteral("%1 Hz").arg(in.MeasurementFrequency);
    // Two indexes are at work here: i is the position in the statistics box, while
    // cShownDataStates[i] is the status value that selects the counter. Reordering the box means
    // changing that array, not this loop.
    for (std::size_t i = 0; i < cShownDataStates.size(); ++i)
        s.StatusTexts[i] = percentText(in.StatusCounts[cShownDataStates[i]], in.MeasurementCount);
    s.TimestampText = groupedNumber(in.LastTimestampMS) + QStringLiteral(" ms");
    // This reads the snapshot's count, not the input's, so statusBar must have run before.
    s.MissedPacketsText = QString::number(s.WindowMissedPackets);
}

void cameras(const TyufRefreshInputs& in, TyufRefreshSnapshot& s)
{
    s.CamerasState = stkOK;
    s.CamerasReason.clear();
    s.Cameras.reserve(in.Cameras.size());
    for (const RyufRefreshCamera& c : in.Cameras) {
        RyufRefreshCameraEntry e;
        e.CameraIndex = c.CameraIndex;
        // A camera without a panel is treated as comNA. It shows as an error and raises the
        // branch, while its file, stream and preset fields stay at their defaults.
        cameraState(c.HasPanel ? c.State : comNA, e.State, e.Reason);
        if (c.HasPanel) {
            e.Filename = QFileInfo(c.RecordingFile).fileName();
            // The tree is served to web clients without a login: no credentials in it.
            e.RTSPStream = MaskStreamCredentials(c.RTSPStream);
            e.Filesize = c.Filesize;
            e.Recording = c.Recording;
            e.Presets = c.Presets.join(QLatin1Char(';'));
        }
        // The comparison is strict, so among cameras in the same worst state the first one
        // supplies the reason. States above stkRecording name the camera, counted from 1: index 2
        // without a connection gives "Cam 3: Not connected". A recording camera gives just
        // "Recording".
        if (e.State > s.CamerasState) {
            s.CamerasState = e.State;
            s.CamerasReason = e.State > stkRecording
                                  ? QStringLiteral("Cam %1: %2").arg(c.CameraIndex + 1).arg(e.Reason)
                                  : e.Reason;
        }
        s.Cameras.push_back(std::move(e));
    }
}

void ballTracking(const TyufRefreshInputs& in, TyufRefreshSnapshot& s)
{
    s.BallTrackingState = stkOK;
    // The entry is computed only for exactly one server. Otherwise BallTrackingEntryWritten stays
    // false, the branch remains OK, and the tree's server entries are left as they are.
    if (!in.HasBallTrackingClient || in.BallTrackingServers != 1)
        return;
    s.BallTrackingEntryWritten = true;
    switch (in.BallTrackingState) {
    case wsConnected:
    case wsSocksConnected:
        // All configured cameras must be active for a good state; with 3 of 4 active the entry is
        // a warning even while the ball is being recorded.
        if (in.BallTrackingActiveCameras == in.BallTrackingCameras)
            s.BallTrackingEntryState = in.BallRecording ? stkRecording : stkOK;
        else
            s.BallTrackingEntryState = stkWarning;
        s.BallTrackingEntryReason = in.BallTrackingStatus;
        break;
    default:
        s.BallTrackingEntryState = stkWarning;
        s.BallTrackingEntryReason = QStringLiteral("Not connected");
        break;
    }
    s.BallTrackingRecording = in.BallRecording;
    s.BallTrackingConfiguredCameras = in.BallTrackingCameras;
    s.BallTrackingActiveCameras = in.BallTrackingActiveCameras;
    // The branch started at OK, so an entry in the OK state leaves the branch reason empty.
    if (s.BallTrackingEntryState > s.BallTrackingState) {
        s.BallTrackingState = s.BallTrackingEntryState;
        s.BallTrackingReason = QStringLiteral("Baltracking: ") + s.BallTrackingEntryReason;
    }
}

void root(TyufRefreshSnapshot& s)
{
    s.RootState = stkOK;
    s.RootDescription = QStringLiteral("Ok");
    // Only a strictly higher state replaces the root's, so on a tie the earlier call below wins.
    // If measurement system and ball tracking are both at warning, the root shows the "JEP: "
    // text. The order of the four calls is thus the order of precedence.
    const auto raise = [&s](TyufStateKind state, const QString& description) {
        if (state > s.RootState) {
            s.RootState = state;
            s.RootDescription = description;
        }
    };
    raise(s.JEPState, QStringLiteral("JEP: ") + s.JEPReason);
    raise(s.DataState, QStringLiteral("Data: ") + s.DataReason);
    raise(s.CamerasState, s.CamerasReason);
    raise(s.BallTrackingState, s.BallTrackingReason);
}

void baseStations(const TyufRefreshInputs& in, TyufRefreshSnapshot& s)
{
    s.ShowsBaseStations = in.HasSelectedSystem;
    // Without a selected system the station list and caption stay empty, and ShowsBaseStations
    // tells the reader of the snapshot not to use them.
    if (!in.HasSelectedSystem)
        return;
    s.FieldStatusImage = MeasurementStateToImageIndex(in.SelectedSystemState);
    if (in.SelectedIsZXY) {
        // A channel without a case leaves ChannelText empty, which stands for "unchanged", not for
        // "no channel".
        switch (in.BeaconChannel) {
        case 36: s.ChannelText = QStringLiteral("A"); s.ChannelColour = 0xFF0000; break;
        case 48: s.ChannelText = QStringLiteral("B"); s.ChannelColour = 0x008000; break;
        case 60: s.ChannelText = QStringLiteral("C"); s.ChannelColour = 0x0000FF; break;
        case 100: s.ChannelText = QStringLiteral("D"); s.ChannelColour = 0xFFFF00; break;
        default: break;
        }
        s.VersionText = QStringLiteral("System version: ") + in.ZXYVersion;
    }
    s.BaseStationRows.reserve(in.BaseStations.size());
    for (const RyufRefreshBaseStation& b : in.BaseStations) {
        RyufBaseStationRow row;
        // Hub and port are joined into one number: hub 2, port 5 becomes 205. It stays unique as
        // long as port numbers are below 100. ApplyRefreshToStateTree uses it as the key of the
        // station in the tree, so both sides depend on this formula.
        row.Name = b.HubID * 100 + b.PortID;
        row.Failed = b.Failed;
        row.DBValue = b.DBValue;
        row.NormValue = b.NormValue;
        // The inputs are whole millimetres and the rows hold metres: 12500 becomes 12.5.
        row.X = b.XinMM / 1000.0;
        row.Y = b.YinMM / 1000.0;
        row.Z = b.ZinMM / 1000.0;
        row.IPAddress = b.IPAddress;
        s.BaseStationRows.push_back(std::move(row));
        // A station lands in at most one of the three counts. A failed one is not judged by its
        // signal, and the others are compared only when they have a positive level and a norm that
        // was set.
        if (b.Failed)
            ++s.FailedCount;
        else if (b.DBValue > 0 && b.NormValueSet) {
            // A deviation of 3 either way is accepted. With a norm of 40, levels 37 to 43 count
            // nowhere, 36 counts as a low signal and 44 as a norm that is too low.
            if (b.DBValue < b.NormValue - 3)
                ++s.LowSignalCount;
            else if (b.NormValue < b.DBValue - 3)
                ++s.LowNormCount;
        }
    }
    // The caption reports one problem, the first that matches. A single failed station hides the
    // signal and norm messages, and those two need at least 2 stations, so one deviating station
    // leaves the neutral caption.
    if (s.FailedCount >= 3)
        s.BaseStationCaption = tx("%1 basestations failed. Measurement is not reliable").arg(s.FailedCount);
    else if (s.FailedCount >= 1)
        s.BaseStationCaption =
            tx("%1 basestation(s) failed. This doesn't have to be a problem, but need to be fixed").arg(s.FailedCount);
    else if (s.LowNormCount >= 2)
        s.BaseStationCaption = tx("%1 basestaions have assigned a Norm Db Value lower then the current Db Value, "
                                  "consider setting Norm Values.")
                                   .arg(s.LowNormCount);
    else if (s.LowSignalCount >= 2)
        s.BaseStationCaption =
            tx("%1 basestations have siginficant low DB Values. System need to be checked").arg(s.LowSignalCount);
    else
        s.BaseStationCaption = tx("Base station state");
}

} // namespace

std::int32_t MeasurementStateToImageIndex(TyufStartupSequence aState)
{
    // Several start-up steps share an image. States without a case, startNone and startFinished
    // among them, get the idle image 0, so a new step shows as idle until it is listed here.
    switch (aState) {
    case startSendControlPCIP:
    case startSendUPDReceiverIP:
    case startSendConnect:
    case startDisconnected:
        return 2;
    case startSendParameterIni:
    case startSendTransponderIni:
        return 3;
    case startSendSystemINI:
    case startSendInitialize:
    case startSendStart:
    case startRunning:
        return 1;
    default:
        return 0;
    }
}

TyufRefreshSnapshot ComputeRefresh(const TyufRefreshInputs& in)
{
    TyufRefreshSnapshot s;
    // The remaining time counts down with a maximum (and goes to the clients), the recorded
    // time up without one.
    s.RemainingMS = in.RemainingMS;
    // With 90000 ms left that time is shown and sent to the clients. With -1 during a recording
    // the recorded time is shown and nothing is sent. With 0 and no recording the item stays
    // hidden.
    if (in.RemainingMS >= 1) {
        s.RemainingVisible = true;
        s.RemainingShownMS = in.RemainingMS;
        s.SendRemaining = true;
    } else if (in.Recording) {
        s.RemainingVisible = true;
        s.RemainingShownMS = in.DurationMS;
    }
    // The order is binding in two places: statistics needs the count that statusBar settles, and
    // root needs the finished states of the measurement, data, camera and ball tracking helpers.
    measurementEntry(in, s);
    statusBar(in, s);
    dataBranch(in, s);
    statistics(in, s);
    s.Transponders.reserve(in.Transponders.size());
    // The values are assigned by position, so this list must follow the field order of
    // RyufRefreshTransponder. Several neighbours are plain integers, and swapping two of them
    // would still compile.
    for (const RyufTransponderRow& t : in.Transponders)
        s.Transponders.push_back({t.TPid, t.AthleteName, t.Enabled, t.FollowedBy, t.Frequency, t.Quality,
                                  t.Basestations, t.BatteryPercentage});
    s.MeasurementImage = MeasurementStateToImageIndex(in.StartupState);
    cameras(in, s);
    ballTracking(in, s);
    root(s);
    baseStations(in, s);
    return s;
}

void ApplyRefreshToStateTree(const TyufRefreshSnapshot& s, TyufStateObject& tree)
{
    tree.SetPreparationID(s.PreparationID);
    TyufJEPStateObject* jep = tree.GetJEPStateObject();
    jep->PreparationID = s.PreparationID;
    jep->Preparation = s.Preparation;
    jep->Pitch = s.Pitch;
    jep->ReceivingErors = s.ReceivingErors;
    jep->InvalidPacketSize = s.InvalidPacketSize;
    jep->LostPackages = s.LostPackages;
    jep->State = s.JEPState;
    jep->Reason = s.JEPReason;

    TyufDataStateObject& data = tree.Data();
    data.Recording = s.Recording;
    data.State = s.DataState;
    data.Reason = s.DataReason;
    data.DurationInMS = s.DurationInMS;
    data.RemainingInMS = s.RemainingInMS;

    TyufTranspondersInfo& transponders = tree.TranspondersInfo();
    // Entries are looked up by transponder ID. Nothing in this loop removes the entry of a
    // transponder that is absent from the snapshot.
    for (const RyufRefreshTransponder& t : s.Transponders) {
        TyufTransponderStateObject* state = transponders.AddTransponder(t.TPid);
        state->Athletename = t.Athletename;
        state->Active = t.Active;
        state->Followed = t.Followed;
        state->Frequency = t.Frequency;
        state->Quality = t.Quality;
        state->BaseStations = t.BaseStations;
        state->BatteryValue = t.BatteryValue;
    }

    TyufCamerasStateObject& cameras = tree.Cameras();
    cameras.State = s.CamerasState;
    cameras.Reason = s.CamerasReason;
    for (const RyufRefreshCameraEntry& e : s.Cameras) {
        // The camera is found by its index, not by its place in the list. An index that the tree
        // does not have is skipped and the remaining cameras are still written.
        TyufCameraStateObject* camera = cameras.CamByIndex(e.CameraIndex);
        if (!camera)
            continue;
        camera->State = e.State;
        camera->Reason = e.Reason;
        camera->Filename = e.Filename;
        camera->RTSPStream = e.RTSPStream;
        camera->Filesize = e.Filesize;
        camera->Recording = e.Recording;
        camera->SetPresets(e.Presets);
    }

    TyufBallTrackingServersStateObject& balls = tree.BallTracking();
    balls.State = s.BallTrackingState;
    balls.Reason = s.BallTrackingReason;
    // The branch values above are always written, the entry only when it was computed. The count
    // is checked again on the tree itself, because Item(0) is the right server only if there is
    // exactly one.
    if (s.BallTrackingEntryWritten && balls.Count() == 1) {
        TyufBallTrackingStateObject* server = balls.Item(0);
        server->State = s.BallTrackingEntryState;
        server->Reason = s.BallTrackingEntryReason;
        server->Recording = s.BallTrackingRecording;
        server->ConfiguredCameras = s.BallTrackingConfiguredCameras;
        server->ActiveCameras = s.BallTrackingActiveCameras;
    }

    // Every refresh starts the root from OK, so its change mark follows every refresh that ends
    // elsewhere.
    tree.SetStateDescription(s.RootDescription);
    tree.SetState(stkOK);
    tree.SetState(s.RootState);

    // Without a selected system the stations and FailedBaseStations keep the values of the last
    // refresh that had one. The stations are written below the same measurement-system entry that
    // was filled above, with keys such as "205".
    if (s.ShowsBaseStations) {
        for (const RyufBaseStationRow& row : s.BaseStationRows) {
            TyufBasestationStateObject* station = jep->GetBaseStation(QString::number(row.Name));
            station->NormValue = row.NormValue;
            station->Failed = row.Failed;
            station->DBValue = row.DBValue;
        }
        jep->FailedBaseStations = s.FailedCount;
    }
}

} // namespace yuf
