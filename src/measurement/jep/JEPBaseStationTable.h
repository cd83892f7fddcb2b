#pragma once
// The hub driver's base-station table (JEPServices.h) over the base-station rows of the server
// database. Each call of the factory opens a database of its own on the calling thread (the
// driver's pool tasks), which the table owns.
//
//   SetJEPServices({BaseStationTablesFor(serverConfig.DatabaseConnectionString()), maintenance});

#include "measurement/jep/JEPServices.h"

#include <QString>

#include <functional>
#include <memory>

namespace yuf {

class TyufDatabase;

// Opens the database for one table (raises when it cannot be reached).
using TyufDatabaseOpener = std::function<std::unique_ptr<TyufDatabase>()>;

TyufBaseStationTableFactory BaseStationTablesOn(TyufDatabaseOpener aOpen);
// On a new connection with the connection string.
TyufBaseStationTableFactory BaseStationTablesFor(const QString& aConnectionString);

} // namespace yuf
