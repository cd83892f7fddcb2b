#pragma once
// A database with the full schema for one benchmark: a new SQLite file (backend 0) or a new
// PostgreSQL schema (backend 1) on the server named by YUF_TEST_PGHOST/PORT/USER/DATABASE, dropped
// afterwards; get() is none when the backend is not there.

#include "shared/db/ConnectionString.h"
#include "shared/db/Database.h"
#include "shared/db/DatabaseConnection.h"

#include <QTemporaryDir>
#include <QUuid>

#include <cstdlib>
#include <memory>

namespace yuf::bench {

inline QString env(const char* name)
{
    const char* v = std::getenv(name);
    return v ? QString::fromUtf8(v) : QString();
}

class BenchDatabase {
public:
    explicit BenchDatabase(int backend)
    {
        QString cs;
        if (backend == 0) {
            cs = CreateConectionString(csAccessProvider, dir_.path() + "/bench.accdb", "", "", "", false);
        } else {
            if (env("YUF_TEST_PGHOST").isEmpty())
                return;
            cs = CreateConectionString(csPostgreSQLProvider, env("YUF_TEST_PGHOST") + "," + env("YUF_TEST_PGPORT"),
                                       env("YUF_TEST_PGDATABASE"), env("YUF_TEST_PGUSER"), "", false);
        }
        db_ = std::make_unique<TyufDatabase>(nullptr, "Bench");
        if (!db_->Initialize(cs)) {
            db_.reset();
            return;
        }
        if (backend == 1) {
            schema_ = "bench_" + QUuid::createUuid().toString(QUuid::Id128).left(12);
            db_->Connection().ExecDirect("CREATE SCHEMA " + schema_);
            db_->Connection().ExecDirect("SET search_path TO " + schema_);
            db_->CreateSchema();
        }
    }
    ~BenchDatabase()
    {
        if (db_ && !schema_.isEmpty())
            db_->Connection().ExecDirect("DROP SCHEMA " + schema_ + " CASCADE");
    }
    TyufDatabase* get() { return db_.get(); }

private:
    QTemporaryDir dir_;
    std::unique_ptr<TyufDatabase> db_;
    QString schema_;
};

} // namespace yuf::bench
