// The operator's remaining functions of the window: the maker's link, the log windows behind the
// state images and the list of connected desktop clients. The hub menus are HubMenus.cpp's.

#include "server/controller/ServerController.h"
#include "server/controller/WindowActions.h"

#include "measurement/asi/ASIBrowserLogin.h"
#include "measurement/base/MeasurementSystem.h"
#include "outputs/liveserver/JEPServer.h"
#include "shared/config/FieldSettings.h"
#include "shared/config/ServerConfig.h"
#include "shared/ui/UserInteraction.h"

#include <QUrl>

namespace yuf {

namespace {

// An empty or malformed address is dropped silently, so a missing link in the configuration does
// not start a browser.
void openInBrowser(const QUrl& anAddress)
{
    if (anAddress.isValid() && !anAddress.isEmpty())
        ASIBrowserLauncher()(anAddress);
}

} // namespace

// ---- actions ----------------------------------------------------------------------------------------

void ServerController::actAboutExecute()
{
    openInBrowser(QUrl(FServerConfig.AboutLink()));
}

// Null tells the caller that there is no window to open: the log does not exist, communication is
// not logged, or the measurement system has already shown its own log.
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
    // The server separates the addresses with carriage returns, but the message box needs line
    // feeds. Empty parts are skipped, so a trailing separator adds no blank line.
    QStringList lines = FServer->ClientPeerAddresses().split(QLatin1Char('\r'), Qt::SkipEmptyParts);
    UserInteraction().ShowMessage(umkInformation, lines.join(QLatin1Char('\n')));
}

// ---- what the operator chose -------------------------------------------------------------------------

TyufFieldSettings* ServerController::ChosenPitch() const
{
    const int index = FState.PitchIndex;
    // The index may be negative when nothing is chosen, or outdated when the list has shrunk; both
    // give null. The sign is tested first because the cast would turn -1 into a huge number.
    if (index < 0 || static_cast<std::size_t>(index) >= FState.PitchValues.size())
        return nullptr;
    return FServerConfig.GetFieldSettings(FState.PitchValues[static_cast<std::size_t>(index)]);
}

// The position of the state tab is also the index of the measurement system, so tabs and systems
// must stay in the same order.
TyufMeasurementSystem* ServerController::StateTabSystem() const
{
    const int tab = FState.SelectedStateTab;
    if (!FMeasurementControl || tab < 0 || tab >= FMeasurementControl->Count())
        return nullptr;
    return FMeasurementControl->GetMeasurementSystem(tab);
}

} // namespace yuf
