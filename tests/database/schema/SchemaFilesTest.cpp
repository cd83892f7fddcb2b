// The schema holds the tables and columns of the table classes, also those an older template
// lacked; key columns are never NULL. (That both files agree is checked with the files.)
#include "shared/db/Schema.h"

#include <gtest/gtest.h>

using namespace yuf;
using namespace yuf::db;

// The tables and columns the older template lacked, and the spellings the tables keep.
TEST(DatabaseSchemaFiles, HoldsTheNewerTablesAndColumnsWithKeysNeverNull)
{
    const std::vector<std::pair<const char*, const char*>> needed = {
        {"DEVICE_TYPE_SETTINGS", "DVTS_USE_SENSOR_SPEED"}, {"TP_ANAL_REPEAT_SPRINTS", "TARS_TIME_BETWEEN_AVG_MS"},
        {"DATA_SOURCE", "DVTS_ID"}, {"BIN_ZONE", "ANL_ID"}, {"ANALYZE_DEF", "ANL_SPEED_ZONE_HID"},
        {"ANALYZE_DEF", "ANL_RS_MIN_SPRINT_CAT"}, {"TP_ANALYZED", "TA_BMLQ_KNEE_RIGHT"},
        {"DATASETS", "DTS_POSITION_SENSETIVITY"}, {"DATASETS", "DTS_HB_SENSETIVITY"},
        {"TRANSPONDERS", "TP_USE_SENSOR_SPEED"}, {"PLAYER", "PLR_SYNC_DATE"}, {"TEAMS", "TEAM_MUT_DATE"},
        {"AVAILABLE_TRANSPONDERS", "ATP_ASI_BLUETOOTH_NAME"}, {"MEASUREMENT_PITCH", "MPT_SYSTEM_TYPE"},
        {"EXERCISE_TYPES", "EXT_ACTIVE"}, {"CATEGORIES", "CAT_MIN_DURATION_2"},
        {"PLAYER_GAMESPEED", "PGS_CALCULATED_WITH"}, {"EXERCISES", "EXR_FIELD_WIDTH_MM"},
        {"PREPARE_RECORDING", "PRC_ROAMING_PITCH_IDS"}, {"SECTORS", "DTS_ID"}, {"LAPS", "DTS_ID"},
        {"GRP_ANALYZED", "GA_ID"}, {"BALL_POSS_TEAM", "BPS_ID"}, {"BALL_POSS_TRANS_ACTION", "BPS_ID"},
        {"TP_BATTERY_STATE", "TBS_STATE"}, {"PLAYER_IMAGE", "PRI_MUT_DATE"}, {"TP_AGIL_SPLIT", "TGS_MAX_DECEL"}};
    for (const auto& [table, column] : needed) {
        const TableDef* t = FindTable(table);
        ASSERT_NE(t, nullptr) << table;
        EXPECT_NE(t->column(column), nullptr) << table << "." << column;
    }
    EXPECT_EQ(FindTable("AVAILABLE_TRANSPONDERS")->column("ATP_ASI_DEVICE_ID")->kind, FieldKind::Int64);
    EXPECT_EQ(FindTable("PREPARE_RECORDING")->column("PRC_ROAMING_PITCH_IDS")->size, 150);
    EXPECT_EQ(FindTable("TP_ANAL_HEATMAP")->column("TAH_IMAGE")->kind, FieldKind::Blob);
    EXPECT_EQ(FindTable("EVENTDATA")->column("EVT_DESCRIPTION")->kind, FieldKind::Memo);

    for (const auto& t : ParseSchemaText(QString::fromUtf8(embeddedSchemaText(SqlDialect::PostgreSQL))))
        for (const QString& k : t.key)
            EXPECT_TRUE(t.column(k) && t.column(k)->notNull) << t.name.toStdString() << "." << k.toStdString();
}
