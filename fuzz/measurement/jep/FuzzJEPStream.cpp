// Arbitrary bytes as what arrives on the hub's position port. The first byte chooses the record
// size of the field (0, 24, 56, 304, 368 or an unknown size); the rest is a series of datagrams,
// each a 16-bit length (cut to the bytes left) and a flag byte whose low bit makes it come from
// another host, then its bytes. Every datagram is copied into a buffer of exactly its size (so
// AddressSanitizer sees any read past it). After each datagram the unread remainder must be less
// than one record and the buffer no larger than one datagram needs; every report must carry an
// antenna id below 16384 and be valid exactly when its status is 0.
#include "measurement/jep/JEPPositionStream.h"
#include "measurement/support/FakeSystem.h"

#include <QCoreApplication>

#include <cstdint>
#include <cstdlib>
#include <memory>

namespace {

struct CheckingSink : yuf::IyufMeasurementSystemCallback {
    void MeasurementSystemLogMessage(yuf::TyufMeasurementSystem*, const QString&) override {}
    void MeasurementSystemStatusMessage(yuf::TyufMeasurementSystem*, std::int32_t, const QString&) override {}
    void MeasurementSystemErrorMessage(yuf::TyufMeasurementSystem*, std::int32_t, const QString&) override {}
    void MeasurementSystemStateChanged(yuf::TyufMeasurementSystem*, yuf::TyufStartupSequence) override {}
    void MeasurementSystemPositionDataReceived(yuf::TyufMeasurementSystem*, const yuf::RyufPositionRec& p) override
    {
        const bool statusOk = p.DataState == yuf::ldsOK;
        if (p.AntennaID > 0x3FFF || p.Valid != statusOk || p.TimeStampInMS < 0 || p.TimeStampInMS >= 86400000)
            std::abort();
        if (++reports % 97 == 0)
            throw std::runtime_error("refused"); // a receiver that fails now and then
    }
    void MeasurementSystemNotifyEvent(yuf::TyufMeasurementSystem*, std::int32_t, const QString&) override {}
    yuf::TyufAntennaList* GetAntennaList() override { return nullptr; }
    long reports = 0;
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    static int argc = 1;
    static char name[] = "fuzz_jep_stream";
    static char* argv[] = {name, nullptr};
    static QCoreApplication app(argc, argv);
    if (size < 1)
        return 0;
    static const std::int32_t sizes[] = {0, 24, 56, 304, 368, 100};
    yuf::test::FakeSystem driver;
    CheckingSink sink;
    driver.SetCallBack(&sink);
    for (int i = 0; i < 2; ++i) {
        auto bs = std::make_unique<yuf::TBaseStation>();
        bs->PortID = 3 + i;
        driver.BaseStationAdd(std::move(bs));
    }
    yuf::TyufJEPPositionStream stream(driver);
    stream.SetHubAddress(QStringLiteral("10.0.0.1"));
    stream.SetJEPDataSize(sizes[data[0] % 6]);
    driver.Startup(false);
    stream.ResetForStart();
    const std::int32_t recordMax = 368;
    std::size_t pos = 1;
    while (pos + 3 <= size) {
        std::size_t n = static_cast<std::size_t>(data[pos] | (data[pos + 1] << 8));
        const bool foreign = data[pos + 2] & 1;
        pos += 3;
        n = std::min(n, size - pos);
        auto datagram = std::make_unique<std::uint8_t[]>(n ? n : 1);
        std::copy(data + pos, data + pos + n, datagram.get());
        pos += n;
        stream.HandleDatagram(datagram.get(), static_cast<std::int32_t>(n), foreign ? 0x0A000002 : 0x0A000001);
        if (stream.PendingBytes() < 0 || stream.PendingBytes() >= recordMax
            || stream.BufferSize() > 2 * (yuf::TyufJEPPositionStream::cInitialBufferSize + 65536))
            std::abort();
    }
    return 0;
}
