#pragma once
// A recording of 100 athletes at 10 Hz, 90 minutes in, on a fresh SQLite session database with the
// analysis engine computing the live figures (a playing definition's sprint and action thresholds), and a web interface whose main window answers
// "GetPositions" from it as the program does: the snapshot list refreshed for the request's
// window, then copied.

#include "database/BenchDatabase.h"
#include "support/DefinedEngine.h"

#include "database/tables/DatabaseTables.h"
#include "model/dataset/Dataset.h"
#include "outputs/web/FakeWebCallback.h"
#include "outputs/web/WebCallbackSupport.h"
#include "outputs/web/WebInterfaceServer.h"

#include <QDir>

#include <memory>
#include <stdexcept>

namespace yuf::bench {

class RecordingAtMinute90 {
public:
    static constexpr int cAthletes = 100;
    static constexpr std::int32_t cDurationMS = 90 * 60000;

    RecordingAtMinute90() : FDatabase(0)
    {
        if (!FDatabase.get())
            throw std::runtime_error("no SQLite session database");
        SetSessionServices({&FTables, &FEngine, nullptr});
        FDataset = std::make_unique<TyufDataset>(FDatabase.get());
        FDataset->SetSpeedFrameInterval(500);
        FDataset->SetRecording(true);
        // The hundredth athlete needs the number 0, which only a preparation hands out.
        RyufPrepareTransponder zero;
        zero.Antenna1ID = 1001;
        zero.AthleteName = QStringLiteral("Athlete 0");
        zero.Enabled = true;
        FDataset->AddTransponder(zero.Antenna1ID, &zero, 0);
        // Each second of session time is recorded, then one live update round runs, as the
        // recorder's updater keeps up with the data.
        for (std::int32_t second = 0; second < cDurationMS / 1000; ++second) {
            for (std::int32_t t = second * 1000; t < (second + 1) * 1000; t += 100)
                for (int a = 0; a < cAthletes; ++a)
                    FDataset->recordJEPSample(sample(a, t));
            FDataset->updateLiveData();
        }
        for (int round = 0; round < 50; ++round)
            FDataset->updateLiveData();

        qputenv("YUF_COMMON_APPDATA", QDir::tempPath().toUtf8() + "/yuf-bench-web");
        FCallback.positions = [this](TyufdbPositionList& list, std::int32_t begin, std::int32_t end) {
            CopyDatasetPositions(FDataset.get(), begin, end, list);
        };
        FServer = std::make_unique<TyufWebInterfaceServer>(&FCallback, false);
    }
    ~RecordingAtMinute90()
    {
        FServer.reset();
        FDataset->SetRecordingFlag(false);
        FDataset.reset();
        SetSessionServices({});
    }
    RecordingAtMinute90(const RecordingAtMinute90&) = delete;
    RecordingAtMinute90& operator=(const RecordingAtMinute90&) = delete;

    TyufDataset& Dataset() { return *FDataset; }
    TyufWebInterfaceServer& Server() { return *FServer; }

    // The answer a page polling the newest positions gets; its size in bytes.
    std::size_t Poll()
    {
        TyufJsonWriter w(TyufJsonWriter::Layout::Compact);
        FServer->ProcessCommand(QStringLiteral("GetPositions"), {{"timestamp", 0}}, w);
        return w.Text().size();
    }

private:
    // Athlete a runs laps of a 60 m x 40 m rectangle at about 4 m/s, his own lap phase, heart
    // rate once a second.
    static RyufJEPSample sample(int a, std::int32_t t)
    {
        const std::int32_t along = (t * 4 + a * 2000) % 200000; // mm along the 200 m lap
        std::int32_t x = 0, y = 0;
        if (along < 60000) {
            x = along;
        } else if (along < 100000) {
            x = 60000;
            y = along - 60000;
        } else if (along < 160000) {
            x = 160000 - along;
            y = 40000;
        } else {
            y = 200000 - along;
        }
        RyufJEPSample s;
        s.AntennaID = static_cast<std::uint16_t>(1001 + a);
        s.Timestamp = 300000000u + static_cast<std::uint32_t>(t) * 10;
        s.XinMM = x - 30000 + 1;
        s.YinMM = y - 20000 + 1;
        s.ZinMM = 1000;
        s.Quality = 20;
        s.SpeedMMS = 4000;
        if (t % 1000 == 0) {
            s.TelemetryType = 252;
            s.SetHeartbeatInBPM(static_cast<std::uint16_t>(120 + a % 40));
        }
        return s;
    }

    BenchDatabase FDatabase;
    TyufDatabaseTables FTables;
    DefinedEngine FEngine{true}; // sprint and action thresholds of a playing definition
    std::unique_ptr<TyufDataset> FDataset;
    test::FakeWebCallback FCallback;
    std::unique_ptr<TyufWebInterfaceServer> FServer;
};

} // namespace yuf::bench
