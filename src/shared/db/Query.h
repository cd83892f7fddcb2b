#pragma once
// One SQL statement (the system's TyufQuery): a small builder for the SQL text whose values
// always travel as named parameters (":NAME"), typed field and parameter access that never fails
// on a missing field, the rule that empty values are written as NULL, and an Open that survives
// one dropped connection.
//
// QtSql has no editable result set, so Open reads the whole result into a row buffer. Edit /
// Append / the setters change the current row in the buffer, and Post writes it back: an UPDATE of
// the changed columns found by the table's key columns, or an INSERT. The table is the first one
// after "from" in the SQL text; its key columns and column sizes come from the schema description
// (Schema.h). Field names given to Where/OrderBy come from code only and must be identifiers.

#include "shared/db/Schema.h"

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <QDateTime>
#include <QVariant>

#include <cstdint>
#include <limits>
#include <vector>

namespace yuf {

class TyufDatabase;
class TyufDatabaseConnection;

enum class TyufDataSetState { dsInactive, dsBrowse, dsEdit, dsInsert };

// Days since 30 December 1899 (0 = no date).
using TDateTime = double;
// Converts between TDateTime and a date-time without time zone, by the one day-count conversion
// of shared/util/DateTime.h (before 30 December 1899 the fraction still counts forward).
QDateTime DateTimeFromDays(TDateTime days);
TDateTime DaysFromDateTime(const QDateTime& dt);

class TyufQuery {
public:
    explicit TyufQuery(TyufDatabaseConnection* connection);
    ~TyufQuery();
    TyufQuery(const TyufQuery&) = delete;
    TyufQuery& operator=(const TyufQuery&) = delete;

    TyufDatabaseConnection* DatabaseConnection() const { return connection_; }
    TyufDatabase* Database() const;

    // ---- SQL text ----
    void SetText(const QString& value);
    QString GetText() const { return lines_.join("\r\n"); }
    void Clear();
    void AddLine(const QString& value);
    int WhereCount() const { return whereCount_; }
    void SetWhereCount(int value) { whereCount_ = value; }
    void Where(const QString& aFieldName, bool aValue, bool aDoAnd = true);
    void Where(const QString& aFieldName, int aValue, bool aDoAnd = true, bool aRequired = false);
    void WhereDateTime(const QString& aFieldName, TDateTime aValue, bool aDoAnd = true, bool aRequired = false);
    void Where(const QString& aFieldName, const QString& aValue, bool aDoAnd = true, bool aRequired = false,
               bool aDoLike = false);
    void Where(const QString& aFieldName, const char* aValue, bool aDoAnd = true, bool aRequired = false,
               bool aDoLike = false)
    {
        Where(aFieldName, QString::fromUtf8(aValue), aDoAnd, aRequired, aDoLike);
    }
    void WhereIsNull(const QString& aFieldName, bool aNot = false, bool aDoAnd = true);
    void OrderBy(const QString& aFieldName, bool Ascending = true);
    // Appends a term written by code (an expression such as "upper(NAME)") to the order-by list.
    void OrderByTerm(const QString& aTerm);
    void SetTimeout(int seconds) { timeout_ = seconds; }
    int GetTimeout() const { return timeout_; }

    // ---- running ----
    // Runs the SELECT and fills the buffer. A failure is retried once after reconnecting;
    // false when that fails too (LastError holds the first error). A failure to reconnect raises.
    bool Open();
    void Close();
    bool Active() const { return state_ != TyufDataSetState::dsInactive; }
    // Runs a statement that returns no rows; the number of rows affected. Raises on error.
    int ExecSQL();

    // ---- moving and editing ----
    void First();
    void Next();
    void Prior();
    bool Eof() const;
    bool IsEmpty() const;
    int RecordCount() const { return int(rows_.size()); }
    int RecNo() const { return cur_; }
    // Makes record `recNo` (0-based) the current one.
    void MoveTo(int recNo);
    TyufDataSetState State() const { return state_; }
    // Moves to the first record whose fields equal the values (texts optionally without regard to case).
    bool Locate(const QStringList& keyFields, const QVariantList& keyValues, bool caseInsensitive = false);
    // Edit state on the current record, or a new appended record when there is none.
    void Edit();
    void Append();
    void Insert() { Append(); }
    // Writes the record being edited (UPDATE of the changed columns, or INSERT); raises on error
    // and then stays in its editing state.
    void Post();
    void Cancel();
    // Deletes the current record from the table and the buffer.
    void Delete();

    // ---- fields ----
    int FieldCount() const { return int(columns_.size()); }
    QString FieldName(int index) const { return columns_.at(index).name; }
    // Index of the field; -1 when missing. An exact name (without regard to case) wins; otherwise
    // the last field "prefix.name" whose part after the first "." equals the name.
    int FindField(const QString& aFieldName) const;
    bool FieldExists(const QString& name) const { return FindField(name) >= 0; }
    void FieldClear(const QString& name);
    int FieldSize(const QString& name) const;
    bool FieldIsNull(const QString& name) const;

    QString GetFieldAsString(const QString& name) const;
    int GetFieldAsInteger(const QString& name) const;
    std::int64_t GetFieldAsInt64(const QString& name) const;
    double GetFieldAsFloat(const QString& name) const;
    double GetFieldAsCurrency(const QString& name) const;
    TDateTime GetFieldAsDateTime(const QString& name) const;
    bool GetFieldAsBoolean(const QString& name) const;
    QVariant GetFieldAsVariant(const QString& name) const;
    QByteArray GetFieldAsBytes(const QString& name) const;

    void SetFieldAsString(const QString& name, const QString& value);
    // Never NULL: an empty text is written as ''.
    void SetFieldAsStringReq(const QString& name, const QString& value);
    void SetFieldAsInteger(const QString& name, int value);
    void SetFieldAsInt64(const QString& name, std::int64_t value);
    void SetFieldAsFloat(const QString& name, double value);
    void SetFieldAsCurrency(const QString& name, double value);
    void SetFieldAsDateTime(const QString& name, TDateTime value);
    void SetFieldAsVariant(const QString& name, const QVariant& value);
    void SetFieldAsBoolean(const QString& name, bool value);
    void SetFieldAsIntegerReq(const QString& name, int value);
    void SetFieldAsFloatReq(const QString& name, double value);
    void SetFieldAsBytes(const QString& name, const QByteArray& value);

    // ---- parameters (named ":NAME" in the text, without regard to case) ----
    bool ParamExists(const QString& name) const;
    int ParamCount() const;
    QStringList ParamNames() const;
    void SetParamAsString(const QString& name, const QString& value);
    void SetParamAsInteger(const QString& name, int value);
    void SetParamAsInt64(const QString& name, std::int64_t value);
    void SetParamAsFloat(const QString& name, double value);  // 0 is sent as NULL
    void SetParamAsDatetime(const QString& name, TDateTime value);
    void SetParamNull(const QString& name);
    // Raise EyufDatabaseError when the text has no parameter of that name.
    QVariant ParamByName(const QString& name) const;
    QString GetParamAsString(const QString& name) const;
    int GetParamAsInteger(const QString& name) const;
    double GetParamAsFloat(const QString& name) const;
    TDateTime GetParamAsDatetime(const QString& name) const;

    // ---- errors ----
    // The stored provider message of the last failed open, emptied by reading it.
    QString LastError();
    bool InErrorState() const { return !lastError_.isEmpty(); }

private:
    struct Column {
        QString name;
        db::FieldKind kind = db::FieldKind::Unknown;
        int size = 0;
        QString tableColumn;  // column of the written table; empty when not one of its columns
    };
    void setParam(const QString& name, const QVariant& value);
    void parseParams() const;
    QString positionalSql(QVariantList& values) const;
    void runSelect();
    const QVariant* currentValue(int field) const;
    QVariant& editValue(int field);
    void ensureEditing();
    void write(int field, const QVariant& value);
    QVariant bindValue(int field, const QVariant& value) const;
    // The condition that finds the current row by the key values it was read with, those values
    // appended to `values`; `action` ("write", "delete") names the operation in its errors.
    QString currentRowKeyCondition(const QString& action, QVariantList& values) const;
    void checkIdentifier(const QString& name) const;

    TyufDatabaseConnection* connection_;
    QStringList lines_;
    int whereCount_ = 0;
    int orderByCount_ = 0;
    int timeout_ = 600;
    QString lastError_;
    // parameters: values by upper-case name; names in text order (parsed lazily)
    std::vector<std::pair<QString, QVariant>> params_;
    mutable bool paramsParsed_ = false;
    mutable QStringList paramOrder_;  // every occurrence, upper case
    // buffer
    QString table_;
    const db::TableDef* tableDef_ = nullptr;
    std::vector<Column> columns_;
    std::vector<std::vector<QVariant>> rows_;
    int cur_ = -1;
    TyufDataSetState state_ = TyufDataSetState::dsInactive;
    std::vector<QVariant> edit_;
    std::vector<bool> changed_;
};

} // namespace yuf
