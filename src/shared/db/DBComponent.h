#pragma once
// Row and table classes.
//
// A row class derives from TyufDBComponent and supplies the SQL and the mapping of its fields:
//
//   class TAthlete : public TyufDBComponent {
//   public:
//       explicit TAthlete(TyufDatabase* db) : TyufDBComponent(db) {}
//       int id = -1; QString name;
//       static void PrepareOpen(TyufQuery& q) { q.SetText("select * from ATHLETES"); }
//       static void OrderBy(TyufQuery& q) { q.OrderBy("ATH_NAME"); }
//       void PrepareSave(TyufQuery& q) override { q.SetText("select * from ATHLETES where ATH_ID = :ATH_ID"); }
//       void PrepareParams(TyufQuery& q) override { q.SetParamAsInteger("ATH_ID", id); }
//       void AfterInsert(TyufQuery& q) override { id = GetPrimaryKey(q, "ATH_ID", "ATHLETES"); }
//       void DataSetToObject(TyufQuery& q) override { id = q.GetFieldAsInteger("ATH_ID"); name = q.GetFieldAsString("ATH_NAME"); }
//       void ObjectToDataSet(TyufQuery& q) override { q.SetFieldAsIntegerReq("ATH_ID", id); q.SetFieldAsString("ATH_NAME", name); }
//       void Delete(TyufQuery& q) override { q.SetText("delete from ATHLETES where ATH_ID = :ATH_ID"); q.SetParamAsInteger("ATH_ID", id); q.ExecSQL(); }
//   };
//   TyufGenericDatabaseObject<TAthlete> table(&db);   // the table: list query, save, insert, delete
//
// The table (ATHLETES above) is declared in the schema files (schema/*.sql); the row buffer takes
// its key columns and column sizes from there.

#include "shared/db/Database.h"
#include "shared/db/DatabaseError.h"
#include "shared/db/Query.h"

#include <QPointer>
#include <QUuid>

#include <memory>
#include <stdexcept>
#include <vector>

namespace yuf {

class TyufDBComponent {
public:
    explicit TyufDBComponent(TyufDatabase* aOwner) : database_(aOwner), guid_(QUuid::createUuid()) {}
    virtual ~TyufDBComponent() = default;
    TyufDBComponent(const TyufDBComponent&) = delete;
    TyufDBComponent& operator=(const TyufDBComponent&) = delete;

    virtual void SetModified(bool value) { modified_ = value; }
    virtual void SetGUID(const QUuid& value) { guid_ = value; }
    virtual bool GetModified() const { return modified_; }
    bool Modified() const { return GetModified(); }
    QUuid GUID() const { return guid_; }
    TyufDatabase* GetDatabase() const { return database_; }
    TyufDatabase* Database() const { return database_; }

    // Class operations: a row class hides these with its own static functions.
    static void PrepareOpen(TyufQuery&) {}
    static void OrderBy(TyufQuery&) {}

    // Sets the SELECT that finds this one row by its key columns (as parameters).
    virtual void PrepareSave(TyufQuery&) {}
    virtual void Delete(TyufQuery&) { throw EyufDatabaseError(QStringLiteral("Delete not implemented")); }
    // Gives a newly appended record its key (normally with GetPrimaryKey).
    virtual void AfterInsert(TyufQuery&) {}
    virtual void PrepareParams(TyufQuery&) {}
    virtual void DataSetToObject(TyufQuery& aSQL) = 0;
    virtual void ObjectToDataSet(TyufQuery& aSQL) = 0;

    // In insert state the field receives the next value of the sequence aTableName.
    int GetPrimaryKey(TyufQuery& aSQL, const QString& aFieldName, const QString& aTableName)
    {
        if (!database_)
            throw EyufDatabaseError(QStringLiteral("The row has no database"));
        return database_->GetPrimaryKey(aSQL, aFieldName, aTableName);
    }

private:
    TyufDatabase* database_;
    bool modified_ = false;
    QUuid guid_;
};

namespace detail {
// Save: find the row, append when missing (AfterInsert gives the key), write the fields, post.
// The query is closed in every case; an error cancels the change and is passed on.
inline void saveRow(TyufQuery& q, TyufDBComponent& row, bool clearModified)
{
    row.PrepareSave(q);
    row.PrepareParams(q);
    struct Closer {
        TyufQuery& q;
        ~Closer() { q.Close(); }
    } closer{q};
    if (!q.Open())
        throw EyufDatabaseError(QStringLiteral("Cannot open: ") + q.LastError());
    try {
        if (q.IsEmpty()) {
            q.Append();
            row.AfterInsert(q);
        }
        row.ObjectToDataSet(q);
        q.Post();
        if (clearModified)
            row.SetModified(false);
    } catch (...) {
        q.Cancel();
        throw;
    }
}

// Insert: the query is open on the row's table; append, key, fields, post. The row's Modified
// flag is cleared only after the post succeeded.
inline void insertRow(TyufQuery& q, TyufDBComponent& row, bool clearModified)
{
    q.Append();
    try {
        row.AfterInsert(q);
        row.ObjectToDataSet(q);
        q.Post();
        if (clearModified)
            row.SetModified(false);
    } catch (...) {
        q.Cancel();
        throw;
    }
}
} // namespace detail

// The table of rows of one row class T.
template <class T>
class TyufGenericDatabaseObject {
public:
    using List = std::vector<std::unique_ptr<T>>;

    // Without a database (rows held in memory only) the table has no query: only its list may be
    // used.
    explicit TyufGenericDatabaseObject(TyufDatabase* aDatabase)
        : database_(aDatabase), sql_(aDatabase ? std::make_unique<TyufQuery>(&aDatabase->Connection()) : nullptr)
    {
    }
    virtual ~TyufGenericDatabaseObject() = default;
    TyufGenericDatabaseObject(const TyufGenericDatabaseObject&) = delete;
    TyufGenericDatabaseObject& operator=(const TyufGenericDatabaseObject&) = delete;

    TyufDatabase* Database() const { return database_; }
    TyufQuery& SQL() { return *sql_; }
    List& ObjectList() { return objects_; }
    int Count() const { return int(objects_.size()); }
    int GetObjectCount() const { return Count(); }
    T* Objects(int aIndex) const { return GetObjects(aIndex); }
    T* GetObjects(int aIndex) const
    {
        if (aIndex < 0 || aIndex >= int(objects_.size()))
            throw std::out_of_range("Argument out of range");
        return objects_[aIndex].get();
    }

    // Loads the result of the query as the caller prepared it into aObjects (or the own list).
    virtual void Retreive(List* aObjects = nullptr)
    {
        List& target = aObjects ? *aObjects : objects_;
        struct Closer {
            TyufQuery& q;
            ~Closer() { q.Close(); }
        } closer{*sql_};
        if (!sql_->Open())
            throw EyufDatabaseError(QStringLiteral("Cannot open: ") + sql_->LastError());
        target.clear();
        for (sql_->First(); !sql_->Eof(); sql_->Next()) {
            auto row = std::make_unique<T>(database_);
            T* p = row.get();
            target.push_back(std::move(row));
            p->DataSetToObject(*sql_);
            p->SetModified(false);
        }
    }
    // Loads the whole table: T::PrepareOpen, T::OrderBy, then Retreive.
    void RetrieveAll(List* aObjects = nullptr)
    {
        T::PrepareOpen(*sql_);
        T::OrderBy(*sql_);
        Retreive(aObjects);
    }

    virtual void Save(T* aObject)
    {
        if (aObject)
            detail::saveRow(*sql_, *aObject, true);
    }
    virtual void Insert(T* aObject)
    {
        if (aObject)
            detail::insertRow(*sql_, *aObject, true);
    }
    virtual void Delete(T* aObject)
    {
        if (!aObject)
            return;
        aObject->Delete(*sql_);
        Remove(aObject);
    }
    virtual void DeleteByIndex(int anIndex) { Delete(GetObjects(anIndex)); }
    // Removes the row from the list and frees it; the table is not touched.
    virtual void Remove(T* aObject)
    {
        for (auto it = objects_.begin(); it != objects_.end(); ++it) {
            if (it->get() == aObject) {
                objects_.erase(it);
                return;
            }
        }
    }
    virtual void Close() { sql_->Close(); }
    void ClearList() { objects_.clear(); }

    // The last row of the list with that GUID ("{...}" form); nullptr for an empty text.
    T* GetByGUID(const QString& aGUID) const
    {
        if (aGUID.isEmpty())
            return nullptr;
        const QUuid id(aGUID);
        if (id.isNull() && !objects_.empty())
            throw EyufDatabaseError(QStringLiteral("'%1' is not a valid GUID").arg(aGUID));
        for (auto it = objects_.rbegin(); it != objects_.rend(); ++it)
            if ((*it)->GUID() == id)
                return it->get();
        return nullptr;
    }

    // A new row (new GUID, T's defaults) appended to the list.
    T* AddObject()
    {
        objects_.push_back(std::make_unique<T>(database_));
        return objects_.back().get();
    }
    // A new row that the caller owns (not in the list).
    std::unique_ptr<T> NewObject() const { return std::make_unique<T>(database_); }

protected:
    TyufDatabase* database_;
    std::unique_ptr<TyufQuery> sql_;
    List objects_;
};

// A table object without a list; Save and Insert leave the row's Modified flag alone.
class TyufDatabaseObject {
public:
    explicit TyufDatabaseObject(TyufDatabase* aDatabase)
        : database_(aDatabase), sql_(std::make_unique<TyufQuery>(&aDatabase->Connection()))
    {
    }
    virtual ~TyufDatabaseObject() = default;
    TyufQuery& SQL() { return *sql_; }

    // T::PrepareOpen, T::OrderBy, then opens the query; the caller walks the records.
    template <class T>
    bool Open()
    {
        T::PrepareOpen(*sql_);
        T::OrderBy(*sql_);
        return sql_->Open();
    }
    virtual void Save(TyufDBComponent* aObject)
    {
        if (aObject)
            detail::saveRow(*sql_, *aObject, false);
    }
    virtual void Insert(TyufDBComponent* aObject)
    {
        if (aObject)
            detail::insertRow(*sql_, *aObject, false);
    }
    virtual void Delete(TyufDBComponent* aObject)
    {
        if (aObject)
            aObject->Delete(*sql_);
    }
    virtual void Close() { sql_->Close(); }

protected:
    TyufDatabase* database_;
    std::unique_ptr<TyufQuery> sql_;
};

} // namespace yuf
