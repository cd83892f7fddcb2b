// A live server on a free loopback port for outside peers (tests/peers/desktop_client.py). It
// prints its port on the first line, then stores four positions (antennas 1 to 4) every 2 ms:
// for the n-th round (n from 1) the measurement time is n ms and the fields are derived from n
// and the antenna as the peer expects them. It ends after the given seconds (default 120) or
// when its standard input closes.
#include "LiveServerSupport.h"

#include <QCoreApplication>
#include <QSocketNotifier>
#include <QTimer>

#include <cstdio>
#include <unistd.h>

using namespace yuf;

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const int seconds = argc > 1 ? std::atoi(argv[1]) : 120;
    test::FakeServerCallbacks callbacks;
    TyufJEPServer server;
    server.SetCallback(&callbacks);
    server.start(QStringLiteral("127.0.0.1"), QStringLiteral("0"));
    std::printf("%u\n", static_cast<unsigned>(server.Port()));
    std::fflush(stdout);

    std::int32_t round = 0;
    QTimer feed;
    feed.setTimerType(Qt::PreciseTimer);
    QObject::connect(&feed, &QTimer::timeout, [&] {
        ++round;
        for (std::uint16_t antenna = 1; antenna <= 4; ++antenna) {
            RyufPositionRec r;
            r.AntennaID = antenna;
            r.TimeStampInMS = round;
            r.XinMM = round;
            r.YinMM = -round;
            r.ZinMM = antenna;
            r.Quality = static_cast<std::uint16_t>(100 + antenna);
            r.DistanceInMM = 2 * round;
            r.SpeedInMMS = static_cast<std::uint16_t>(round % 65536);
            r.AccelInMMss = static_cast<std::int16_t>(-(round % 1000));
            r.Telemetry.Type_ = 0x10;
            r.Telemetry.Data = antenna;
            r.Telemetry.CRC = RyufTelemetry::ComputeCRC(0x10, antenna);
            server.PositionDataRecevied(nullptr, r);
        }
    });
    feed.start(2);
    QSocketNotifier input(STDIN_FILENO, QSocketNotifier::Read);
    QObject::connect(&input, &QSocketNotifier::activated, [&] {
        char c;
        if (::read(STDIN_FILENO, &c, 1) <= 0)
            app.quit();
    });
    QTimer::singleShot(seconds * 1000, &app, &QCoreApplication::quit);
    return app.exec();
}
