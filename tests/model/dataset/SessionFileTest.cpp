// The session file: result codes and their texts, golden bytes of an empty dataset, a full dataset
// written, read and written again, files of every older layout from the layout generator
// (make_session_fixtures.py), the reader's repairs, hostile files and progress.
#include "SessionFileTestSupport.h"

#include "shared/clientconfig/ClientConfig.h"

#include <gtest/gtest.h>

#include <QFile>
#include <fstream>
#include <iostream>

#include <algorithm>
#include <limits>

namespace yuf::test {
namespace {

// ---- refused files ---------------------------------------------------------------------------------

TEST(SessionFile, RefusedFilesGiveTheirResultTextAndStoredVersion)
{
    TempDir dir;
    struct Case {
        const char* name;
        QByteArray bytes; // empty name of file: not written
        std::int32_t result;
        const char* text;
        std::uint8_t storedVersion;
    };
    const char* missing = "The file you try to load doesn't exists";
    const char* foreign = "The file you try to load is not an yuf-file. File can not be loaded";
    const char* newer = "You try to load a file which is created with a newer version. Please update your version";
    // The sixth byte is the version, and 0xAA is 170, the newest one accepted. A foreign file of
    // six bytes or more still reports that byte as its stored version, while a shorter file
    // reports 0. Lengths are given explicitly where bytes follow the signature.
    const std::vector<Case> cases = {
        {"missing.yuf", QByteArray(), rtrFileMissing, missing, 0},
        {"other.yuf", QByteArray("YUFDX\xAA rest", 11), rtrNoSessionFile, foreign, 0xAA},
        {"short.yuf", QByteArray("YUF"), rtrNoSessionFile, foreign, 0},
        {"empty.yuf", QByteArray(""), rtrNoSessionFile, foreign, 0},
        {"v171.yuf", QByteArray("YUFDS\xAB", 6), rtrNewerVersion, newer, 171},
        {"v255.yuf", QByteArray("YUFDS\xFF whatever", 15), rtrNewerVersion, newer, 255},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const QString path = QString::fromStdString(dir.file(c.name));
        // Chosen by name because empty.yuf has no bytes either, yet must exist on disk to be
        // refused as foreign instead of missing.
        if (std::string(c.name) != "missing.yuf")
            writeFile(path, c.bytes);
        TyufDataset ds;
        RecordingProgress progress;
        EXPECT_EQ(ds.retrieve(path, &progress), c.result);
        EXPECT_EQ(progress.GetLastError(), QString::fromUtf8(c.text));
        EXPECT_EQ(ds.StoredVersion(), c.storedVersion);
        // A refused load still records the file name and leaves the dataset initialized and no
        // longer loading.
        EXPECT_EQ(ds.Filename(), path);
        EXPECT_FALSE(ds.Loading());
        EXPECT_TRUE(ds.Initialized());
        EXPECT_EQ(progress.Level(), 0); // every section begun was ended
        // The missing file is noticed before any progress section begins. The other refusals
        // happen inside the first one.
        EXPECT_EQ(progress.sections, c.result == rtrFileMissing ? 0 : 1);
    }
}

// ---- the empty dataset ------------------------------------------------------------------------------

TEST(SessionFile, EmptyDatasetWritesTheGoldenBytesAndReadsBackWithoutItems)
{
    TyufDataset ds;
    makeEmptyDatasetOfTheFixture(ds);
    const ByteBuffer bytes = storeToBytes(ds);
    // Compared as hex text so that a failure prints readable bytes.
    EXPECT_EQ(hex(bytes), hex(sessionFixture("empty_v170.yuf")));

    TyufDataset back;
    EXPECT_EQ(back.retrieveFromBytes(bytes, nullptr), rtrLoaded);
    // A quarter of a day is exact in binary, so the stored time can be compared without a
    // tolerance.
    EXPECT_EQ(back.TimestampDays(), 45001.25);
    EXPECT_EQ(back.DBDtsID(), 1234567);
    EXPECT_EQ(GUIDToString(back.DatasetGUID()), "{00112233-4455-4677-8899-AABBCCDDEEFF}");
    EXPECT_EQ(back.BallPossesionTimeFrame(), 10);
    EXPECT_EQ(back.getTransponderCount(), 0);
    EXPECT_EQ(back.getGroupCount(), 0);
    EXPECT_EQ(back.getGameCount(), 0);
    EXPECT_EQ(back.getMarkerCount(), 0);
    EXPECT_EQ(back.GetEventCount(), 0);
    EXPECT_EQ(back.GetPlayListCount(), 0);
    EXPECT_EQ(back.GetCameraCount(), 0);
    EXPECT_EQ(back.PlayerWithBallData().size(), 1u); // a session of 0 ms has one frame
    EXPECT_FALSE(back.Modified());
}

TEST(SessionFile, PossessionFrameLengthZeroIsWrittenAndReadAsTen)
{
    TyufDataset ds;
    makeEmptyDatasetOfTheFixture(ds);
    // Three entries give the stored data a count of 3, which the search below uses to find the
    // frame length.
    ds.PlayerWithBallData().assign(3, RyufBallData{1, 2, 3, 4});
    setBallPossessionTimeFrame(ds, 0);
    const ByteBuffer bytes = storeToBytes(ds);
    // Storing corrects the dataset itself as well, not just the bytes written.
    EXPECT_EQ(ds.BallPossesionTimeFrame(), 10);

    // A stored 0 (or less) is no divisor either: read as 10.
    ByteBuffer stored = bytes;
    // The count of entries is followed by the frame length, so the length lies 4 bytes after the
    // match.
    const std::size_t at = findBytes(stored, le32(3) + le32(10));
    patch32(stored, at + 4, 0);
    TyufDataset back;
    ASSERT_EQ(back.retrieveFromBytes(stored, nullptr), rtrLoaded);
    EXPECT_EQ(back.BallPossesionTimeFrame(), 10);
    // Guards the access to element 2 on the next line. The reader may hold more entries than were
    // stored.
    ASSERT_GE(back.PlayerWithBallData().size(), 3u);
    EXPECT_EQ(back.PlayerWithBallData()[2], (RyufBallData{1, 2, 3, 4}));
    EXPECT_EQ(back.PlayerWithBallExternal(5), std::nullopt); // external frame rate 0: no frame
}

// ---- a full dataset -----------------------------------------------------------------------------------

TEST(SessionFile, FullDatasetWritesReadsAndWritesAgainByteForByte)
{
    TyufDataset ds;
    fillSession(ds);
    const ByteBuffer first = storeToBytes(ds);

    // Each cycle loads what the cycle before wrote, so a small drift that one round trip would
    // hide can add up and show.
    ByteBuffer previous = first;
    std::int32_t groups = -1;
    for (int cycle = 0; cycle < 3; ++cycle) {
        SCOPED_TRACE(cycle);
        TyufDataset back;
        std::vector<Notice> log;
        NoticeRecorder recorder(log);
        back.subscribeToSignals(&recorder);
        ASSERT_EQ(back.retrieveFromBytes(previous, nullptr), rtrLoaded);
        // Delivers notices still waiting in the event queue, so that the log is complete before it
        // is checked.
        QCoreApplication::processEvents();
        // Only the part (with its group) that a game makes for itself before its record replaces it
        // is announced: deleting notices flow while loading.
        for (const Notice& n : log)
            EXPECT_TRUE(n.type == dtssDeleting && (n.kind == itemGamePart || n.kind == itemGroup)) << n;
        back.unsubscribeToSignals(&recorder);
        EXPECT_FALSE(back.Modified());
        if (groups < 0)
            groups = back.getGroupCount();
        EXPECT_EQ(back.getGroupCount(), groups); // nothing piles up from one load to the next
        expectFullSession(back);
        const ByteBuffer again = storeToBytes(back);
        EXPECT_EQ(again.size(), previous.size());
        EXPECT_TRUE(again == previous) << "first difference at byte " << firstDifference(again, previous);
        if (again != previous) {
            const std::size_t d = firstDifference(again, previous);
            // Sizes are unsigned, so subtracting 40 from a smaller position would wrap round. A
            // difference at byte 10 prints bytes 0 to 49 of both buffers, each end limited to its
            // own buffer.
            const std::size_t from = d > 40 ? d - 40 : 0;
            std::cerr << hex(ByteBuffer(again.begin() + from, again.begin() + std::min(again.size(), d + 40))) << "\n"
                      << hex(ByteBuffer(previous.begin() + from, previous.begin() + std::min(previous.size(), d + 40))) << "\n";
        }
        previous = again;
    }
    // The cycles agree among themselves through the first load's count. This ties that count to
    // the dataset first written.
    EXPECT_EQ(groups, ds.getGroupCount());
}

TEST(SessionFile, ATeamPursuitRaceIsReplayedFromTheMembersLapsOnceEachLoad)
{
    TyufDataset ds;
    makeEmptyDatasetOfTheFixture(ds); // a track for team pursuit
    ASSERT_TRUE(ds.Field().TrackTeamPursuit());
    ds.SetDurationInMS(120000);
    TyufGroup* team = ds.addGroup(nullptr, gtGroup);
    team->SetNumberOfLaps(2);
    team->SetMembersToFinish(2);
    for (std::int32_t tpid : {1, 2}) {
        TyufTransponderData* t = addTransponder(ds, tpid, static_cast<std::uint16_t>(100 + tpid));
        // Member 1 crosses at 1500, 20100, 40100, 60100 and 80000, and member 2 is 100 ms later at
        // the three middle ones. With two members needed to finish, the later crossing completes
        // each half lap.
        for (std::int32_t crossing : {1500, 20000 + 100 * tpid, 40000 + 100 * tpid, 60000 + 100 * tpid, 80000})
            t->AddLap(crossing);
        team->NewMember(tpid);
    }
    // The start lies before the first crossing at 1500, so all the crossings belong to the race.
    ds.addMarker(1000, "Start", mktStart, 0, QString());

    ByteBuffer bytes = storeToBytes(ds);
    std::int32_t laps = -1;
    // The second load reads what the first one stored. If replayed laps were added to stored ones,
    // the count would grow here.
    for (int cycle = 0; cycle < 2; ++cycle) {
        TyufDataset back;
        ASSERT_EQ(back.retrieveFromBytes(bytes, nullptr), rtrLoaded);
        TyufGroup* read = back.getGroup(0);
        if (laps < 0)
            laps = read->getLapCount();
        EXPECT_EQ(read->getLapCount(), laps);
        bytes = storeToBytes(back);
    }
    EXPECT_EQ(laps, 4); // two race laps of half laps, each done when both members crossed
}

// ---- every layout ---------------------------------------------------------------------------------------

TEST(SessionFile, EveryVersionReadsWhatItsLayoutHolds)
{
    for (std::int32_t v : fixtureVersions()) {
        SCOPED_TRACE("version " + std::to_string(v));
        TyufDataset ds;
        ASSERT_EQ(ds.retrieveFromBytes(sessionFixture(versionFile(v)), nullptr), rtrLoaded);
        // The version is passed along because older layouts hold fewer items, and the expectations
        // follow it.
        expectFixtureSession(ds, v);

        // Whatever was read writes the newest layout, which reads and, from the second rewrite on
        // (groups made without a lap race read as one lap), writes back unchanged.
        TyufDataset second;
        // This first rewrite may still differ from the next one, so the comparison is between the
        // bytes of the second and third datasets.
        ASSERT_EQ(second.retrieveFromBytes(storeToBytes(ds), nullptr), rtrLoaded);
        const ByteBuffer once = storeToBytes(second);
        TyufDataset third;
        ASSERT_EQ(third.retrieveFromBytes(once, nullptr), rtrLoaded);
        const ByteBuffer twice = storeToBytes(third);
        EXPECT_TRUE(twice == once) << "first difference at byte " << firstDifference(twice, once);
    }
}

TEST(SessionFile, AStoredDatabaseIdOfZeroBecomesThePackedTimestamp)
{
    ByteBuffer bytes = sessionFixture(versionFile(170));
    // The id field is found by its fixture value 4711 and not by a fixed offset, so the fixture
    // and this number must change together.
    patch32(bytes, findBytes(bytes, le32(4711)), 0);
    TyufDataset ds;
    ASSERT_EQ(ds.retrieveFromBytes(bytes, nullptr), rtrLoaded);
    EXPECT_EQ(ds.DBDtsID(), 1450139648);
}

TEST(SessionFile, TransponderZeroMakesTheReaderNumberTheTranspondersFromOne)
{
    ByteBuffer bytes = sessionFixture(versionFile(170));
    // The first transponder (stored with TPid 7) as TPid 0.
    const std::size_t at = findBytes(bytes, le32(3) + le32(7));
    // The match begins at the transponder count of 3, and the first id follows 4 bytes later.
    patch32(bytes, at + 4, 0);
    TyufDataset ds;
    ASSERT_EQ(ds.retrieveFromBytes(bytes, nullptr), rtrLoaded);
    std::vector<std::int32_t> ids;
    for (std::int32_t i = 0; i < ds.getTransponderCount(); ++i)
        ids.push_back(ds.getTransponder(i)->TPid());
    // One zero renumbers all three, including those whose stored ids were usable.
    EXPECT_EQ(ids, (std::vector<std::int32_t>{1, 2, 3}));
    EXPECT_EQ(ds.GetTransponderByTP(1)->VestID(), "2");
}

// ---- hostile files ------------------------------------------------------------------------------------------

TEST(SessionFile, DurationBeyondWhatTheFileHoldsIsRefusedBeforeAnythingIsSized)
{
    for (const char* name : {"long_duration_v017.yuf", "long_duration_v170.yuf"}) {
        SCOPED_TRACE(name);
        TyufDataset ds;
        try {
            // Damaged content is reported by an exception, unlike the refused files above, which
            // give a result code.
            ds.retrieveFromBytes(sessionFixture(name), nullptr);
            FAIL() << "read";
        } catch (const EStreamError& e) {
            EXPECT_NE(std::string(e.what()).find("the session's duration of 2147483647 ms is more than the file holds"),
                      std::string::npos)
                << e.what();
        }
        // At 10 ms a frame this duration would need some 214 million entries, so a small vector
        // shows that the check came before the allocation.
        EXPECT_LT(ds.PlayerWithBallData().size(), 1000u);
        // The loading state must be cleared on the way out of an exception too.
        EXPECT_FALSE(ds.Loading());
    }
    // A real two-hour session without data is still read.
    ByteBuffer twoHours = storeToBytes(*[] {
        // Static because the lambda returns its address, and the dataset has to outlive the call
        // until it is stored.
        static TyufDataset ds;
        makeEmptyDatasetOfTheFixture(ds);
        ds.SetDurationInMS(2 * 3600 * 1000);
        return &ds;
    }());
    TyufDataset ds;
    EXPECT_EQ(ds.retrieveFromBytes(twoHours, nullptr), rtrLoaded);
    // 7200000 ms in frames of 10 ms make 720000 entries, plus one for the frame at time 0.
    EXPECT_EQ(ds.PlayerWithBallData().size(), 720001u);
}

TEST(SessionFile, CountsAndIdsOutsideTheirLimitsAreRefusedWithAClearError)
{
    const ByteBuffer good = sessionFixture(versionFile(170));
    const std::size_t transponders = findBytes(good, le32(3) + le32(7));
    struct Case {
        const char* name;
        std::size_t at;
        std::int32_t value;
        const char* message;
    };
    // The marker count of 1 is searched together with the values behind it, since so small a
    // number alone could match elsewhere.
    const std::size_t markers = findBytes(good, le32(1) + le32(6) + le32(12345));
    // 101 is the first count beyond the limit of 100. The marker count is measured against the
    // bytes of the file instead. The offset and value of the version case are not used for
    // patching.
    const std::vector<Case> cases = {
        {"101 transponders", transponders, 101, "count of transponders 101 beyond the limit of 100"},
        {"negative transponder count", transponders, -1, "negative count of transponders"},
        {"more markers than bytes", markers, 0x10000000, "markers"},
        {"version 0", 5, -1, "unknown file version 0"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ByteBuffer bad = good;
        // The version is a single byte, and patch32 would overwrite the three bytes behind it as
        // well.
        if (std::string(c.name) == "version 0")
            bad[5] = 0;
        else
            patch32(bad, c.at, c.value);
        TyufDataset ds;
        try {
            ds.retrieveFromBytes(bad, nullptr);
            FAIL() << "read";
        } catch (const EStreamError& e) {
            // The message has to name both the broken item and the session file, so that the user
            // can tell what was refused.
            EXPECT_NE(std::string(e.what()).find(c.message), std::string::npos) << e.what();
            EXPECT_NE(std::string(e.what()).find("Session file"), std::string::npos) << e.what();
        }
    }
}

TEST(SessionFile, AFileCutAnywhereIsRefusedAndKeepsWhatWasRead)
{
    const ByteBuffer whole = sessionFixture(versionFile(170));
    // Starts at 6, the length of signature and version, because a shorter file gives a result code
    // instead of an exception. Steps of 7 place the cuts at varying points within the 4-byte
    // values.
    for (std::size_t size = 6; size < whole.size(); size += 7) {
        SCOPED_TRACE(size);
        TyufDataset ds;
        EXPECT_THROW(ds.retrieveFromBytes(std::span(whole.data(), size), nullptr), EStreamError);
        EXPECT_FALSE(ds.Loading());
    }
}

// ---- progress -------------------------------------------------------------------------------------------------

TEST(SessionFile, ReadingReportsBytesOfTheFileAndWritingReachesTheEnd)
{
    const ByteBuffer bytes = sessionFixture(versionFile(170));
    TyufDataset ds;
    RecordingProgress reading;
    ASSERT_EQ(ds.retrieveFromBytes(bytes, &reading), rtrLoaded);
    // Reading measures progress in bytes of the file, whereas writing below uses a scale of 100.
    EXPECT_EQ(reading.firstSectionSize, static_cast<std::int64_t>(bytes.size()));
    ASSERT_FALSE(reading.positions.empty());
    // Positions may repeat but must not go back, and the last one may not pass the file's size.
    EXPECT_TRUE(std::is_sorted(reading.positions.begin(), reading.positions.end()));
    EXPECT_LE(reading.positions.back(), static_cast<std::int64_t>(bytes.size()));
    EXPECT_GE(reading.positions.size(), 8u);
    EXPECT_EQ(reading.messages.front(), "loading dataset...");
    EXPECT_EQ(reading.Level(), 0);

    RecordingProgress writing;
    storeToBytes(ds, &writing);
    EXPECT_EQ(writing.firstSectionSize, 100);
    EXPECT_EQ(writing.messages.front(), "Writing transponder 0");
    EXPECT_NE(std::find(writing.messages.begin(), writing.messages.end(), "Writing camara data"), writing.messages.end());
    EXPECT_EQ(writing.Level(), 0);
    // The end is reported exactly, not just approached. The crash tests also wait for position 100
    // as their last step.
    EXPECT_EQ(writing.positions.back(), 100);
}

} // namespace
} // namespace yuf::test
