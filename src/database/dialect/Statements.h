#pragma once
// Statement helpers the table classes share.

#include "shared/db/Query.h"

#include <cstdint>
#include <initializer_list>

namespace yuf {

class TyufDBComponent;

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

} // namespace yuf
