/*
 * Turns the state of an unreachable database into one message and wraps it in a connection step
 * that declines; the text is built when the step runs.
 */
#include "shared/config/HeadlessConnection.h"

#include "shared/db/ConnectionString.h"
#include "shared/db/Database.h"
#include "shared/log/Logger.h"

#include <cstdio>

namespace yuf {

QString HeadlessConnectionMessage(const TyufDatabase& database, const QString& iniFileName)
{
    QString why = database.ConnectionError();
    // Without a recorded error the cause is read from the connection string: an empty one is
    // reported as missing, any other as waiting for its password.
    if (why.isEmpty())
        why = database.ConnectionString().isEmpty() ? QStringLiteral("no connection string")
                                                    : QStringLiteral("the database password is asked for at start");
    // Both arguments go in with one arg() call, so a "%2" inside the error text is not replaced by
    // the ini file name.
    return QStringLiteral("The configuration database cannot be reached without a display: %1. "
                          "Set [Database] \"Connectionstring\" (and \"RequestPwd\"=0) in %2, or start the "
                          "server once with a display to choose a connection.")
        .arg(MaskConnectionString(why), iniFileName);
}

TyufAskForConnection MakeHeadlessConnectionAsker(std::function<void(const QString&)> report)
{
    return [report = std::move(report)](TyufDatabase& database, const QString& iniFileName) {
        const QString text = HeadlessConnectionMessage(database, iniFileName);
        if (report) {
            report(text);
        } else {
            Logger().error(QStringLiteral("TyufServerConfig.LoadSettings: ") + text);
            std::fprintf(stderr, "%s\n", text.toLocal8Bit().constData());
        }
        return false;
    };
}

} // namespace yuf
