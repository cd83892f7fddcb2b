#pragma once
// Databases and password protection for the client configuration tests.

#include "shared/db/ConnectionString.h"
#include "shared/db/ConnectionStrings.h"
#include "shared/db/Database.h"
#include "shared/util/StoredPassword.h"
#include "support/TestSupport.h"

#include <QFile>
#include <QUuid>

#include <string>

namespace yuf::test {

// Passwords of the test in its own key folder; connection-string passwords in ini files are
// protected with the stored-password cipher.
inline void usePasswordKeysIn(const TempDir& dir)
{
    SetPasswordKeyFolder(dir.qpath() + "/keys");
    SetConnectionStringPasswordProtector({[](const QString& p) { return EncriptPassword(p); },
                                          [](const QString& s) { return DecriptPassword(s); }});
}

inline QString uniqueName(const QString& prefix)
{
    return prefix + "_" + QUuid::createUuid().toString(QUuid::Id128).left(12).toUpper();
}

inline QString postgresConnectionString()
{
    const PgSettings pg = postgres();
    if (!pg.available())
        return {};
    return CreateConectionString(csPostgreSQLProvider,
                                 QString::fromStdString(pg.host) + "," + QString::fromStdString(pg.port),
                                 QString::fromStdString(pg.database), QString::fromStdString(pg.user), "", false);
}

inline void writeFile(const QString& name, const QByteArray& text)
{
    QFile f(name);
    if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate))
        throw std::runtime_error("cannot write " + name.toStdString());
    f.write(text);
}

inline QByteArray readFile(const QString& name)
{
    QFile f(name);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

} // namespace yuf::test
