// Camera tracks, the wall-clock table, video links, playlists, viewer option sets, old exercises
// and visualisations: their records in the fixtures' layouts, and what they compute.
#include "RecordTestSupport.h"

#include "model/dataset/SessionFile.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <algorithm>

#include <gtest/gtest.h>

using namespace yuf;
using namespace yuf::test;

namespace {

// Pan, tilt and zoom are fixed and non-zero, so a test varies only camera, time and antennas, and
// a stored entry can be told from the all-zero position that a failed look-up returns.
RyufCamPosCommunication report(std::uint8_t camera, std::uint32_t time, TyufArrayOfWord antennas = {})
{
    RyufCamPosCommunication r;
    r.CameraIndex = camera;
    r.TimeStampInMS = time;
    r.PanInRad = 1;
    r.Tilt = 2;
    r.Zoom = 3;
    r.Antennas = std::move(antennas);
    return r;
}

} // namespace

TEST(CameraRecord, EveryLayoutAndTheNewestByteForByte)
{
    // Each round reads one version's fixture into a fresh camera. The reader must stop exactly at
    // the end, since a field read with the wrong width would shift whatever follows it in a
    // session file.
    for (std::int32_t v : {80, 82, 90, 92, 170}) {
        SCOPED_TRACE(v);
        RecordSession s;
        TyufCamera cam(&s.ds, 0);
        const ByteBuffer bytes = recordFixture("camera_v" + std::to_string(v) + ".bin");
        BinaryReader r(bytes);
        cam.readFromStream(r, v);
        EXPECT_TRUE(r.atEnd());
        EXPECT_EQ(cam.CameraIndex(), 1);
        EXPECT_EQ(cam.CamPosY(), -200);
        EXPECT_EQ(cam.PanOffset(), 45);
        // The finish line and the section exist only from this version on; for older records they
        // must keep their defaults, an empty text and 0.
        EXPECT_EQ(cam.AutoFollowFinishLine(), v >= cSessionFileVersionWithCameraAutoFollow ? "Finish" : "");
        EXPECT_EQ(cam.SectionID(), v >= cSessionFileVersionWithCameraAutoFollow ? 7 : 0);
        ASSERT_EQ(cam.RawDataCount(), 3);
        // Loading allocates exactly the stored entries, unlike live recording, which leaves slack.
        EXPECT_EQ(cam.Capacity(), 3);
        const TyufCameraPosition& e = cam.GetRawData(1);
        EXPECT_EQ(e.Timestamp, 2000);
        EXPECT_EQ(e.PanInRad, 44);
        EXPECT_EQ(e.Zoom, 66);
        // Old entries named transponders by list position; positions past the list name nobody.
        EXPECT_TRUE(e.Transponders.contains(3) && e.Transponders.contains(7));
        EXPECT_EQ(e.Transponders.count(), 2);
        EXPECT_TRUE(cam.GetRawData(2).Transponders.empty());
        // The writer takes no version and produces the newest layout only, so no other fixture can
        // be compared byte for byte.
        if (v == cDATASET_FILE_VERSION) {
            BinaryWriter w;
            cam.writeToStream(w);
            EXPECT_EQ(w.buffer(), bytes);
        }
    }
}

TEST(CameraTrack, ReportsAreTakenAtTheirSessionTimeWithTheClockWrap)
{
    RecordSession s;
    s.ds.recordCamPosition(report(0, 5000)); // before the first sample: nothing
    EXPECT_EQ(s.ds.GetCameraCount(), 0);
    // Reports need a time base: both the flag and the tick of the first sample must be set before
    // a report can be turned into session time.
    s.ds.SetFirstSampleSet(true);
    s.ds.SetFirstSampleTick(2000);
    s.ds.recordCamPosition(report(0, 0)); // time 0: nothing
    EXPECT_EQ(s.ds.GetCameraCount(), 0);
    // The first accepted report creates the track of camera 2. Its session time is the report time
    // less the first tick: 5000 - 2000 = 3000.
    s.ds.recordCamPosition(report(2, 5000, {0x1203, 0x1207, 0x4444}));
    s.ds.recordCamPosition(report(2, 1000)); // below the first sample: the clock wrapped
    TyufCamera* cam = s.ds.GetCameraByIndex(2);
    ASSERT_NE(cam, nullptr);
    ASSERT_EQ(cam->RawDataCount(), 2);
    EXPECT_EQ(cam->GetRawData(0).Timestamp, 3000);
    EXPECT_EQ(cam->GetRawData(0).Transponders.count(), 2); // the unmapped antenna is skipped
    EXPECT_TRUE(cam->GetRawData(0).Transponders.contains(7));
    // A report time below the first tick gets one clock period added before the subtraction: 1000
    // + 429496730 - 2000 = 429495730. The period is 2^32 / 10 rounded up, the range of a 32-bit
    // count of 0.1 ms in milliseconds. The cast keeps the comparison unsigned.
    EXPECT_EQ(static_cast<std::uint32_t>(cam->GetRawData(1).Timestamp), 1000u + 429496730u - 2000u);
}

TEST(CameraTrack, PositionLookUpAndAllocation)
{
    RecordSession s;
    TyufCamera cam(&s.ds, 0);
    EXPECT_EQ(cam.GetPosition(100, 0).Timestamp, 0); // empty: all zero
    // The 1001 entries run from 1000 to 11000 in steps of 10; one more than a thousand takes the
    // allocation to 2000.
    for (std::int32_t i = 0; i < 1001; ++i)
        cam.AddRecord(1000 + i * 10, report(0, 1));
    EXPECT_EQ(cam.Capacity(), 2000);
    // A time before the first entry gets the all-zero position, not the nearest entry.
    const TyufCameraPosition none = cam.GetPosition(999, 0);
    EXPECT_EQ(none.Timestamp, 0);
    EXPECT_EQ(none.PanInRad, 0);
    EXPECT_EQ(cam.GetPosition(1000, 0).Timestamp, 1000);
    // The look-up takes the last entry at or before the time and does not interpolate: 1019 lies
    // between 1010 and 1020 and gives 1010.
    EXPECT_EQ(cam.GetPosition(1019, 0).Timestamp, 1010);
    // With an offset of 10 the entry at 1020 counts as 1010 and the one at 1030 as 1020, so 1020
    // is the last entry not after 1019.
    EXPECT_EQ(cam.GetPosition(1019, 10).Timestamp, 1020); // entry times less the offset
    EXPECT_EQ(cam.GetPosition(11000, 0).Timestamp, 11000);
    EXPECT_EQ(cam.GetPosition(99999, 0).Timestamp, 11000); // the last stands for later times
    BinaryWriter w;
    cam.writeToStream(w);
    // Writing has a side effect on the track: it cuts the allocation from 2000 to the 1001 used
    // entries.
    EXPECT_EQ(cam.Capacity(), 1001);
    // A record is 37 fixed bytes and one block of cSize for each used entry; the slack must not
    // reach the file.
    EXPECT_EQ(w.size(), 1u + 16 + 8 + 8 + 4 + 1001 * TyufCameraPosition::cSize);
}

TEST(WallClock, InterpolatesAndStoresOnlyItsEntries)
{
    RecordSession s;
    TyufTimeRecorder& clock = s.ds.Timer();
    // Without entries the table cannot map a time, so the dataset's own timestamp stands in,
    // whatever time is asked for.
    EXPECT_DOUBLE_EQ(clock.GetDateTime(500), s.ds.TimestampDays()); // empty
    const ByteBuffer bytes = recordFixture("clock_v170.bin");
    BinaryReader none(bytes);
    // For a version before the table the reader must not move at all, or the records after it in
    // an older file would be read from the wrong position.
    clock.readFromStream(none, cSessionFileVersionWithWallClockTable - 1); // nothing before it
    EXPECT_EQ(none.pos(), 0u);
    BinaryReader r(bytes);
    clock.readFromStream(r, cDATASET_FILE_VERSION);
    EXPECT_TRUE(r.atEnd());
    const double start = 45000.5;
    // A time before the table starts falls back to the dataset's timestamp, as with an empty
    // table.
    EXPECT_DOUBLE_EQ(clock.GetDateTime(-5), s.ds.TimestampDays());
    // Wall-clock times are in days, so milliseconds are divided by 86400000, the milliseconds of a
    // day.
    EXPECT_DOUBLE_EQ(clock.GetDateTime(250), start + 250 / 86400000.0);
    // Session time and wall time may drift apart: 1500 ms into the session is 2000 ms after the
    // start on the wall clock, so adding the session time to the start would be wrong here.
    EXPECT_DOUBLE_EQ(clock.GetDateTime(1500), start + 2000 / 86400000.0);
    // At 9000 the result is 3000 ms after the start; the clock does not run on at the session's
    // rate.
    EXPECT_DOUBLE_EQ(clock.GetDateTime(9000), start + 3000 / 86400000.0);
    BinaryWriter w;
    clock.writeToStream(w);
    EXPECT_EQ(w.buffer(), bytes);

    // A table that grew in steps of 30000 writes its used entries, not the slack.
    TyufTimeRecorder live(&s.ds);
    live.AddTime(0, start);
    live.AddTime(10, start + 10 / 86400000.0);
    EXPECT_EQ(live.Length(), TyufTimeRecorder::cGrowStep);
    BinaryWriter lw;
    live.writeToStream(lw);
    EXPECT_EQ(lw.size(), 4u + 2 * TyufTimeRecorder::cEntrySize);
    // Until Finish is called, Length is the allocated size and not the number of entries; Finish
    // cuts it from cGrowStep to the 2 in use.
    live.Finish();
    EXPECT_EQ(live.Length(), 2);
}

TEST(VideoStreamRecord, EveryLayoutAndTheNewestByteForByte)
{
    for (std::int32_t v : {19, 20, 53, 83, 84, 89, 90, 170}) {
        SCOPED_TRACE(v);
        TyufDataset ds;
        TyufVideoStream vs(&ds, 0);
        const ByteBuffer bytes = recordFixture("video_stream_v" + std::to_string(v) + ".bin");
        BinaryReader r(bytes);
        vs.readFromStream(r, v);
        EXPECT_TRUE(r.atEnd()); // the extra byte of version 83 is consumed
        // Records from before item IDs leave the stream at -1, which marks it as having none.
        EXPECT_EQ(vs.ID(), v >= cSessionFileVersionWithItemIDs ? 3 : -1);
        EXPECT_EQ(vs.Filename(), "20240501 1400 dome3.mp4");
        EXPECT_EQ(vs.OffsetInMS(), -1500);
        EXPECT_EQ(vs.StartJEPtimeInMS(), v >= cSessionFileVersionWithVideoStart ? 123456 : 0);
        EXPECT_EQ(vs.DurationInMS(), v >= cSessionFileVersionWithVideoDuration ? 5400000 : 0);
        EXPECT_EQ(vs.CameraIndex(), v >= cSessionFileVersionWithVideoCameraIndex ? 5 : 2); // before 90: from "dome3"
        EXPECT_TRUE(vs.Initialized());
        if (v == cDATASET_FILE_VERSION) {
            vs.SetPassword("secret"); // never stored
            BinaryWriter w;
            vs.writeToStream(w);
            EXPECT_EQ(w.buffer(), bytes);
        }
    }
    struct Case {
        const char* name;
        int camera;
    };
    // Numbers in file names count from 1 and camera indexes from 0, so dome01 gives 0 and abc12xyz
    // gives 11. A number of 0 or no number gives 255, meaning no camera. The 4 of the mp4
    // extension must not be taken for a camera, and a name without an extension still works.
    for (const Case& c : {Case{"x dome01.mp4", 0}, Case{"x dome00.mp4", 255}, Case{"abc12xyz.avi", 11},
                          Case{"x domeAB.mp4", 255}, Case{"x dome7", 6}})
        EXPECT_EQ(TyufVideoStream::CameraIndexFromFileName(c.name), c.camera) << c.name;

    TyufDataset ds;
    // The stitch file is read and written in the newest version only, and must also come back byte
    // for byte.
    TyufStitchFile sf(&ds, 0);
    const ByteBuffer stitch = recordFixture("stitch_file.bin");
    BinaryReader r(stitch);
    sf.readFromStream(r, cDATASET_FILE_VERSION);
    EXPECT_EQ(sf.Description(), "Stitched");
    EXPECT_EQ(sf.StartInMS(), 200);
    BinaryWriter w;
    sf.writeToStream(w);
    EXPECT_EQ(w.buffer(), stitch);
}

TEST(VideoStream, SettersNotifyOnceAndTheStartSetsTheOffset)
{
    TyufDataset ds;
    std::vector<Notice> log;
    NoticeRecorder rec(log);
    ds.subscribeToSignals(&rec);
    TyufVideoStream* vs = ds.addVideoStream("d", "f.mp4", 0);
    vs->SetDescription("same");
    vs->SetDescription("same");
    // Setting the same text again must stay silent, so two calls leave one change notice.
    EXPECT_EQ(only(log, dtssChanged, itemVideoStream).size(), 1u);
    vs->SetStartInMS(500); // no first sample yet: only stored
    EXPECT_EQ(vs->OffsetInMS(), 0);
    ds.SetFirstSampleSet(true);
    ds.SetFirstSampleTick(2000);
    // The value is the same as before, yet the offset must now be worked out: 2000 - 500 = 1500. A
    // setter that returned early on an unchanged start would leave it at 0.
    vs->SetStartInMS(500);
    EXPECT_EQ(vs->OffsetInMS(), 1500);
    // The recorder is destroyed before the dataset, being declared after it, so it must be taken
    // off first or the dataset would keep a dangling pointer.
    ds.unsubscribeToSignals(&rec);
}

TEST(VideoFiles, TheRecordingsFilesAreLinkedOnceUnderTheirNames)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    for (const char* name : {"20240501 1400 dome1.mp4", "20240501 1400 dome2.mp4", "20240501 1400 dome3.mp4",
                             "20240501 1400 dome1.asx", "20240501 1400 dome2.m3u8", "20240501 1400 dome1.ts",
                             "20240501 1300 dome1.mp4", "20240501 1400 other.mp4"}) {
        // Empty files are enough, because the matching here goes by name. The asx and m3u8 files,
        // the recording of 1300 and the name without a dome number are decoys that must not be
        // linked.
        QFile f(dir.filePath(name));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    }
    // Cameras 0 and 1 recorded: dome1 and dome2 belong to them, dome3 does not.
    TyufDataset ds;
    // Videos carry only the date and start time, 20240501 1400; the end time in the session's name
    // must not keep them from matching.
    ds.SetFilename("/sessions/20240501 1400-1530.yuf");
    ds.CameraAdd(0);
    ds.CameraAdd(1);
    QStringList pairs;
    ds.FindMatchingVideoFiles(coaAttachOnly, dir.path(), &pairs);
    QStringList linked;
    for (std::int32_t i = 0; i < ds.getVideoStreamCount(); ++i)
        linked << ds.getVideoStream(i)->Filename();
    EXPECT_EQ(linked, QStringList({"20240501 1400 dome1.mp4", "20240501 1400 dome2.mp4"}));
    // The .ts file is the same name as the mp4 of dome1: already linked, its pair is not reported.
    EXPECT_EQ(pairs, QStringList({"20240501 1400 dome1.mp4=20240501 1400 dome1.mp4",
                                  "20240501 1400 dome2.mp4=20240501 1400 dome2.mp4"}));
    // A second run links nothing more.
    ds.FindMatchingVideoFiles(coaAttachOnly, dir.path(), nullptr);
    EXPECT_EQ(ds.getVideoStreamCount(), 2);

    // Copying on attach renames the linked files after the session file; a .ts goes as .mp4.
    QFile::remove(dir.filePath("20240501 1400 dome1.mp4"));
    // With dome1.mp4 gone from the folder, only dome2 can be reported for copying, although both
    // streams are still linked.
    QStringList renames;
    ds.FindMatchingVideoFiles(coaCopyFiles, dir.path(), &renames);
    EXPECT_EQ(ds.getVideoStream(1)->Filename(), "20240501 1400-1530_dome2.mp4");
    EXPECT_EQ(ds.getVideoStream(1)->Description(), "20240501 1400-1530_dome2");
    // A pair is source=target. The target has the session file's folder in front, while the stream
    // keeps the bare file name.
    EXPECT_EQ(renames, QStringList({"20240501 1400 dome2.mp4=/sessions/20240501 1400-1530_dome2.mp4"}));

    // Without camera tracks every file of the recording is linked; a .ts under its .mp4 name.
    QFile::remove(dir.filePath("20240501 1400 dome2.mp4"));
    // dome3 has to go as well: without camera tracks nothing would filter it out, and the .ts
    // would no longer be the single match.
    QFile::remove(dir.filePath("20240501 1400 dome3.mp4"));
    TyufDataset plain;
    plain.SetFilename("20240501 1400-1530.yuf");
    QStringList tsPairs;
    plain.FindMatchingVideoFiles(coaAttachOnly, dir.path(), &tsPairs);
    ASSERT_EQ(plain.getVideoStreamCount(), 1);
    EXPECT_EQ(plain.getVideoStream(0)->Filename(), "20240501 1400 dome1.mp4");
    // The left side is the file as it lies on disk, the right side the name it is linked under, so
    // a .ts shows up with two different names.
    EXPECT_EQ(tsPairs, QStringList({"20240501 1400 dome1.ts=20240501 1400 dome1.mp4"}));
}

TEST(PlaylistRecord, EveryLayoutAndTheNewestByteForByte)
{
    for (std::int32_t v : {84, 85, 100, 101, 102, 170}) {
        SCOPED_TRACE(v);
        TyufDataset ds;
        // IDs are given out in order, so the fixture's parent 2 resolves to the second list. Both
        // must exist before the record is read, because reading links the list to its parent.
        TyufPlayList* parent = ds.PlayListAdd("parent", 0, 0); // id 1
        ds.PlayListAdd("other", 0, 0);                          // id 2
        auto list = std::make_unique<TyufPlayList>(&ds, 0, -1);
        const ByteBuffer bytes = recordFixture("playlist_v" + std::to_string(v) + ".bin");
        BinaryReader r(bytes);
        list->readFromStream(r, v);
        EXPECT_TRUE(r.atEnd());
        EXPECT_EQ(list->ID(), 4);
        EXPECT_EQ(list->TransponderID(), v >= cSessionFileVersionWithPlaylistOwner ? 3 : 0);
        EXPECT_EQ(list->ParentID(), v >= cSessionFileVersionWithPlaylistOwner ? 2 : 0);
        // Records without an owner cannot name a parent, so they hang under the root; either way
        // the new list becomes the last child.
        TyufPlayList* under = v >= cSessionFileVersionWithPlaylistOwner ? ds.GetPlayListByID(2) : ds.PlayListRoot();
        EXPECT_EQ(under->GetChild(under->ChildCount() - 1), list.get());
        ASSERT_EQ(list->GetItemCount(), 2);
        EXPECT_EQ(list->LastPlayListItemID(), 5);
        EXPECT_EQ(list->GetItem(0)->Description(), v >= cSessionFileVersionWithPlaylistItemDescription ? "Goal" : "");
        EXPECT_EQ(list->GetItem(0)->CustomDescription(), v >= cSessionFileVersionWithPlaylistItemCustomDescription);
        EXPECT_EQ(list->GetItem(1)->EndTimeMS(), 10000);
        EXPECT_EQ(list->GetItem(2), nullptr);
        if (v == cDATASET_FILE_VERSION) {
            BinaryWriter w;
            list->writeToStream(w);
            EXPECT_EQ(w.buffer(), bytes);
        }
        // The list belongs to the unique_ptr, which dies before the dataset. It must be unlinked
        // first, or the parent would keep a pointer to a freed child.
        under->RemoveChild(list.get());
        (void)parent;
    }
}

TEST(Playlist, ItemsFollowTheirDefaultDescriptionUntilOneIsSetByHand)
{
    TyufDataset ds;
    TyufVideoStream* cam1 = ds.addVideoStream("c", "x dome1.mp4", 0); // camera index 0
    TyufPlayList* list = ds.PlayListAdd("Anna", 3, 0);
    // A camera index of 0 or more is resolved to that camera's stream; if there is none, the call
    // returns null and adds nothing.
    EXPECT_EQ(list->AddItem(3, 0, 1000, -1), nullptr); // no stream of camera 3
    EXPECT_EQ(list->GetItemCount(), 0);
    TyufPlayListItem* clip = list->AddItem(0, 65000, 125000, -1);
    ASSERT_NE(clip, nullptr);
    EXPECT_EQ(clip->VideoID(), cam1->ID());
    // The text counts cameras from 1 and shows whole seconds: index 0 becomes CamNr:1, and 65000
    // ms becomes 0:01:05.
    EXPECT_EQ(clip->Description(), "CamNr:1 | 0:01:05 - 0:02:05");
    // With camera -1 the last argument is taken as the video ID as it stands, so an item may refer
    // to a stream that does not exist.
    TyufPlayListItem* loose = list->AddItem(-1, 0, 10000, 77);
    EXPECT_EQ(loose->Description(), "0:00:00 - 0:00:10"); // no such stream: no camera prefix

    // The default text keeps the item on its default; a time change rewrites it.
    clip->SetDescription("CamNr:1 | 0:01:05 - 0:02:05");
    EXPECT_FALSE(clip->CustomDescription());
    clip->SetEndTimeMS(130000);
    EXPECT_EQ(clip->Description(), "CamNr:1 | 0:01:05 - 0:02:10");
    clip->SetDescription("Goal");
    EXPECT_TRUE(clip->CustomDescription());
    // A text set by hand survives a time change, and the new begin shows only once the default is
    // restored.
    clip->SetBeginTimeMS(60000);
    EXPECT_EQ(clip->Description(), "Goal");
    // This resets hand-written texts too, and builds them from the current times.
    list->SetItemsDefaultDescription();
    EXPECT_EQ(clip->Description(), "CamNr:1 | 0:01:00 - 0:02:10");

    // Sorted by begin, then end; deleting announces and frees.
    TyufPlayListItem* same = list->AddItem(-1, 60000, 70000, 77);
    list->Sort();
    EXPECT_EQ(list->GetItem(0), loose);
    // Both items begin at 60000, so the end decides: 70000 comes before 130000.
    EXPECT_EQ(list->GetItem(1), same);
    EXPECT_EQ(list->GetItem(2), clip);
    std::vector<Notice> log;
    NoticeRecorder rec(log);
    ds.subscribeToSignals(&rec);
    same->Delete();
    EXPECT_EQ(only(log, dtssDeleted, itemPlayListItem).size(), 1u);
    list->DeleteAllItems();
    EXPECT_EQ(list->GetItemCount(), 0);
    // One notice comes from the single delete and two from clearing the remaining items. The item
    // pointers held above are dangling from here on.
    EXPECT_EQ(only(log, dtssDeleting, itemPlayListItem).size(), 3u);

    // Children through the dataset.
    TyufPlayList* child = list->ChildAdd("Goals", 3);
    EXPECT_EQ(list->GetChild(0), child);
    EXPECT_EQ(child->GetParent(), list);
    ds.unsubscribeToSignals(&rec);
}

TEST(ViewerOptions, RecordKeepsKnownVisualisationsAndOptionsAreTyped)
{
    RecordSession s;
    TyufGroup* group = s.ds.addGroup(nullptr, gtGroup);
    const ByteBuffer groupBytes = recordFixture("group_v170.bin");
    BinaryReader gr(groupBytes);
    // The group must be read before the option set: IDs in the set are checked against the
    // visualisations that exist at that moment, and unknown ones are dropped.
    group->readFromStream(gr, cGroupStreamVersion); // visualisations 501 and 502
    TyufViewerOptionSet set(&s.ds, 0);
    const ByteBuffer bytes = recordFixture("viewer_options.bin");
    BinaryReader r(bytes);
    set.readFromStream(r, cDATASET_FILE_VERSION);
    EXPECT_TRUE(r.atEnd());
    EXPECT_EQ(set.ID(), 2);
    EXPECT_EQ(set.VisualisationIds(), std::vector<std::int32_t>{501}); // 0, -3 and 999 dropped
    EXPECT_TRUE(set.VisualisationEnabled(501));
    EXPECT_FALSE(set.VisualisationEnabled(502));
    EXPECT_DOUBLE_EQ(set.GetViewerOptionAsFloat("zoom"), 1.5);
    EXPECT_TRUE(set.GetViewerOptionAsBool("Trails"));

    set.SetViewerOptionAsFloat("Scale", 1234.25);
    // Options are held as text with a dot as decimal separator; the typed getters parse that text
    // on reading.
    EXPECT_EQ(set.GetViewerOptionAsString("Scale"), "1234.25");
    set.SetViewerOptionAsString("Scale", "1,234.5");
    // A comma is taken as a thousands separator and skipped, so "1,234.5" reads as 1234.5.
    EXPECT_DOUBLE_EQ(set.GetViewerOptionAsFloat("Scale"), 1234.5);
    set.SetViewerOptionAsString("Bad", "x");
    // Text that is not a number reads as 0 and raises nothing, so a caller cannot tell it from a
    // stored 0.
    EXPECT_EQ(set.GetViewerOptionAsInt("Bad"), 0);
    EXPECT_DOUBLE_EQ(set.GetViewerOptionAsFloat("Bad"), 0.0);
    set.SetViewerOptionAsInt("Count", -7);
    // Option names ignore case, so Count and COUNT are the same option.
    EXPECT_EQ(set.GetViewerOptionAsInt("COUNT"), -7);
    set.SetViewerOptionAsBool("Trails", false);
    EXPECT_EQ(set.GetViewerOptionAsString("Trails"), "0");
    EXPECT_EQ(set.GetViewerOptionAsString("missing"), "");

    TyufViewerOptionSet back(&s.ds, 0);
    BinaryWriter w;
    set.writeToStream(w);
    BinaryReader rb(w.buffer());
    back.readFromStream(rb, cDATASET_FILE_VERSION);
    EXPECT_EQ(back.ViewerOptions(), set.ViewerOptions());
}

TEST(ExerciseRecord, OldExercisesOfVersions24And30)
{
    for (std::int32_t v : {24, 30}) {
        RyufExercise e;
        // A value other than the expected one is preset, so the -1 below can only come from the
        // read.
        e.Parent = 5;
        const ByteBuffer bytes = recordFixture("exercise_v" + std::to_string(v) + ".bin");
        BinaryReader r(bytes);
        e.readFromStream(r, v);
        EXPECT_TRUE(r.atEnd());
        EXPECT_EQ(e.Description, "Warm-up");
        EXPECT_EQ(e.EndInMS, 5000);
        EXPECT_TRUE(e.Members.contains(7));
        EXPECT_EQ(e.Parent, -1);
    }
}

TEST(Visualisation, ShownWhereItsGamePartsAreAndTypesAreClamped)
{
    RecordSession s;
    TyufGame* g = s.ds.addGame(0, gameMatch, 1, "Match");
    TyufGroup* team = g->GetTeam(0);
    TyufVisualisation* vis = team->NewVisualisation(grpArea);
    g->SetEndTimeInMS(10000);
    EXPECT_TRUE(vis->ShowIn3DViewer(5000)); // one part: within the game
    EXPECT_FALSE(vis->ShowIn3DViewer(10001));
    g->AddPart("A", -1, 1000, 2000, true);
    g->AddPart("B", -1, 4000, 5000, true);
    // Once a game has parts, they alone decide: 3000 lies within the game's 10000 ms but in no
    // part, so it is hidden.
    EXPECT_TRUE(vis->ShowIn3DViewer(1500));
    EXPECT_FALSE(vis->ShowIn3DViewer(3000)); // between parts
    vis->SetVisibleIn3DViewerNoUpdate(false);
    // The visualisation's own flag comes on top of the times: 1500 is inside part A, but the
    // cleared flag hides it.
    EXPECT_FALSE(vis->ShowIn3DViewer(1500));
    TyufGroup* free = s.ds.addGroup(nullptr, gtGroup);
    EXPECT_TRUE(free->NewVisualisation(grpLine)->ShowIn3DViewer(99999)); // no game: its flag
    EXPECT_EQ(vis->ToString(), team->Name() + " - " + VisualisationToString(grpArea));

    BinaryWriter w;
    // The record is written by hand because the type has to be one that the program itself would
    // not store: 20 must be read as grpSlagPotCarrier. The ID 77 replaces the 0 given to the
    // constructor.
    w.i32(77);
    w.i32(20);
    w.i32(0x123456);
    w.u8(1);
    TyufVisualisation read(team, 0, grpTeam);
    BinaryReader r(w.buffer());
    read.readFromStream(r, cDATASET_FILE_VERSION);
    EXPECT_EQ(read.VisualisationType(), grpSlagPotCarrier);
    EXPECT_EQ(read.ID(), 77);
}

TEST(VestIDOrder, NumbersByValueFirstThenTextsAndATotalOrder)
{
    QStringList ids{"10", "A", "2", "1b", "0", "02", "B"};
    std::sort(ids.begin(), ids.end(), VestIDLess);
    // 02 and 2 have the same value, so their texts break the tie. 0 does not count as a number
    // here and sorts with the texts, as does 1b.
    EXPECT_EQ(ids, QStringList({"02", "2", "10", "0", "1b", "A", "B"}));
    // Irreflexive and transitive over every triple (std::sort needs nothing less).
    for (const QString& a : ids) {
        // An ID that came before itself would break the strict ordering std::sort relies on, and
        // its behaviour would be undefined.
        EXPECT_FALSE(VestIDLess(a, a));
        for (const QString& b : ids)
            for (const QString& c : ids)
                if (VestIDLess(a, b) && VestIDLess(b, c)) {
                    // The three loops try all 343 triples of the seven IDs, so mixed ones of
                    // numbers, tied numbers and texts are covered as well.
                    EXPECT_TRUE(VestIDLess(a, c)) << a.toStdString() << b.toStdString() << c.toStdString();
                }
    }
}
