#pragma once
// A transaction around a group of statements that must take effect together: started when the
// guard is made, committed by Commit, rolled back when the guard goes without a commit (an
// exception on the way). Inside a transaction that the caller already runs on the same
// connection, the guard joins it: the outer owner commits or rolls back.
//
//   TyufTransaction t(db);
//   ... delete the rows, insert them again ...
//   t.Commit();

#include <QString>

namespace yuf {

class TyufDatabase;

class TyufTransaction {
public:
    explicit TyufTransaction(TyufDatabase* aDatabase);
    ~TyufTransaction();
    TyufTransaction(const TyufTransaction&) = delete;
    TyufTransaction& operator=(const TyufTransaction&) = delete;

    void Commit();
    // Rolls back now (an own transaction only); nothing happens after Commit.
    void Rollback();
    bool Own() const { return own_; }

private:
    TyufDatabase* database_;
    bool own_ = false;
    bool done_ = false;
};

// A step inside the running transaction that may fail on its own: Rollback undoes what the step
// did and the transaction goes on; Release keeps it. A guard that goes without either rolls
// back. Outside a transaction (every statement on its own) it does nothing.
//
//   TyufSavepoint step(db);
//   try { ... delete one row ...; step.Release(); } catch (...) { step.Rollback(); ... report ... }
class TyufSavepoint {
public:
    explicit TyufSavepoint(TyufDatabase* aDatabase);
    ~TyufSavepoint();
    TyufSavepoint(const TyufSavepoint&) = delete;
    TyufSavepoint& operator=(const TyufSavepoint&) = delete;

    void Release();
    void Rollback();

private:
    TyufDatabase* database_;
    QString name_;
    bool active_ = false;
};

} // namespace yuf
