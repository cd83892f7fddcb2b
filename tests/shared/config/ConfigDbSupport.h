#pragma once
// Databases for the configuration tests: a real SQLite file and the PostgreSQL server of the test
// run (YUF_TEST_PG*), both with the full schema; each test uses its own computer name, so tests
// running at the same time on one PostgreSQL database never meet.

#include "shared/config/IniPasswordProtection.h"
#include "shared/db/ConnectionString.h"
#include "shared/db/ConnectionStrings.h"
#include "shared/db/Database.h"
#include "shared/util/StoredPassword.h"
#include "support/TestSupport.h"

#include <QUuid>

#include <memory>
#include <string>

namespace yuf::test {

enum class Backend { SQLite, PostgreSQL };

inline std::string backendName(Backend b) { return b == Backend::SQLite ? "SQLite" : "PostgreSQL"; }

inline QString uniqueName(const QString& prefix)
{
    return prefix + "_" + QUuid::createUuid().toString(QUuid::Id128).left(12).toUpper();
}

// The connection string of a backend; empty when it is not available here.
inline QString connectionStringFor(Backend b, const TempDir& dir)
{
    if (b == Backend::SQLite)
        return CreateDefaultDatabase(dir.qpath());
    const PgSettings pg = postgres();
    if (!pg.available())
        return {};
    return CreateConectionString(csPostgreSQLProvider,
                                 QString::fromStdString(pg.host) + "," + QString::fromStdString(pg.port),
                                 QString::fromStdString(pg.database), QString::fromStdString(pg.user), "", false);
}

// An initialised database with the schema in place; nullptr when the backend is not available.
inline std::unique_ptr<TyufDatabase> openDatabase(Backend b, const TempDir& dir)
{
    const QString cs = connectionStringFor(b, dir);
    if (cs.isEmpty())
        return nullptr;
    auto db = std::make_unique<TyufDatabase>(nullptr, QString::fromStdString(backendName(b)));
    QString error;
    if (!db->Initialize(cs, false, true, error, nullptr, true))
        throw std::runtime_error("cannot open " + backendName(b) + ": " + error.toStdString());
    if (b != Backend::SQLite)
        db->CreateSchema();
    return db;
}

// Password keys of the test in its own folder.
inline void usePasswordKeyIn(const TempDir& dir)
{
    SetPasswordKeyFolder(dir.qpath() + "/keys");
    InstallIniPasswordProtection();
}

} // namespace yuf::test
