// Helper program of the key tests: draws keys from a sequence and prints one per line.
// Arguments: connection string, sequence name, number of keys [, ODBC driver].
#include "shared/db/ConnectionString.h"
#include "shared/db/Database.h"

#include <QCoreApplication>

#include <cstdio>

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    if (args.size() < 4) {
        std::fprintf(stderr, "usage: %s connection-string sequence count [odbc-driver]\n", argv[0]);
        return 2;
    }
    if (args.size() > 4)
        yuf::SetSqlServerOdbcDriver(args[4]);
    yuf::TyufDatabase db(nullptr, "KeyDrawer");
    QString error;
    if (!db.Initialize(args[1], false, true, error, nullptr, true)) {
        std::fprintf(stderr, "%s\n", error.toUtf8().constData());
        return 1;
    }
    const int count = args[3].toInt();
    try {
        for (int i = 0; i < count; ++i)
            std::printf("%d\n", db.GetNextValue(args[2]));
    } catch (const std::exception& e) {
        std::fprintf(stderr, "%s\n", e.what());
        return 1;
    }
    return 0;
}
