#pragma once
// What the position-stream tests, the python comparison and the benchmarks share: a callback
// that keeps every report, and a stream owned by a scripted driver.

#include "measurement/jep/JEPPositionStream.h"
#include "measurement/support/FakeSystem.h"
#include "peers/jephub/JepHubRecords.h"

#include <functional>
#include <memory>
#include <stdexcept>
#include <vector>

namespace yuf::test {

// Keeps every position report and counts the runs of reports received together; `throwFor` makes
// the report of that antenna raise.
struct ReportCollector : IyufMeasurementSystemCallback {
    void MeasurementSystemLogMessage(TyufMeasurementSystem*, const QString&) override {}
    void MeasurementSystemStatusMessage(TyufMeasurementSystem*, std::int32_t, const QString&) override {}
    void MeasurementSystemErrorMessage(TyufMeasurementSystem*, std::int32_t, const QString&) override {}
    void MeasurementSystemStateChanged(TyufMeasurementSystem*, TyufStartupSequence) override {}
    void MeasurementSystemPositionDataReceived(TyufMeasurementSystem*, const RyufPositionRec& p) override
    {
        if (open == 0)
            ++alone;
        if (p.AntennaID == throwFor)
            throw std::runtime_error("refused");
        reports.push_back(p);
    }
    void MeasurementSystemPositionsBegin(TyufMeasurementSystem*) override
    {
        ++begins;
        ++open;
    }
    void MeasurementSystemPositionsEnd(TyufMeasurementSystem*) override
    {
        ++ends;
        --open;
    }
    void MeasurementSystemNotifyEvent(TyufMeasurementSystem*, std::int32_t, const QString&) override {}
    TyufAntennaList* GetAntennaList() override { return nullptr; }

    std::vector<RyufPositionRec> reports;
    int throwFor = -1;
    // Runs of reports received together: begun, ended, open now; reports made outside any run.
    int begins = 0, ends = 0, open = 0, alone = 0;
};

// The antenna ids of the reports, in order.
inline std::vector<int> antennas(const std::vector<RyufPositionRec>& reports)
{
    std::vector<int> ids;
    for (const auto& p : reports)
        ids.push_back(p.AntennaID);
    return ids;
}

inline constexpr std::uint32_t cHub = 0x7F000001; // 127.0.0.1

// A stream of a scripted driver, fed from the hub at 127.0.0.1.
struct StreamRig {
    explicit StreamRig(IClock* clock = nullptr, std::int32_t dataSize = 56)
        : stream(driver, clock)
    {
        driver.SetCallBack(&collector);
        stream.SetHubAddress(QStringLiteral("127.0.0.1"));
        stream.SetJEPDataSize(dataSize);
        driver.Startup(false);
        stream.ResetForStart();
    }
    void feed(const peers::Bytes& datagram, std::uint32_t sender = cHub)
    {
        stream.HandleDatagram(datagram.data(), static_cast<std::int32_t>(datagram.size()), sender);
    }

    FakeSystem driver;
    ReportCollector collector;
    TyufJEPPositionStream stream;
};

} // namespace yuf::test
