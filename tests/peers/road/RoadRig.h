#pragma once
// The whole road of a session on one machine: the real server program with its own
// configuration and database in a folder, the simulated base-station hub on a loopback address
// of its own (its real start-up port), and a desktop client that activates the pitch, starts a
// recording, receives the live positions and stops it. Afterwards the session file is read back
// and the database asked for the session's row.
//
//   RoadOptions options;
//   options.Program = "/path/to/yufServer";
//   options.Folder = someEmptyFolder;
//   RoadResult result = RoadRig(options).run();
//
// Runs on the calling thread's event loop (QCoreApplication must exist).

#include <QString>
#include <QStringList>

#include <cstdint>
#include <functional>
#include <map>
#include <vector>

namespace yuf::test {

struct RoadOptions {
    QString Program;           // the server program
    QString Folder;            // an empty folder for configuration, database, files and logs
    int Tags = 20;             // transponders, antennas 101 on
    int RateHz = 25;           // positions per second of each tag
    int RecordSeconds = 20;    // positions sent while recording
    int CapMs = 120000;        // cap of every wait (a safety net, never a measure)
    std::function<void(const QString&)> Progress; // what happens, for a person watching
    // The web interface starts and stops the recording (curl on the web port) while the client
    // only listens: no activation, no live data, no positions.
    bool ThroughWeb = false;
    // Records of one datagram (0: every tag in one datagram per cycle).
    int TagsPerDatagram = 0;
    // The server's main thread is stopped (only that thread, through ptrace) from this second of
    // the recording's positions for StallSeconds seconds of them; 0: never.
    int StallFromSecond = 0;
    int StallSeconds = 0;
};

struct RoadResult {
    QString Error;                          // the first fault; empty when the road was driven
    QString SessionFile;
    QString SessionGUID;                    // from the file
    std::map<std::uint16_t, int> Sent;      // per antenna: positions the hub sent while recording
    std::map<std::uint16_t, int> Expected;  // ... of those, the ones after the session's first instant
    std::map<std::uint16_t, int> Live;      // ... the client received live
    std::map<std::uint16_t, int> Stored;    // ... the session file holds
    QStringList AthleteNames;               // of the file's transponders
    QStringList DatasetRows;                // "GUID|recording flag" of the database's DATASETS rows
    int ExitCode = -1;                      // of the server after SIGTERM
    QString ServerLog;                      // the program's server log file
    QStringList WebAnswers;                 // ThroughWeb: the answers to the start and the stop
    std::vector<int> Statuses;              // ThroughWeb: the measurement statuses the client heard
    QString StoredPassword;                 // a password of the configuration, as the program reads it
    bool Stalled = false;                   // the main thread was stopped and let go again
    QString StallRefused;                   // why the main thread could not be stopped (ptrace)
    int TotalStored() const;
    int TotalExpected() const;
    int TotalSent() const;
    int TotalLive() const;
};

class RoadRig {
public:
    explicit RoadRig(RoadOptions options);
    RoadResult run();

private:
    RoadOptions FOptions;
};

} // namespace yuf::test
