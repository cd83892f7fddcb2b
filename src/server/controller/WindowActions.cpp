// The operator's remaining functions of the window: the maker's link, the log windows
// behind the state images and the two hub menus (reconnect, connection log, terminal, settings
// folder, file share and reboot of a JEP hub).

#include "server/controller/ServerController.h"
#include "server/controller/WindowActions.h"

#include "measurement/asi/ASIBrowserLogin.h"
#include "measurement/base/MeasurementSystem.h"
#include "outputs/liveserver/JEPServer.h"
#include "shared/config/FieldSettings.h"
#include "shared/config/ServerConfig.h"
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
    return aType == mstPremium || aType == mstW_LAN;
}

void openInBrowser(const QUrl& anAddress)
{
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
    return QStringList{QStringLiteral("-e"), aPlink, QStringLiteral("-ssh")} << PuttyLoginArguments(aLogin, aPasswordFile)
                                                                               << aLogin.Host;
}

// ---- actions ----------------------------------------------------------------------------------------

void ServerController::actAboutExecute()
{
    openInBrowser(QUrl(FServerConfig.AboutLink()));
}

TyufLogWindowModel* ServerController::LogWindowOfImage(TyufLogImage anImage)
{
    switch (anImage) {
    case limAntenna: return FJEPServerLog.get();
    case limRadeve: return FServerConfig.LogCommunication() ? FMeasurementSystemLog.get() : nullptr;
    case limFieldStatus:
        if (TyufMeasurementSystem* system = StateTabSystem())
            system->ShowLog();
        return nullptr;
    case limVideoServer: return FVideoServerLog.get();
    case limDatabaseConnection: return FDatabasesLog.get();
    case limWebServer: return &FWebCallbacks->Log();
    }
    return nullptr;
}

void ServerController::ClientsPanelDoubleClick()
{
    if (!FServer)
        return;
    QStringList lines = FServer->ClientPeerAddresses().split(QLatin1Char('\r'), Qt::SkipEmptyParts);
    UserInteraction().ShowMessage(umkInformation, lines.join(QLatin1Char('\n')));
}

// ---- hub menus ---------------------------------------------------------------------------------------

TyufFieldSettings* ServerController::ChosenPitch() const
{
    const int index = FState.PitchIndex;
    if (index < 0 || static_cast<std::size_t>(index) >= FState.PitchValues.size())
        return nullptr;
    return FServerConfig.GetFieldSettings(FState.PitchValues[static_cast<std::size_t>(index)]);
}

TyufMeasurementSystem* ServerController::StateTabSystem() const
{
    const int tab = FState.SelectedStateTab;
    if (!FMeasurementControl || tab < 0 || tab >= FMeasurementControl->Count())
        return nullptr;
    return FMeasurementControl->GetMeasurementSystem(tab);
}

TyufHubMenu ServerController::RadeveMenu() const
{
    const TyufFieldSettings* pitch = FField ? FField : ChosenPitch();
    const bool jep = pitch && isJEP(pitch->SystemType());
    TyufHubMenu menu;
    menu.Visible[hmiReconnect] = FField != nullptr;
    menu.Visible[hmiShowConnectionLog] = true;
    for (TyufHubMenuItem item : {hmiOpenTerminal, hmiOpenIniLocation, hmiOpenJEPShare, hmiReboot})
        menu.Visible[item] = jep;
    menu.Visible[hmiServerSettings] = pitch && pitch->SystemType() == mstZXY;
    return menu;
}

void ServerController::FieldStatusMenuOpening(TyufHubMenu& aMenu) const
{
    if (!FField)
        return;
    const TyufMeasurementSystemType type = FField->SystemType();
    if (!isJEP(type) && (type < mstZXY || type > mstASI))
        return;
    for (TyufHubMenuItem item : {hmiOpenJEPShare, hmiOpenIniLocation, hmiOpenTerminal, hmiReboot})
        aMenu.Visible[item] = isJEP(type);
}

void ServerController::RadeveMenuClick(TyufHubMenuItem anItem)
{
    switch (anItem) {
    case hmiReconnect:
        if (FMeasurementControl) {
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
        TyufFieldSettings* pitch = ChosenPitch();
        if (!pitch) {
            UserInteraction().ShowMessage(umkInformation, tx("There is no pitch selected."));
            return;
        }
        if (anItem == hmiOpenTerminal) {
            if (FJEPState == startRunning)
                UserInteraction().ShowMessage(umkWarning, tx("Measurement is started. Be carefull what you do."));
            openHubTerminal(*pitch);
        } else {
            if (FJEPState == startRunning
                && !UserInteraction().Confirm(tx("Measurement is started. Do you really want to reboot?")))
                return;
            rebootHub(*pitch);
        }
        return;
    }
    case hmiOpenIniLocation:
        if (const TyufFieldSettings* pitch = ChosenPitch())
            openInBrowser(QUrl::fromLocalFile(pitch->RadeveSettingsDirectory()));
        return;
    case hmiOpenJEPShare:
        if (const TyufFieldSettings* pitch = ChosenPitch())
            openHubShare(*pitch);
        return;
    case hmiServerSettings:
    case hmiCount: return;
    }
}

void ServerController::FieldStatusMenuClick(TyufHubMenuItem anItem)
{
    TyufMeasurementSystem* system = StateTabSystem();
    if (!system)
        return;
    const std::int32_t tab = FState.SelectedStateTab;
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

// ---- the hub's tools ----------------------------------------------------------------------------------

bool ServerController::hubLogin(const TyufFieldSettings& aPitch, TyufSshLogin& aLogin)
{
    aLogin = {aPitch.IPRadeveServer(), FServerConfig.JEPHubMaintenanceUser(), FServerConfig.JEPHubMaintenancePassword(),
              FServerConfig.JEPHubHostKey()};
    if (IsPlainSshLogin(aLogin))
        return true;
    LogServerMessage(QStringLiteral("Hub of %1: the address \"%2\", the user or the host key is refused")
                         .arg(aPitch.FieldName(), aPitch.IPRadeveServer()));
    return false;
}

void ServerController::startHubTool(const QString& aSetting,
                                    const std::function<QStringList(const QString& passwordFile)>& anArguments)
{
    const QString program = FindPuttyTool(aSetting);
    if (program.isEmpty()) {
        LogServerMessage(QStringLiteral("Hub: the program \"%1\" was not found").arg(aSetting));
        return;
    }
    auto password = std::make_shared<TyufPuttyPasswordFile>(FServerConfig.JEPHubMaintenancePassword());
    if (!password->Ok()) {
        LogServerMessage(QStringLiteral("Hub: the password file could not be written"));
        return;
    }
    QProcess process;
    process.setProgram(program);
    process.setArguments(anArguments(password->FileName()));
    process.setStandardInputFile(QProcess::nullDevice());
    if (!process.startDetached()) {
        LogServerMessage(QStringLiteral("Hub: \"%1\" could not be started").arg(program));
        return;
    }
    // The tool reads the password when it logs in; the file goes a minute later.
    QTimer::singleShot(cPasswordFileKeepMs, this, [password] {});
}

void ServerController::openHubTerminal(const TyufFieldSettings& aPitch)
{
    TyufSshLogin login;
    if (!hubLogin(aPitch, login))
        return;
    const QString plink = FindPuttyTool(FServerConfig.PlinkProgram());
    if (plink.isEmpty()) {
        LogServerMessage(QStringLiteral("Hub: the program \"%1\" was not found").arg(FServerConfig.PlinkProgram()));
        return;
    }
    startHubTool(FServerConfig.TerminalProgram(),
                 [&](const QString& passwordFile) { return HubTerminalArguments(plink, login, passwordFile); });
}

void ServerController::rebootHub(const TyufFieldSettings& aPitch)
{
    TyufSshLogin login;
    if (hubLogin(aPitch, login))
        startHubTool(FServerConfig.PlinkProgram(),
                     [&](const QString& passwordFile) { return HubRebootArguments(login, passwordFile); });
}

void ServerController::openHubShare(const TyufFieldSettings& aPitch)
{
    if (!IsPlainSshHost(aPitch.IPRadeveServer()))
        return;
    QUrl share;
    share.setScheme(QStringLiteral("smb"));
    share.setHost(aPitch.IPRadeveServer());
    share.setPath(QStringLiteral("/jep"));
    openInBrowser(share);
}

} // namespace yuf
