// The window's "Configuration" action: the settings dialog, then the configuration applied.
#include "server/controller/ServerController.h"

#include "shared/clientconfig/ClientConfig.h"
#include "shared/config/ServerConfig.h"
#include "shared/db/Database.h"
#include "shared/ui/Translate.h"
#include "shared/ui/UserInteraction.h"

namespace yuf {

bool ServerController::ConfigurationClick(const std::function<bool()>& runDialog)
{
    // One camera with unsaved settings is enough to trigger the save; null entries in FCameras are
    // passed over. The save runs before the dialog opens, so cancelling the dialog does not undo
    // it.
    bool unsaved = false;
    for (const auto& camera : FCameras)
        unsaved = unsaved || (camera && camera->HasUnsavedSettings());
    if (unsaved)
        FServerConfig.SaveSettings();
    const QString before = FServerConfig.DatabaseConnectionString();
    if (!runDialog || !runDialog())
        return false;
    const QString after = FServerConfig.DatabaseConnectionString();
    // The database is reconnected only when the dialog changed the connection string. A failed
    // connection leaves before AfterLoadConfig, so the caller gets false and the configuration is
    // not applied.
    if (after != before) {
        QString error;
        if (!FServerConfig.Database().Initialize(after, false, true, error, nullptr, true)) {
            LogServerMessage(QStringLiteral("Configuration: %1").arg(error));
            UserInteraction().ShowMessage(
                umkError, tx("Could not connect to the database. Please setup the right connection and try again"));
            return false;
        }
        // Client settings kept in the same ini file are read again before AfterLoadConfig runs.
        if (FClientConfig.IniFileName() == FServerConfig.IniFileName())
            FClientConfig.LoadSettings(FClientConfig.IniFileName());
    }
    AfterLoadConfig();
    return true;
}

} // namespace yuf
