#pragma once
// The main window's 500 ms refresh as one pure computation: the controller gathers what the
// components report into TyufRefreshInputs, ComputeRefresh turns them into what the window and the
// web state tree show (TyufRefreshSnapshot), and ApplyRefreshToStateTree writes the snapshot into
// the tree. The refresh never starts or stops anything; the only message it makes is the remaining
// recording time to the desktop clients (SendRemaining).
//
//   TyufRefreshSnapshot s = ComputeRefresh(inputs);
//   ApplyRefreshToStateTree(s, stateTree);

#include "outputs/web/WebStateTree.h"
#include "server/controller/BaseStationTableModel.h"
#include "server/controller/TransponderTableModel.h"
#include "shared/net/JepConnections.h"
#include "shared/types/Enums.h"

#include <QString>
#include <QStringList>

#include <array>
#include <cstdint>
#include <optional>
#include <vector>

namespace yuf {

// One camera entry of the state tree with the values of its panel.
struct RyufRefreshCamera {
    std::int32_t CameraIndex = 0;
    bool HasPanel = true;
    TyufCamConnection State = comNA;
    QString RecordingFile; // the panel's file name, folder included
    QString RTSPStream;    // as configured, with its credentials
    std::int64_t Filesize = 0;
    bool Recording = false;
    QStringList Presets;
};

// One base station of the measurement system of the selected state tab.
struct RyufRefreshBaseStation {
    std::int32_t HubID = 0;
    std::int32_t PortID = 0;
    std::int32_t DBValue = 0; // signal level
    std::int32_t NormValue = 0;
    bool NormValueSet = false;
    bool Failed = false;
    std::int32_t XinMM = 0, YinMM = 0, ZinMM = 0;
    QString IPAddress;
};

// The six sample states the statistics box shows, in its order.
inline constexpr std::array<TyufDataStatus, 6> cShownDataStates = {
    ldsOK, ldsNoReference, ldsNoTransponder, ldsNotEnoughStations, ldsAllZeroCoords, ldsVolatile};

struct TyufRefreshInputs {
    // The recording.
    bool Recording = false;           // the live server records
    std::int32_t RemainingMS = 0;     // 0 not recording, -1 without a maximum
    std::int32_t DurationMS = 0;      // recorded so far
    std::int32_t ClientCount = 0;     // connected desktop clients
    // The selectors.
    std::int32_t PreparationID = 0;
    QString PreparationText;
    QString PitchText;
    // The measurement control and its first system.
    TyufStartupSequence StartupState = startNone;
    bool HasFirstSystem = false;
    std::int32_t ReceivingErrors = 0;
    std::int32_t PacketLengthDifferences = 0;
    std::int32_t MissedPackets = 0;
    std::int32_t IncompletePackets = 0;
    std::int32_t FailedBaseStations = 0;
    QString DatabaseError;             // the server database's connection error
    std::int32_t WindowMissedPackets = 0; // the count the window showed last
    // What the tree's measurement-system entry holds before the refresh (kept when the control
    // has finished).
    TyufStateKind PreviousJEPState = stkUnknown;
    QString PreviousJEPReason;
    // The live antenna list.
    std::int32_t MeasurementFrequency = 0;
    std::int32_t MeasurementCount = 0;
    std::array<std::int32_t, 11> StatusCounts{}; // per TyufDataStatus
    std::int32_t LastTimestampMS = 0;
    std::vector<RyufTransponderRow> Transponders;
    // Cameras: one per camera entry of the tree, in the tree's order.
    std::vector<RyufRefreshCamera> Cameras;
    // Ball tracking.
    bool HasBallTrackingClient = false;
    std::int32_t BallTrackingServers = 0; // entries in the tree
    TSocketState BallTrackingState = wsClosed;
    QString BallTrackingStatus;
    bool BallRecording = false;
    std::int32_t BallTrackingCameras = 0;
    std::int32_t BallTrackingActiveCameras = 0;
    // The measurement system of the selected state tab.
    bool HasSelectedSystem = false;
    TyufStartupSequence SelectedSystemState = startNone;
    bool SelectedIsZXY = false;
    std::int32_t BeaconChannel = 0;
    QString ZXYVersion;
    std::vector<RyufRefreshBaseStation> BaseStations;
};

enum TyufRecordingPanel : std::uint8_t { rpOff = 0, rpGreen, rpRed };

struct RyufRefreshCameraEntry {
    std::int32_t CameraIndex = 0;
    TyufStateKind State = stkOK;
    QString Reason;
    QString Filename; // name part only
    QString RTSPStream; // credentials masked
    std::int64_t Filesize = 0;
    bool Recording = false;
    QString Presets; // ";"-separated
};

struct RyufRefreshTransponder {
    std::int32_t TPid = 0;
    QString Athletename;
    std::int32_t Active = 0;
    QString Followed;
    std::int32_t Frequency = 0;
    std::int32_t Quality = 0;
    std::int32_t BaseStations = 0;
    std::int32_t BatteryValue = 0;
};

struct TyufRefreshSnapshot {
    // The remaining recording time item (a time of ShownMS), and the status with the remaining
    // time that goes to every desktop client.
    bool RemainingVisible = false;
    std::int32_t RemainingShownMS = 0;
    bool SendRemaining = false;
    std::int32_t RemainingMS = 0;

    // Tree root and measurement-system entry.
    std::int32_t PreparationID = 0;
    QString Preparation;
    QString Pitch;
    std::int32_t ReceivingErors = 0;
    std::int32_t InvalidPacketSize = 0;
    std::int32_t LostPackages = 0;
    TyufStateKind JEPState = stkUnknown;
    QString JEPReason;

    // Status bar: panel 5 unchanged when empty, panel 4; the window's missed-packet count and
    // whether it changed (then logged).
    std::optional<QString> StatusPanel5;
    QString StatusPanel4;
    std::int32_t WindowMissedPackets = 0;
    bool MissedPacketsChanged = false;

    // Data branch and the recording panel.
    bool Recording = false;
    TyufStateKind DataState = stkOK;
    QString DataReason;
    std::int32_t DurationInMS = 0;
    std::int32_t RemainingInMS = 0;
    TyufRecordingPanel RecordingPanel = rpOff;
    QString RecordingPanelText;

    // The statistics box.
    QString FrequencyText;
    std::array<QString, cShownDataStates.size()> StatusTexts;
    QString TimestampText;
    QString MissedPacketsText;

    std::vector<RyufRefreshTransponder> Transponders;
    // The measurement-system image of the control's start-up state.
    std::int32_t MeasurementImage = 0;

    // Cameras.
    std::vector<RyufRefreshCameraEntry> Cameras;
    TyufStateKind CamerasState = stkOK;
    QString CamerasReason;

    // Ball tracking: the branch, and the single server entry when it is written.
    TyufStateKind BallTrackingState = stkOK;
    QString BallTrackingReason;
    bool BallTrackingEntryWritten = false;
    TyufStateKind BallTrackingEntryState = stkOK;
    QString BallTrackingEntryReason;
    bool BallTrackingRecording = false;
    std::int32_t BallTrackingConfiguredCameras = 0;
    std::int32_t BallTrackingActiveCameras = 0;

    // The root.
    TyufStateKind RootState = stkOK;
    QString RootDescription;

    // Base stations of the selected state tab's system (only when ShowsBaseStations).
    bool ShowsBaseStations = false;
    std::int32_t FieldStatusImage = 0;
    QString ChannelText;     // "A" .. "D"; empty: unchanged
    std::uint32_t ChannelColour = 0; // 0xRRGGBB
    QString VersionText;     // ZXY systems; empty: unchanged
    std::vector<RyufBaseStationRow> BaseStationRows;
    std::int32_t FailedCount = 0;
    std::int32_t LowSignalCount = 0;
    std::int32_t LowNormCount = 0;
    QString BaseStationCaption;
};

// The image of a measurement system's start-up state: 0 idle, 2 connecting, 3 sending settings,
// 1 running.
std::int32_t MeasurementStateToImageIndex(TyufStartupSequence aState);

TyufRefreshSnapshot ComputeRefresh(const TyufRefreshInputs& anInputs);

// Writes the snapshot's values into the tree: root, first measurement-system entry with its base
// stations, data branch, transponders, cameras (by camera index) and ball tracking. Only a change
// of the root state marks the tree modified.
void ApplyRefreshToStateTree(const TyufRefreshSnapshot& aSnapshot, TyufStateObject& aTree);

} // namespace yuf
