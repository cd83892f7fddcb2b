#pragma once
// A database of one's own for one test, with the full schema: a new SQLite file (created by the
// connection, as a missing database file is in the field), or on the PostgreSQL server that the
// test script starts a schema of its own that the connection's search path points at, dropped
// again at the end. Tests that run at the same time on one server therefore never see each
// other's rows or keys.

#include "shared/db/DbTestSupport.h"

#include <gtest/gtest.h>

#include <QString>
#include <QStringList>
#include <QVariant>

#include <memory>
#include <string>

namespace yuf::test {

class ScratchDatabase {
public:
    // Raises when the backend is there but cannot be set up; Available() false when it is missing.
    explicit ScratchDatabase(Backend aBackend);
    ~ScratchDatabase();
    ScratchDatabase(const ScratchDatabase&) = delete;
    ScratchDatabase& operator=(const ScratchDatabase&) = delete;

    bool Available() const { return db_ != nullptr; }
    const std::string& SkipReason() const { return skipReason_; }
    Backend GetBackend() const { return backend_; }
    TyufDatabase& Db() { return *db_; }
    // A second connection to the same database (and schema), e.g. for another thread.
    std::unique_ptr<TyufDatabase> OpenAnother();
    // The connection string of the database, for code that opens its own connections. On
    // PostgreSQL those reach the test's schema when PGOPTIONS holds SearchPathOptions() while
    // they connect.
    QString ConnectionString() const;
    QString SearchPathOptions() const;

    // An outside look through the backend's own command-line tool (sqlite3, psql): the rows of
    // the result, each row's columns joined with "|".
    QStringList Cli(const QString& aSql);
    QString CliScalar(const QString& aSql);
    // Runs statements directly on the connection (test fixtures only).
    void Exec(const QString& aSql);
    QVariant Scalar(const QString& aSql, const QVariantList& aValues = {});
    // From now on every insert or update of aTable whose aColumn is the text 'FAIL' is refused by
    // the database, so that a write can be made to fail part-way.
    void FailWritesOf(const QString& aTable, const QString& aColumn);

private:
    Backend backend_;
    TempDir dir_;
    std::unique_ptr<TyufDatabase> db_;
    QString schema_;
    std::string skipReason_;
};

std::string backendParamName(const ::testing::TestParamInfo<Backend>& info);

// Base of the tests that run on every backend: Scratch() is set up before each test (which is
// skipped when its backend is missing).
class DatabaseTest : public ::testing::TestWithParam<Backend> {
protected:
    void SetUp() override;
    void TearDown() override { scratch_.reset(); }
    ScratchDatabase& Scratch() { return *scratch_; }
    TyufDatabase* Db() { return &scratch_->Db(); }

private:
    std::unique_ptr<ScratchDatabase> scratch_;
};

#define YUF_DATABASE_BACKENDS(Suite)                                                                              \
    INSTANTIATE_TEST_SUITE_P(All, Suite, ::testing::Values(::yuf::test::Backend::SQLite,                            \
                                                           ::yuf::test::Backend::PostgreSQL),                       \
                             ::yuf::test::backendParamName)

} // namespace yuf::test
