-- Schema of the embedded SQLite database. A missing database file is created with every
-- statement of this file. Each table is one CREATE TABLE statement in the form below: one column
-- per line (name, type, optional NOT NULL / DEFAULT), then PRIMARY KEY (...). The column types and
-- sizes written here are also the description the row buffer uses (SQLite itself keeps no sizes),
-- so VARCHAR(n) sizes must match those of postgresql.sql.
--
-- Types: INTEGER, BIGINT, SMALLINT (Booleans as 0/1), VARCHAR(n), TEXT (no size), DOUBLE PRECISION,
-- NUMERIC(19,4) (currency), TIMESTAMP, BLOB.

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
