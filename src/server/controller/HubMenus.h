#pragma once
// The window's two hub menus (the measurement-system image's, for the measured or else the chosen
// pitch, and the system-state image's, for the system of the selected state tab) and the tracking
// server's advanced settings: which items a menu shows for the pitch's system type and what each
// item does. The hub's terminal and reboot run plink (and the configured terminal program)
// detached, with the argument vectors and password file of measurement/hub/PuttyTools.h; its
// settings folder and file share open through the browser launcher that main sets.

#include "measurement/hub/PuttyTools.h"
#include "server/controller/WindowActions.h"

#include <QObject>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>

namespace yuf {

class IyufCurrentMeasurement;
class IyufMeasurementControlCallBack;
class TyufFieldSettings;
class TyufLogWindowModel;
class TyufMeasurementControl;
class TyufMeasurementSystem;
class TyufServerConfig;

// The three commands that restart the hub, run as one remote command.
inline constexpr char cHubRebootCommand[] = "killall jep; killall main; sudo reboot";

// The reboot: plink with the login options, the host and the reboot command.
QStringList HubRebootArguments(const TyufSshLogin& aLogin, const QString& aPasswordFile);
// The terminal: the terminal program runs ("-e") plink with the login options and the host.
QStringList HubTerminalArguments(const QString& aPlink, const TyufSshLogin& aLogin, const QString& aPasswordFile);

class TyufHubMenus : public QObject {
    Q_OBJECT
public:
    // Shows the tracking server's advanced settings of a pitch; the window reports to owner.
    using TyufZXYAdvancedHandler = std::function<void(TyufFieldSettings& pitch, IyufMeasurementControlCallBack& owner)>;

    struct Wiring {
        const TyufServerConfig& Config;
        IyufCurrentMeasurement& Measurement;
        // What the settings window reports to.
        IyufMeasurementControlCallBack& Owner;
        const std::unique_ptr<TyufMeasurementControl>& MeasurementControl;
        TyufLogWindowModel& ServerLog;
    };
    explicit TyufHubMenus(const Wiring& aWiring, QObject* parent = nullptr);

    // The items of the measurement-system image's menu.
    TyufHubMenu RadeveMenu() const;
    // The system-state image's menu opens: the items of the measurement pitch's system type.
    void FieldStatusMenuOpening(TyufHubMenu& aMenu) const;
    // Items of the two menus. "Reconnect" starts the systems again a second later.
    void RadeveMenuClick(TyufHubMenuItem anItem);
    void FieldStatusMenuClick(TyufHubMenuItem anItem);

    // "Advanced": the tracking server's settings of the measured pitch through the handler the
    // views set.
    void SetZXYAdvancedHandler(TyufZXYAdvancedHandler aHandler) { FZXYAdvancedHandler = std::move(aHandler); }
    void btnZXYAdvancedClick();

private:
    TyufMeasurementSystem* stateTabSystem() const;
    // The maintenance login of the pitch's hub; false (and a log line) when a text is refused.
    bool hubLogin(const TyufFieldSettings& aPitch, TyufSshLogin& aLogin);
    // Starts the program of the setting, not waiting for it; the arguments get the password file.
    void startHubTool(const QString& aSetting,
                      const std::function<QStringList(const QString& passwordFile)>& anArguments);
    void openHubTerminal(const TyufFieldSettings& aPitch);
    void rebootHub(const TyufFieldSettings& aPitch);
    void openHubShare(const TyufFieldSettings& aPitch);

    const TyufServerConfig& FServerConfig;
    IyufCurrentMeasurement& FMeasurement;
    IyufMeasurementControlCallBack& FOwner;
    const std::unique_ptr<TyufMeasurementControl>& FMeasurementControl;
    TyufLogWindowModel& FServerLog;
    TyufZXYAdvancedHandler FZXYAdvancedHandler;
};

} // namespace yuf
