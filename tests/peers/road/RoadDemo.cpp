// Drives one recorded session through the real server for a person watching: the simulated hub
// and the server start in a folder of their own, a desktop client activates the pitch, records
// for a while and stops; then it says where the session file is and what it holds.
//
//   yuf_road_demo [--seconds 30] [--tags 20] [--folder DIR] [--program PATH]

#include "peers/road/RoadRig.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QDir>
#include <QTemporaryDir>

#include <cstdio>

// Exit codes: 0 when the file holds the expected number of samples and the server ended with code
// 0, 1 when the run failed or the numbers differ, 2 when the arguments or the folder are refused
// before anything is started.
int main(int argc, char* argv[])
{
    QCoreApplication app(argc, argv);
    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral("Records one session through the server and a simulated hub."));
    parser.addHelpOption();
    const QCommandLineOption seconds({"s", "seconds"}, "Seconds to record.", "seconds", "30");
    const QCommandLineOption tags({"t", "tags"}, "Number of tags (antennas 101 on).", "tags", "20");
    const QCommandLineOption folder({"f", "folder"}, "Folder for everything the run makes (kept).", "folder");
    const QCommandLineOption program({"p", "program"}, "The server program.", "path", QStringLiteral(YUF_SERVER_PROGRAM));
    parser.addOptions({seconds, tags, folder, program});
    parser.process(app);

    QString root = parser.value(folder);
    if (root.isEmpty()) {
        // `made` is destroyed at the end of this block, before the run begins; with auto-remove
        // left on, the folder would go with it.
        QTemporaryDir made(QDir::tempPath() + "/yuf-demo-XXXXXX");
        made.setAutoRemove(false);
        root = made.path();
    }
    QDir().mkpath(root);
    // The run takes the first session file it finds in its folder, so files of an earlier run must
    // not be there.
    if (!QDir(root).isEmpty()) {
        std::fprintf(stderr, "The folder %s is not empty.\n", qPrintable(root));
        return 2;
    }

    yuf::test::RoadOptions options;
    options.Program = parser.value(program);
    options.Folder = QDir(root).absolutePath();
    options.RecordSeconds = parser.value(seconds).toInt();
    options.Tags = parser.value(tags).toInt();
    options.Progress = [](const QString& line) {
        std::printf("%s\n", qPrintable(line));
        // Flushed line by line, so progress shows at once even when the output goes into a pipe.
        std::fflush(stdout);
    };
    // toInt() gives 0 for text that is no number, so "--tags abc" ends here too. With 99 tags the
    // antennas run from 101 to 199.
    if (options.RecordSeconds <= 0 || options.Tags <= 0 || options.Tags > 99) {
        std::fprintf(stderr, "Seconds must be above 0 and tags between 1 and 99.\n");
        return 2;
    }
    const yuf::test::RoadResult result = yuf::test::RoadRig(options).run();

    int sent = 0;
    int live = 0;
    for (const auto& [antenna, count] : result.Sent)
        sent += count;
    for (const auto& [antenna, count] : result.Live)
        live += count;
    // The sent count includes the first cycle and the expected count does not: with 20 tags and
    // every datagram sent, the second is 20 lower.
    std::printf("\nFolder:        %s\n", qPrintable(options.Folder));
    std::printf("Server log:    %s/site/yufServer_JEP.log\n", qPrintable(options.Folder));
    std::printf("Session file:  %s\n", qPrintable(result.SessionFile.isEmpty() ? QStringLiteral("(none)") : result.SessionFile));
    std::printf("Samples:       %d in the file (%d after the session's first instant, which fixes its time base),\n"
                "               %d sent by the hub, %d received live, %zu transponders\n",
                result.TotalStored(), result.TotalExpected(), sent, live, result.Stored.size());
    std::printf("Dataset rows:  %s\n",
                qPrintable(result.DatasetRows.isEmpty() ? QStringLiteral("(none: the session is kept in its file)")
                                                        : result.DatasetRows.join(", ")));
    if (!result.Error.isEmpty()) {
        std::printf("Fault:         %s\n", qPrintable(result.Error));
        return 1;
    }
    // The live count has no part in the verdict. A server that crashed or was killed has exit code
    // -1 and so gives 1 here.
    return result.TotalStored() == result.TotalExpected() && result.ExitCode == 0 ? 0 : 1;
}
