/*
 * Replaces a real driver where the code under test is the one that uses drivers. Calls on it are
 * counted or their arguments kept, and the answers come from public fields that the test sets
 * beforehand. Data flows the other way through report(), which hands a position straight to the
 * callback on the caller's thread.
 */
#pragma once
// A scripted measurement-system driver for tests: it records what it is asked to do and reports
// what the test makes it report.

#include "measurement/base/MeasurementSystem.h"

#include <QStringList>

#include <cstdint>
#include <vector>

namespace yuf::test {

class FakeSystem : public TyufMeasurementSystem {
public:
    explicit FakeSystem(TyufMeasurementSystemType type = mstPremium) : type(type) {}

    // The driver reports one position (as a driver does on the main thread).
    void report(const RyufPositionRec& p)
    {
        // Without a callback the report is dropped, so a test may report before or after an owner
        // is attached.
        if (CallBack())
            CallBack()->MeasurementSystemPositionDataReceived(this, p);
    }

    void ActivateTransponder(std::uint16_t id) override { activated.push_back(id); }
    void DeactivateTransponder(std::uint16_t id) override { deactivated.push_back(id); }
    void BaseStationsSetNormValues() override { ++normOrders; }
    void Stop() override { ++stops; }
    TyufStartupSequence GetStartUpSequenceInternal() override { return state; }
    void SetTransponderIni(const QStringList& text) override { transponderIni = text; }
    void StartDataLogging() override { ++loggingStarts; }
    void StopDataLogging() override { ++loggingStops; }
    void Initialize() override { ++initializes; }
    void StopMeasurement() override { ++measurementStops; }
    void SetPreparation(TyufPrepareRecording* p) override
    {
        // The base class gets the pointer too, so its own handling still works; the copy is there
        // for the test to look at.
        TyufMeasurementSystem::SetPreparation(p);
        preparation = p;
    }
    std::int32_t MeasurementFrequency() override { return 0; }
    std::int32_t ReceivingError() override { return receivingErrors; }
    std::int32_t PacketLengthDifferent() override { return packetLengthDifferences; }
    std::int32_t MissedPackets() override { return missedPackets; }
    std::int32_t NotWholePackedReaded() override { return incompletePackets; }

    TyufMeasurementSystemType type;
    // Changed by the test alone: Initialize() and Stop() are counted but leave it as it is.
    TyufStartupSequence state = startNone;
    std::int32_t receivingErrors = 0, packetLengthDifferences = 0, missedPackets = 0, incompletePackets = 0;
    std::vector<std::uint16_t> activated, deactivated;
    int stops = 0, initializes = 0, measurementStops = 0, loggingStarts = 0, loggingStops = 0, normOrders = 0;
    QStringList transponderIni;
    TyufPrepareRecording* preparation = nullptr;
};

} // namespace yuf::test
