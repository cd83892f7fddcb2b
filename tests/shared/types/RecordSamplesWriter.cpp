// Writes one sample of every fixed-layout record (and a few stream strings) to the file named by
// the first argument, in a fixed order, for the independent python decoder (records_decode.py).
#include "shared/stream/StreamStrings.h"
#include "shared/types/Enums.h"
#include "shared/types/Records.h"
#include "shared/types/SharedData.h"
#include "shared/types/Telemetry.h"

#include <cstdio>
#include <fstream>

using namespace yuf;

// Returns 2 unless exactly one argument is given, 1 when the output stream has failed, otherwise
// 0.
int main(int argc, char** argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s OUTPUT\n", argv[0]);
        return 2;
    }
    // Samples are appended to one buffer and nothing is put between them here, so adding or moving
    // one shifts the position of those that follow.
    BinaryWriter w;

    RyufJEPSample s;
    // Above 2147483647, so a decoder that reads the field as signed gets -294967296.
    s.Timestamp = 4000000000u;
    s.AntennaID = 16383;
    s.Quality = 65535;
    s.XinMM = -55000;
    s.YinMM = 37000;
    s.ZinMM = 1800;
    s.DistanceMM = 123456789;
    s.SpeedMMS = 9000;
    s.AccelMMSS = -4500;
    s.TelemetryType = 198;
    s.SetAxes(-100, 50, -1);
    s.writeTo(w);

    RyufJEPSampleV1 v1;
    v1.Timestamp = 10;
    v1.AntennaID = 7;
    v1.Quality = 300;
    v1.XinMM = -1;
    v1.YinMM = 2;
    v1.ZinMM = -3;
    v1.TelemetryType = 252;
    v1.TelemetryCRC = 0;
    v1.TelemetryData = 172;
    v1.writeTo(w);

    RyufAccelerometerSample a;
    // The final true is stored in the top bit of the time word and must be masked off to get
    // 123456 back.
    a.SetData(123456, -128, 127, -56, true);
    a.writeTo(w);

    RyufMUCOSample m;
    // 536870911 is 2^29 - 1, the largest time that leaves bit 29 and above free for the sensor
    // type.
    m.SetData(536870911, 1, -2, 3, mocuGyrometer);
    m.writeTo(w);

    TyufCameraPosition c;
    c.Timestamp = -5;
    c.PanInRad = 40000;
    c.Tilt = 2;
    c.Zoom = 3;
    // Ids 98 and 99 are bits 2 and 3 of the set's last byte, byte 12.
    for (int id : {1, 8, 50, 98, 99})
        c.Transponders.include(id);
    c.writeTo(w);

    RyufCamPositionOld o;
    o.CamIndex = 200;
    o.TimeStampInMS = 3000000000u;
    o.TransponderPosX = -10;
    o.TransponderPosY = 20;
    o.PanInRad = -30;
    o.Tilt = 40;
    o.Zoom = -50;
    o.PanSpeed = 60;
    o.CalcedPosX = -70;
    o.CalcedPosY = 80;
    // Covers both ends of byte 0, the first bit of byte 16 and the last bit of byte 31.
    for (int v : {0, 7, 128, 255})
        o.Group.include(v);
    o.writeTo(w);

    RyufTelemetry t;
    t.Type_ = 0xF3;
    t.Data = 0xBEEF;
    // Computed last because it covers the type and data set above.
    t.CRC = RyufTelemetry::ComputeCRC(t.Type_, t.Data);
    t.writeTo(w);

    RyufCalculatedPosition p;
    p.Init(-52.5, 34.125, 1.75, 3.14159, -1, 2, 99, true, true);
    p.writeTo(w);

    RyufGPSPosition g;
    g.TimeInMS = 99;
    g.Latitude = 52.0907;
    g.Longitude = 5.1214;
    g.XinMM = -1000;
    g.YinMM = 2000;
    g.ZinMM = -3000;
    g.Valid = true;
    g.Direction = -0.25;
    g.writeTo(w);

    RyufBinZoneSample z{1234567, -89};
    z.writeTo(w);

    RyufIMUSample imu;
    imu.FTimestampInMS = 77;
    // SetCount makes the slots that SetValue fills. The record is 4 + 4 + 3 * 8 = 32 bytes.
    imu.SetCount(3);
    imu.SetValue(0, 1.5);
    imu.SetValue(1, -2.25);
    imu.SetValue(2, 1e-3);
    imu.WriteToStream(w);

    writeStringToStream(w, QString::fromUtf16(u"Gr\u00fc\u00dfe \u20ac\U0001F600"));
    writeAnsiStringToStream(w, QString::fromUtf16(u"Caf\u00e9 \u20ac"), true);

    const auto& buf = w.buffer();
    // Binary mode keeps bytes of value 10, such as the one in v1's timestamp, from becoming CR LF
    // on platforms that translate line ends.
    std::ofstream out(argv[1], std::ios::binary);
    out.write(reinterpret_cast<const char*>(buf.data()), static_cast<std::streamsize>(buf.size()));
    return out ? 0 : 1;
}
