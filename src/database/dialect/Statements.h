#pragma once
// Statement helpers the table classes share.

#include "shared/db/Query.h"

#include <QStringList>
#include <QVariantList>

#include <cstddef>
#include <cstdint>
#include <functional>
#include <initializer_list>

namespace yuf {

class TyufDBComponent;
class TyufDatabaseConnection;

// Closes the query when the scope ends, also on an error.
class TyufQueryCloser {
public:
    explicit TyufQueryCloser(TyufQuery& aQuery) : query_(aQuery) {}
    ~TyufQueryCloser() { query_.Close(); }
    TyufQueryCloser(const TyufQueryCloser&) = delete;
    TyufQueryCloser& operator=(const TyufQueryCloser&) = delete;

private:
    TyufQuery& query_;
};

// Opens the query's SELECT; raises EyufDatabaseError with the provider's text when it fails.
void OpenOrRaise(TyufQuery& aQuery);

// Opens the SELECT of one row that the caller prepared, writes aRow into it (a missing row is
// inserted by its first written column) and posts; an error cancels the change and is passed on.
// The query is closed in every case.
void WriteFoundRow(TyufQuery& aQuery, TyufDBComponent& aRow);

// Runs "delete from <table> where <column> = :<column>" for each table in the given order, all
// in one transaction (tables and column come from code).
void DeleteWhere(TyufQuery& aQuery, std::initializer_list<const char*> aTables, const char* aColumn,
                 std::int32_t aValue);

// Inserts aCount rows into aTable with multi-row statements of at most aRowsPerStatement rows
// ("insert into T (\n  C1,\n  C2\n)\nVALUES\n(?, ?)\n,(?, ?)"), every value bound; aValues(i)
// gives the values of row i in column order. Raises on the first statement that fails (the
// caller runs them in a transaction). Table and columns come from code.
void InsertRows(TyufDatabaseConnection& aConnection, const QString& aTable, const QStringList& aColumns,
                std::size_t aCount, int aRowsPerStatement, const std::function<QVariantList(std::size_t)>& aValues);

} // namespace yuf
