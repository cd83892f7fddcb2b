#pragma once
// The window's "Ball Tracking" group without its widgets, and the ball-tracking client's side of
// the window: the servers enabled for a pitch, the presets the server reports or the operator
// picks, the status text, the connection image, the two buttons, the post-processing of a file,
// and the "BallTracking Log" window. The controller owns the client (it makes and frees it in
// its order and connects it to a pitch's server when it sets a measurement up); this class only
// drives it.

#include "shared/log/LogWindowModel.h"
#include "video/seams/BallTrackingClient.h"

#include <QObject>
#include <QString>
#include <QStringList>

#include <cstdint>
#include <memory>
#include <vector>

namespace yuf {

class IClock;
class TyufJEPServer;
class TyufServerConfig;

// What the group shows.
struct TyufBallTrackingGroup {
    // Shown while ball tracking is enabled for the pitch shown.
    bool Visible = false;
    // 0 none, 1 connected or idle, 2 closed, 3 connecting, 4 invalid.
    std::int32_t Image = 0;
    QString StatusText;
    // The servers of the pitch shown (value = server id) and the presets the server reported.
    QStringList ServerItems;
    std::vector<std::int32_t> ServerValues;
    int ServerIndex = -1;
    QStringList PresetItems;
    int PresetIndex = -1;
    // The selectors are locked while the server measures.
    bool SelectorsEnabled = true;
    // The buttons show "Stop" and "Video Stop" when true.
    bool StopShown = false;
    bool VideoStopShown = false;
};

class TyufBallTrackingControl : public QObject, public IyufBallTrackingCallbacks {
    Q_OBJECT
public:
    // aClient: the controller's client (none before it is made and once it is freed); aServer:
    // the live server that tells the desktop clients of a post-processed file.
    TyufBallTrackingControl(const TyufServerConfig& aConfig, const std::unique_ptr<IyufBallTrackingClient>& aClient,
                            const std::unique_ptr<TyufJEPServer>& aServer, IClock* aClock, QObject* parent = nullptr);

    const TyufBallTrackingGroup& Group() const { return FGroup; }
    TyufLogWindowModel& Log() { return FLog; }
    // A new set-up reconnects the client: the image shows no state until the client reports.
    void ClearConnectionImage() { FGroup.Image = 0; }

    // The servers enabled for a pitch; the only one is selected and handed to the client.
    void RefreshBallTrackingServers(std::int32_t aPitchID);
    // The operator picks a server or a preset.
    void SelectBallTrackingServer(int anIndex);
    void SelectBallTrackingPreset(int anIndex);
    // The two buttons.
    void BallTrackingStartStop();
    void BallTrackingVideoRecStartStop();
    // The post-processing of a file the operator picks in the server's recording folder.
    QString BallTrackingPostProcessDirectory() const;
    void TestProcessingFile(const QString& aFileName);

    // ---- IyufBallTrackingCallbacks -----------------------------------------------------------
    void BallTrackingserverStateChange(TSocketState aState) override;
    void BallTrackingServerLogMessage(const QString& aText) override;
    void BallTrackingServerListOfPresets(const QStringList& aPresets) override;
    void BallTrackingStatusString(const QString& aStatus) override;
    void BallTrackingCurrentPreset(const QString& aPreset) override;
    void BallTrackingMeasuring(bool aMeasuring) override;
    void BallTrackingPostProcessedFile(const QString& aFileName) override;

signals:
    // Something the group shows changed.
    void changed();

private:
    const TyufServerConfig& FConfig;
    const std::unique_ptr<IyufBallTrackingClient>& FClient;
    const std::unique_ptr<TyufJEPServer>& FServer;
    TyufBallTrackingGroup FGroup;
    TyufLogWindowModel FLog;
};

} // namespace yuf
