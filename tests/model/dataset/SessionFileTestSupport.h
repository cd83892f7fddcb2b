/*
 * Provides reference sessions and byte tools for the session-file tests. fillSession builds a
 * complete dataset on top of makeEmptyDatasetOfTheFixture, storeToBytes turns a dataset into
 * bytes, and expectFullSession checks the dataset that is read back, so a value changed in
 * fillSession has to be changed there too. For stored files, fixtureVersions supplies the numbers,
 * versionFile the names, sessionFixture the contents and expectFixtureSession the expected result
 * per version. The patch helpers search, alter and compare such byte buffers, and a
 * RecordingProgress can be passed to storeToBytes to follow a store while it runs.
 */
#pragma once
// Helpers of the session-file tests: the files of the layout generator, a full session built
// through the dataset's own operations, what each fixture version must read as, byte patches, and
// a progress object that records what it is told.

#include "DatasetTestSupport.h"

#include "model/dataset/SessionFile.h"
#include "model/support/TransponderTracks.h"
#include "shared/clientconfig/ClientConfig.h"
#include "shared/progress/Progress.h"
#include "shared/stream/BinaryStream.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QFile>

#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace yuf::test {

// Uses EXPECT because ASSERT cannot be used in a function that returns a value. A file that does
// not open therefore fails the test but still returns an empty buffer, and the caller goes on with
// it.
inline ByteBuffer sessionFixture(const std::string& name)
{
    std::ifstream f(std::string(YUF_RECORD_FIXTURES) + "/sessions/" + name, std::ios::binary);
    EXPECT_TRUE(f.good()) << name;
    return ByteBuffer(std::istreambuf_iterator<char>(f), {});
}

// Pads the version to three digits, so 8 gives session_v008.yuf and 170 gives session_v170.yuf.
inline std::string versionFile(std::int32_t v)
{
    char name[32];
    std::snprintf(name, sizeof name, "session_v%03d.yuf", v);
    return name;
}

// The versions the layout generator writes (make_session_fixtures.py, VERSIONS).
inline std::vector<std::int32_t> fixtureVersions()
{
    // Each number needs a fixture file under the name versionFile gives it. Neighbours such as 32
    // and 33, 41 and 42, or 76 and 77 lie on either side of a layout change that
    // expectFixtureSession tells apart, so dropping one of a pair leaves that boundary half
    // tested.
    return {1,   3,   8,   9,   10,  11,  12,  14,  15,  17,  18,  19,  20,  24,  26,  28,  29,  30,  32,  33,
            35,  41,  42,  49,  51,  54,  56,  58,  59,  63,  64,  74,  76,  77,  78,  79,  80,  81,  86,  87,
            94,  99,  101, 102, 107, 110, 124, 125, 126, 128, 129, 139, 140, 141, 144, 145, 147, 148, 166, 170};
}

inline void writeFile(const QString& path, const QByteArray& bytes)
{
    QFile f(path);
    // ASSERT leaves only this helper, not the calling test, which continues without the file. On
    // success an existing file is truncated first, and the QFile destructor flushes and closes it.
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(bytes);
}

// A file that cannot be opened gives an empty array without failing the test, the same result as
// an empty file, so a caller for whom that matters has to check the size.
inline QByteArray readFile(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

inline ByteBuffer toBuffer(const QByteArray& b) { return ByteBuffer(b.begin(), b.end()); }

// ---- byte patches ---------------------------------------------------------------------------------------

inline ByteBuffer le32(std::int32_t v)
{
    BinaryWriter w;
    w.i32(v);
    return w.take();
}

// The left operand is taken by value and extended, so both of the caller's buffers stay as they
// were. Joining pieces, as in le32(3) + le32(7), makes a longer search pattern that is less likely
// to match at an unrelated place.
inline ByteBuffer operator+(ByteBuffer a, const ByteBuffer& b)
{
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

// Returns the offset of the first match, so the pattern must be long enough to be unique up to the
// wanted place. Without a match the test fails and the result is hay.size(), which is not an
// offset that patch32 can write to.
inline std::size_t findBytes(const ByteBuffer& hay, const ByteBuffer& needle)
{
    const auto it = std::search(hay.begin(), hay.end(), needle.begin(), needle.end());
    EXPECT_NE(it, hay.end()) << "pattern not found";
    return static_cast<std::size_t>(it - hay.begin());
}

// Overwrites four bytes in place and never grows the buffer, so at + 4 must not exceed b.size().
// Everything behind the patched value keeps its offset.
inline void patch32(ByteBuffer& b, std::size_t at, std::int32_t v)
{
    const ByteBuffer le = le32(v);
    std::copy(le.begin(), le.end(), b.begin() + static_cast<std::ptrdiff_t>(at));
}

// Compares only the common length. {1, 2, 3} against {1, 2} gives 2, the length of the shorter
// one, so two buffers are equal only if the result is the size of both.
inline std::size_t firstDifference(const ByteBuffer& a, const ByteBuffer& b)
{
    const auto n = std::min(a.size(), b.size());
    for (std::size_t i = 0; i < n; ++i)
        if (a[i] != b[i])
            return i;
    return n;
}

// ---- writing ----------------------------------------------------------------------------------------------

inline ByteBuffer storeToBytes(TyufDataset& ds, IjepProgress* progress = nullptr)
{
    ByteBuffer out;
    // The sink may receive the session in several pieces. Appending each one in call order puts
    // the stream together.
    ds.storeToSink([&out](const std::uint8_t* p, std::size_t n) { out.insert(out.end(), p, p + n); }, progress);
    return out;
}

inline void setBallPossessionTimeFrame(TyufDataset& ds, std::int32_t v) { ds.SetBallPossesionTimeFrame(v); }

// ---- progress ----------------------------------------------------------------------------------------------

class RecordingProgress : public TjepProgress {
public:
    void beginSection(std::int64_t size, std::int64_t end) override
    {
        // The counter goes up for nested sections too, but only the very first call finds it at 0
        // and stores its size. Later sections cannot overwrite the outermost total.
        if (sections++ == 0)
            firstSectionSize = size;
        TjepProgress::beginSection(size, end);
    }
    void updateMessage(const QString& text) override
    {
        // The text is stored before the hook runs, so the hook already finds it as the last entry
        // of messages. The base class is told afterwards.
        messages.push_back(text);
        if (onMessage)
            onMessage(text);
        TjepProgress::updateMessage(text);
    }
    void updateProgress(std::int64_t position) override
    {
        // The level is read before the base class handles the call. Positions reported inside
        // nested sections go to the base class but are not recorded, because they would mix with
        // those of the outermost section.
        if (Level() == 1) {
            positions.push_back(position);
            if (onPosition)
                onPosition(position);
        }
        TjepProgress::updateProgress(position);
    }

    int sections = 0;
    // Stays -1 until a section begins, which tells "no section" from a section of size 0.
    std::int64_t firstSectionSize = -1;
    std::vector<std::int64_t> positions; // of the outermost section
    QStringList messages;
    // Both hooks are empty by default and are tested before each call. They run synchronously
    // inside the store, so a test can act at a known message or position.
    std::function<void(const QString&)> onMessage;
    std::function<void(std::int64_t)> onPosition; // of the outermost section
};

// ---- the empty dataset of the golden file ------------------------------------------------------------

inline void makeEmptyDatasetOfTheFixture(TyufDataset& ds)
{
    // Fixed time, ids and GUID keep these values the same from run to run. The fraction .25 is a
    // quarter of a day, so the session starts at 06:00.
    ds.SetTimestampDays(45001.25);
    ds.SetSynchronisation(0, 45001.25);
    ds.SetDBDtsID(1234567);
    ds.SetDatasetGUID(QUuid(QStringLiteral("{00112233-4455-4677-8899-AABBCCDDEEFF}")));
    ds.SetSportType(sportIceHockey);
    ds.SetNameRepresenting(nrpFirstLast);
    // Comes after the setters, so that a modified flag raised by one of them does not remain.
    ds.SetModified(false);
    const ByteBuffer field = [] {
        std::ifstream f(sourceDir() + "/tests/model/field/fixtures/field_v27.fld", std::ios::binary);
        return ByteBuffer(std::istreambuf_iterator<char>(f), {});
    }();
    // The bytes are held in a named local because they must outlive the reader that works on them.
    BinaryReader r(field);
    ds.Field().readFromStream(r);
}

// ---- a full session through the dataset's operations --------------------------------------------------------

inline void fillSession(TyufDataset& ds)
{
    // Must come first: it sets the synchronisation to 0 and 45001.25, and a later call would undo
    // the 777 set below, which expectFullSession looks for.
    makeEmptyDatasetOfTheFixture(ds);
    ds.SetDurationInMS(120000);
    ds.SetFirstSampleTick(5000000);
    ds.SetFirstSampleSet(true);
    ds.SetSynchronisation(777, 45001.2501);
    ds.SetExternalID("session-9");
    ds.SetWeatherInfoReceived(true);
    ds.SetTemperature(21);
    ds.SetHumidity(55);
    ds.SetWindSpeed(3.25);
    ds.SetWindDirection(180);
    ds.SetClouds(20);
    ds.SetWeather("cloudy");
    ds.SetGameOnGUID("{0F1E2D3C-4B5A-4968-8776-655443322110}");
    ds.MatchInfo().CompetitionName = "Cup";
    ds.MatchInfo().MatchDay = 3;

    // The order is numeric, since as text "11" would come before "2". Because the vests are added
    // already sorted, index i means the same athlete before and after reading.
    const char* vests[] = {"2", "4", "11"}; // in the order the reader sorts them
    for (std::int32_t i = 0; i < 3; ++i) {
        // Gives ids 1 to 3 and antennas 1000 to 1002, so antenna 1001 belongs to index 1.
        TyufTransponderData* t = addTransponder(ds, i + 1, static_cast<std::uint16_t>(1000 + i), QString("Athlete %1").arg(i));
        t->SetVestID(vests[i]);
        // Each athlete gets a path of their own, so that swapped tracks would differ. For i = 1 at
        // 30000 ms the point is 30000 / 10 + 1000 = 4000 and -500.
        trackTransponder(*t, 0, 120000, [i](std::int32_t ms) { return std::pair{ms / 10 + 1000 * i, -500 * i}; });
        t->AddLap(30000);
        t->AddLap(60000);
    }
    TyufGroup* home = ds.addGroup(nullptr, gtGroup);
    // Members are named by transponder id, not by index: 1 and 3 are the first and the last
    // athlete.
    home->setGroupName("Home");
    home->NewMember(1);
    home->NewMember(3);
    TyufGame* game = ds.addGame(1000, gameMatch, 2, "Final");
    game->SetEndTimeInMS(110000);
    game->AddPart("First half", -1, 1000, 50000, true);
    game->AddPart("Second half", -1, 55000, 110000, true);
    game->GetTeam(0)->NewMember(1);
    game->GetTeam(1)->NewMember(2);
    // The later marker is added first on purpose. expectFullSession wants "Warm-up" (2000 ms) at
    // index 0, so the markers have to come back in order of time.
    ds.addMarker(5000, "Kick-off", mktStart, 3, QString());
    ds.addMarker(2000, "Warm-up", mktNormal, 0, QString());
    ds.AddEvent(eveManual, 7000, 9000, 1, 2, "Goal", 10.5, -3.25, static_cast<TyufEventKind>(11));
    TyufPlayList* list = ds.PlayListAdd("Highlights", 0, 0);
    // Hangs below "Highlights" through that list's id. This is why two playlists are counted in
    // all while the root has only one child.
    ds.PlayListAdd("Athlete 1", 1, list->ID());
    ds.addVideoStream("Dome 1", "session dome1.mp4", -1500);
    ds.addStitchFile("Stitched", "stitch.mp4", 250);
    list->NewItem(1, 1000, 5000, "Goal clip");
    // One entry per 10 ms with both ends included: 120000 / 10 + 1 = 12001. Entry 100, filled
    // below, therefore stands for 1000 ms.
    ds.PlayerWithBallData().assign(12001, RyufBallData{});
    ds.PlayerWithBallData()[100] = RyufBallData{1, 2, 0, 1};
    ds.PlayerWithBallExternalData().assign(3, RyufBallData{2, 5, 1, 1});
    ds.SetBallPossessionExternalFrameLength(40);
    RyufCamPosCommunication report;
    report.CameraIndex = 2;
    report.PanInRad = 11;
    report.Tilt = 22;
    report.Zoom = 33;
    report.Antennas = {1000, 1002};
    for (std::uint32_t t = 1000; t <= 3000; t += 1000) {
        // Camera times are on the measurement clock, so the first sample tick is added: t = 1000
        // becomes 5001000. The three reports share one camera index and must end up as three raw
        // records of a single camera.
        report.TimeStampInMS = 5000000 + t;
        ds.recordCamPosition(report);
    }
    RyufClockSample clock;
    clock.SetValues(1500, 1199, 1, 0, 0, true);
    ds.TimeOnIce().AddRecord(clock);
    clock.SetValues(2500, 1198, 1, 1, 0, true);
    ds.TimeOnIce().AddRecord(clock);
    TyufViewerOptionSet* options = ds.addViewerOptionSet();
    options->SetDescription("Tactics");
    options->SetViewerOptionAsInt("Zoom", 3);
    ds.Timer().AddTime(0, 45001.25);
    // A day has 86400000 ms, so 1000 ms of session time move the wall clock on by one second.
    ds.Timer().AddTime(1000, 45001.25 + 1000 / 86400000.0);
    ds.SetEventsModified(true);
    // New groups run no lap race (0 laps); the group record reads at least 1 of each.
    for (std::int32_t i = 0; i < ds.getGroupCount(); ++i) {
        ds.getGroup(i)->SetNumberOfLaps(1);
        ds.getGroup(i)->SetMembersToFinish(1);
    }
}

// Counts that guard a later index are checked with ASSERT, which ends this function early instead
// of reaching for an item that does not exist. The calling test still continues after that.
inline void expectFullSession(TyufDataset& ds)
{
    EXPECT_EQ(ds.DurationInMS(), 120000);
    EXPECT_EQ(ds.FirstSampleTick(), 5000000u);
    EXPECT_EQ(ds.SynchronisationJEPTimestamp(), 777);
    EXPECT_EQ(ds.Weather(), "cloudy");
    EXPECT_EQ(ds.MatchInfo().CompetitionName, "Cup");
    ASSERT_EQ(ds.getTransponderCount(), 3);
    EXPECT_EQ(ds.getTransponder(2)->VestID(), "11");
    EXPECT_EQ(ds.GetTransponderByAtenna(1002), ds.getTransponder(2));
    EXPECT_EQ(ds.AntennaRec(1001).TPIndex, 1);
    // 1201 samples over 120000 ms correspond to one every 100 ms, with both ends included.
    EXPECT_EQ(ds.getTransponder(1)->SampleCount(), 1201);
    EXPECT_EQ(ds.getTransponder(1)->getLapCount(), 2);
    EXPECT_EQ(ds.getMarkerCount(), 2);
    EXPECT_EQ(ds.getMarkerPtr(0)->Description(), "Warm-up");
    EXPECT_EQ(ds.GetEventCount(), 1);
    EXPECT_TRUE(ds.EventsModified());
    EXPECT_EQ(ds.GetPlayListCount(), 2);
    EXPECT_EQ(ds.PlayListRoot()->ChildCount(), 1);
    EXPECT_EQ(ds.getVideoStreamCount(), 1);
    EXPECT_EQ(ds.GetStitchFileCount(), 1);
    ASSERT_EQ(ds.getGameCount(), 1);
    // One more than the two AddPart calls in fillSession.
    EXPECT_EQ(ds.getGamePtr(0)->GetPartCount(), 3);
    EXPECT_EQ(ds.getGamePtr(0)->GetTeamCount(), 2);
    ASSERT_EQ(ds.PlayerWithBallData().size(), 12001u);
    EXPECT_EQ(ds.PlayerWithBallData()[100], (RyufBallData{1, 2, 0, 1}));
    EXPECT_EQ(ds.PlayerWithBallExternalData().size(), 3u);
    ASSERT_EQ(ds.GetCameraCount(), 1);
    EXPECT_EQ(ds.GetCamera(0)->RawDataCount(), 3);
    EXPECT_EQ(ds.TimeOnIce().ClockSampleCount(), 2);
    EXPECT_EQ(ds.ViewerOptionSetCount(), 1);
    EXPECT_EQ(ds.Timer().Count(), 2);
    EXPECT_EQ(ds.GameOnGUID(), "{0F1E2D3C-4B5A-4968-8776-655443322110}");
}

// ---- what each fixture version reads as (make_session_fixtures.py) --------------------------------------

inline void expectFixtureSession(TyufDataset& ds, std::int32_t v)
{
    // The bound is inclusive: since(77) holds for 77 but not for 76. In the checks below, the
    // value after the colon is what the dataset must show when the file is too old to store the
    // field.
    const auto since = [v](std::int32_t first) { return v >= first; };
    EXPECT_EQ(ds.StoredVersion(), v);
    EXPECT_EQ(ds.TimestampDays(), 45000.5);
    EXPECT_EQ(ds.SynchronisationJEPTimestamp(), since(cSessionFileVersionWithSynchronisation) ? 123456 : 0);
    // Without a stored synchronisation the NTP time falls back to the dataset's own timestamp,
    // 45000.5.
    EXPECT_EQ(ds.SynchronisationNTPTimestamp(), since(cSessionFileVersionWithSynchronisation) ? 45000.25 : 45000.5);
    // The upper 16 bits hold the date, (2023 - 1980) x 512 + 3 x 32 + 15 = 22127, and the lower 16
    // bits the time, 12 x 2048 = 24576. Together, 22127 x 65536 + 24576 = 1450139648.
    EXPECT_EQ(ds.DBDtsID(), since(cSessionFileVersionWithDatabaseID) ? 4711 : 1450139648); // 15 March 2023 12:00, packed as a DOS file time
    if (since(cSessionFileVersionWithDatasetGUID)) {
        EXPECT_EQ(GUIDToString(ds.DatasetGUID()), "{1A2B3C4D-5E6F-4A0B-9C1D-2E3F4A5B6C7D}");
    }
    EXPECT_EQ(ds.FirstSampleTick(), since(cSessionFileVersionWithFirstSampleTick) ? 3000000u : 0u);
    EXPECT_EQ(ds.FirstSampleSet(), since(cSessionFileVersionWithFirstSampleTick));
    EXPECT_EQ(ds.DurationInMS(), 100000);
    EXPECT_EQ(ds.UseTelemetryIDs(), since(cSessionFileVersionWithTelemetryIDs));
    // Files without the setting take it from the client configuration. The expectation asks
    // ClientConfig as well, so it does not depend on a particular configured sport.
    EXPECT_EQ(ds.SportType(), since(cSessionFileVersionWithFieldDefinition) ? sportIceHockey : ClientConfig().Sport()); // the field's sport
    EXPECT_EQ(ds.NameRepresenting(), since(cSessionFileVersionWithNameRepresentation) ? nrpLastFirst : ClientConfig().NameRepresenting());
    EXPECT_EQ(ds.ExternalID(), since(cSessionFileVersionWithExternalID) ? "ext-ds" : "");
    EXPECT_EQ(int(ds.DataSource()), since(cSessionFileVersionWithDataSource) ? int(dscZXY) : int(dscJEP));
    EXPECT_EQ(ds.PositionAlgorithm(), since(cSessionFileVersionWithPositionAlgorithm) ? posWeightedAverage : posLastKnown);
    // The version that brings in the position algorithm is excluded by name and must read 0,
    // whatever since() says. Versions after it read 60.
    EXPECT_EQ(ds.PositionSensitivity(), since(cSessionFileVersionWithPositionSensitivity) && v != cSessionFileVersionWithPositionAlgorithm ? 60 : 0);
    EXPECT_EQ(ds.HeartbeatInterval(), since(cSessionFileVersionWithHeartbeatInterval) ? 4000 : 5000);
    EXPECT_EQ(ds.DistanceInterval(), since(cSessionFileVersionWithDistanceInterval) ? 30 : 20);
    EXPECT_EQ(ds.SpeedFrameInterval(), since(cSessionFileVersionWithSpeedFrameInterval) ? 500 : 0);
    EXPECT_EQ(ds.UseLastKnownRawIn3DViewer(), since(cSessionFileVersionWithLastKnownRawIn3DViewer));
    EXPECT_EQ(ds.RecordingType(), since(cSessionFileVersionWithRecordingType) ? 2 : 0);
    EXPECT_EQ(ds.MaxPower(), since(cSessionFileVersionWithMaxPower) ? 55.5 : 50.0);
    EXPECT_EQ(ds.WeatherInfoReceived(), since(cSessionFileVersionWithWeatherInfo));
    // -1 marks a reading that was never stored, since 0 would be a valid humidity.
    EXPECT_EQ(ds.Humidity(), since(cSessionFileVersionWithWeatherInfo) ? 65 : -1);
    EXPECT_EQ(ds.Clouds(), since(cSessionFileVersionWithWind) ? 40 : -1);
    EXPECT_EQ(ds.Weather(), since(cSessionFileVersionWithTrainingTimes) ? "sunny" : "");
    EXPECT_EQ(ds.BeginTraining(), since(cSessionFileVersionWithTrainingTimes) ? 0.5 : 0.0); // the end follows the games' last part
    EXPECT_EQ(ds.MatchInfo().CompetitionID, since(cSessionFileVersionWithMatchInfo) ? "comp-1" : "");
    EXPECT_EQ(ds.TeamName(), since(cSessionFileVersionWithTeam) ? "Ajax" : "");
    EXPECT_EQ(ds.TeamExternalID(), since(cSessionFileVersionWithTeamExternalID) ? "team-ext" : "");
    EXPECT_EQ(ds.TeamSystemID(), since(cSessionFileVersionWithTeamSystemID) ? "team-sys" : "");
    EXPECT_EQ(ds.Field().Surface(), since(cSessionFileVersionWithFieldDefinition) ? "Hybrid grass" : "");
    // Compares the file version with a constant of the transponder record, so both are expected to
    // follow the same numbering.
    EXPECT_EQ(ds.IndexesNeedsToRebuild(), v < TyufTransponderData::cRecordVersionWithIntegerSlots);
    EXPECT_EQ(ds.Modified(), v < cSessionFileVersionWithIndexRebuildFlag);
    if (since(cSessionFileVersionWithItemIDs)) {
        EXPECT_EQ(ds.LastEventID(), 21);
        EXPECT_EQ(ds.VideoStreamLastID(), 3);
    }
    if (since(cSessionFileVersionWithViewerOptionSets)) {
        EXPECT_EQ(ds.LastVisualisationID(), 502);
        EXPECT_EQ(ds.LastViewerOptionID(), 2);
    }

    // Transponders: from 77 counted, deduplicated, sorted by vest id and mapped by antenna.
    if (since(cSessionFileVersionWithTransponderCount)) {
        ASSERT_EQ(ds.getTransponderCount(), 3);
        // Collecting the pairs first lets one comparison check ids, vest ids and order together.
        // Numbers sort by value and before letters: "2", "10", "A".
        std::vector<std::pair<std::int32_t, QString>> got;
        for (std::int32_t i = 0; i < 3; ++i)
            got.emplace_back(ds.getTransponder(i)->TPid(), ds.getTransponder(i)->VestID());
        EXPECT_EQ(got, (std::vector<std::pair<std::int32_t, QString>>{{3, "2"}, {7, "10"}, {8, "A"}}));
        EXPECT_EQ(ds.MaxTransponderID(), 8);
        EXPECT_EQ(ds.AntennaRec(1001).TPIndex, 1);
        EXPECT_EQ(ds.AntennaRec(1004).AntennaIndex, 4);
        EXPECT_EQ(ds.AntennaRec(801).TPIndex, 2); // antenna 1 below 20: TPid x 100 + 1
        // -1 means that no transponder is mapped. A number below 20 is not entered as itself, only
        // in its converted form, as 801 is for transponder 8.
        EXPECT_EQ(ds.AntennaRec(15).TPIndex, -1);
        EXPECT_EQ(ds.AntennaRec(1103).TPIndex, 0);
        EXPECT_EQ(ds.AntennaRec(1103).AntennaIndex, 2);
        EXPECT_EQ(ds.GetTransponderByTP(8), ds.getTransponder(2));
    } else {
        // The 100 slots, whatever count is stored before them: ids and vest ids are the slots.
        ASSERT_EQ(ds.getTransponderCount(), 2);
        EXPECT_EQ(ds.getTransponder(0)->TPid(), 3);
        EXPECT_EQ(ds.getTransponder(1)->VestID(), "7");
        EXPECT_EQ(ds.GetTransponderByTP(7), ds.getTransponder(1));
        // These old files fill no antenna mapping, so an antenna that newer versions resolve to
        // index 1 finds nothing here.
        EXPECT_EQ(ds.AntennaRec(1001).TPIndex, -1);
    }
    EXPECT_EQ(ds.getTransponder(0)->SampleCount(), 5);

    ASSERT_GE(ds.getGroupCount(), 1);
    if (since(cGroupVersionWithRecord)) {
        EXPECT_EQ(ds.getGroup(0)->getGroupName(), "Blue");
    }
    if (since(cSessionFileVersionWithItemIDs)) {
        EXPECT_EQ(ds.getGroup(0)->ID(), 12);
    }
    ASSERT_EQ(ds.getMarkerCount(), 1);
    EXPECT_EQ(ds.getMarkerPtr(0)->TimeposInMS(), 12345);
    // Without stored ids the single marker is numbered 1.
    EXPECT_EQ(ds.getMarkerPtr(0)->ID(), since(cSessionFileVersionWithItemIDs) ? 6 : 1);
    EXPECT_EQ(ds.getMarkerPtr(0)->Description(), since(cSessionFileVersionWithMarkerDescription) ? "Kick-off" : "");

    // Games: the old exercises (24 to 41) and the game records (from 33).
    std::vector<QString> games;
    for (std::int32_t i = 0; i < ds.getGameCount(); ++i)
        games.push_back(ds.getGamePtr(i)->Name());
    std::vector<QString> expected;
    // Builds the expected names in reading order, exercises before game records. At 20 the list is
    // empty, at 41 "Warm-up" stands before "Final", and from 42 on only "Final" is left.
    if (v >= cSessionFileVersionWithOldExercises && v < cSessionFileVersionWithoutOldExercises) {
        expected.push_back("Warm-up");
        if (v < cSessionFileVersionWithExerciseParent)
            expected.push_back("Rondo"); // no parent stored: a game of its own
    }
    if (since(cSessionFileVersionWithGames))
        expected.push_back("Final");
    EXPECT_EQ(games, expected);
    if (v >= cSessionFileVersionWithExerciseParent && v < cSessionFileVersionWithoutOldExercises) {
        // Index 0 is "Warm-up", as the comparison of names has just established. Once the parent
        // is stored, "Rondo" is no longer a game but the second part of this one.
        TyufGame* exercise = ds.getGamePtr(0);
        EXPECT_EQ(exercise->GetGameType(), gameExercise);
        ASSERT_EQ(exercise->GetTeamCount(), 1);
        EXPECT_EQ(exercise->GetTeam(0)->getGroupName(), "Members");
        EXPECT_EQ(exercise->GetTeam(0)->getMemberCount(), 2);
        ASSERT_EQ(exercise->GetPartCount(), 2);
        EXPECT_EQ(exercise->GetPartPtr(1)->PartName(), "Rondo");
    }

    if (since(cSessionFileVersionWithGameIDs)) {
        // Rest times follow the parts (of every game, by begin): the first half rests until the
        // second begins.
        TyufGame* final = ds.getGamePtr(ds.getGameCount() - 1);
        for (std::int32_t i = 0; i < final->GetPartCount(); ++i)
            if (final->GetPartPtr(i)->PartName() == "First half") {
                EXPECT_EQ(final->GetPartPtr(i)->RestTimeInMS(), 2000);
            }
    }
    EXPECT_EQ(ds.GetEventCount(), since(cSessionFileVersionWithEvents) ? 1 : 0);
    EXPECT_EQ(ds.EventsModified(), since(cSessionFileVersionWithEventsModifiedFlag));
    EXPECT_EQ(ds.GetPlayListCount(), since(cSessionFileVersionWithPlaylists) ? 1 : 0);
    EXPECT_EQ(ds.getVideoStreamCount(), since(cSessionFileVersionWithVideoStreams) ? 1 : 0);
    EXPECT_EQ(ds.GetStitchFileCount(), since(cSessionFileVersionWithStitchFiles) ? 1 : 0);

    EXPECT_EQ(ds.BallPossesionTimeFrame(), since(cSessionFileVersionWithPossessionFrames) ? 40 : 10);
    // One entry per 10 ms of the 100000 ms, plus one: 10001. The size is the same whether the time
    // frame reads 10 or 40.
    ASSERT_EQ(ds.PlayerWithBallData().size(), 10001u);
    EXPECT_EQ(ds.PlayerWithBallData()[1], since(cSessionFileVersionWithPossessionFrames) ? (RyufBallData{8, 2, 1, 1}) : RyufBallData{});
    EXPECT_EQ(ds.BallPossessionExternalFramerate(), since(cSessionFileVersionWithExternalPossession) ? 25 : 0);
    EXPECT_EQ(ds.PlayerWithBallExternalData().size(), since(cSessionFileVersionWithExternalPossession) ? 2u : 0u);

    EXPECT_EQ(ds.GetCameraCount(), since(cSessionFileVersionWithCameras) ? 1 : 0);
    if (since(cSessionFileVersionWithCameras)) {
        EXPECT_EQ(ds.GetCamera(0)->ID(), 1);
    }
    EXPECT_EQ(ds.TimeOnIce().ClockSampleCount(), since(cSessionFileVersionWithGameClock) ? 1 : 0);
    EXPECT_EQ(ds.ViewerOptionSetCount(), since(cSessionFileVersionWithViewerOptionSets) ? 1 : 0);
    EXPECT_EQ(ds.Timer().Count(), since(cSessionFileVersionWithWallClockTable) ? 3 : 0);
    EXPECT_EQ(ds.GameOnGUID(), since(cSessionFileVersionWithGameOnGUID) ? "{0F1E2D3C-4B5A-4968-8776-655443322110}" : "");
}

} // namespace yuf::test
