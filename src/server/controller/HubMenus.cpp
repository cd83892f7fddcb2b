// The window's two hub menus and the tracking server's advanced settings: which items a menu shows
// and what each item does (reconnect, connection log, terminal, settings folder, file share and
// reboot of a JEP hub).

#include "server/controller/HubMenus.h"

#include "measurement/asi/ASIBrowserLogin.h"
#include "measurement/base/MeasurementSystem.h"
#include "measurement/control/MeasurementControl.h"
#include "server/controller/CurrentMeasurement.h"
#include "shared/config/FieldSettings.h"
#include "shared/config/ServerConfig.h"
#include "shared/log/LogWindowModel.h"
#include "shared/ui/Translate.h"
#include "shared/ui/UserInteraction.h"

#include <QFileInfo>
#include <QProcess>
#include <QTimer>
#include <QUrl>

namespace yuf {

namespace {

// How long a password file outlives the start of the tool that reads it.
constexpr int cPasswordFileKeepMs = 60000;
// The pause between stopping and starting the measurement systems again.
constexpr int cReconnectPauseMs = 1000;

bool isJEP(TyufMeasurementSystemType aType)
{
    // These two system types have a hub that can be logged in to, so this test decides whether the
    // terminal, settings folder, share and reboot items appear.
    return aType == mstPremium || aType == mstW_LAN;
}

void openInBrowser(const QUrl& anAddress)
{
    // An empty or malformed address is dropped without a message. Folders and shares take this
    // same way out, not only web pages.
    if (anAddress.isValid() && !anAddress.isEmpty())
        ASIBrowserLauncher()(anAddress);
}

} // namespace

QStringList HubRebootArguments(const TyufSshLogin& aLogin, const QString& aPasswordFile)
{
    return PlinkCommandArguments(aLogin, aPasswordFile, QString::fromLatin1(cHubRebootCommand));
}

QStringList HubTerminalArguments(const QString& aPlink, const TyufSshLogin& aLogin, const QString& aPasswordFile)
{
    // Here plink runs inside a terminal program: "-e" is the terminal's own option, and what
    // follows is the plink command line. The host comes last with no command after it, so the
    // login ends in an interactive session, unlike HubRebootArguments, which passes a command.
    return QStringList{QStringLiteral("-e"), aPlink, QStringLiteral("-ssh")} << PuttyLoginArguments(aLogin, aPasswordFile)
                                                                               << aLogin.Host;
}

TyufHubMenus::TyufHubMenus(const Wiring& aWiring, QObject* parent)
    : QObject(parent), FServerConfig(aWiring.Config), FMeasurement(aWiring.Measurement), FOwner(aWiring.Owner),
      FMeasurementControl(aWiring.MeasurementControl), FServerLog(aWiring.ServerLog)
{
}

TyufMeasurementSystem* TyufHubMenus::stateTabSystem() const
{
    const int tab = FMeasurement.SelectedStateTab();
    // Both ends of the range are checked because the selected tab may have no system behind it.
    // Callers take the null result as "nothing to do".
    if (!FMeasurementControl || tab < 0 || tab >= FMeasurementControl->Count())
        return nullptr;
    return FMeasurementControl->GetMeasurementSystem(tab);
}

// ---- the menus -------------------------------------------------------------------------------------

TyufHubMenu TyufHubMenus::RadeveMenu() const
{
    const TyufFieldSettings* field = FMeasurement.Field();
    // The pitch being measured takes precedence over the one chosen in the selector. With neither,
    // only the connection log item is visible; reconnecting needs a running measurement, so it
    // looks at field alone.
    const TyufFieldSettings* pitch = field ? field : FMeasurement.ChosenPitch();
    const bool jep = pitch && isJEP(pitch->SystemType());
    TyufHubMenu menu;
    menu.Visible[hmiReconnect] = field != nullptr;
    menu.Visible[hmiShowConnectionLog] = true;
    for (TyufHubMenuItem item : {hmiOpenTerminal, hmiOpenIniLocation, hmiOpenJEPShare, hmiReboot})
        menu.Visible[item] = jep;
    menu.Visible[hmiServerSettings] = pitch && pitch->SystemType() == mstZXY;
    return menu;
}

void TyufHubMenus::FieldStatusMenuOpening(TyufHubMenu& aMenu) const
{
    const TyufFieldSettings* field = FMeasurement.Field();
    if (!field)
        return;
    const TyufMeasurementSystemType type = field->SystemType();
    // The range test relies on the order of the enumerators from mstZXY to mstASI. For a type
    // outside it that is not a JEP type either, the menu stays as the caller passed it in.
    if (!isJEP(type) && (type < mstZXY || type > mstASI))
        return;
    for (TyufHubMenuItem item : {hmiOpenJEPShare, hmiOpenIniLocation, hmiOpenTerminal, hmiReboot})
        aMenu.Visible[item] = isJEP(type);
}

void TyufHubMenus::RadeveMenuClick(TyufHubMenuItem anItem)
{
    switch (anItem) {
    case hmiReconnect:
        if (FMeasurementControl) {
            // Stop runs at once and Startup follows after the pause without blocking the window.
            // The timer is tied to this object, so it does not fire after the object is gone, and
            // the control is tested again when it does.
            FMeasurementControl->Stop();
            QTimer::singleShot(cReconnectPauseMs, this, [this] {
                if (FMeasurementControl)
                    FMeasurementControl->Startup();
            });
        }
        return;
    case hmiShowConnectionLog: return; // the window shows LogWindowOfImage(limRadeve)
    case hmiOpenTerminal:
    case hmiReboot: {
        // The tools of this menu act on the pitch chosen in the selector, whereas
        // FieldStatusMenuClick acts on the field of the system on the selected tab.
        TyufFieldSettings* pitch = FMeasurement.ChosenPitch();
        if (!pitch) {
            UserInteraction().ShowMessage(umkInformation, tx("There is no pitch selected."));
            return;
        }
        if (anItem == hmiOpenTerminal) {
            // During a running measurement the terminal opens after a mere warning, but a reboot
            // needs the operator's consent and is abandoned without it.
            if (FMeasurement.JEPState() == startRunning)
                UserInteraction().ShowMessage(umkWarning, tx("Measurement is started. Be carefull what you do."));
            openHubTerminal(*pitch);
        } else {
            if (FMeasurement.JEPState() == startRunning
                && !UserInteraction().Confirm(tx("Measurement is started. Do you really want to reboot?")))
                return;
            rebootHub(*pitch);
        }
        return;
    }
    case hmiOpenIniLocation:
        if (const TyufFieldSettings* pitch = FMeasurement.ChosenPitch())
            openInBrowser(QUrl::fromLocalFile(pitch->RadeveSettingsDirectory()));
        return;
    case hmiOpenJEPShare:
        if (const TyufFieldSettings* pitch = FMeasurement.ChosenPitch())
            openHubShare(*pitch);
        return;
    case hmiServerSettings:
    case hmiCount: return;
    }
}

void TyufHubMenus::FieldStatusMenuClick(TyufHubMenuItem anItem)
{
    TyufMeasurementSystem* system = stateTabSystem();
    if (!system)
        return;
    // The tab is remembered now because the operator can select another one during the pause. Only
    // this one system is stopped and initialized again, not the whole control as in
    // RadeveMenuClick.
    const std::int32_t tab = FMeasurement.SelectedStateTab();
    switch (anItem) {
    case hmiReconnect:
        system->Stop();
        QTimer::singleShot(cReconnectPauseMs, this, [this, tab, system] {
            // The systems may have been replaced meanwhile.
            if (FMeasurementControl && tab < FMeasurementControl->Count()
                && FMeasurementControl->GetMeasurementSystem(tab) == system)
                system->Initialize();
        });
        return;
    case hmiShowConnectionLog: system->ShowLog(); return;
    case hmiOpenTerminal:
        if (system->Field())
            openHubTerminal(*system->Field());
        return;
    case hmiOpenIniLocation:
        if (system->Field())
            openInBrowser(QUrl::fromLocalFile(system->Field()->RadeveSettingsDirectory()));
        return;
    case hmiOpenJEPShare:
        if (system->Field())
            openHubShare(*system->Field());
        return;
    case hmiReboot:
        if (system->Field())
            rebootHub(*system->Field());
        return;
    case hmiServerSettings:
    case hmiCount: return;
    }
}

// ---- the tracking server's settings ---------------------------------------------------------------

void TyufHubMenus::btnZXYAdvancedClick()
{
    TyufFieldSettings* field = FMeasurement.Field();
    if (!field)
        return;
    // The settings window comes from a handler that may not be set; in that case the click leaves
    // a line in the server log.
    if (FZXYAdvancedHandler)
        FZXYAdvancedHandler(*field, FOwner);
    else
        FServerLog.AddText(QStringLiteral("ZXY advanced server settings: not available"));
}

// ---- the hub's tools ----------------------------------------------------------------------------------

bool TyufHubMenus::hubLogin(const TyufFieldSettings& aPitch, TyufSshLogin& aLogin)
{
    // The login is filled in even when it is then refused, so callers may use it only after a true
    // result. The log line names the pitch and its address but leaves out the password.
    aLogin = {aPitch.IPRadeveServer(), FServerConfig.JEPHubMaintenanceUser(), FServerConfig.JEPHubMaintenancePassword(),
              FServerConfig.JEPHubHostKey()};
    if (IsPlainSshLogin(aLogin))
        return true;
    FServerLog.AddText(QStringLiteral("Hub of %1: the address \"%2\", the user or the host key is refused")
                         .arg(aPitch.FieldName(), aPitch.IPRadeveServer()));
    return false;
}

void TyufHubMenus::startHubTool(const QString& aSetting,
                                    const std::function<QStringList(const QString& passwordFile)>& anArguments)
{
    // The program is looked up first, so no password file is written for a tool that is not there.
    const QString program = FindPuttyTool(aSetting);
    if (program.isEmpty()) {
        FServerLog.AddText(QStringLiteral("Hub: the program \"%1\" was not found").arg(aSetting));
        return;
    }
    // The file object is shared so that the timer at the end can hold it. On an early return the
    // local pointer is the last owner and the object goes at once.
    auto password = std::make_shared<TyufPuttyPasswordFile>(FServerConfig.JEPHubMaintenancePassword());
    if (!password->Ok()) {
        FServerLog.AddText(QStringLiteral("Hub: the password file could not be written"));
        return;
    }
    QProcess process;
    process.setProgram(program);
    // The arguments can be built only now, because they contain the name of the password file. The
    // callback runs inside this call, which is why callers may capture their local variables by
    // reference.
    process.setArguments(anArguments(password->FileName()));
    // With the null device as input, a tool that reads its standard input meets the end of the
    // file instead of waiting on the server's own input.
    process.setStandardInputFile(QProcess::nullDevice());
    // The tool runs detached and does not depend on the local QProcess object, which ends with
    // this method. Only a failed start is noticed here; what the tool does later is not followed.
    if (!process.startDetached()) {
        FServerLog.AddText(QStringLiteral("Hub: \"%1\" could not be started").arg(program));
        return;
    }
    // The tool reads the password when it logs in; the file goes a minute later.
    QTimer::singleShot(cPasswordFileKeepMs, this, [password] {});
}

void TyufHubMenus::openHubTerminal(const TyufFieldSettings& aPitch)
{
    TyufSshLogin login;
    if (!hubLogin(aPitch, login))
        return;
    // A terminal session needs two programs. startHubTool looks up just the terminal, so plink,
    // which runs inside it, is looked up here and reported under its own name.
    const QString plink = FindPuttyTool(FServerConfig.PlinkProgram());
    if (plink.isEmpty()) {
        FServerLog.AddText(QStringLiteral("Hub: the program \"%1\" was not found").arg(FServerConfig.PlinkProgram()));
        return;
    }
    startHubTool(FServerConfig.TerminalProgram(),
                 [&](const QString& passwordFile) { return HubTerminalArguments(plink, login, passwordFile); });
}

void TyufHubMenus::rebootHub(const TyufFieldSettings& aPitch)
{
    TyufSshLogin login;
    // Unlike the terminal, plink is started directly here and has no window in which to show the
    // hub's answer.
    if (hubLogin(aPitch, login))
        startHubTool(FServerConfig.PlinkProgram(),
                     [&](const QString& passwordFile) { return HubRebootArguments(login, passwordFile); });
}

void TyufHubMenus::openHubShare(const TyufFieldSettings& aPitch)
{
    // The address becomes the host part of the share's URL, so one that is not a plain host name
    // is ignored, here without a log entry. No login is put into the URL.
    if (!IsPlainSshHost(aPitch.IPRadeveServer()))
        return;
    QUrl share;
    share.setScheme(QStringLiteral("smb"));
    share.setHost(aPitch.IPRadeveServer());
    share.setPath(QStringLiteral("/jep"));
    openInBrowser(share);
}

} // namespace yuf
