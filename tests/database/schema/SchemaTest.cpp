// A new database on every backend holds the whole described schema (read back from the
// database's own catalogue through its command-line tool), its indexes and its seed rows.
#include "database/support/ScratchDatabase.h"

#include "shared/db/Schema.h"

#include <QRegularExpression>

#include <map>
#include <set>

using namespace yuf;
using namespace yuf::test;

namespace {

using SchemaTest = DatabaseTest;

// The expectation comes from the SQLite schema text on both backends, so a PostgreSQL run also
// shows up any table, column, kind or size on which the created database departs from that text.
std::vector<db::TableDef> described()
{
    return db::ParseSchemaText(QString::fromUtf8(db::embeddedSchemaText(SqlDialect::SQLite)));
}

// Turns a type name from the database's catalogue into the field kind the schema parser would give
// it. The two backends spell types differently, hence the two lists. A name in neither list
// becomes Unknown, so the comparison with the described kind fails instead of letting a new type
// pass unnoticed.
db::FieldKind kindOfCatalogType(Backend b, const QString& type)
{
    const QString t = type.toLower();
    if (b == Backend::SQLite) {
        // SQLite reports a type as it was declared, size included, as in "varchar(150)", so only
        // the beginning can be compared.
        if (t.startsWith("varchar"))
            return db::FieldKind::String;
        if (t == "text")
            return db::FieldKind::Memo;
        if (t == "bigint")
            return db::FieldKind::Int64;
        if (t == "integer" || t == "smallint")
            return db::FieldKind::Integer;
        if (t == "double precision")
            return db::FieldKind::Float;
        if (t == "timestamp")
            return db::FieldKind::DateTime;
        if (t == "blob")
            return db::FieldKind::Blob;
        return db::FieldKind::Unknown;
    }
    if (t == "character varying")
        return db::FieldKind::String;
    if (t == "text")
        return db::FieldKind::Memo;
    if (t == "bigint")
        return db::FieldKind::Int64;
    if (t == "integer" || t == "smallint")
        return db::FieldKind::Integer;
    if (t == "double precision")
        return db::FieldKind::Float;
    // The information schema spells this out as "timestamp without time zone" or "timestamp with
    // time zone"; the prefix takes both.
    if (t.startsWith("timestamp"))
        return db::FieldKind::DateTime;
    if (t == "bytea")
        return db::FieldKind::Blob;
    return db::FieldKind::Unknown;
}

} // namespace

TEST_P(SchemaTest, NewDatabaseHoldsEveryDescribedColumnWithItsTypeAndSize)
{
    // Both queries must give four columns. SQLite has no separate size column, so a literal 0
    // stands there; PostgreSQL has NULL as the length of types that are not character types, which
    // coalesce turns into 0.
    const Backend b = GetParam();
    // table|column|type|size as the database itself reports them
    const QStringList rows = Scratch().Cli(
        b == Backend::SQLite
            ? "select m.name, p.name, p.type, 0 from sqlite_master m join pragma_table_info(m.name) p "
              "where m.type = 'table'"
            : "select table_name, column_name, data_type, coalesce(character_maximum_length, 0) "
              "from information_schema.columns where table_schema = current_schema()");
    // Names are upper-cased on both sides because PostgreSQL folds unquoted names to lower case
    // while SQLite keeps them as written.
    std::map<QString, std::map<QString, std::pair<QString, int>>> catalog;
    for (const QString& r : rows) {
        const QStringList f = r.split('|');
        ASSERT_EQ(f.size(), 4) << r.toStdString();
        int size = f[3].toInt();
        static const QRegularExpression sizeRe(QStringLiteral("\\((\\d+)\\)"));
        const auto m = sizeRe.match(f[2]);
        // A size inside the type text wins over the fourth column: "varchar(150)" with 0 gives
        // 150, while "text" keeps its 0. PostgreSQL's "character varying" has no parentheses, so
        // there the fourth column counts.
        if (m.hasMatch())
            size = m.captured(1).toInt();
        catalog[f[0].toUpper()][f[1].toUpper()] = {f[2], size};
    }
    const auto tables = described();
    // Together with the column count below, this catches what the database has too much; the loops
    // by themselves would find only what it lacks.
    EXPECT_EQ(catalog.size(), tables.size());
    for (const auto& t : tables) {
        SCOPED_TRACE(t.name.toStdString());
        const auto it = catalog.find(t.name.toUpper());
        ASSERT_NE(it, catalog.end());
        EXPECT_EQ(it->second.size(), t.columns.size());
        for (const auto& c : t.columns) {
            const auto col = it->second.find(c.name.toUpper());
            ASSERT_NE(col, it->second.end()) << c.name.toStdString();
            EXPECT_EQ(kindOfCatalogType(b, col->second.first), c.kind) << c.name.toStdString();
            EXPECT_EQ(col->second.second, c.size) << c.name.toStdString();
        }
    }
}

// Session tables are found by DTS_ID, result tables by TA_ID and preparation tables by PRC_ID:
// their key begins with that column or an index does.
TEST_P(SchemaTest, LookupColumnsAreIndexed)
{
    const Backend b = GetParam();
    // SQLite lists the first column of an index directly as seqno 0. PostgreSQL gives the whole
    // CREATE INDEX statement, from which the expression below takes the first name after a
    // parenthesis: "... USING btree (dts_id, tp_id)" gives dts_id.
    const QStringList rows = Scratch().Cli(
        b == Backend::SQLite
            ? "select m.name, ii.name from sqlite_master m join pragma_index_list(m.name) il "
              "join pragma_index_info(il.name) ii where m.type = 'table' and ii.seqno = 0"
            : "select tablename, indexdef from pg_indexes where schemaname = current_schema()");
    // Only the leading column is kept, since an index on (TP_ID, DTS_ID) is little help to a
    // search by DTS_ID alone.
    std::set<std::pair<QString, QString>> leading;  // (table, first indexed column)
    static const QRegularExpression firstCol(QStringLiteral("\\(\\s*([A-Za-z_0-9]+)"));
    for (const QString& r : rows) {
        const QStringList f = r.split('|');
        ASSERT_EQ(f.size(), 2);
        const QString col = b == Backend::SQLite ? f[1] : firstCol.match(f[1]).captured(1);
        leading.insert({f[0].toUpper(), col.toUpper()});
    }
    int checked = 0;
    for (const auto& t : described()) {
        for (const char* col : {"DTS_ID", "TA_ID", "PRC_ID"}) {
            // A table with both DTS_ID and TA_ID is checked for each of them. PRC_ID counts only
            // in tables whose name begins with PREPARE_.
            if (!t.column(col) || (QString(col) == "PRC_ID" && !t.name.startsWith("PREPARE_")))
                continue;
            ++checked;
            // The described key is looked at as well as the indexes, because an SQLite INTEGER
            // PRIMARY KEY is the row id itself and does not appear in the index list.
            const bool byKey = !t.key.isEmpty() && t.key.first().compare(col, Qt::CaseInsensitive) == 0;
            EXPECT_TRUE(byKey || leading.count({t.name.toUpper(), QString(col)}))
                << t.name.toStdString() << " is not indexed on " << col;
        }
    }
    // Without this lower bound the test would pass on an empty description, having checked
    // nothing.
    EXPECT_GT(checked, 30);
}

// Rows the system reads but never writes come with every new database, once.
TEST_P(SchemaTest, SeedRowsComeOnceAndKeysContinueAfterThem)
{
    // Round 0 looks at the database as the fixture made it, round 1 after a second CreateSchema.
    // The same numbers in both show that the seed rows are neither doubled nor lost.
    for (int round = 0; round < 2; ++round) {
        SCOPED_TRACE(round);
        if (round == 1)
            Db()->CreateSchema();  // set up again over an existing database
        EXPECT_EQ(Scratch().CliScalar("select count(*) from DATASET_TYPES where DT_ACTIVE = 1"), "3");
        // The ids from -1 to 26 are 28 numbers, so 28 rows with distinct ids leave no gap.
        EXPECT_EQ(Scratch().CliScalar("select count(*), min(DSC_ID), max(DSC_ID) from DATA_SOURCE"), "28|-1|26");
        // Counts the sources whose DVTS_ID has no settings row; none may be left pointing nowhere.
        EXPECT_EQ(Scratch().CliScalar("select count(*) from DATA_SOURCE d where not exists "
                                      "(select 1 from DEVICE_TYPE_SETTINGS s where s.DVTS_ID = d.DVTS_ID)"),
                  "0");
        EXPECT_EQ(Scratch().CliScalar("select count(*) from ANALYZE_DEF where ANL_ACTIVE = 1 and ANL_TYPE > 0"), "1");
    }
    // Where a seed row holds id 1 the next key must be 2, or the first row added would collide
    // with it. The names are those GetNextValue takes, not always the table's: the tables are
    // DEVICE_TYPE_SETTINGS and AVAILABLE_TRANSPONDERS.
    EXPECT_EQ(Db()->GetNextValue("ANALYZE_DEF"), 2);
    EXPECT_EQ(Db()->GetNextValue("DEVICE_TYPES_SETTINGS"), 2);
    EXPECT_EQ(Db()->GetNextValue("AVAILABLE_TRANSPONDER"), 1);
}

YUF_DATABASE_BACKENDS(SchemaTest);
