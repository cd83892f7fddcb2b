#pragma once
// What the server configuration needs from higher layers, declared here so that the foundation
// never includes them: the higher layers implement these interfaces and register them at start.

#include <QString>
#include <QStringList>

#include <functional>
#include <memory>

namespace yuf {

class IniFile;
class TyufDatabase;
class TyufdbSettings;
class TyufServerConfig;

// The camera list of the server configuration (the camera settings class implements it). It
// reads and writes [General] "Camera count" and the sections "Dome " + n through the server view
// of the settings store.
class IyufCamerasSettings {
public:
    virtual ~IyufCamerasSettings() = default;
    virtual int CamCount() const = 0;
    virtual void Load(TyufdbSettings& serverView) = 0;
    virtual void Save(TyufdbSettings& serverView) = 0;
};

// The field definition that supplies the camera lines and areas (the model layer's field class
// implements it through an adapter).
class IyufCamField {
public:
    virtual ~IyufCamField() = default;
    // Loads the field definition file; on success `lines` and `areas` receive the names of its
    // line and rectangle objects in object order. Raises on a file that cannot be read.
    virtual void LoadFromFile(const QString& fileName, QStringList& lines, QStringList& areas) = 0;
};

// Asks the operator (or whatever stands in for one) for a database connection: the connection
// dialog when there is a display. Returns true for OK (the database was initialised with the
// chosen string), false for Cancel. `iniFileName` names the configuration file for the caption.
using TyufAskForConnection = std::function<bool(TyufDatabase& database, const QString& iniFileName)>;

// Program-wide services of the higher layers. Every member may stay empty: then the configuration
// goes without (no camera field, no cameras, no question asked).
struct TyufServerConfigServices {
    // Creates the camera field object on first need.
    std::function<std::unique_ptr<IyufCamField>()> CreateCamField;
    // The client configuration's folder of field definition files (with a trailing delimiter).
    std::function<QString()> FieldDir;
    // Creates the camera list of a new server configuration.
    std::function<std::unique_ptr<IyufCamerasSettings>()> CreateCameras;
    // The connection step of the start-up.
    TyufAskForConnection AskForConnection;
    // Reads every value of an ini file of the older all-in-one layout into the configuration
    // (the migration of older installations). Without it such a file is reported and left alone.
    std::function<void(TyufServerConfig& config, const IniFile& ini)> ReadLegacyIni;
};

// The services used by configurations created from now on (and by CamFieldDef of existing ones).
void SetServerConfigServices(TyufServerConfigServices services);
const TyufServerConfigServices& ServerConfigServices();

} // namespace yuf
