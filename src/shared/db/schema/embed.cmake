# Writes the schema files into a C++ source as raw string literals (run at build time).
# Inputs: SQLITE, POSTGRESQL (file paths), OUT (the .cpp to write).
file(READ "${SQLITE}" sqlite_text)
file(READ "${POSTGRESQL}" pg_text)
set(content "// Generated from the schema files; do not edit.\n#include \"shared/db/Schema.h\"\n\nnamespace yuf::db {\n\nconst char* embeddedSchemaText(SqlDialect dialect)\n{\n    static const char sqlite[] = R\"yufschema(${sqlite_text})yufschema\";\n    static const char postgresql[] = R\"yufschema(${pg_text})yufschema\";\n    return dialect == SqlDialect::PostgreSQL ? postgresql : sqlite;\n}\n\n} // namespace yuf::db\n")
file(WRITE "${OUT}.tmp" "${content}")
file(COPY_FILE "${OUT}.tmp" "${OUT}" ONLY_IF_DIFFERENT)
