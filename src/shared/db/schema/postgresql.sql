-- Schema of a PostgreSQL server database. Same tables, columns and sizes as sqlite.sql; every
-- statement can run again on an existing database (IF NOT EXISTS, CREATE OR REPLACE).
--
-- Types: INTEGER, BIGINT, SMALLINT (Booleans as 0/1), VARCHAR(n), TEXT (no size), DOUBLE PRECISION,
-- NUMERIC(19,4) (currency), TIMESTAMP, BYTEA.

CREATE TABLE IF NOT EXISTS SETTINGS (
    SET_TYPE     INTEGER NOT NULL,
    ANL_ID       INTEGER NOT NULL,
    SET_GROUP    VARCHAR(50) NOT NULL DEFAULT '',
    SET_SECTION  VARCHAR(50) NOT NULL,
    SET_IDENT    VARCHAR(50) NOT NULL,
    SET_VALUE    VARCHAR(250),
    PRIMARY KEY (SET_TYPE, SET_GROUP, ANL_ID, SET_SECTION, SET_IDENT)
);

CREATE TABLE IF NOT EXISTS SEQUENCES (
    SQ_TABLE     VARCHAR(255) NOT NULL,
    SQ_VALUE     INTEGER NOT NULL DEFAULT 0,
    PRIMARY KEY (SQ_TABLE)
);

-- ---- datasets and what belongs to one session (keyed by DTS_ID) ----------------------------------

CREATE TABLE IF NOT EXISTS DATASET_TYPES (
    DT_ID                        INTEGER NOT NULL,
    DT_DESCRIPTION               VARCHAR(50),
    DT_ACTIVE                    SMALLINT,
    PRIMARY KEY (DT_ID)
);

CREATE TABLE IF NOT EXISTS DATASETS (
    DTS_ID                       INTEGER NOT NULL,
    DTS_GUID                     VARCHAR(38),
    DTS_RECORD_DATE              TIMESTAMP,
    DTS_FILE_LOCATION            VARCHAR(255),
    TEAM_ID                      INTEGER,
    TEAM_EXTERNAL_ID             VARCHAR(50),
    TEAM_SYSTEM_ID               VARCHAR(50),
    DT_ID                        INTEGER,
    DTS_POWERFACTOR              DOUBLE PRECISION,
    DSC_ID                       INTEGER,
    DTS_POSITION_FILTER          INTEGER,
    DTS_POSITION_SENSETIVITY     INTEGER,
    DTS_SPEED_FRAME_INTERVAL_MS  INTEGER,
    DTS_MAX_POWER_WKG            DOUBLE PRECISION,
    DTS_ACCEL_FRAME_INTERVAL_MS  INTEGER,
    DTS_HB_FRAME_INTERVAL_MS     INTEGER,
    DTS_HB_SENSETIVITY           INTEGER,
    DTS_LIVEDATA                 SMALLINT,
    DTS_RECORDING                SMALLINT,
    DTS_POSITION_INTERVAL        INTEGER,
    DTS_FIRST_JEP_TIME_MS        INTEGER,
    DTS_ANALYSED_DT              TIMESTAMP,
    DTS_WEATHER                  VARCHAR(50),
    DTS_TEMPERATURE              INTEGER,
    DTS_HUMIDITY                 INTEGER,
    DTS_SURFACE                  VARCHAR(50),
    DTS_WIND_SPEED               DOUBLE PRECISION,
    DTS_WIND_DIRECTION           INTEGER,
    DTS_CLOUDS                   INTEGER,
    DTS_BEGIN_TRAINING           TIMESTAMP,
    DTS_END_TRAINING             TIMESTAMP,
    DTS_EXTERNAL_ID              VARCHAR(25),
    DTS_MATCH_TYPE               VARCHAR(50),
    DTS_COMPETITION_ID           VARCHAR(50),
    DTS_COMPETITION_NAME         VARCHAR(50),
    DTS_COMPETITION_SYM          VARCHAR(50),
    DTS_MATCH_DAY                INTEGER,
    DTS_COUNTRY                  VARCHAR(50),
    DTS_SEASON_ID                VARCHAR(50),
    DTS_SEASON_NAME              VARCHAR(50),
    PRIMARY KEY (DTS_ID)
);
CREATE INDEX IF NOT EXISTS IX_DATASETS_LIVEDATA ON DATASETS (DTS_LIVEDATA, DTS_RECORDING);

CREATE TABLE IF NOT EXISTS TRANSPONDERS (
    DTS_ID                       INTEGER NOT NULL,
    TP_ID                        INTEGER NOT NULL,
    PLR_ID                       INTEGER,
    TP_ATHLETE_NAME              VARCHAR(255),
    TP_REMARK                    VARCHAR(255),
    TP_VEST_ID                   VARCHAR(15),
    TP_MAX_HB                    DOUBLE PRECISION,
    TP_MAX_SPEED                 DOUBLE PRECISION,
    TP_MAX_ACCEL                 DOUBLE PRECISION,
    TP_MAX_DECEL                 DOUBLE PRECISION,
    TP_COLOR                     INTEGER,
    TP_EXTERNAL_ID               VARCHAR(25),
    TP_SHIRTNUMBER               INTEGER,
    PLR_SYSTEM_ID                VARCHAR(50),
    TP_SPEED_FRAME_INTERVAL      INTEGER,
    TP_POSITION_SENSITIVITY      INTEGER,
    TP_POSITION_ALGORITHM        INTEGER,
    TP_USE_SENSOR_SPEED          SMALLINT,
    TP_ACCEL_FRAME_INTERVAL      INTEGER,
    PRIMARY KEY (DTS_ID, TP_ID)
);
CREATE INDEX IF NOT EXISTS IX_TRANSPONDERS_PLR_ID ON TRANSPONDERS (PLR_ID);

CREATE TABLE IF NOT EXISTS EXERCISES (
    DTS_ID                       INTEGER NOT NULL,
    EXR_ID                       INTEGER NOT NULL,
    EXR_NAME                     VARCHAR(255),
    ACT_ID                       INTEGER,
    EXT_ID                       INTEGER,
    EXS_ID                       INTEGER,
    EXR_DURATION_MS              INTEGER,
    EXR_BEGINTIME_MS             INTEGER,
    EXR_ENDTIME_MS               INTEGER,
    EXR_FIELD_LENGTH_MM          INTEGER,
    EXR_FIELD_WIDTH_MM           INTEGER,
    EXR_REMARK                   VARCHAR(255),
    EXR_RESULT                   VARCHAR(15),
    AGL_ID                       INTEGER,
    EXN_ID                       INTEGER,
    TT_ID                        INTEGER,
    PRIMARY KEY (DTS_ID, EXR_ID)
);

CREATE TABLE IF NOT EXISTS PARTS (
    DTS_ID                       INTEGER NOT NULL,
    EXR_ID                       INTEGER NOT NULL,
    PRT_ID                       INTEGER NOT NULL,
    PRT_NAME                     VARCHAR(255),
    PRT_BEGINTIME_MS             INTEGER,
    PRT_ENDTIME_MS               INTEGER,
    PRT_DURATION_MS              INTEGER,
    PRT_RESTTIME_IN_MS           INTEGER,
    PRT_DIMENSIONS               VARCHAR(50),
    PRIMARY KEY (DTS_ID, EXR_ID, PRT_ID)
);

CREATE TABLE IF NOT EXISTS GROUPS (
    DTS_ID                       INTEGER NOT NULL,
    GRP_ID                       INTEGER NOT NULL,
    GRP_NAME                     VARCHAR(255),
    GRP_PLAY_DIRECTION           INTEGER,
    GRP_SCORE                    INTEGER,
    TEAM_ID                      INTEGER,
    GRP_EXTERNAL_ID              VARCHAR(25),
    TEAM_SYSTEM_ID               VARCHAR(50),
    PRIMARY KEY (DTS_ID, GRP_ID)
);

CREATE TABLE IF NOT EXISTS MARKERS (
    MRK_GUID                     VARCHAR(38) NOT NULL,
    DTS_ID                       INTEGER,
    EXR_ID                       INTEGER,
    PRT_ID                       INTEGER,
    MRK_TIMESTAMP_MS             INTEGER,
    MRK_JEP_TIME_MS              INTEGER,
    MRK_TYPE                     INTEGER,
    MRK_DESCRIPTION              VARCHAR(50),
    PRIMARY KEY (MRK_GUID)
);
CREATE INDEX IF NOT EXISTS IX_MARKERS_DTS_ID ON MARKERS (DTS_ID);

CREATE TABLE IF NOT EXISTS CLOCK (
    DTS_ID                       INTEGER NOT NULL,
    CLK_ID                       INTEGER NOT NULL,
    CLK_PERIOD                   INTEGER,
    CLK_DTSTIME_START_MS         INTEGER,
    CLK_DTSTIME_END_MS           INTEGER,
    CLK_GAMETIME_START_SEC       INTEGER,
    CLK_GAMETIME_END_SEC         INTEGER,
    CLK_RUNNING                  SMALLINT,
    CLK_HOME_SCORE               INTEGER,
    CLK_GUEST_SCORE              INTEGER,
    PRIMARY KEY (DTS_ID, CLK_ID)
);

-- Older session tables that are only removed with their dataset.
CREATE TABLE IF NOT EXISTS SECTORS (
    DTS_ID                       INTEGER NOT NULL,
    TP_ID                        INTEGER NOT NULL,
    SEC_NR                       INTEGER NOT NULL,
    PRIMARY KEY (DTS_ID, TP_ID, SEC_NR)
);

CREATE TABLE IF NOT EXISTS LAPS (
    DTS_ID                       INTEGER NOT NULL,
    TP_ID                        INTEGER NOT NULL,
    LAP_NR                       INTEGER NOT NULL,
    PRIMARY KEY (DTS_ID, TP_ID, LAP_NR)
);

-- ---- events ------------------------------------------------------------------------------------

CREATE TABLE IF NOT EXISTS EVENTSOURCE (
    EVTS_ID                      INTEGER NOT NULL,
    EVTS_DESCRIPTION             VARCHAR(50),
    PRIMARY KEY (EVTS_ID)
);

CREATE TABLE IF NOT EXISTS EVENTTYPE (
    EVTT_ID                      INTEGER NOT NULL,
    EVTT_DESCRIPTION             VARCHAR(250),
    EVTT_NAME                    VARCHAR(50),
    EVTS_ID                      INTEGER NOT NULL,
    PRIMARY KEY (EVTS_ID, EVTT_ID)
);

CREATE TABLE IF NOT EXISTS QUALIFIERS (
    QLF_ID                       INTEGER NOT NULL,
    QLF_NAME                     VARCHAR(50),
    QLF_VALUES                   VARCHAR(50),
    QLF_DESCRIPTION              VARCHAR(250),
    EVTS_ID                      INTEGER NOT NULL,
    PRIMARY KEY (EVTS_ID, QLF_ID)
);

CREATE TABLE IF NOT EXISTS EVENTDATA (
    EVT_ID                       INTEGER NOT NULL,
    DTS_ID                       INTEGER,
    EVTT_ID                      INTEGER,
    EVTS_ID                      INTEGER,
    EVT_DESCRIPTION              TEXT,
    EVT_RESULT                   INTEGER,
    EVT_CATEGORY                 INTEGER,
    EVT_ATHLETE_TPID             INTEGER,
    EVT_TARGET_TPID              INTEGER,
    EVT_START_TIME_MS            INTEGER,
    EVT_START_POS_X_IN_M         INTEGER,
    EVT_START_POS_Y_IN_M         INTEGER,
    EVT_START_ZONE               SMALLINT,
    EVT_END_TIME_MS              INTEGER,
    EVT_END_POS_X_IN_M           INTEGER,
    EVT_END_POS_Y_IN_M           INTEGER,
    EVT_END_ZONE                 SMALLINT,
    EVT_DIRECTION_DEG            INTEGER,
    EVT_DIRECTION_TXT            VARCHAR(3),
    GRP_ID                       INTEGER,
    EXR_ID                       INTEGER,
    PRT_ID                       INTEGER,
    EVT_PRT_TIME_MS              INTEGER,
    PRIMARY KEY (EVT_ID)
);
CREATE INDEX IF NOT EXISTS IX_EVENTDATA_DTS_ID ON EVENTDATA (DTS_ID);

CREATE TABLE IF NOT EXISTS EVENT_QUALIFIERS (
    EVT_ID                       INTEGER NOT NULL,
    QLF_ID                       INTEGER NOT NULL,
    EVTT_ID                      INTEGER,
    EQ_VALUE                     VARCHAR(250),
    EVTS_ID                      INTEGER,
    PRIMARY KEY (EVT_ID, QLF_ID)
);

-- ---- athletes and teams ------------------------------------------------------------------------

CREATE TABLE IF NOT EXISTS PLAYER (
    PLR_ID                       INTEGER NOT NULL,
    PLR_FIRSTNAME                VARCHAR(255),
    PLR_LASTNAME                 VARCHAR(255),
    PLR_MIDDLENAME               VARCHAR(50),
    PLR_SHORTNAME                VARCHAR(50),
    PLR_LAST_WEIGHT              DOUBLE PRECISION,
    PLR_LAST_HEIGHT              DOUBLE PRECISION,
    PLR_RECON                    DOUBLE PRECISION,
    PLR_DATE_OF_BIRTH            TIMESTAMP,
    PLR_DEFAULT_TP_ID            INTEGER,
    PLR_DEFAULT_COLOR            INTEGER,
    PLR_SHIRTNUMBER              INTEGER,
    PLR_MAX_SPEED                DOUBLE PRECISION,
    PLR_MAX_ACCELERATION         DOUBLE PRECISION,
    PLR_MAX_DECEL                DOUBLE PRECISION,
    PLR_MAX_HEARTBEAT            INTEGER,
    PLR_DTS_MAX_HB               INTEGER,
    PLR_ROLE                     INTEGER,
    PLR_ACTIVE                   SMALLINT,
    PLR_REGISTRATION_ID          VARCHAR(50),
    PLR_PREFERRED_ARM            INTEGER,
    PLR_SHORTCUT_CHAR            VARCHAR(1),
    PLR_SYSTEM_ID                VARCHAR(50),
    PLR_IMAGE_URL                VARCHAR(250),
    PLR_MUT_DATE                 TIMESTAMP,
    PLR_SYNC_DATE                TIMESTAMP,
    PRIMARY KEY (PLR_ID)
);

CREATE TABLE IF NOT EXISTS PLAYER_IMAGE (
    PLR_ID                       INTEGER NOT NULL,
    PLR_IMAGE                    BYTEA,
    PRI_MUT_DATE                 TIMESTAMP,
    PRIMARY KEY (PLR_ID)
);

CREATE TABLE IF NOT EXISTS PLAYER_EXTERNAL_IDS (
    PLR_ID                       INTEGER NOT NULL,
    DSC_ID                       INTEGER NOT NULL,
    PLR_EXTERNAL_ID              VARCHAR(50),
    PRIMARY KEY (PLR_ID, DSC_ID)
);

CREATE TABLE IF NOT EXISTS PLAYER_GAMESPEED (
    PLR_ID                       INTEGER NOT NULL,
    PGS_TYPE                     INTEGER NOT NULL,
    PGS_ID                       INTEGER NOT NULL,
    PGS_DATE                     TIMESTAMP,
    PGS_5_SEC                    DOUBLE PRECISION,
    PGS_10_SEC                   DOUBLE PRECISION,
    PGS_15_SEC                   DOUBLE PRECISION,
    PGS_30_SEC                   DOUBLE PRECISION,
    PGS_60_SEC                   DOUBLE PRECISION,
    PGS_90_SEC                   DOUBLE PRECISION,
    PGS_2_MIN                    DOUBLE PRECISION,
    PGS_3_MIN                    DOUBLE PRECISION,
    PGS_5_MIN                    DOUBLE PRECISION,
    PGS_10_MIN                   DOUBLE PRECISION,
    PGS_MUT_DATE                 TIMESTAMP,
    PGS_SYNC_DATE                TIMESTAMP,
    PGS_CALCULATED_WITH          TEXT,
    PRIMARY KEY (PLR_ID, PGS_TYPE, PGS_ID)
);

CREATE TABLE IF NOT EXISTS TEAMS (
    TEAM_ID                      INTEGER NOT NULL,
    TEAM_NAME                    VARCHAR(255),
    TEAM_DESCRIPTION             VARCHAR(255),
    CLB_ID                       INTEGER,
    TEAM_ACTIVE                  SMALLINT,
    TEAM_SYSTEM_ID               VARCHAR(50),
    TEAM_MUT_DATE                TIMESTAMP,
    TEAM_SYNC_DATE               TIMESTAMP,
    PRIMARY KEY (TEAM_ID)
);

CREATE TABLE IF NOT EXISTS TEAM_EXTERNAL_IDS (
    TEAM_ID                      INTEGER NOT NULL,
    DSC_ID                       INTEGER NOT NULL,
    TEAM_EXTERNAL_ID             VARCHAR(50),
    PRIMARY KEY (TEAM_ID, DSC_ID)
);

-- Membership history: a row with TP_END_DATE NULL is an open membership. A membership can be
-- closed and opened again on one day, so the table has no key of its own.
CREATE TABLE IF NOT EXISTS TEAM_PLR (
    TEAM_ID                      INTEGER NOT NULL,
    PLR_ID                       INTEGER NOT NULL,
    TP_START_DATE                TIMESTAMP,
    TP_END_DATE                  TIMESTAMP
);
CREATE INDEX IF NOT EXISTS IX_TEAM_PLR_PLR_ID ON TEAM_PLR (PLR_ID, TEAM_ID);

-- ---- prepared recordings (keyed by PRC_ID) and the transponder inventory -----------------------

CREATE TABLE IF NOT EXISTS PREPARE_RECORDING (
    PRC_ID                       INTEGER NOT NULL,
    PRC_DESCRIPTION              VARCHAR(50),
    PRC_ACTIVE                   SMALLINT,
    PRC_FIELDNAME                VARCHAR(50),
    DT_ID                        INTEGER,
    PRC_DATE                     TIMESTAMP,
    PRC_DEFAULT                  SMALLINT,
    PRC_STORE_LIVE_POSITIONS     SMALLINT,
    MPT_ID                       INTEGER,
    PRC_LIVE_VIDEO_COMPILATION   SMALLINT,
    PRC_ROAMING_PITCH_IDS        VARCHAR(150),
    ANL_ID                       INTEGER,
    DSC_ID                       INTEGER,
    PRIMARY KEY (PRC_ID)
);

CREATE TABLE IF NOT EXISTS PREPARE_TRANSPONDER (
    PRC_ID                       INTEGER NOT NULL,
    ATP_ID                       INTEGER NOT NULL,
    TP_ID                        INTEGER,
    PLR_ID                       INTEGER,
    PRC_ATHLETE_NAME             VARCHAR(255),
    PRC_VISIBLE_TO               VARCHAR(50),
    TEAM_ID                      INTEGER,
    PRC_ENABLED                  SMALLINT,
    PRC_SHORTCUT_CHAR            VARCHAR(1),
    PRIMARY KEY (PRC_ID, ATP_ID)
);
CREATE INDEX IF NOT EXISTS IX_PREPARE_TRANSPONDER_ATP_ID ON PREPARE_TRANSPONDER (ATP_ID);

CREATE TABLE IF NOT EXISTS PREPARE_TEAM (
    PRC_ID                       INTEGER NOT NULL,
    TEAM_ID                      INTEGER NOT NULL,
    PRC_COLOR                    INTEGER,
    PRIMARY KEY (PRC_ID, TEAM_ID)
);

CREATE TABLE IF NOT EXISTS PREPARE_SECTION (
    PRC_ID                       INTEGER NOT NULL,
    PRS_ID                       INTEGER NOT NULL,
    PRS_DESCRIPTION              VARCHAR(50),
    PRS_TIME_PRIOR_MS            INTEGER,
    PRIMARY KEY (PRC_ID, PRS_ID)
);

CREATE TABLE IF NOT EXISTS PREPARE_CAMERA (
    PRC_ID                       INTEGER NOT NULL,
    CAM_INDEX                    INTEGER NOT NULL,
    PRS_ID                       INTEGER,
    PCM_ORDER                    INTEGER,
    PCM_LINE_START               VARCHAR(50),
    PCM_LINE_START_DIRECTION     INTEGER,
    PCM_LINE_FINISH              VARCHAR(50),
    PCM_LINE_FINISH_DIRECTION    INTEGER,
    PRIMARY KEY (PRC_ID, CAM_INDEX)
);

CREATE TABLE IF NOT EXISTS PREPARE_EXERCISES (
    PRC_ID                       INTEGER NOT NULL,
    EXN_ID                       INTEGER NOT NULL,
    PRE_ORDER                    INTEGER,
    PRE_EXPECTED_PARTS           INTEGER,
    PRIMARY KEY (PRC_ID, EXN_ID)
);

CREATE TABLE IF NOT EXISTS PREPARE_AGILITY (
    PRC_ID                       INTEGER NOT NULL,
    AGL_ID                       INTEGER NOT NULL,
    PRIMARY KEY (PRC_ID, AGL_ID)
);

CREATE TABLE IF NOT EXISTS AVAILABLE_TRANSPONDERS (
    ATP_ID                       INTEGER NOT NULL,
    ATP_SET_ID                   INTEGER,
    ATP_DESCRIPTION              VARCHAR(50),
    ATP_ANTENNA1_ID              INTEGER,
    ATP_ANTENNA2_ID              INTEGER,
    ATP_ANTENNA3_ID              INTEGER,
    ATP_ANTENNA4_ID              INTEGER,
    ATP_ANTENNAS_VISIBLE         VARCHAR(50),
    ATP_COMBINED                 SMALLINT,
    ATP_ROLE                     INTEGER,
    ATP_FORCE_HOSAND             SMALLINT,
    ATP_NMEA_PORT                INTEGER,
    ATP_NMEA_IP                  VARCHAR(30),
    ATP_MAC_ADDRESS              VARCHAR(20),
    ATP_ASI_DEVICE_ID            BIGINT,
    ATP_ASI_DEVICE_NAME          VARCHAR(100),
    ATP_ASI_SERIAL_NUMBER        VARCHAR(100),
    ATP_ASI_DEVICE_TYPE          VARCHAR(100),
    ATP_ASI_FIRMWARE_VERSION     VARCHAR(100),
    ATP_ASI_HARDWARE_VERSION     VARCHAR(100),
    ATP_ASI_BLUETOOTH_MAC_ADDRESS VARCHAR(100),
    ATP_ASI_BLUETOOTH_NAME       VARCHAR(100),
    DSC_ID                       INTEGER,
    DVTS_ID                      INTEGER,
    PRIMARY KEY (ATP_ID)
);

-- ---- measurement pitches, servers and base stations --------------------------------------------

CREATE TABLE IF NOT EXISTS MEASUREMENT_PITCH (
    MPT_ID                       INTEGER NOT NULL,
    MPT_DESCRIPTION              VARCHAR(30),
    MPT_ACTIVE                   SMALLINT,
    MPT_SYSTEM_TYPE              INTEGER,
    PRIMARY KEY (MPT_ID)
);

CREATE TABLE IF NOT EXISTS MEASUREMENT_SERVER (
    MSR_ID                       INTEGER NOT NULL,
    MSR_DESCRIPTION              VARCHAR(30),
    MSR_IPADDRESS                VARCHAR(30),
    MSR_PORTNUMBER               INTEGER,
    MSR_DEFAULT_PITCH_ID         INTEGER,
    PRIMARY KEY (MSR_ID)
);

CREATE TABLE IF NOT EXISTS MEASUREMENT_SRV_PITCH (
    MSR_ID                       INTEGER NOT NULL,
    MPT_ID                       INTEGER NOT NULL,
    PRIMARY KEY (MSR_ID, MPT_ID)
);

CREATE TABLE IF NOT EXISTS BASESTATIONS (
    BS_ID                        INTEGER NOT NULL,
    MPT_ID                       INTEGER,
    BS_HUB_ID                    INTEGER,
    BS_PORT_ID                   INTEGER,
    BS_IP_ADDRESS                VARCHAR(32),
    BS_X_IN_MM                   INTEGER,
    BS_Y_IN_MM                   INTEGER,
    BS_Z_IN_MM                   INTEGER,
    BS_NORM_VALUE                INTEGER,
    BS_NORM_DATE                 TIMESTAMP,
    PRIMARY KEY (BS_ID)
);
CREATE INDEX IF NOT EXISTS IX_BASESTATIONS_MPT_ID ON BASESTATIONS (MPT_ID);

CREATE TABLE IF NOT EXISTS BS_VALUES (
    BS_ID                        INTEGER NOT NULL,
    BSV_ID                       INTEGER NOT NULL,
    BSV_DATE                     TIMESTAMP,
    BSV_DBVALUE                  INTEGER,
    BSV_FAILED                   SMALLINT,
    PRIMARY KEY (BS_ID, BSV_ID)
);

CREATE TABLE IF NOT EXISTS TP_BATTERY_STATE (
    TBS_ANTENNA_ID               INTEGER NOT NULL,
    TBS_DATETIME_S               INTEGER NOT NULL,
    TBS_VOLTAGE_MV               INTEGER,
    TBS_STATE                    INTEGER,
    PRIMARY KEY (TBS_ANTENNA_ID, TBS_DATETIME_S)
);

-- ---- devices and data sources ------------------------------------------------------------------

CREATE TABLE IF NOT EXISTS DEVICE_TYPE_SETTINGS (
    DVTS_ID                      INTEGER NOT NULL,
    DVTS_DESCRIPTION             VARCHAR(50),
    DVTS_ACTIVE                  SMALLINT,
    DVTS_SPEED_FRAME_INTERVAL    INTEGER,
    DVTS_POSITION_SENSITIVITY    INTEGER,
    DVTS_POSITION_ALGORITHM      INTEGER,
    DVTS_USE_SENSOR_SPEED        SMALLINT,
    DVTS_ACCEL_FRAME_INTERVAL    INTEGER,
    PRIMARY KEY (DVTS_ID)
);

CREATE TABLE IF NOT EXISTS DATA_SOURCE (
    DSC_ID                       INTEGER NOT NULL,
    DSC_DESCRIPTION              VARCHAR(50),
    DVTS_ID                      INTEGER,
    PRIMARY KEY (DSC_ID)
);

-- ---- exercise types and agility tests ----------------------------------------------------------

CREATE TABLE IF NOT EXISTS EXERCISE_TYPES (
    EXT_ID                       INTEGER NOT NULL,
    ACT_ID                       INTEGER,
    EXT_NAME                     VARCHAR(50),
    EXT_ACTIVE                   SMALLINT,
    PRIMARY KEY (EXT_ID)
);

CREATE TABLE IF NOT EXISTS EXERCISE_SPECIFICATION (
    EXS_ID                       INTEGER NOT NULL,
    EXT_ID                       INTEGER,
    PRIMARY KEY (EXS_ID)
);
CREATE INDEX IF NOT EXISTS IX_EXERCISE_SPECIFICATION_EXT_ID ON EXERCISE_SPECIFICATION (EXT_ID);

CREATE TABLE IF NOT EXISTS EXERCISE_NAMES (
    EXN_ID                       INTEGER NOT NULL,
    EXN_NAME                     VARCHAR(50),
    AGL_ID                       INTEGER,
    EXN_ACTIVE                   INTEGER,
    PRIMARY KEY (EXN_ID)
);

CREATE TABLE IF NOT EXISTS AGILITY_TEST (
    AGL_ID                       INTEGER NOT NULL,
    AGL_DESCRIPTION              VARCHAR(50),
    AGL_USED_FIELD               VARCHAR(50),
    AGL_FIRST_LINE_START_X_MM    INTEGER,
    AGL_FIRST_LINE_START_Y_MM    INTEGER,
    AGL_ACTIVE                   INTEGER,
    AGL_MAX_DURATION_MS          INTEGER,
    AGL_CAN_CROSS_START          SMALLINT,
    AGL_MIN_DURATION_MS          INTEGER,
    AGL_DECEL_AFTER_FINISH       SMALLINT,
    AGL_CAN_RUN_MULTIPLE         SMALLINT,
    PRIMARY KEY (AGL_ID)
);

CREATE TABLE IF NOT EXISTS AGILITY_LINES (
    AGL_ID                       INTEGER NOT NULL,
    AGLL_ID                      INTEGER NOT NULL,
    AGLL_CROSS_DIRECTION         INTEGER,
    AGLL_START_X_MM              INTEGER,
    AGLL_START_Y_MM              INTEGER,
    AGLL_END_X_MM                INTEGER,
    AGLL_END_Y_MM                INTEGER,
    AGLL_LINENAME                VARCHAR(50),
    PRIMARY KEY (AGL_ID, AGLL_ID)
);

CREATE TABLE IF NOT EXISTS TP_AGILITY (
    TG_ID                        INTEGER NOT NULL,
    DTS_ID                       INTEGER,
    TP_ID                        INTEGER,
    EXR_ID                       INTEGER,
    PRT_ID                       INTEGER,
    GRP_ID                       INTEGER,
    TG_NUMBER                    INTEGER,
    AGL_ID                       INTEGER,
    TG_ENTRY_TIME_MS             INTEGER,
    TG_DURATION_MS               INTEGER,
    TG_DISTANCE_M                DOUBLE PRECISION,
    TG_MAX_SPEED                 DOUBLE PRECISION,
    TG_AVG_SPEED                 DOUBLE PRECISION,
    TG_MAX_ACCEL                 DOUBLE PRECISION,
    TG_SPEED_INDEX               DOUBLE PRECISION,
    TG_MAX_DECEL                 DOUBLE PRECISION,
    PRIMARY KEY (TG_ID)
);
CREATE INDEX IF NOT EXISTS IX_TP_AGILITY_DTS_ID ON TP_AGILITY (DTS_ID);
CREATE INDEX IF NOT EXISTS IX_TP_AGILITY_AGL_ID ON TP_AGILITY (AGL_ID);

CREATE TABLE IF NOT EXISTS TP_AGIL_SPLIT (
    TG_ID                        INTEGER NOT NULL,
    AGLL_ID                      INTEGER NOT NULL,
    TGS_ENTRY_TIME_MS            INTEGER,
    TGS_DURATION_MS              INTEGER,
    TGS_DISTANCE_M               DOUBLE PRECISION,
    TGS_MAX_SPEED                DOUBLE PRECISION,
    TGS_AVG_SPEED                DOUBLE PRECISION,
    TGS_MAX_ACCEL                DOUBLE PRECISION,
    TGS_CROSSING_TIME_MS         INTEGER,
    TGS_MAX_DECEL                DOUBLE PRECISION,
    PRIMARY KEY (TG_ID, AGLL_ID)
);

-- ---- analysis definitions, zones and categories ------------------------------------------------

CREATE TABLE IF NOT EXISTS ANALYZE_DEF (
    ANL_ID                       INTEGER NOT NULL,
    ANL_DESCRIPTION              VARCHAR(255),
    ANL_TYPE                     INTEGER,
    ANL_ACTIVE                   SMALLINT,
    ANL_WHOLE_DATASET_MARKERS    SMALLINT,
    ANL_HR_ONLY_1_MIN            SMALLINT,
    ANL_CALC_WHOLE_EXERCISE      SMALLINT,
    ANL_ADD_BINS_SUM             SMALLINT,
    ANL_SPLIT_ACC_DEC            SMALLINT,
    ANL_ADD_CAT_SUM              SMALLINT,
    ANL_SPEED_IN_KM_H            SMALLINT,
    ANL_STARTTIME_FROM_BEGIN_PART SMALLINT,
    ANL_SPEED_ZONE               SMALLINT,
    ANL_HEARTRATE_ZONE           SMALLINT,
    ANL_ACCEL_ZONE               SMALLINT,
    ANL_SPRINT_MIN_SPRINT_SPEED  DOUBLE PRECISION,
    ANL_SPRINT_MIN_SPRINT_TIME_MS INTEGER,
    ANL_SPRINT_MAX_STAND_SPEED   DOUBLE PRECISION,
    ANL_SPRINT_MIN_STAND_TIME_MS INTEGER,
    ANL_SPRINT_MIN_HID_SPEED     DOUBLE PRECISION,
    ANL_SPRINT_MAX_VALID_ACC     DOUBLE PRECISION,
    ANL_SPRINT_MAX_VALID_SPEED   DOUBLE PRECISION,
    ANL_SPRINT_SHOW_INVALID      SMALLINT,
    ANL_ACCEL_MIN_SPEED          DOUBLE PRECISION,
    ANL_ACCEL_MIN_ACCEL          DOUBLE PRECISION,
    ANL_ACCEL_MIN_SPEED_TIME_MS  INTEGER,
    ANL_ACCEL_MIN_ACCEL_TIME_MS  INTEGER,
    ANL_ACCEL_MAX_VALID_ACC      DOUBLE PRECISION,
    ANL_POWER_MAX                INTEGER,
    ANL_SPEED_ZONE_HID           INTEGER,
    ANL_SPEED_ZONE_SPRINT        INTEGER,
    ANL_SPRINT_CAT_HID           INTEGER,
    ANL_SPRINT_CAT_SPRINT        INTEGER,
    ANL_HI_SPRINT_CAT            INTEGER,
    ANL_ACCEL_CAT_MID            INTEGER,
    ANL_ACCEL_CAT_HIGH           INTEGER,
    ANL_DECEL_CAT_MID            INTEGER,
    ANL_DECEL_CAT_HIGH           INTEGER,
    ANL_HEARTRATE_ZONE_MID       INTEGER,
    ANL_HEARTRATE_ZONE_HIGH      INTEGER,
    ANL_HI_HB_PERC               INTEGER,
    ANL_RS_MAX_TIME_BETWEEN_MS   INTEGER,
    ANL_RS_MIN_NUMBER_SPRINTS    INTEGER,
    ANL_RS_MIN_SPRINT_CAT        INTEGER,
    ANL_HEATMAP_DO_CALC          SMALLINT,
    ANL_HEATMAP_RESOLUTION       SMALLINT,
    ANL_HEATMAP_SHOW_LABELS      SMALLINT,
    ANL_ICEHOCKEY_ACTION_MIN_SPEED DOUBLE PRECISION,
    ANL_ICEHOCKEY_ACTION_MIN_ACCEL DOUBLE PRECISION,
    ANL_ICEHOCKEY_ACTION_MIN_ACCEL_TIME INTEGER,
    ANL_ICEHOCKEY_ACTION_MIN_DECEL DOUBLE PRECISION,
    ANL_ICEHOCKEY_ACTION_MIN_TIME INTEGER,
    ANL_ICEHOCKEY_ACTION_MAX_TIME INTEGER,
    ANL_ICEHOCKEY_ACTION_DELTA_SPEED DOUBLE PRECISION,
    ANL_ICEHOCKEY_SHIFTS_TRANSITION_TIME INTEGER,
    ANL_ICEHOCKEY_SHIFTS_TRANSITION_DISTANCE_IN INTEGER,
    ANL_ICEHOCKEY_SHIFTS_TRANSITION_DISTANCE_OUT INTEGER,
    ANL_HMLD_MIN_SPEED           DOUBLE PRECISION,
    ANL_HMLD_MIN_ACCEL           DOUBLE PRECISION,
    ANL_GALLOP_MIN_IMPACT        DOUBLE PRECISION,
    ANL_GALLOP_MIN_DURATION_MS   INTEGER,
    ANL_GALLOP_MIN_THRESHOLD_MS  INTEGER,
    ANL_GALLOP_MIN_DIST_OBST_MM  INTEGER,
    ANL_MIP_DO_CALC              SMALLINT,
    ANL_TEAM_AVG_AREA            SMALLINT,
    ANL_TEAM_AVG_LENGTH          SMALLINT,
    ANL_TEAM_AVG_WIDTH           SMALLINT,
    ANL_TEAM_VERT_COMP_CALC      SMALLINT,
    ANL_TEAM_VERT_COMP_MAX_LEN_MM INTEGER,
    ANL_TEAM_VERT_COMP_MIN_TIME_MS INTEGER,
    ANL_TEAM_HORZ_COMP_CALC      SMALLINT,
    ANL_TEAM_HORZ_COMP_MAX_WID_MM INTEGER,
    ANL_TEAM_HORZ_COMP_MIN_TIME_MS INTEGER,
    ANL_ECCRF                    DOUBLE PRECISION,
    ANL_IMPACTS                  SMALLINT,
    PRIMARY KEY (ANL_ID)
);

CREATE TABLE IF NOT EXISTS BIN_ZONE (
    ANL_ID                       INTEGER NOT NULL,
    BK_ID                        INTEGER NOT NULL,
    BKC_ID                       SMALLINT NOT NULL,
    BZ_ID                        INTEGER NOT NULL,
    BZ_DESCRIPTION               VARCHAR(50),
    BZ_COLOR                     INTEGER,
    BZ_BEGIN                     DOUBLE PRECISION,
    BZ_END                       DOUBLE PRECISION,
    BZ_WEIGHT                    DOUBLE PRECISION,
    BZ_VISIBLE                   SMALLINT,
    PRIMARY KEY (ANL_ID, BK_ID, BKC_ID, BZ_ID)
);

-- A category set (ANL_ID, CTT_ID) is only replaced as a whole; CAT_ID 0 is stored as NULL, so the
-- table has no key of its own.
CREATE TABLE IF NOT EXISTS CATEGORIES (
    ANL_ID                       INTEGER NOT NULL,
    CTT_ID                       INTEGER NOT NULL,
    CAT_ID                       INTEGER,
    CAT_DESCRIPTION              VARCHAR(50),
    CAT_COLOR                    INTEGER,
    CAT_VISIBLE                  SMALLINT,
    CAT_MIN_VALUE_1              DOUBLE PRECISION,
    CAT_MIN_DURATION_1           INTEGER,
    CAT_MIN_VALUE_2              DOUBLE PRECISION,
    CAT_MIN_DURATION_2           INTEGER
);
CREATE INDEX IF NOT EXISTS IX_CATEGORIES_ANL_ID ON CATEGORIES (ANL_ID, CTT_ID);

-- ---- analysis results (TP_ANALYZED and its result tables, keyed by TA_ID) ----------------------

CREATE TABLE IF NOT EXISTS ANALYZES (
    DTS_ID                       INTEGER NOT NULL,
    ANL_ID                       INTEGER NOT NULL,
    ANL_ANALYZE_DATE             TIMESTAMP,
    ANL_DESCRIPTION              VARCHAR(255),
    ANL_TYPE                     INTEGER,
    PRIMARY KEY (DTS_ID, ANL_ID)
);

CREATE TABLE IF NOT EXISTS TP_ANALYZED (
    TA_ID                        INTEGER NOT NULL,
    DTS_ID                       INTEGER,
    ANL_ID                       INTEGER,
    EXR_ID                       INTEGER,
    PRT_ID                       INTEGER,
    TP_ID                        INTEGER,
    GRP_ID                       INTEGER,
    GA_ID                        INTEGER,
    TA_DISTANCE_MM               INTEGER,
    TA_DIST_POSS_MM              INTEGER,
    TA_TOTALTIME_MS              INTEGER,
    TA_TOTALTIME_DT              TIMESTAMP,
    TA_HB_TIME_MS                INTEGER,
    TA_HI_HB_TIME_MS             INTEGER,
    TA_HR_INDEX                  DOUBLE PRECISION,
    TA_HB_0MIN                   INTEGER,
    TA_HB_1MIN                   INTEGER,
    TA_HB_2MIN                   INTEGER,
    TA_HR_1MIN                   DOUBLE PRECISION,
    TA_HR_2MIN                   DOUBLE PRECISION,
    TA_HB_AVG                    DOUBLE PRECISION,
    TA_HB_MAX                    INTEGER,
    TA_SPEED_INDEX               DOUBLE PRECISION,
    TA_SPEED_AVG                 DOUBLE PRECISION,
    TA_SPEED_MAX                 DOUBLE PRECISION,
    TA_ACCEL_INDEX               DOUBLE PRECISION,
    TA_ACCEL_MAX                 DOUBLE PRECISION,
    TA_DECEL_INDEX               DOUBLE PRECISION,
    TA_DECEL_MAX                 DOUBLE PRECISION,
    TA_BL_INDEX                  DOUBLE PRECISION,
    TA_ETL_INDEX                 DOUBLE PRECISION,
    PLR_ROLE                     INTEGER,
    TA_SPEED_FIFA                DOUBLE PRECISION,
    TA_TP_ERROR                  SMALLINT,
    TA_HR_ERROR                  SMALLINT,
    TA_COVERT_AREA               INTEGER,
    TA_AREA_LEFT_UP_X            INTEGER,
    TA_AREA_LEFT_UP_Y            INTEGER,
    TA_AREA_RIGHT_LOWER_X        INTEGER,
    TA_AREA_RIGHT_LOWER_Y        INTEGER,
    TA_SPRINT_COUNT              INTEGER,
    TA_SPRINT_MAX_SPEED          DOUBLE PRECISION,
    TA_SPRINT_AVG_MAX_SPEED      DOUBLE PRECISION,
    TA_SPRINT_AVG_MAX_ACC        DOUBLE PRECISION,
    TA_SPRINT_INDEX_SUM          DOUBLE PRECISION,
    TA_SPRINT_INDEX_AVG          DOUBLE PRECISION,
    TA_SPRINT_HID_MM             INTEGER,
    TA_SPRINT_HID_POSS_MM        INTEGER,
    TA_REPEATED_SPRINT_COUNT     INTEGER,
    TA_ACCEL_COUNT               INTEGER,
    TA_ACCEL_MAX_ACC             DOUBLE PRECISION,
    TA_ACCEL_AVG_MAX_ACC         DOUBLE PRECISION,
    TA_ACTION_INDEX              DOUBLE PRECISION,
    TA_DECEL_COUNT               INTEGER,
    TA_DECEL_MAX_ACC             DOUBLE PRECISION,
    TA_DECEL_AVG_MAX_ACC         DOUBLE PRECISION,
    TA_POWER_W_KG                DOUBLE PRECISION,
    TA_ENERGY_J                  INTEGER,
    TA_P_MECH_ACCEL              DOUBLE PRECISION,
    TA_P_MECH_DECEL              DOUBLE PRECISION,
    TA_HML_DIST_IN_MM            INTEGER,
    TA_AVI_LEFT                  INTEGER,
    TA_AVI_RIGHT                 INTEGER,
    TA_AVI_TOTAL                 INTEGER,
    TA_BMLQ_HIP_LEFT             DOUBLE PRECISION,
    TA_BMLQ_HIP_RIGHT            DOUBLE PRECISION,
    TA_BMLQ_KNEE_LEFT            DOUBLE PRECISION,
    TA_BMLQ_KNEE_RIGHT           DOUBLE PRECISION,
    PRIMARY KEY (TA_ID)
);
CREATE INDEX IF NOT EXISTS IX_TP_ANALYZED_DTS_ID ON TP_ANALYZED (DTS_ID, ANL_ID, EXR_ID, PRT_ID);

CREATE TABLE IF NOT EXISTS TP_ANAL_BINS (
    TA_ID                        INTEGER NOT NULL,
    BK_ID                        INTEGER NOT NULL,
    BZ_ID                        INTEGER NOT NULL,
    BKC_ID                       SMALLINT NOT NULL,
    TAB_DISTANCE_MM              INTEGER,
    TAB_TIME_MS                  INTEGER,
    TAB_COUNT                    INTEGER,
    TAB_INDEX_VALUE              DOUBLE PRECISION,
    TAB_INDEX_PERC               DOUBLE PRECISION,
    PRIMARY KEY (TA_ID, BK_ID, BKC_ID, BZ_ID)
);

-- The result rows below are only inserted and removed with their result; they have no key of
-- their own, only the index on TA_ID.
CREATE TABLE IF NOT EXISTS TP_ANAL_FATIGUE (
    TA_ID                        INTEGER,
    TAF_TIME_ZONE                INTEGER,
    TAF_DISTANCE_MM              INTEGER,
    TAF_DURATION_MS              INTEGER,
    TAF_SPEED_INDEX              DOUBLE PRECISION
);
CREATE INDEX IF NOT EXISTS IX_TP_ANAL_FATIGUE_TA_ID ON TP_ANAL_FATIGUE (TA_ID);

CREATE TABLE IF NOT EXISTS TP_ANAL_GAMESPEED (
    TA_ID                        INTEGER,
    TGS_TYPE                     INTEGER,
    TGS_PEAKOUTPUT_PERC          DOUBLE PRECISION,
    TGS_STAMINA_PERC             DOUBLE PRECISION,
    TGS_5_SEC                    DOUBLE PRECISION,
    TGS_10_SEC                   DOUBLE PRECISION,
    TGS_15_SEC                   DOUBLE PRECISION,
    TGS_30_SEC                   DOUBLE PRECISION,
    TGS_60_SEC                   DOUBLE PRECISION,
    TGS_90_SEC                   DOUBLE PRECISION,
    TGS_2_MIN                    DOUBLE PRECISION,
    TGS_3_MIN                    DOUBLE PRECISION,
    TGS_5_MIN                    DOUBLE PRECISION,
    TGS_10_MIN                   DOUBLE PRECISION
);
CREATE INDEX IF NOT EXISTS IX_TP_ANAL_GAMESPEED_TA_ID ON TP_ANAL_GAMESPEED (TA_ID);

CREATE TABLE IF NOT EXISTS TP_ANAL_HEATMAP (
    TA_ID                        INTEGER NOT NULL,
    TAH_IMAGE                    BYTEA,
    TAH_META_DATA                TEXT,
    PRIMARY KEY (TA_ID)
);

CREATE TABLE IF NOT EXISTS TP_ANAL_SPRINTS (
    TA_ID                        INTEGER,
    TAS_NR                       INTEGER,
    TAS_BEGIN_IN_MS              INTEGER,
    TAS_END_IN_MS                INTEGER,
    TAS_DURATION_IN_MS           INTEGER,
    TAS_DISTANCE_IN_M            DOUBLE PRECISION,
    TAS_HID_IN_M                 DOUBLE PRECISION,
    TAS_MAX_SPEED_IN_MS          DOUBLE PRECISION,
    TAS_MAX_ACCEL_IN_MSS         DOUBLE PRECISION,
    TAS_SPRINT_INDEX             DOUBLE PRECISION,
    TAS_CATEGORY                 INTEGER,
    TAS_CUM_DIST_START_IN_M      DOUBLE PRECISION,
    TAS_INIT_POSSESSION          INTEGER,
    TAS_TIME_POSS_MS             INTEGER,
    TAS_TIME_OPP_MS              INTEGER,
    TAS_INIT_CLOCK_RUNNING       SMALLINT,
    TAS_TIME_ON_FIELD_MS         INTEGER,
    TAS_TIME_EFFECT_MS           INTEGER,
    TAS_START_POS_X_IN_M         INTEGER,
    TAS_START_POS_Y_IN_M         INTEGER,
    TAS_START_ZONE               SMALLINT,
    TAS_END_POS_X_IN_M           INTEGER,
    TAS_END_POS_Y_IN_M           INTEGER,
    TAS_END_ZONE                 SMALLINT,
    TAS_DIRECTION_DEG            INTEGER,
    TAS_DIRECTION_TXT            VARCHAR(3),
    TARS_NR                      INTEGER
);
CREATE INDEX IF NOT EXISTS IX_TP_ANAL_SPRINTS_TA_ID ON TP_ANAL_SPRINTS (TA_ID);

CREATE TABLE IF NOT EXISTS TP_ANAL_REPEAT_SPRINTS (
    TA_ID                        INTEGER,
    TARS_NR                      INTEGER,
    TARS_TIME_BEGIN_MS           INTEGER,
    TARS_TIME_END_MS             INTEGER,
    TARS_TIME_TOTAL_MS           INTEGER,
    TARS_COUNT                   INTEGER,
    TARS_SPEED_MAX_AVG_MS        DOUBLE PRECISION,
    TARS_TIME_SPRINT_AVG_MS      INTEGER,
    TARS_TIME_BETWEEN_AVG_MS     INTEGER
);
CREATE INDEX IF NOT EXISTS IX_TP_ANAL_REPEAT_SPRINTS_TA_ID ON TP_ANAL_REPEAT_SPRINTS (TA_ID);

CREATE TABLE IF NOT EXISTS TP_ANAL_ACCEL (
    TA_ID                        INTEGER,
    TAA_NR                       INTEGER,
    TAA_BEGIN_IN_MS              INTEGER,
    TAA_END_IN_MS                INTEGER,
    TAA_DURATION_IN_MS           INTEGER,
    TAA_DISTANCE_IN_M            DOUBLE PRECISION,
    TAA_MAX_SPEED_IN_MS          DOUBLE PRECISION,
    TAA_MIN_SPEED_IN_MS          DOUBLE PRECISION,
    TAA_MAX_ACCEL_IN_MSS         DOUBLE PRECISION,
    TAA_SPRINT_INDEX             DOUBLE PRECISION,
    TAA_CATEGORY                 INTEGER,
    TAA_CUM_DIST_START_IN_M      DOUBLE PRECISION,
    TAA_INIT_CLOCK_RUNNING       SMALLINT,
    TAA_TIME_ON_FIELD_MS         INTEGER,
    TAA_TIME_EFFECT_MS           INTEGER
);
CREATE INDEX IF NOT EXISTS IX_TP_ANAL_ACCEL_TA_ID ON TP_ANAL_ACCEL (TA_ID);

CREATE TABLE IF NOT EXISTS TP_ANAL_DECEL (
    TA_ID                        INTEGER,
    TAD_NR                       INTEGER,
    TAD_BEGIN_IN_MS              INTEGER,
    TAD_END_IN_MS                INTEGER,
    TAD_DURATION_IN_MS           INTEGER,
    TAD_DISTANCE_IN_M            DOUBLE PRECISION,
    TAD_MAX_SPEED_IN_MS          DOUBLE PRECISION,
    TAD_MIN_SPEED_IN_MS          DOUBLE PRECISION,
    TAD_MAX_ACCEL_IN_MSS         DOUBLE PRECISION,
    TAD_SPRINT_INDEX             DOUBLE PRECISION,
    TAD_CATEGORY                 INTEGER,
    TAD_CUM_DIST_START_IN_M      DOUBLE PRECISION,
    TAD_INIT_CLOCK_RUNNING       SMALLINT,
    TAD_TIME_ON_FIELD_MS         INTEGER,
    TAD_TIME_EFFECT_MS           INTEGER
);
CREATE INDEX IF NOT EXISTS IX_TP_ANAL_DECEL_TA_ID ON TP_ANAL_DECEL (TA_ID);

CREATE TABLE IF NOT EXISTS TP_ANAL_IMPACT (
    TA_ID                        INTEGER,
    TIP_NR                       INTEGER,
    TIP_BEGIN_IN_MS              INTEGER,
    TIP_END_IN_MS                INTEGER,
    TIP_DURATION_IN_MS           INTEGER,
    TIP_IMPACT_MIN               DOUBLE PRECISION,
    TIP_IMPACT_MAX               DOUBLE PRECISION,
    TIP_SPEED_MIN_MS             DOUBLE PRECISION,
    TIP_SPEED_MAX_MS             DOUBLE PRECISION,
    TIP_CATEGORY                 INTEGER
);
CREATE INDEX IF NOT EXISTS IX_TP_ANAL_IMPACT_TA_ID ON TP_ANAL_IMPACT (TA_ID);

CREATE TABLE IF NOT EXISTS TP_ANAL_IHA (
    TA_ID                        INTEGER,
    TAI_NR                       INTEGER,
    TAI_BEGIN_IN_MS              INTEGER,
    TAI_END_IN_MS                INTEGER,
    TAI_DURATION_IN_MS           INTEGER,
    TAI_DISTANCE_IN_M            DOUBLE PRECISION,
    TAI_MAX_SPEED_IN_MS          DOUBLE PRECISION,
    TAI_MAX_ACCEL_IN_MSS         DOUBLE PRECISION,
    TAI_MAX_DECEL_IN_MSS         DOUBLE PRECISION,
    TAI_CATEGORY                 INTEGER,
    TAI_INIT_CLOCK_RUNNING       SMALLINT,
    TAI_TIME_ON_FIELD_MS         INTEGER,
    TAI_TIME_EFFECT_MS           INTEGER
);
CREATE INDEX IF NOT EXISTS IX_TP_ANAL_IHA_TA_ID ON TP_ANAL_IHA (TA_ID);

CREATE TABLE IF NOT EXISTS TP_ANAL_IHS (
    TA_ID                        INTEGER,
    TAS_NR                       INTEGER,
    TAS_SHIFT_NR                 INTEGER,
    TAS_DIRECTION                INTEGER,
    TAS_MOMENT_IN_MS             INTEGER,
    TAS_EFFECTIVE_DURATION_IN_MS INTEGER,
    TAS_ABSOLUTE_DURATION_IN_MS  INTEGER,
    TAS_GAMETIME_IN_MS           INTEGER
);
CREATE INDEX IF NOT EXISTS IX_TP_ANAL_IHS_TA_ID ON TP_ANAL_IHS (TA_ID);

-- Per-group results and ball possession of older versions: only removed with their dataset.
CREATE TABLE IF NOT EXISTS GRP_ANALYZED (
    GA_ID                        INTEGER NOT NULL,
    DTS_ID                       INTEGER,
    GRP_ID                       INTEGER,
    ANL_ID                       INTEGER,
    EXR_ID                       INTEGER,
    PRT_ID                       INTEGER,
    PRIMARY KEY (GA_ID)
);
CREATE INDEX IF NOT EXISTS IX_GRP_ANALYZED_DTS_ID ON GRP_ANALYZED (DTS_ID, ANL_ID);

CREATE TABLE IF NOT EXISTS BALL_POSS_TEAM (
    BPS_ID                       INTEGER NOT NULL,
    DTS_ID                       INTEGER,
    GRP_ID                       INTEGER,
    EXR_ID                       INTEGER,
    PRT_ID                       INTEGER,
    PRIMARY KEY (BPS_ID)
);
CREATE INDEX IF NOT EXISTS IX_BALL_POSS_TEAM_DTS_ID ON BALL_POSS_TEAM (DTS_ID);

CREATE TABLE IF NOT EXISTS BALL_POSS_OPTIONS (
    BPS_ID                       INTEGER NOT NULL,
    BPO_NR                       INTEGER NOT NULL,
    PRIMARY KEY (BPS_ID, BPO_NR)
);

CREATE TABLE IF NOT EXISTS BALL_POSS_TP (
    BPS_ID                       INTEGER NOT NULL,
    TP_ID                        INTEGER NOT NULL,
    PRIMARY KEY (BPS_ID, TP_ID)
);

CREATE TABLE IF NOT EXISTS BALL_POSS_TRANS (
    BPS_ID                       INTEGER NOT NULL,
    BPT_NR                       INTEGER NOT NULL,
    PRIMARY KEY (BPS_ID, BPT_NR)
);

CREATE TABLE IF NOT EXISTS BALL_POSS_TRANS_AREA (
    BPS_ID                       INTEGER NOT NULL,
    BPT_NR                       INTEGER NOT NULL,
    BTA_NR                       INTEGER NOT NULL,
    PRIMARY KEY (BPS_ID, BPT_NR, BTA_NR)
);

CREATE TABLE IF NOT EXISTS BALL_POSS_TRANS_ACTION (
    BPS_ID                       INTEGER NOT NULL,
    BPT_NR                       INTEGER NOT NULL,
    BTC_NR                       INTEGER NOT NULL,
    PRIMARY KEY (BPS_ID, BPT_NR, BTC_NR)
);

CREATE TABLE IF NOT EXISTS BALL_POSS_PLAYER (
    BPS_ID                       INTEGER NOT NULL,
    PLR_ID                       INTEGER NOT NULL,
    PRIMARY KEY (BPS_ID, PLR_ID)
);

-- ---- rows the system reads but never writes ----------------------------------------------------
-- Written once into a new database; a row that is already there is left as it is.

INSERT INTO DATASET_TYPES (DT_ID, DT_DESCRIPTION, DT_ACTIVE) VALUES
    (1, 'Game', 1),
    (2, 'Training', 1),
    (3, 'Test', 1)
ON CONFLICT DO NOTHING;

-- One settings row that every data source uses until an operator assigns another.
INSERT INTO DEVICE_TYPE_SETTINGS (DVTS_ID, DVTS_DESCRIPTION, DVTS_ACTIVE, DVTS_SPEED_FRAME_INTERVAL,
    DVTS_POSITION_SENSITIVITY, DVTS_POSITION_ALGORITHM, DVTS_USE_SENSOR_SPEED, DVTS_ACCEL_FRAME_INTERVAL) VALUES
    (1, 'Default', 1, 500, 100, 3, 0, 500)
ON CONFLICT DO NOTHING;

-- One row per data source, keyed by its number.
INSERT INTO DATA_SOURCE (DSC_ID, DSC_DESCRIPTION, DVTS_ID) VALUES
    (-1, 'Other', 1), (0, 'Unknown', 1), (1, 'JEP', 1), (2, 'SportVU', 1), (3, 'Stats', 1),
    (4, 'Tracab', 1), (5, 'ZXY', 1), (6, 'Instat', 1), (7, 'Amisco', 1), (8, 'Prozone', 1),
    (9, 'AdidasMiCoach', 1), (10, 'Iceberg', 1), (11, 'UEFA', 1), (12, 'SwissTiming', 1),
    (13, 'Sportec', 1), (14, 'STATSports', 1), (15, 'OPTA', 1), (16, 'Manual data', 1),
    (17, 'Metrica', 1), (18, 'Catapult', 1), (19, 'Optical', 1), (20, 'Events', 1), (21, 'ASI', 1),
    (22, 'SecondSpectrum', 1), (23, 'HawkEye', 1), (24, 'PolarGPX', 1), (25, 'JohanSports', 1),
    (26, 'Fitogether', 1)
ON CONFLICT DO NOTHING;

-- The active analysis definition of a new installation (speeds in m/s, accelerations in m/s2,
-- times in ms): sprints from 7.0 m/s held 1 s, high intensity from 5.5 m/s, accelerations from
-- 2.0 m/s2 held 0.5 s, repeated sprints of at least 3 sprints at most 21 s apart, metabolic power
-- capped at 50 W/kg.
INSERT INTO ANALYZE_DEF (ANL_ID, ANL_DESCRIPTION, ANL_TYPE, ANL_ACTIVE, ANL_SPEED_ZONE, ANL_HEARTRATE_ZONE,
    ANL_ACCEL_ZONE, ANL_SPRINT_MIN_SPRINT_SPEED, ANL_SPRINT_MIN_SPRINT_TIME_MS, ANL_SPRINT_MAX_STAND_SPEED,
    ANL_SPRINT_MIN_STAND_TIME_MS, ANL_SPRINT_MIN_HID_SPEED, ANL_SPRINT_MAX_VALID_ACC, ANL_SPRINT_MAX_VALID_SPEED,
    ANL_ACCEL_MIN_SPEED, ANL_ACCEL_MIN_ACCEL, ANL_ACCEL_MIN_SPEED_TIME_MS, ANL_ACCEL_MIN_ACCEL_TIME_MS,
    ANL_RS_MAX_TIME_BETWEEN_MS, ANL_RS_MIN_NUMBER_SPRINTS, ANL_RS_MIN_SPRINT_CAT, ANL_HEATMAP_DO_CALC,
    ANL_HEATMAP_RESOLUTION, ANL_POWER_MAX) VALUES
    (1, 'Default', 1, 1, 0, 1, 0, 7.0, 1000, 1.0, 1000, 5.5, 10.0, 12.5, 0.0, 2.0, 0, 500, 21000, 3, 0, 1, 2, 50)
ON CONFLICT DO NOTHING;

-- Keys drawn later continue after the rows above.
INSERT INTO SEQUENCES (SQ_TABLE, SQ_VALUE) VALUES ('ANALYZE_DEF', 1), ('DEVICE_TYPES_SETTINGS', 1)
ON CONFLICT DO NOTHING;

-- Next key of a sequence: one atomic upsert, so concurrent callers never share a value.
CREATE OR REPLACE FUNCTION sp_NextValue(aSequence VARCHAR) RETURNS INTEGER AS $$
    INSERT INTO SEQUENCES (SQ_TABLE, SQ_VALUE) VALUES (aSequence, 1)
    ON CONFLICT (SQ_TABLE) DO UPDATE SET SQ_VALUE = SEQUENCES.SQ_VALUE + 1
    RETURNING SQ_VALUE;
$$ LANGUAGE sql VOLATILE;

-- First key of a reserved range of aCount keys (at least one); SQ_VALUE then holds the last one.
CREATE OR REPLACE FUNCTION sp_NEXTRANGE(aSequence VARCHAR, aCount INTEGER) RETURNS INTEGER AS $$
    INSERT INTO SEQUENCES (SQ_TABLE, SQ_VALUE) VALUES (aSequence, GREATEST(aCount, 1))
    ON CONFLICT (SQ_TABLE) DO UPDATE SET SQ_VALUE = SEQUENCES.SQ_VALUE + GREATEST(aCount, 1)
    RETURNING SQ_VALUE - GREATEST(aCount, 1) + 1;
$$ LANGUAGE sql VOLATILE;
