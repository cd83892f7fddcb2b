/*
 * Builds SQL text with named parameters, runs it over a TyufDatabaseConnection and holds the whole
 * result in memory as rows that can be walked and edited. Named parameters become positional marks
 * just before execution. Open reads the rows and matches the columns to the description of the
 * table; a field setter then copies the current row into edit_ and marks what changed, and Post
 * writes only those columns back, finding the row by its key. Field getters see edit_ while an
 * edit or insert is under way and the stored row otherwise. Moving to another row posts a pending
 * edit first.
 */
#include "shared/db/Query.h"

#include "shared/db/Database.h"
#include "shared/db/DatabaseConnection.h"
#include "shared/db/DatabaseError.h"
#include "shared/db/DbLog.h"
#include "shared/util/DateTime.h"

#include <QDateTime>
#include <QRegularExpression>
#include <QSqlField>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QTimeZone>

#include <cmath>

namespace yuf {

using db::FieldKind;

namespace {

// Day zero of TDateTime: 1.5 is noon on 31 December 1899. Held in UTC so that no change to summer
// time enters the arithmetic.
const QDateTime& epoch()
{
    static const QDateTime e(QDate(1899, 12, 30), QTime(0, 0), Qt::UTC);
    return e;
}

// Cuts spaces and all characters below them, such as tabs and line ends, from both ends; those
// inside the text stay. A text of nothing else gives an empty one.
QString trimControl(const QString& s)
{
    int b = 0, e = int(s.size());
    while (b < e && s[b].unicode() <= ' ')
        ++b;
    while (e > b && s[e - 1].unicode() <= ' ')
        --e;
    return s.mid(b, e - b);
}

// Turns what a driver delivers for a date into days: date values, texts, or numbers that are days
// already. Null and unreadable text give 0, which SetFieldAsDateTime in turn stores as null.
double variantToDays(const QVariant& v)
{
    if (v.isNull() || !v.isValid())
        return 0;
    if (v.metaType().id() == QMetaType::QDateTime)
        return DaysFromDateTime(v.toDateTime());
    if (v.metaType().id() == QMetaType::QDate)
        return DaysFromDateTime(QDateTime(v.toDate(), QTime(0, 0), Qt::UTC));
    if (v.metaType().id() == QMetaType::QString) {
        QString s = v.toString().trimmed();
        bool ok = false;
        // A plain number in text form counts as days, so it is tried before the date formats: 2.25
        // is 06:00 on 1 January 1900.
        const double d = s.toDouble(&ok);
        if (ok)
            return d;
        // Makes 2024-05-01 10:00:00.000 into 2024-05-01T10:00:00.000 for the ISO parser. The
        // digits are taken as written, without any zone.
        s.replace(' ', 'T');
        if (s.endsWith('Z'))
            s.chop(1);
        QDateTime dt = QDateTime::fromString(s, Qt::ISODateWithMs);
        if (!dt.isValid())
            dt = QDateTime::fromString(s, Qt::ISODate);
        return dt.isValid() ? DaysFromDateTime(dt) : 0;
    }
    return v.toDouble();
}

std::int64_t currencyUnits(double v) { return std::llround(v * 10000.0); }

// Serves result columns that the table description does not know, such as computed ones. Bool
// counts as Integer, in line with the 0 and 1 that SetFieldAsBoolean writes.
FieldKind kindOfMeta(int id)
{
    switch (id) {
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::Short:
    case QMetaType::UShort:
    case QMetaType::Bool:
        return FieldKind::Integer;
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
        return FieldKind::Int64;
    case QMetaType::Double:
    case QMetaType::Float:
        return FieldKind::Float;
    case QMetaType::QDateTime:
    case QMetaType::QDate:
        return FieldKind::DateTime;
    case QMetaType::QByteArray:
        return FieldKind::Blob;
    case QMetaType::QString:
        return FieldKind::String;
    default:
        return FieldKind::Unknown;
    }
}

// The type a null is bound with, so that the driver still learns the kind of the column. A
// DateTime falls under the default and is bound as a null text.
QMetaType metaOfKind(FieldKind k)
{
    switch (k) {
    case FieldKind::Integer: return QMetaType(QMetaType::Int);
    case FieldKind::Int64: return QMetaType(QMetaType::LongLong);
    case FieldKind::Float:
    case FieldKind::Currency: return QMetaType(QMetaType::Double);
    case FieldKind::Blob: return QMetaType(QMetaType::QByteArray);
    default: return QMetaType(QMetaType::QString);
    }
}

// Allows one qualifier at most: a.NAME passes, a.b.c does not. The builder puts names into the SQL
// as they are, which is why they are checked first.
const QRegularExpression& identRe()
{
    static const QRegularExpression re(QStringLiteral("^[A-Za-z_][A-Za-z0-9_]*(\\.[A-Za-z_][A-Za-z0-9_]*)?$"));
    return re;
}

// A text cut to a string column's size (UTF-16 units), never between the halves of a surrogate
// pair; other columns and unsized ones take it whole.
QString fitToColumn(const QString& value, FieldKind kind, int size)
{
    if (size <= 0 || kind != FieldKind::String || value.size() <= size)
        return value;
    // With size 3 and a text of two letters followed by an emoji, the third unit is the first half
    // of the emoji, so the cut moves back to 2.
    int cut = size;
    if (value[cut - 1].isHighSurrogate())
        --cut;
    return value.left(cut);
}

} // namespace

// When the days cannot be converted to milliseconds the result is an invalid QDateTime.
QDateTime DateTimeFromDays(TDateTime days)
{
    const auto ms = MillisecondsFromDays(days);
    return ms ? epoch().addMSecs(*ms) : QDateTime();
}

// Takes date and clock time as shown and relabels them as UTC before measuring, so a local 10:00
// counts as 10:00 in any zone.
TDateTime DaysFromDateTime(const QDateTime& dt)
{
    if (!dt.isValid())
        return 0;
    const QDateTime naive(dt.date(), dt.time(), Qt::UTC);
    return DaysFromMilliseconds(epoch().msecsTo(naive));
}

TyufQuery::TyufQuery(TyufDatabaseConnection* connection) : connection_(connection) {}

TyufQuery::~TyufQuery() = default;

TyufDatabase* TyufQuery::Database() const { return connection_ ? connection_->Database() : nullptr; }

// ---------------------------------------------------------------- SQL text

void TyufQuery::SetText(const QString& value)
{
    // Rows and columns belong to the former text, so they go with it.
    Close();
    lines_ = value.isEmpty() ? QStringList() : value.split('\n');
    for (QString& l : lines_)
        if (l.endsWith('\r'))
            l.chop(1);
    // The counters start over, so the next Where writes the word where again. A text that already
    // has such a clause at its end must not be extended with these methods.
    whereCount_ = 0;
    orderByCount_ = 0;
    params_.clear();
    paramsParsed_ = false;
}

void TyufQuery::Clear() { SetText(QString()); }

// Only asks for the parameters to be parsed again. Values set earlier are kept by name and still
// apply.
void TyufQuery::AddLine(const QString& value)
{
    lines_ << value;
    paramsParsed_ = false;
}

void TyufQuery::checkIdentifier(const QString& name) const
{
    if (!identRe().match(name).hasMatch())
        throw EyufDatabaseError(QStringLiteral("\"%1\" is not a column name").arg(name));
}

// If the text already has a parameter named after the column, only its value is set; otherwise a
// condition is added. False then adds nothing, so it means no filter rather than = 0. True for
// ACTIVE on a fresh text adds where ACTIVE = :ACTIVE.
void TyufQuery::Where(const QString& aFieldName, bool aValue, bool aDoAnd)
{
    checkIdentifier(aFieldName);
    if (ParamExists(aFieldName)) {
        setParam(aFieldName, aValue ? 1 : 0);
        return;
    }
    if (!aValue)
        return;
    // The first condition opens the clause and ignores aDoAnd. Later ones are joined without
    // brackets, so SQL binds and before or.
    AddLine(whereCount_ == 0 ? " where " : (aDoAnd ? " and " : " or "));
    ++whereCount_;
    AddLine(aFieldName + " = :" + aFieldName);
    setParam(aFieldName, 1);
}

// Here 0 means no filter, unless aRequired is set or the parameter already exists; then the
// comparison with 0 is really made.
void TyufQuery::Where(const QString& aFieldName, int aValue, bool aDoAnd, bool aRequired)
{
    checkIdentifier(aFieldName);
    if (ParamExists(aFieldName)) {
        setParam(aFieldName, aValue);
        return;
    }
    if (!aRequired && aValue == 0)
        return;
    AddLine(whereCount_ == 0 ? " where " : (aDoAnd ? " and " : " or "));
    ++whereCount_;
    AddLine(aFieldName + " = :" + aFieldName);
    setParam(aFieldName, aValue);
}

// The days are bound as a date-time value. Zero without aRequired adds no condition.
void TyufQuery::WhereDateTime(const QString& aFieldName, TDateTime aValue, bool aDoAnd, bool aRequired)
{
    checkIdentifier(aFieldName);
    if (ParamExists(aFieldName)) {
        setParam(aFieldName, DateTimeFromDays(aValue));
        return;
    }
    if (!aRequired && aValue == 0)
        return;
    AddLine(whereCount_ == 0 ? " where " : (aDoAnd ? " and " : " or "));
    ++whereCount_;
    AddLine(aFieldName + " = :" + aFieldName);
    setParam(aFieldName, DateTimeFromDays(aValue));
}

// aDoLike makes the added condition a prefix search: abc is bound as abc%. An empty value without
// aRequired adds nothing.
void TyufQuery::Where(const QString& aFieldName, const QString& aValue, bool aDoAnd, bool aRequired, bool aDoLike)
{
    checkIdentifier(aFieldName);
    if (ParamExists(aFieldName)) {
        setParam(aFieldName, aValue);
        return;
    }
    if (!aRequired && aValue.isEmpty())
        return;
    AddLine(whereCount_ == 0 ? " where " : (aDoAnd ? " and " : " or "));
    ++whereCount_;
    AddLine(aFieldName + (aDoLike ? " like :" : " = :") + aFieldName);
    setParam(aFieldName, aDoLike ? aValue + "%" : aValue);
}

void TyufQuery::WhereIsNull(const QString& aFieldName, bool aNot, bool aDoAnd)
{
    checkIdentifier(aFieldName);
    if (ParamExists(aFieldName)) {
        setParam(aFieldName, QVariant());
        return;
    }
    AddLine(whereCount_ == 0 ? " where " : (aDoAnd ? " and " : " or "));
    ++whereCount_;
    AddLine(QStringLiteral("(") + (aNot ? "not " : "") + aFieldName + " is null)");
}

void TyufQuery::OrderBy(const QString& aFieldName, bool Ascending)
{
    checkIdentifier(aFieldName);
    OrderByTerm(aFieldName + (Ascending ? "" : " desc"));
}

// The term enters the SQL unchecked, unlike a name given to OrderBy, so it must come from the
// program itself. Conditions have to be added before the first ordering, since lines are only ever
// appended.
void TyufQuery::OrderByTerm(const QString& aTerm)
{
    if (orderByCount_ == 0)
        AddLine("order by");
    AddLine(orderByCount_ == 0 ? aTerm : ", " + aTerm);
    ++orderByCount_;
}

// ---------------------------------------------------------------- parameters

void TyufQuery::parseParams() const
{
    // Parsed on demand and remembered until the text changes. paramOrder_ holds a name, in upper
    // case, once for every place where it occurs.
    if (paramsParsed_)
        return;
    paramOrder_.clear();
    const QString sql = lines_.join('\n');
    const int n = int(sql.size());
    for (int i = 0; i < n; ++i) {
        const QChar c = sql[i];
        // A colon inside quotes names no parameter. A doubled quote is read as the end of one text
        // and the start of the next, which comes to the same.
        if (c == '\'' || c == '"') {
            for (++i; i < n && sql[i] != c; ++i) {
            }
            continue;
        }
        if (c == '-' && i + 1 < n && sql[i + 1] == '-') {
            while (i < n && sql[i] != '\n')
                ++i;
            continue;
        }
        // The name must start with a letter or underscore, and the colon must not follow another
        // one, so the PostgreSQL cast x::int stays whole.
        if (c == ':' && i + 1 < n && (sql[i + 1].isLetter() || sql[i + 1] == '_') && (i == 0 || sql[i - 1] != ':')) {
            int j = i + 1;
            while (j < n && (sql[j].isLetterOrNumber() || sql[j] == '_'))
                ++j;
            paramOrder_ << sql.mid(i + 1, j - i - 1).toUpper();
            // The loop's own step then lands on the first character after the name.
            i = j - 1;
        }
    }
    paramsParsed_ = true;
}

// Appends one value per mark in order of appearance, so A = :X or B = :X becomes A = ? or B = ?
// with the value of X twice. The rules for quotes, comments and colons must stay the same as in
// parseParams, or the two would disagree on what a parameter is.
QString TyufQuery::positionalSql(QVariantList& values) const
{
    parseParams();
    QString out;
    const QString sql = lines_.join('\n');
    const int n = int(sql.size());
    const bool sqlite = connection_->Dialect() == SqlDialect::SQLite;
    for (int i = 0; i < n; ++i) {
        const QChar c = sql[i];
        if (c == '\'' || c == '"') {
            const int start = i;
            for (++i; i < n && sql[i] != c; ++i) {
            }
            out += sql.mid(start, i - start + 1);
            continue;
        }
        if (c == '-' && i + 1 < n && sql[i + 1] == '-') {
            const int start = i;
            while (i < n && sql[i] != '\n')
                ++i;
            out += sql.mid(start, i - start + 1);
            continue;
        }
        if (c == ':' && i + 1 < n && (sql[i + 1].isLetter() || sql[i + 1] == '_') && (i == 0 || sql[i - 1] != ':')) {
            int j = i + 1;
            while (j < n && (sql[j].isLetterOrNumber() || sql[j] == '_'))
                ++j;
            const QString name = sql.mid(i + 1, j - i - 1).toUpper();
            QVariant v;
            for (const auto& p : params_)
                if (p.first == name)
                    v = p.second;
            // SQLite has no date type, so it gets text of fixed width, which also sorts in time
            // order; the other dialects get a real date-time.
            if (v.metaType().id() == QMetaType::QDateTime && !v.isNull()) {
                const QDateTime dt = v.toDateTime();
                v = sqlite ? QVariant(dt.toString("yyyy-MM-dd HH:mm:ss.zzz")) : QVariant(dt);
            }
            // A parameter that was never set, or was set to null, is bound as a null text.
            if (!v.isValid())
                v = QVariant(QMetaType(QMetaType::QString));
            values << v;
            out += '?';
            i = j - 1;
            continue;
        }
        out += c;
    }
    return out;
}

bool TyufQuery::ParamExists(const QString& name) const
{
    parseParams();
    return paramOrder_.contains(name.toUpper());
}

int TyufQuery::ParamCount() const { return int(ParamNames().size()); }

// Gives each name once, in the order of first appearance.
QStringList TyufQuery::ParamNames() const
{
    parseParams();
    QStringList out;
    for (const QString& n : paramOrder_)
        if (!out.contains(n))
            out << n;
    return out;
}

// Keeps one value per upper-case name. It does not ask whether the text has such a parameter; the
// SetParam methods do that first and ignore unknown names.
void TyufQuery::setParam(const QString& name, const QVariant& value)
{
    const QString key = name.toUpper();
    for (auto& p : params_) {
        if (p.first == key) {
            p.second = value;
            return;
        }
    }
    params_.emplace_back(key, value);
}

void TyufQuery::SetParamAsString(const QString& name, const QString& value)
{
    if (ParamExists(name))
        setParam(name, value);
}

void TyufQuery::SetParamAsInteger(const QString& name, int value)
{
    if (ParamExists(name))
        setParam(name, value);
}

void TyufQuery::SetParamAsInt64(const QString& name, std::int64_t value)
{
    if (ParamExists(name))
        setParam(name, qlonglong(value));
}

// Zero is stored as a null of type double, while the integer setters keep their 0.
void TyufQuery::SetParamAsFloat(const QString& name, double value)
{
    if (ParamExists(name))
        setParam(name, value == 0 ? QVariant(QMetaType(QMetaType::Double)) : QVariant(value));
}

void TyufQuery::SetParamAsDatetime(const QString& name, TDateTime value)
{
    if (ParamExists(name))
        setParam(name, DateTimeFromDays(value));
}

void TyufQuery::SetParamNull(const QString& name)
{
    if (ParamExists(name))
        setParam(name, QVariant());
}

// A name the text does not have throws. A parameter without a value gives an invalid QVariant,
// which the typed getters turn into empty text or zero.
QVariant TyufQuery::ParamByName(const QString& name) const
{
    if (!ParamExists(name))
        throw EyufDatabaseError(QStringLiteral("Parameter '%1' not found").arg(name));
    const QString key = name.toUpper();
    for (const auto& p : params_)
        if (p.first == key)
            return p.second;
    return {};
}

QString TyufQuery::GetParamAsString(const QString& name) const { return ParamByName(name).toString(); }
int TyufQuery::GetParamAsInteger(const QString& name) const { return ParamByName(name).toInt(); }
double TyufQuery::GetParamAsFloat(const QString& name) const { return ParamByName(name).toDouble(); }
TDateTime TyufQuery::GetParamAsDatetime(const QString& name) const { return variantToDays(ParamByName(name)); }

// Reading clears the text, so a second call gives an empty one.
QString TyufQuery::LastError()
{
    QString s = lastError_;
    lastError_.clear();
    return s;
}

// ---------------------------------------------------------------- running

namespace {
// The table a SELECT writes to: the first one named after a "from" of the statement itself, not
// of a sub-select in its column list or conditions ("from ( A a left join B b ...)" gives A).
QString writtenTable(const QString& text)
{
    static const QRegularExpression fromRe(QStringLiteral("\\bfrom[\\s(]+([A-Za-z_][A-Za-z0-9_]*)"),
                                           QRegularExpression::CaseInsensitiveOption);
    auto it = fromRe.globalMatch(text);
    // Depth and quote are carried from match to match, so the text is scanned once. In select
    // (select max(X) from B) from A the first from lies at depth 1 and is passed over; the second,
    // at depth 0, gives A.
    int depth = 0;
    qsizetype scanned = 0;
    QChar quote;
    while (it.hasNext()) {
        const auto m = it.next();
        for (; scanned < m.capturedStart(); ++scanned) {
            const QChar c = text.at(scanned);
            if (!quote.isNull()) {
                if (c == quote)
                    quote = QChar();
            } else if (c == '\'' || c == '"') {
                quote = c;
            } else if (c == '(') {
                ++depth;
            } else if (c == ')') {
                --depth;
            }
        }
        if (depth == 0 && quote.isNull())
            return m.captured(1);
    }
    return {};
}
} // namespace

void TyufQuery::runSelect()
{
    QVariantList values;
    const QString sql = positionalSql(values);
    // The result is read completely into rows_ below, so the cursor is released when q goes at the
    // end of the method.
    auto q = connection_->Execute(sql, values, false);
    table_ = writtenTable(GetText());
    // Without a table description the result can be read, but Post and Delete refuse it.
    tableDef_ = table_.isEmpty() ? nullptr : db::FindTable(table_);
    const QSqlRecord rec = q->record();
    columns_.clear();
    for (int i = 0; i < rec.count(); ++i) {
        Column c;
        c.name = rec.fieldName(i);
        const QSqlField f = rec.field(i);
        // A column reported as A.NAME is looked up in the description as NAME.
        const QString bare = c.name.contains('.') ? c.name.mid(c.name.indexOf('.') + 1) : c.name;
        const db::ColumnDef* def = tableDef_ ? tableDef_->column(bare) : nullptr;
        // tableColumn is what makes a column writable. A column not found in the description keeps
        // the driver's type and an empty tableColumn, so Post leaves it out.
        if (def) {
            c.kind = def->kind;
            c.size = def->size;
            c.tableColumn = def->name;
        } else {
            c.kind = kindOfMeta(f.metaType().id());
            c.size = c.kind == FieldKind::String && f.length() > 0 ? f.length() : 0;
        }
        columns_.push_back(c);
    }
    rows_.clear();
    const int nc = int(columns_.size());
    while (q->next()) {
        std::vector<QVariant> row(nc);
        for (int i = 0; i < nc; ++i)
            row[i] = q->value(i);
        rows_.push_back(std::move(row));
    }
    // With -1 for an empty result Eof holds at once.
    cur_ = rows_.empty() ? -1 : 0;
    state_ = TyufDataSetState::dsBrowse;
    edit_.clear();
    changed_.clear();
}

// A failing statement gives false rather than an exception, with its text left for LastError.
// Connecting lies outside the try blocks and can still throw.
bool TyufQuery::Open()
{
    Close();
    if (!connection_->Active())
        connection_->Connect();
    try {
        runSelect();
        lastError_.clear();
        return true;
    } catch (const EyufDatabaseError& e) {
        lastError_ = e.message();
    }
    // Inside a transaction there is no second try: a reconnect would lose the work done so far,
    // and the repeated statement would run outside the transaction.
    if (connection_->InTransaction()) {
        db::log("TyufQuery.Open: " + lastError_);
        return false;
    }
    // The server may have dropped the connection: reconnect once and try again.
    connection_->Disconnect();
    connection_->Connect();
    if (!connection_->Active())
        return false;
    try {
        runSelect();
        return true;
    } catch (const EyufDatabaseError& e) {
        db::log("TyufQuery.Open: " + e.message());
        return false;
    }
}

// Drops an unposted change without writing it. Text and parameter values stay, so Open can run the
// same query again.
void TyufQuery::Close()
{
    state_ = TyufDataSetState::dsInactive;
    rows_.clear();
    columns_.clear();
    edit_.clear();
    changed_.clear();
    cur_ = -1;
}

// Unlike Open it throws on failure and does not try again, as a repeated write could take effect
// twice. The result is the driver's count of affected rows.
int TyufQuery::ExecSQL()
{
    if (!connection_->Active())
        connection_->Connect();
    QVariantList values;
    const QString sql = positionalSql(values);
    auto q = connection_->Execute(sql, values, true);
    return q->numRowsAffected();
}

// ---------------------------------------------------------------- moving and editing

void TyufQuery::First()
{
    // The moving methods post a pending edit first. If that throws, the position is unchanged and
    // the edit is still open.
    if (state_ == TyufDataSetState::dsEdit || state_ == TyufDataSetState::dsInsert)
        Post();
    cur_ = rows_.empty() ? -1 : 0;
}

void TyufQuery::Next()
{
    if (state_ == TyufDataSetState::dsEdit || state_ == TyufDataSetState::dsInsert)
        Post();
    // cur_ can reach the row count, one past the last row, which is where Eof holds, and goes no
    // further.
    if (cur_ < int(rows_.size()))
        ++cur_;
}

void TyufQuery::Prior()
{
    if (state_ == TyufDataSetState::dsEdit || state_ == TyufDataSetState::dsInsert)
        Post();
    // From past the end this comes back to the last row.
    if (cur_ > 0)
        --cur_;
}

void TyufQuery::MoveTo(int recNo)
{
    if (state_ == TyufDataSetState::dsEdit || state_ == TyufDataSetState::dsInsert)
        Post();
    // Records count from 0. A pending edit has already been posted when a wrong number throws.
    if (recNo < 0 || recNo >= int(rows_.size()))
        throw EyufDatabaseError(QStringLiteral("No record %1").arg(recNo));
    cur_ = recNo;
}

bool TyufQuery::Eof() const { return cur_ < 0 || cur_ >= int(rows_.size()); }

// A pending insert counts as a row although rows_ does not have it yet.
bool TyufQuery::IsEmpty() const { return rows_.empty() && state_ != TyufDataSetState::dsInsert; }

// Searches the rows in memory from the first one, wherever the current row is, and compares values
// as text, so the number 5 matches the text 5. Without a match the current row stays. An unknown
// key field throws.
bool TyufQuery::Locate(const QStringList& keyFields, const QVariantList& keyValues, bool caseInsensitive)
{
    if (state_ == TyufDataSetState::dsEdit || state_ == TyufDataSetState::dsInsert)
        Post();
    std::vector<int> idx;
    for (const QString& f : keyFields) {
        const int i = FindField(f);
        if (i < 0)
            throw EyufDatabaseError(QStringLiteral("Field '%1' not found").arg(f));
        idx.push_back(i);
    }
    const auto cs = caseInsensitive ? Qt::CaseInsensitive : Qt::CaseSensitive;
    for (int r = 0; r < int(rows_.size()); ++r) {
        bool all = true;
        for (int k = 0; k < int(idx.size()) && all; ++k) {
            const QVariant& v = rows_[r][idx[k]];
            const QVariant& want = keyValues.value(k);
            // Null matches only null. A value missing from keyValues comes back as an invalid
            // QVariant and so counts as null.
            if (v.isNull() || want.isNull())
                all = v.isNull() == want.isNull();
            else
                all = v.toString().compare(want.toString(), cs) == 0;
        }
        if (all) {
            cur_ = r;
            return true;
        }
    }
    return false;
}

// Works on a copy of the row, so Cancel has only to drop it. An edit or insert already under way
// simply goes on, and with no current row an insert is started instead.
void TyufQuery::Edit()
{
    if (state_ == TyufDataSetState::dsEdit || state_ == TyufDataSetState::dsInsert)
        return;
    if (state_ == TyufDataSetState::dsInactive)
        throw EyufDatabaseError(QStringLiteral("Cannot edit a closed query"));
    if (cur_ < 0 || cur_ >= int(rows_.size())) {
        Append();
        return;
    }
    state_ = TyufDataSetState::dsEdit;
    edit_ = rows_[cur_];
    changed_.assign(columns_.size(), false);
}

// The new row lives only in edit_ until Post adds it to rows_. Its fields start as null and
// unmarked, so columns that are never set are left to the defaults of the table.
void TyufQuery::Append()
{
    if (state_ == TyufDataSetState::dsEdit || state_ == TyufDataSetState::dsInsert)
        Post();
    if (state_ == TyufDataSetState::dsInactive)
        throw EyufDatabaseError(QStringLiteral("Cannot append to a closed query"));
    state_ = TyufDataSetState::dsInsert;
    edit_.assign(columns_.size(), QVariant());
    changed_.assign(columns_.size(), false);
}

// The state changes only after the statement has succeeded. On an exception the buffer is kept, so
// the caller can correct it and post again, or Cancel.
void TyufQuery::Post()
{
    if (state_ != TyufDataSetState::dsEdit && state_ != TyufDataSetState::dsInsert)
        return;
    if (!tableDef_)
        throw EyufDatabaseError(QStringLiteral("Cannot write the record: no description of table \"%1\"").arg(table_));
    const bool inserting = state_ == TyufDataSetState::dsInsert;
    QStringList cols;
    QVariantList values;
    for (int i = 0; i < int(columns_.size()); ++i) {
        // Columns that were not set, or that the table description does not have, are not sent.
        if (!changed_[i] || columns_[i].tableColumn.isEmpty())
            continue;
        cols << columns_[i].tableColumn;
        values << bindValue(i, edit_[i]);
    }
    if (inserting) {
        QString sql;
        if (cols.isEmpty()) {
            // An insert without any value still creates a row, and SQL has its own form for that.
            sql = "INSERT INTO " + tableDef_->name + " DEFAULT VALUES";
        } else {
            QStringList marks;
            for (int i = 0; i < int(cols.size()); ++i)
                marks << "?";
            sql = "INSERT INTO " + tableDef_->name + " (" + cols.join(", ") + ") VALUES (" + marks.join(", ") + ")";
        }
        connection_->Execute(sql, values, true);
        // The row goes to the end of the result, whatever the order by says. Values filled in by
        // the database, such as defaults, show only after the next Open.
        rows_.push_back(edit_);
        cur_ = int(rows_.size()) - 1;
    } else {
        if (!cols.isEmpty()) {
            QStringList sets;
            for (const QString& c : cols)
                sets << c + " = ?";
            // Adds the key values after those of the SET part, matching the order of the marks.
            // They come from the row as it was read, so a changed key still finds its row: ID
            // changed from 5 to 6 binds 6, then 5.
            const QString where = currentRowKeyCondition(QStringLiteral("write"), values);
            const QString sql = "UPDATE " + tableDef_->name + " SET " + sets.join(", ") + " WHERE " + where;
            auto q = connection_->Execute(sql, values, true);
            // No row was hit, for instance because it was deleted or its key was changed
            // meanwhile. The edit stays open.
            if (q->numRowsAffected() == 0)
                throw EyufDatabaseError(QStringLiteral("Row cannot be located for updating in table %1").arg(table_));
        }
        rows_[cur_] = edit_;
    }
    state_ = TyufDataSetState::dsBrowse;
    edit_.clear();
    changed_.clear();
}

// Names the current row by all key columns, taken from rows_ and not from edit_, and appends the
// values to those already there. A key column missing from the result throws, since a shorter
// condition could hit other rows as well.
QString TyufQuery::currentRowKeyCondition(const QString& action, QVariantList& values) const
{
    QStringList where;
    for (const QString& k : tableDef_->key) {
        int idx = -1;
        for (int i = 0; i < int(columns_.size()); ++i)
            if (columns_[i].tableColumn.compare(k, Qt::CaseInsensitive) == 0)
                idx = i;
        if (idx < 0)
            throw EyufDatabaseError(
                QStringLiteral("Cannot %1 the record: the result lacks the key column %2").arg(action, k));
        const QVariant& orig = rows_[cur_][idx];
        // In SQL = does not match null, so a null key part needs IS NULL and binds no value.
        if (orig.isNull()) {
            where << k + " IS NULL";
        } else {
            where << k + " = ?";
            values << bindValue(idx, orig);
        }
    }
    if (where.isEmpty())
        throw EyufDatabaseError(QStringLiteral("Cannot %1 the record: table %2 has no key").arg(action, table_));
    return where.join(" AND ");
}

// rows_ and cur_ were not touched by the edit or insert, so the row that was current before is
// current again.
void TyufQuery::Cancel()
{
    if (state_ != TyufDataSetState::dsEdit && state_ != TyufDataSetState::dsInsert)
        return;
    state_ = TyufDataSetState::dsBrowse;
    edit_.clear();
    changed_.clear();
}

// During an insert only the new row is dropped, which the table has never seen. During an edit the
// changes are dropped and the stored row is deleted.
void TyufQuery::Delete()
{
    if (state_ == TyufDataSetState::dsInsert) {
        Cancel();
        return;
    }
    Cancel();
    if (Eof())
        throw EyufDatabaseError(QStringLiteral("Cannot delete: no current record"));
    if (!tableDef_)
        throw EyufDatabaseError(QStringLiteral("Cannot delete the record: no description of table \"%1\"").arg(table_));
    QVariantList values;
    const QString where = currentRowKeyCondition(QStringLiteral("delete"), values);
    connection_->Execute("DELETE FROM " + tableDef_->name + " WHERE " + where, values, true);
    rows_.erase(rows_.begin() + cur_);
    // After the erase cur_ already stands on the following row. Only when the last one went does
    // it step back, or become -1 when none is left.
    if (cur_ >= int(rows_.size()))
        cur_ = rows_.empty() ? -1 : int(rows_.size()) - 1;
}

// ---------------------------------------------------------------- fields

int TyufQuery::FindField(const QString& aFieldName) const
{
    // The full name is tried first, ignoring case, and the first match wins. Only then is the name
    // compared with the part after a dot, with exact case and the last match winning, so NAME
    // finds A.NAME.
    for (int i = 0; i < int(columns_.size()); ++i)
        if (columns_[i].name.compare(aFieldName, Qt::CaseInsensitive) == 0)
            return i;
    int found = -1;
    for (int i = 0; i < int(columns_.size()); ++i) {
        const int dot = int(columns_[i].name.indexOf('.'));
        if (dot >= 0 && columns_[i].name.mid(dot + 1) == aFieldName)
            found = i;
    }
    return found;
}

// Points into edit_ or rows_ and is null without a current row. A write can replace the value or
// start an edit, so the pointer must not be used after one.
const QVariant* TyufQuery::currentValue(int field) const
{
    if (state_ == TyufDataSetState::dsEdit || state_ == TyufDataSetState::dsInsert)
        return &edit_[field];
    if (cur_ >= 0 && cur_ < int(rows_.size()))
        return &rows_[cur_][field];
    return nullptr;
}

// Lets a setter be called on a row that is only being browsed; without a current row this starts
// an insert.
void TyufQuery::ensureEditing()
{
    if (state_ != TyufDataSetState::dsEdit && state_ != TyufDataSetState::dsInsert)
        Edit();
}

// The setters come here only when the value differs, so setting equal values starts no edit and
// causes no UPDATE.
void TyufQuery::write(int field, const QVariant& value)
{
    ensureEditing();
    edit_[field] = value;
    changed_[field] = true;
}

// Brings a value to the kind of its column, so the text 12 set on an integer column is sent as the
// number 12. A null carries the kind in its type.
QVariant TyufQuery::bindValue(int field, const QVariant& value) const
{
    const FieldKind k = columns_[field].kind;
    if (value.isNull() || !value.isValid())
        return QVariant(metaOfKind(k));
    switch (k) {
    case FieldKind::Integer: return value.toInt();
    case FieldKind::Int64: return value.toLongLong();
    case FieldKind::Float:
    case FieldKind::Currency: return value.toDouble();
    case FieldKind::Blob: return value.toByteArray();
    case FieldKind::DateTime: {
        // Text, day numbers and date-time values all pass through days, so they reach the database
        // in one form.
        const QDateTime dt = DateTimeFromDays(variantToDays(value));
        if (connection_->Dialect() == SqlDialect::SQLite)
            return dt.toString("yyyy-MM-dd HH:mm:ss.zzz");
        return dt;
    }
    default: return value;
    }
}

// An unknown name is ignored, as in the field setters, and a field that is already null starts no
// edit.
void TyufQuery::FieldClear(const QString& name)
{
    const int i = FindField(name);
    if (i < 0)
        return;
    const QVariant* cur = currentValue(i);
    if (cur && cur->isNull())
        return;
    write(i, QVariant());
}

// 0 stands both for an unknown field and for a column without a size.
int TyufQuery::FieldSize(const QString& name) const
{
    const int i = FindField(name);
    return i < 0 ? 0 : columns_[i].size;
}

bool TyufQuery::FieldIsNull(const QString& name) const
{
    const int i = FindField(name);
    if (i < 0)
        return true;
    const QVariant* v = currentValue(i);
    return !v || v->isNull();
}

// The typed getters build on this one and turn an unknown field, a null or a missing row into
// empty text, zero or no bytes.
QVariant TyufQuery::GetFieldAsVariant(const QString& name) const
{
    const int i = FindField(name);
    if (i < 0)
        return {};
    const QVariant* v = currentValue(i);
    return v ? *v : QVariant();
}

QString TyufQuery::GetFieldAsString(const QString& name) const
{
    const QVariant v = GetFieldAsVariant(name);
    if (v.isNull())
        return {};
    // The ends are trimmed on reading only; the string setters compare and store the text
    // untrimmed.
    return trimControl(v.toString());
}

int TyufQuery::GetFieldAsInteger(const QString& name) const
{
    const QVariant v = GetFieldAsVariant(name);
    return v.isNull() ? 0 : int(v.toLongLong());
}

std::int64_t TyufQuery::GetFieldAsInt64(const QString& name) const
{
    const QVariant v = GetFieldAsVariant(name);
    return v.isNull() ? 0 : v.toLongLong();
}

double TyufQuery::GetFieldAsFloat(const QString& name) const
{
    const QVariant v = GetFieldAsVariant(name);
    return v.isNull() ? 0.0 : v.toDouble();
}

// Rounds to four decimals, so 0.30000000000000004 comes out as 0.3.
double TyufQuery::GetFieldAsCurrency(const QString& name) const
{
    return double(currencyUnits(GetFieldAsFloat(name))) / 10000.0;
}

TDateTime TyufQuery::GetFieldAsDateTime(const QString& name) const { return variantToDays(GetFieldAsVariant(name)); }

bool TyufQuery::GetFieldAsBoolean(const QString& name) const { return GetFieldAsInteger(name) != 0; }

QByteArray TyufQuery::GetFieldAsBytes(const QString& name) const { return GetFieldAsVariant(name).toByteArray(); }

// Empty text is stored as null; the Req form keeps it as an empty text. The value is cut to the
// column first, so a long text whose cut form is already stored starts no edit.
void TyufQuery::SetFieldAsString(const QString& name, const QString& value)
{
    const int i = FindField(name);
    if (i < 0)
        return;
    const QString v = fitToColumn(value, columns_[i].kind, columns_[i].size);
    const QVariant* cur = currentValue(i);
    const bool isNull = !cur || cur->isNull();
    if (v.isEmpty()) {
        if (!isNull)
            write(i, QVariant());
        return;
    }
    if (isNull || cur->toString() != v)
        write(i, v);
}

void TyufQuery::SetFieldAsStringReq(const QString& name, const QString& value)
{
    const int i = FindField(name);
    if (i < 0)
        return;
    const QString v = fitToColumn(value, columns_[i].kind, columns_[i].size);
    const QVariant* cur = currentValue(i);
    // A null QString can reach the database as NULL, so it is replaced by an empty one.
    if (!cur || cur->isNull() || cur->toString() != v)
        write(i, QVariant(v.isNull() ? QString("") : v));
}

void TyufQuery::SetFieldAsInteger(const QString& name, int value) { SetFieldAsInt64(name, value); }

// Zero stands for no value and is stored as null; SetFieldAsIntegerReq keeps the 0.
void TyufQuery::SetFieldAsInt64(const QString& name, std::int64_t value)
{
    const int i = FindField(name);
    if (i < 0)
        return;
    const QVariant* cur = currentValue(i);
    const bool isNull = !cur || cur->isNull();
    if (value == 0) {
        if (!isNull)
            write(i, QVariant());
        return;
    }
    if (isNull || cur->toLongLong() != value)
        write(i, QVariant(qlonglong(value)));
}

void TyufQuery::SetFieldAsIntegerReq(const QString& name, int value)
{
    const int i = FindField(name);
    if (i < 0)
        return;
    const QVariant* cur = currentValue(i);
    if (!cur || cur->isNull() || cur->toLongLong() != value)
        write(i, QVariant(value));
}

// Uses the Req form because false has to be stored as 0, not as null.
void TyufQuery::SetFieldAsBoolean(const QString& name, bool value) { SetFieldAsIntegerReq(name, value ? 1 : 0); }

void TyufQuery::SetFieldAsFloat(const QString& name, double value)
{
    const int i = FindField(name);
    if (i < 0)
        return;
    const QVariant* cur = currentValue(i);
    const bool isNull = !cur || cur->isNull();
    // Zero and NaN both become null.
    if (value == 0 || std::isnan(value)) {
        if (!isNull)
            write(i, QVariant());
        return;
    }
    if (isNull || cur->toDouble() != value)
        write(i, QVariant(value));
}

void TyufQuery::SetFieldAsFloatReq(const QString& name, double value)
{
    const int i = FindField(name);
    if (i < 0)
        return;
    // Stored as 0, and replaced before the comparison: NaN differs from every value, itself
    // included, and would be written each time.
    if (std::isnan(value))
        value = 0;
    const QVariant* cur = currentValue(i);
    if (!cur || cur->isNull() || cur->toDouble() != value)
        write(i, QVariant(value));
}

void TyufQuery::SetFieldAsCurrency(const QString& name, double value)
{
    const int i = FindField(name);
    if (i < 0)
        return;
    const QVariant* cur = currentValue(i);
    const bool isNull = !cur || cur->isNull();
    // Comparing in ten-thousandths ignores noise in the last digits: 0.1 + 0.2 equals a stored
    // 0.3. An amount such as 0.00004 rounds to zero units and becomes null.
    const std::int64_t units = currencyUnits(value);
    if (units == 0) {
        if (!isNull)
            write(i, QVariant());
        return;
    }
    if (isNull || currencyUnits(cur->toDouble()) != units)
        write(i, QVariant(double(units) / 10000.0));
}

void TyufQuery::SetFieldAsDateTime(const QString& name, TDateTime value)
{
    const int i = FindField(name);
    if (i < 0)
        return;
    const QVariant* cur = currentValue(i);
    const bool isNull = !cur || cur->isNull();
    // Zero means no date, so a moment at or before the epoch is stored as null.
    if (value <= 0 || std::isnan(value)) {
        if (!isNull)
            write(i, QVariant());
        return;
    }
    // Compared in whole milliseconds, because the same moment read back from text can differ from
    // the given days in the last bits of the double.
    if (isNull || MillisecondsFromDays(variantToDays(*cur)) != MillisecondsFromDays(value))
        write(i, QVariant(DateTimeFromDays(value)));
}

// The value is kept in the type it comes in; bindValue converts it to the kind of the column when
// the row is posted.
void TyufQuery::SetFieldAsVariant(const QString& name, const QVariant& value)
{
    const int i = FindField(name);
    if (i < 0)
        return;
    const QVariant* cur = currentValue(i);
    const bool isNull = !cur || cur->isNull();
    if (value.isNull() || !value.isValid()) {
        if (!isNull)
            write(i, QVariant());
        return;
    }
    if (isNull || *cur != value)
        write(i, value);
}

// An empty array is stored as null, so afterwards it cannot be told from a missing one.
void TyufQuery::SetFieldAsBytes(const QString& name, const QByteArray& value)
{
    const int i = FindField(name);
    if (i < 0)
        return;
    const QVariant* cur = currentValue(i);
    const bool isNull = !cur || cur->isNull();
    if (value.isEmpty()) {
        if (!isNull)
            write(i, QVariant());
        return;
    }
    if (isNull || cur->toByteArray() != value)
        write(i, QVariant(value));
}

} // namespace yuf
