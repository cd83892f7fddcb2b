// Writes system.ini and system_wlan.ini from a fixture, for the independent python writer
// (jep_settings_files.py). Fixture lines: "hub <id>", "ref <id> <x> <y> <z>", "sync <id>",
// "bs <hub> <port> <x> <y> <z> <cable> <master>", "hubline <text>", "point <text>".
#include "measurement/jep/JEPSettingsFiles.h"

#include <QFile>
#include <QTextStream>

#include <cstdio>

using namespace yuf;

// Exits with 2 for a wrong argument count or an unreadable fixture, 1 when an output cannot be
// written, and 0 otherwise.
int main(int argc, char** argv)
{
    if (argc != 4) {
        std::fprintf(stderr, "usage: %s FIXTURE SYSTEM_INI SYSTEM_WLAN_INI\n", argv[0]);
        return 2;
    }
    QFile fixture(QString::fromLocal8Bit(argv[1]));
    if (!fixture.open(QIODevice::ReadOnly | QIODevice::Text))
        return 2;
    TyufJEPSystemIniData data;
    QTextStream in(&fixture);
    while (!in.atEnd()) {
        const QString line = in.readLine();
        const QString kind = line.section(QLatin1Char(' '), 0, 0);
        // Keeps everything after the first space as it stands, so hubline and point texts retain
        // their inner spacing; only the numeric kinds use the split words.
        const QString rest = line.section(QLatin1Char(' '), 1);
        const QStringList w = rest.split(QLatin1Char(' '), Qt::SkipEmptyParts);
        if (kind == "hub") {
            data.HubID = w[0].toInt();
        } else if (kind == "ref") {
            data.RefID = w[0].toInt();
            // Reference stays unset when the fixture has no ref line, and CreateSystemIni then
            // writes no cell line.
            data.Reference = TyufJEPReference{w[1].toInt(), w[2].toInt(), w[3].toInt()};
        } else if (kind == "sync") {
            data.SyncID = w[0].toInt();
        } else if (kind == "bs") {
            data.BaseStations.push_back(TyufJEPIniBaseStation{w[0].toInt(), w[1].toInt(), w[2].toInt(), w[3].toInt(),
                                                              w[4].toInt(), w[5].toInt(), w[6].toInt()});
        } else if (kind == "hubline") {
            data.Hubs << rest;
        } else if (kind == "point") {
            data.Points << rest;
        }
    }
    // Opened without the Text flag so that the "\r\n" already in the bytes is not translated again
    // on Windows. A short write counts as a failure.
    const auto write = [](const char* name, const QByteArray& bytes) {
        QFile f(QString::fromLocal8Bit(name));
        return f.open(QIODevice::WriteOnly) && f.write(bytes) == bytes.size();
    };
    return write(argv[2], CreateSystemIni(data).Bytes) && write(argv[3], CreateSytemWlanIni(data).Bytes) ? 0 : 1;
}
