#pragma once
// Helpers of the recorder tests: live samples as the live server's ring holds them, and a session
// recorded through the live path (samples into the dataset, live update rounds).

#include "model/dataset/Dataset.h"
#include "model/recorder/Recorder.h"

#include <QFile>
#include <QStringList>

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <vector>

#include <cstdint>
#include <cstdlib>
#include <functional>

namespace yuf::test {

// The measurement time (0.1 ms) of session time 0 in the recorded fixtures.
inline constexpr std::uint32_t cFirstStamp = 360000000; // 10:00:00

// One live sample at session time t (ms); a heart rate of 0 sends no heart-rate telemetry.
inline RyufJEPSample liveSample(std::uint16_t antenna, std::int32_t t, std::int32_t xInMM, std::int32_t yInMM,
                                std::uint16_t heartRate = 0, std::uint16_t speedMMS = 0)
{
    RyufJEPSample s;
    s.AntennaID = antenna;
    s.Timestamp = cFirstStamp + static_cast<std::uint32_t>(t) * 10;
    s.XinMM = xInMM;
    s.YinMM = yInMM;
    s.Quality = 20;
    s.SpeedMMS = speedMMS;
    if (heartRate != 0) {
        s.TelemetryType = 252;
        s.SetHeartbeatInBPM(heartRate);
    }
    return s;
}

// Back and forth between x = -50 m and +50 m at 5 m/s (20 s each way), from -50 m at t = 0.
inline std::int32_t shuttleX(std::int32_t t)
{
    const std::int32_t phase = t % 40000;
    return phase < 20000 ? -50000 + phase * 5 : 50000 - (phase - 20000) * 5;
}

// Records `durationMS` of two athletes at 10 Hz into a recording dataset: antenna 1001 runs the
// shuttle 10 m above the centre line at heart rate 110, antenna 1002 stands at (5 m, 5 m) at
// heart rate 150 (a position on an axis counts as off the field). Then the live update runs until
// the index has caught up with the data.
inline void recordTwoAthletes(TyufDataset& ds, std::int32_t durationMS)
{
    for (std::int32_t t = 0; t <= durationMS; t += 100) {
        const bool beat = t % 1000 == 0;
        ds.recordJEPSample(liveSample(1001, t, shuttleX(t), 10000, beat ? 110 : 0, 5000));
        ds.recordJEPSample(liveSample(1002, t, 5000, 5000, beat ? 150 : 0, 0));
    }
    // Speeds over +-500 ms; no stored maximum heart rate (the figures take 220 then).
    for (std::int32_t i = 0; i < ds.getTransponderCount(); ++i) {
        ds.getTransponder(i)->SetSpeedFrameInterval(500);
        ds.getTransponder(i)->SetAthleteMaxHeartbeat(0);
    }
    for (int round = 0; round < 200; ++round)
        ds.updateLiveData();
}

// The live server as the recorder sees it.
class Owner : public IyufRecorderCallback {
public:
    void GetCameraConfig(TyufArrayOfCamSetting& cameras) override { cameras = cams; }
    void LogMessage(const QString& text) override { log << text; }
    std::int32_t GetFirstDataTimestampMS() override { return firstMS; }
    double GetFirstNTPTimestamp() override { return firstNTP; }
    void GameOnGUIDAssigned(const QString& guid) override { guids << guid; }

    QStringList lines(const QString& part) const { return log.filter(part); }

    TyufArrayOfCamSetting cams;
    QStringList log;
    QStringList guids;
    std::int32_t firstMS = 36000000;
    double firstNTP = 45000.25;
};

// What a session saver saw of each dataset it was handed; it writes a small file, can fail and can
// be held until released.
struct SaveLog {
    struct Saved {
        QString file;
        std::int32_t samples = 0; // stored position samples of every transponder
        std::int32_t syncJEP = 0;
        QStringList videoStreams;
        std::int32_t cameras = 0;
        QString gameOnGUID;
    };
    std::mutex lock;
    std::condition_variable cond;
    std::vector<Saved> saved;
    int failures = 0;  // the next saves that fail
    bool hold = false; // saves wait until released
    bool waiting = false;

    TyufSessionSaver saver()
    {
        return [this](TyufDataset& ds, const QString& file, IjepProgress*) -> QString {
            std::unique_lock guard(lock);
            waiting = true;
            cond.notify_all();
            cond.wait(guard, [this] { return !hold; });
            waiting = false;
            if (failures > 0) {
                --failures;
                return QStringLiteral("disk full");
            }
            Saved s;
            s.file = file;
            for (std::int32_t i = 0; i < ds.getTransponderCount(); ++i)
                s.samples += ds.getTransponder(i)->SampleCount();
            s.syncJEP = ds.SynchronisationJEPTimestamp();
            for (std::int32_t i = 0; i < ds.getVideoStreamCount(); ++i)
                s.videoStreams << ds.getVideoStream(i)->Filename();
            s.cameras = ds.GetCameraCount();
            s.gameOnGUID = ds.GameOnGUID();
            saved.push_back(s);
            QFile out(file);
            return out.open(QIODevice::WriteOnly) && out.write("session") == 7 ? QString() : out.errorString();
        };
    }
    void release()
    {
        std::lock_guard guard(lock);
        hold = false;
        cond.notify_all();
    }
    bool waitForSave()
    {
        std::unique_lock guard(lock);
        return cond.wait_for(guard, std::chrono::seconds(30), [this] { return waiting; });
    }
    std::size_t count()
    {
        std::lock_guard guard(lock);
        return saved.size();
    }
};

} // namespace yuf::test
