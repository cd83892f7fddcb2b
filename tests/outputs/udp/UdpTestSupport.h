#pragma once
// Helpers of the UDP output tests: the main window's side of the senders (the live antenna list
// and the server log) and position reports.

#include "measurement/antennas/AntennaList.h"
#include "outputs/nmea/PositionSenders.h"
#include "peers/udp/UdpCapture.h"
#include "shared/config/QtPrinters.h"
#include "shared/thread/Clock.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <mutex>
#include <vector>

namespace yuf::test {

// The main window as the senders see it.
class SenderHost final : public IyufNMEACallback, public IyufPosiStageNetCallback {
public:
    explicit SenderHost(IClock* clock = nullptr) : list(nullptr, clock) {}
    TyufAntennaList* GetAntennaList() override { return &list; }
    void LogServerMessage(const QString& text) override
    {
        std::lock_guard<std::mutex> g(lock_);
        log_.push_back(text);
    }
    std::vector<QString> log() const
    {
        std::lock_guard<std::mutex> g(lock_);
        return log_;
    }
    int count(const QString& prefix) const
    {
        int n = 0;
        for (const QString& l : log())
            n += l.startsWith(prefix);
        return n;
    }

    TyufAntennaList list;

private:
    mutable std::mutex lock_;
    std::vector<QString> log_;
};

inline RyufPositionRec report(std::uint16_t antenna, std::int32_t timeOfDayMS, std::int32_t x, std::int32_t y,
                              std::int32_t z = 0, bool valid = true)
{
    RyufPositionRec r;
    r.AntennaID = antenna;
    r.TimeStampInMS = timeOfDayMS;
    r.XinMM = x;
    r.YinMM = y;
    r.ZinMM = z;
    r.Valid = valid;
    return r;
}

} // namespace yuf::test
