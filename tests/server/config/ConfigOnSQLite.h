#pragma once
// A server configuration of a test on the SQLite file in the test's folder, with the test's
// password key and an empty camera list.

#include "shared/camera/CameraSettings.h"
#include "shared/config/ServerConfig.h"
#include "shared/db/ConnectionStrings.h"
#include "shared/db/Database.h"

#include "shared/config/ConfigDbSupport.h"

#include <stdexcept>

namespace yuf::test {

inline TyufCamerasSettings& useSQLite(TyufServerConfig& config, const TempDir& dir)
{
    usePasswordKeyIn(dir);
    QString error;
    const QString cs = CreateDefaultDatabase(dir.qpath());
    if (!config.Database().Initialize(cs, false, true, error, nullptr, true))
        throw std::runtime_error(error.toStdString());
    config.SetDatabaseConnectionString(cs);
    config.SetCameras(std::make_unique<TyufCamerasSettings>(&config.Database()));
    return *static_cast<TyufCamerasSettings*>(config.Cameras());
}

} // namespace yuf::test
