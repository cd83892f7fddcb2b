/*
 * Tests how a field is written to and read from its binary record, in memory and as a file. The
 * writer produces layout 27, while the reader accepts older layouts and fills in what they lack;
 * sample records of several versions come from the fixture folder. Most tests write a field with
 * bytesOf, sometimes patch single bytes at computed offsets, and read the result into a fresh
 * field with readInto. Those offsets depend on the exact layout, so a change to the record means
 * adjusting them too. The last tests cover saving, loading and the state left behind when either
 * fails.
 */
#include "model/field/Field.h"
#include "support/TestSupport.h"
#include "FieldTestSupport.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>

#include <unistd.h>

#include <cmath>
#include <numbers>

using namespace yuf;
using yuf::test::RecordingDataset;

namespace {

// Loads a sample record by its version number, padded to two digits, so version 1 is read from
// field_v01.fld. A file that cannot be opened throws, which makes the calling test fail instead of
// letting it go on with an empty buffer.
ByteBuffer fixture(int version)
{
    const QString path = QStringLiteral(YUF_FIELD_FIXTURES "/field_v%1.fld").arg(version, 2, 10, QChar('0'));
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        throw std::runtime_error("missing fixture " + path.toStdString());
    const QByteArray b = f.readAll();
    return ByteBuffer(b.begin(), b.end());
}

// Takes the field by non-const reference because writing changes it: afterwards the field has
// version 27 and is no longer marked as modified.
ByteBuffer bytesOf(TyufField& f)
{
    BinaryWriter w;
    f.writeToStream(w);
    return w.take();
}

// Errors from the reader pass through to the caller, and what was read before the error stays in
// the field.
void readInto(TyufField& f, const ByteBuffer& bytes)
{
    BinaryReader r(bytes);
    f.readFromStream(r);
}

// A field using every stored item and one object of every kind with non-default values.
void fillEverything(TyufField& f)
{
    f.SetColor(0x00123456);
    f.SetMaterial(matRedClay);
    f.SetCustomMaterial(QString::fromUtf8("Gr\xC3\xA4s"));
    f.SetSportType(sportSpeedskating);
    // Boxes, points and the track definition are changed through references, whereas the plain
    // values have setters.
    f.MeasureBox() = {{-70000, 50000}, {70000, -50000}};
    f.SetTransposeXinMM(11);
    f.SetTransposeYinMM(-22);
    f.SetTransposeRotationdegrees(3);
    f.OutOfBoundsBoxLeftTop() = {-1, 2};
    f.OutOfBoundsBoxRightBottom() = {3, -4};
    f.SetHasTrack(true);
    f.SetTrackOrientation(trackVertical);
    f.TrackDefinition() = {{0, 40000}, {0, -40000}, 30000, 42000};
    f.SetTrackColor(0x0000FF);
    f.SetTrackMaterial(matIce);
    f.TrackFinishLeft() = {36000, -40000};
    f.TrackFinishRight() = {42000, -40000};
    f.SetTrackLengthInMM(386194);
    f.SetTrackLeftRightRadius(36000);
    f.SetTrackTeamPursuit(true);
    f.SetPowerFactor(1.2);
    f.addLaneDef({36000, 37220, "Lane 1"});
    // This description has 32 characters and must come back whole, as the round-trip test checks.
    f.addLaneDef({37220, 38440, "Lane 2 with a long description!!"});
    f.addSectorDef({1, 0, 100000, "First 100"});
    f.SetFieldSectors({RyufFieldSectorDef{7, {{-10000, 10000}, {0, 0}}, "Left"}});
    f.FieldBox() = {{-52500, 34000}, {52500, -34000}};
    f.SetDrawBorder(true);
    f.SetBorderHeight(1.5);
    f.SetFieldRotation3DViewer(1.0);
    f.GPSZeroPoint().Latitude = 52.0;
    f.GPSZeroPoint().Longitude = 5.0;
    f.GPSPoint1().Latitude = 51.9997;
    f.GPSPoint1().Longitude = 4.9992;
    f.GPSPoint2().Latitude = 51.9997;
    f.GPSPoint2().Longitude = 5.0008;
    f.SetSurface("Hybrid");

    auto* finish = f.AddLine(36000, -40000, 42000, -40000, "Finish");
    finish->SetLinePattern(lnpDotDash);
    finish->SetLineWidth(3);
    finish->SetHeightInMM(1500);
    auto* second = f.AddLine(0, 40000, 6000, 40000, "Second");
    // Finish lines point to line objects of the same field. The record stores them by name, so the
    // two lines need names that tell them apart.
    f.SetTrackFinishLine1(finish);
    f.SetTrackFinishLine2(second);
    // Objects built with the field as argument join it at once, just like those from the Add
    // methods; the test never deletes them.
    auto* circle = new TyufFieldCircleObject(&f);
    circle->SetName("c");
    circle->setCenterPoint(1, 2);
    circle->SetRadiusInMM(3);
    circle->SetStartAngle(30);
    circle->SetEndAngle(300);
    circle->SetLinePattern(lnpDashes);
    auto* ml = f.AddMultiLine("");
    ml->addPoint(1, 2);
    ml->addPoint(-3, -4);
    auto* plane = new TyufFieldPlaneObject(&f);
    plane->SetMaterial(matSand);
    plane->addPoint(5, 6);
    auto* text = f.AddText(QString::fromUtf8("\xE2\x82\xAC uro"), 7, 8, clYellow);
    text->SetAngle(45);
    text->SetScale(150);
    auto* free = new TyufFieldFreeFormObject(&f);
    free->SetVisible(false);
    auto* goal = f.AddSoccerGoal();
    goal->SetDimensions(3000, 2000);
    f.AddPylon(9, 10)->SetHeight(900);
    auto* basket = new TyufFieldBasketObject(&f);
    basket->setPosition(-1000, 0, 90);
    auto* net = new TyufFieldNetObject(&f);
    net->DefaultBadmintonNet();
    net->setPosition(0, 0, 90);
    f.AddPole(11, 12, clAqua)->SetWidth(60);
    f.AddRectangle({-5000, 5000}, {5000, -5000});
    auto* cam = f.AddCamera(0, -40000, 12000, -5, clRed, "Cam1");
    // The viewer is set after the camera has its place, because it follows the camera until the
    // two differ.
    cam->setViewerPos(0, -45000);
    cam->SetArea("rect1");
    cam->SetCameraIndex(3);
    cam->SetTextAngle(10);
}

} // namespace

TEST(FieldStream, RoundTripOfEveryObjectKindIsByteExact)
{
    TyufField original;
    fillEverything(original);
    // Two lines and one object each of the twelve other kinds make 14.
    ASSERT_EQ(original.getFieldObjectCount(), 14);
    const ByteBuffer first = bytesOf(original);
    EXPECT_FALSE(original.Modified());

    RecordingDataset ds;
    TyufField copy(&ds);
    readInto(copy, first);
    // Comparing the rewritten bytes covers all stored items at once, including those without a
    // check of their own below.
    EXPECT_EQ(bytesOf(copy), first);
    EXPECT_EQ(ds.fieldChanged, 0); // reading does not notify
    EXPECT_EQ(ds.sport, sportSpeedskating);
    EXPECT_FALSE(copy.Modified());

    EXPECT_EQ(copy.Version(), 27);
    EXPECT_EQ(copy.getFieldObjectCount(), 14);
    for (int i = 0; i < 14; ++i) {
        EXPECT_EQ(copy.getFieldObject(i)->ObjectType(), original.getFieldObject(i)->ObjectType());
        EXPECT_EQ(copy.getFieldObject(i)->Name(), original.getFieldObject(i)->Name());
    }
    ASSERT_NE(copy.TrackFinishLine1(), nullptr);
    EXPECT_EQ(copy.TrackFinishLine1()->Name(), "Finish");
    EXPECT_EQ(copy.TrackFinishLine2()->Name(), "Second");
    // The directions come out as for a line with an angle of 0 degrees: both finish lines run
    // towards growing x.
    EXPECT_EQ(copy.TrackFinishDirection1(), lcdPositiveY);
    EXPECT_EQ(copy.TrackFinishDirection2(), lcdPositiveY);
    EXPECT_EQ(copy.getLane(1).Description.Bytes, "Lane 2 with a long description!!");
    EXPECT_EQ(copy.CustomMaterial(), original.CustomMaterial());
    auto* cam = static_cast<TyufFieldCameraObject*>(copy.FieldObjectByName("Cam1"));
    EXPECT_EQ(cam->ViewerPos(), (RyufFieldPosition{0, -45000}));
    EXPECT_EQ(cam->Area(), "rect1");
    EXPECT_EQ(cam->CameraIndex(), 3);
    // GPS factors and rotation are derived from the stored points.
    EXPECT_DOUBLE_EQ(copy.GPSLongDegM(), 180 / (std::cos(52.0 * std::numbers::pi / 180) * 20015086.79602057));
    // Both GPS points have the latitude 51.9997, so the line between them is not turned.
    EXPECT_DOUBLE_EQ(copy.GPSRotation(), 0.0);
}

TEST(FieldStream, EmptyFieldHasAFixedLayout)
{
    TyufField f;
    // Numbers are stored with the low byte first: 1b 00 is version 27 and 00 80 00 00 is the
    // colour 0x8000. An empty text is not four zero bytes but 00 00 00 80, a length of 0 with the
    // top bit set.
    const ByteBuffer b = bytesOf(f);
    // version, colour, material, custom material, sport, measure box ...
    EXPECT_EQ(test::hex(ByteBuffer(b.begin(), b.begin() + 15)), "1b 00 00 80 00 00 02 00 00 00 80 00 00 00 00");
    // The terms follow the order of the record and add up to 233 bytes. The four equal terms of 4
    // after the first 120 bytes are the counts of lanes, sectors, field sectors and objects, all 0
    // here.
    EXPECT_EQ(b.size(), 2u + 4 + 1 + 4 + 4 + 16 + 8 + 1 + 16 + 1 + 1 + 24 + 4 + 1 + 16 + 8 + 1 + 8 + 4 + 4 + 4 + 4
                            + 16 + 1 + 8 + 4 + 4 + 8 + 48 + 4 + 4);
}

TEST(FieldStream, CurrentFixtureReadsAndWritesBackUnchanged)
{
    const ByteBuffer bytes = fixture(27);
    TyufField f;
    readInto(f, bytes);
    EXPECT_EQ(f.SportType(), sportIceHockey);
    EXPECT_EQ(f.IcehockeyPenaltyArea(), ipaNegY);
    EXPECT_EQ(f.Surface(), "Hybrid grass");
    EXPECT_EQ(f.CustomMaterial(), "Turf");
    EXPECT_EQ(f.getFieldObjectCount(), 14);
    const ByteBuffer written = bytesOf(f);
    std::size_t diff = 0;
    // Finding the first differing offset gives a more useful message than comparing the whole
    // buffers.
    while (diff < bytes.size() && diff < written.size() && bytes[diff] == written[diff])
        ++diff;
    EXPECT_EQ(diff, bytes.size()) << "first difference at offset " << diff;
    // Needed besides the offset check, which would also pass if the written record began with the
    // fixture but went on longer.
    EXPECT_EQ(written.size(), bytes.size());
}

TEST(FieldStream, OlderVersionsFillWhatTheyLack)
{
    // Each row lists what a record of that version must yield. Versions below 6 have no field box
    // of their own and take the measure box instead.
    struct Case {
        int version;
        bool fieldBoxIsMeasureBox;
        double borderHeight;
        bool finishByName;
        double longDegM; // 0 = the meridian factor
        TyufSports sport;
    } cases[] = {
        {1, true, 0.5, false, 0, sportGeneric},  {2, true, 0.5, false, 0, sportGeneric},
        {4, true, 0.5, false, 0, sportGeneric},  {6, false, 0.5, false, 0, sportGeneric},
        {7, false, 0.5, false, 0, sportGeneric}, {9, false, 0.5, false, 0, sportGeneric},
        {14, false, 1.5, true, 0, sportSoccer},  {18, false, 1.5, true, 0, sportSoccer},
        {21, false, 1.5, true, 0, sportSoccer},  {25, false, 1.5, true, 1, sportSoccer},
        {26, false, 1.5, true, 1, sportIceHockey},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.version);
        TyufField f;
        // Set before reading, so that a version without this flag can be seen to leave it alone.
        f.SetDrawBorder(true);
        readInto(f, fixture(c.version));
        // Reading keeps the version found in the record; it changes to 27 when the field is
        // written further down.
        EXPECT_EQ(f.Version(), c.version);
        EXPECT_EQ(f.Color(), 0x00112233);
        EXPECT_EQ(f.Material(), matIce);
        EXPECT_EQ(f.SportType(), c.sport);
        EXPECT_EQ(f.getFieldObjectCount(), 14);
        if (c.fieldBoxIsMeasureBox)
            EXPECT_EQ(f.FieldBox(), f.MeasureBox());
        else
            EXPECT_EQ(f.FieldBox(), (RyufFieldBox{{-52500, 34000}, {52500, -34000}}));
        EXPECT_DOUBLE_EQ(f.BorderHeight(), c.borderHeight);
        EXPECT_TRUE(f.DrawBorder()); // before version 6 the flag keeps its value
        // The finish line: by name (other case) from version 11, else by its end points.
        // (Version 1 has no finish points.)
        if (c.version < TyufField::cFieldVersionWithTrack) {
            // Without finish points there is nothing to match a line against, so the pointer stays
            // null.
            EXPECT_EQ(f.TrackFinishLine1(), nullptr);
        } else {
            ASSERT_NE(f.TrackFinishLine1(), nullptr);
            EXPECT_EQ(f.TrackFinishLine1()->Name(), "Finish");
            EXPECT_EQ(f.TrackFinishDirection1(), c.finishByName ? lcdPositiveY : lcdPositiveX);
        }
        EXPECT_EQ(f.TrackFinishLine2(), nullptr);
        if (c.longDegM == 0) {
            EXPECT_DOUBLE_EQ(f.GPSLongDegM(), 8.993216059187306e-6);
            EXPECT_DOUBLE_EQ(f.GPSRotation(), 0);
        } else {
            EXPECT_NEAR(f.GPSLongDegM(), 1.4607e-5, 1e-8);
        }
        EXPECT_DOUBLE_EQ(f.GPSLatDegM(), 8.993216059187306e-6);
        // The penalty side has a meaning for ice hockey alone; for other sports the field holds
        // ipaNone.
        EXPECT_EQ(f.IcehockeyPenaltyArea(), c.sport == sportIceHockey ? ipaNegY : ipaNone);
        // The line stored without a direction gets one from its angle (pointing down: 270 degrees).
        auto* mid = static_cast<TyufFieldLineObject*>(f.FieldObjectByName("Mid"));
        EXPECT_EQ(mid->DefaultCrossingDirection(), lcdPositiveX);
        auto* finish = static_cast<TyufFieldLineObject*>(f.FieldObjectByName("finish"));
        EXPECT_EQ(finish->DefaultCrossingDirection(), lcdPositiveY); // stored, or computed from 0 degrees
        // Where the record lacks an item, the object keeps the value it was constructed with, here
        // a width of 2.
        EXPECT_EQ(finish->LineWidth(), c.version >= TyufField::cFieldVersionWithLinePattern ? 3 : 2);
        EXPECT_EQ(finish->HeightInMM(), c.version >= TyufField::cFieldVersionWithLineHeight ? 1500 : 0);
        auto* text = static_cast<TyufFieldTextObject*>(f.FieldObjectByName("Label"));
        EXPECT_EQ(text->Text(), "Home");
        EXPECT_EQ(text->Scale(), c.version >= TyufField::cFieldVersionWithTextScale ? 150 : 100);
        auto* goal = static_cast<TyufFieldSoccerGoalObject*>(f.FieldObjectByName("Goal1"));
        EXPECT_EQ(goal->Width(), c.version >= TyufField::cFieldVersionWithObjectSize ? 3000 : 7315);
        auto* pylon = static_cast<TyufFieldPylonObject*>(f.FieldObjectByName("pylon1"));
        EXPECT_EQ(pylon->Height(), c.version >= TyufField::cFieldVersionWithObjectSize ? 900 : 640);
        auto* pole = static_cast<TyufFieldPoleObject*>(f.FieldObjectByName("pole1"));
        EXPECT_EQ(pole->Height(), 2000);
        auto* cam = static_cast<TyufFieldCameraObject*>(f.FieldObjectByName("Cam1"));
        EXPECT_EQ(cam->Area(), c.version >= TyufField::cFieldVersionWithCameraArea ? "Area" : "");
        EXPECT_EQ(cam->CameraIndex(), c.version >= TyufField::cFieldVersionWithCameraIndex ? 3 : 0);
        EXPECT_EQ(f.getFieldSectorCount(), c.version >= TyufField::cFieldVersionWithFieldSectors ? 1 : 0);
        EXPECT_EQ(f.TransposeRotationdegrees(), c.version >= TyufField::cFieldVersionWithTransposeRotation ? 1 : 0);
        EXPECT_DOUBLE_EQ(f.PowerFactor(), c.version >= TyufField::cFieldVersionWithPowerFactor ? 1.25 : 1.05);
        // Writing gives the current version again.
        const ByteBuffer again = bytesOf(f);
        EXPECT_EQ(f.Version(), 27);
        // The rewritten bytes cannot be compared with the older fixture, whose layout differs.
        // What must hold is that a record in the current layout survives another reading and
        // writing unchanged.
        TyufField reread;
        readInto(reread, again);
        EXPECT_EQ(bytesOf(reread), again);
    }
}

TEST(FieldStream, Version14ConsumesItsFourByteItemAndKeepsTheRotation)
{
    TyufField f;
    // A value other than the default shows that the version 14 item is skipped and does not end up
    // in the rotation. If its bytes were not consumed, everything after them would be read from
    // the wrong place.
    f.SetFieldRotation3DViewer(0.25);
    readInto(f, fixture(14));
    EXPECT_DOUBLE_EQ(f.FieldRotation3DViewer(), 0.25);
    TyufField g;
    readInto(g, fixture(18));
    EXPECT_DOUBLE_EQ(g.FieldRotation3DViewer(), 1.0);
}

TEST(FieldStream, Version9TakesTheDatasetSport)
{
    RecordingDataset ds;
    ds.sport = sportIceHockey;
    TyufField f(&ds);
    readInto(f, fixture(9));
    EXPECT_EQ(f.SportType(), sportIceHockey);
    // The record has no penalty side either, so an ice hockey field falls back to ipaPosY.
    EXPECT_EQ(f.IcehockeyPenaltyArea(), ipaPosY);
    EXPECT_EQ(ds.sportSet, 0); // older records do not set the dataset's sport
    TyufField g(&ds);
    readInto(g, fixture(14));
    EXPECT_EQ(ds.sport, sportSoccer);
    // sportSet was 0 up to here, so this one call comes from the version 14 record, which brings
    // its own sport.
    EXPECT_EQ(ds.sportSet, 1);
}

TEST(FieldStream, Version1KeepsLanesAndSectorsAndReplacesObjectsAndFieldSectors)
{
    TyufField f;
    // Version 1 has no lanes or sectors, so the reader leaves these entries in place. Objects are
    // replaced, and field sectors are emptied although the record does not hold them.
    f.addLaneDef({1, 2, "keep"});
    f.addSectorDef({1, 2, 3, "keep"});
    f.SetFieldSectors({RyufFieldSectorDef{}, RyufFieldSectorDef{}});
    f.AddLine(0, 0, 1, 1, "old");
    readInto(f, fixture(1));
    EXPECT_EQ(f.getLaneCount(), 1);
    EXPECT_EQ(f.getSectorCount(), 1);
    EXPECT_EQ(f.getFieldSectorCount(), 0);
    EXPECT_EQ(f.FieldObjectByName("old"), nullptr);
    EXPECT_EQ(f.getFieldObjectCount(), 14);
    EXPECT_EQ(f.FieldObjectByName("Label")->Name(), "Label"); // single-byte texts
    TyufField g;
    readInto(g, fixture(2));
    EXPECT_EQ(g.getLaneCount(), 2);
    EXPECT_EQ(g.getLane(1).Description.Bytes, "Lane 2");
}

TEST(FieldStream, PenaltySideOfIceHockeyFields)
{
    // Just the stored value 2 means ipaNegY; 1 and the values out of range, including the negative
    // one, are read as ipaPosY.
    for (auto [stored, expected] : {std::pair{0, ipaPosY}, {3, ipaPosY}, {-1, ipaPosY}, {1, ipaPosY}, {2, ipaNegY}}) {
        TyufField f;
        f.SetSportType(sportIceHockey);
        ByteBuffer b = bytesOf(f);
        // The side is the int32 before the surface string (4 bytes of an empty string).
        const std::size_t at = b.size() - 8;
        // Overwrites the number with its low byte first; the cast to unsigned keeps the shift well
        // defined for -1.
        for (int i = 0; i < 4; ++i)
            b[at + static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(static_cast<std::uint32_t>(stored) >> (8 * i));
        TyufField g;
        readInto(g, b);
        EXPECT_EQ(g.IcehockeyPenaltyArea(), expected) << stored;
    }
    TyufField soccer;
    soccer.SetSportType(sportSoccer);
    // This side is set on a field of another sport, and reading must ignore it.
    soccer.SetIcehockeyPenaltyArea(ipaNegY);
    TyufField g;
    readInto(g, bytesOf(soccer));
    EXPECT_EQ(g.IcehockeyPenaltyArea(), ipaNone);
}

TEST(FieldStream, LaterOfTwoCaseVariantsBecomesTheFinishLine)
{
    TyufField f;
    auto* a = f.AddLine(0, 0, 1000, 0, "finish");
    f.AddLine(0, 0, 1000, 0, "other")->SetName("FINISH");
    f.SetTrackFinishLine1(a); // written by its name "finish", which both objects match
    TyufField g;
    readInto(g, bytesOf(f));
    ASSERT_NE(g.TrackFinishLine1(), nullptr);
    // Index 1 is the line named FINISH. Names match without regard to case and the last match
    // wins, so the pointer does not return to the line it was set to.
    EXPECT_EQ(g.TrackFinishLine1(), g.getFieldObject(1));
}

TEST(FieldStream, NonLineObjectsAreNeverFinishLines)
{
    TyufField f;
    auto* line = f.AddLine(0, 0, 1000, 0, "Finish");
    f.SetTrackFinishLine1(line);
    // The text comes later and matches the name too. If the search did not look at the kind, the
    // later match would win and a text object would be taken for a line.
    f.AddText("t", 0, 0, 0)->SetName("FINISH");
    TyufField g;
    readInto(g, bytesOf(f));
    ASSERT_NE(g.TrackFinishLine1(), nullptr);
    EXPECT_EQ(g.TrackFinishLine1()->ObjectType(), fotLine);
}

TEST(FieldStream, UnknownObjectTypeStopsWithItsMessage)
{
    TyufField f;
    f.AddLine(0, 0, 1000, 0, "a");
    f.AddLine(0, 0, 1000, 0, "b");
    ByteBuffer b = bytesOf(f);
    // The second object's type code: find the second record by writing one object less.
    TyufField one;
    one.AddLine(0, 0, 1000, 0, "a");
    const ByteBuffer b1 = bytesOf(one);
    std::size_t at = 0;
    // Both records are equal up to the low byte of the object count, which is 2 in one and 1 in
    // the other.
    while (at < b1.size() && b[at] == b1[at])
        ++at;
    // The first difference is the object count; the second type code follows the first record.
    BinaryWriter lineRec;
    one.getFieldObject(0)->writeToStream(lineRec);
    // Skips the 4-byte count, the 1-byte type code of the first object and its record;
    // writeToStream of an object does not write the type code.
    const std::size_t secondCode = at + 4 + 1 + lineRec.size();
    // Guards the offset arithmetic: if the layout changes, the test stops here rather than
    // patching some other byte.
    ASSERT_EQ(b[secondCode], fotLine);
    b[secondCode] = 13;
    TyufField g;
    try {
        readInto(g, b);
        // Reached when no error was raised; without it a silent success would pass this test.
        FAIL() << "no error";
    } catch (const EFieldDefinitionError& e) {
        EXPECT_STREQ(e.what(), "Error reading field definition: Object type (13) is not defined");
    }
    // Reading does not roll back, so a caller that catches the error holds a partly filled field.
    EXPECT_EQ(g.getFieldObjectCount(), 1); // the object read before stays
}

TEST(FieldStream, CountsAreCheckedAgainstTheBytesLeft)
{
    TyufField f;
    // One entry of each kind makes all five counts 1, which the loop below relies on to recognise
    // them.
    f.addLaneDef({});
    f.addSectorDef({});
    f.SetFieldSectors({RyufFieldSectorDef{}});
    f.AddMultiLine("")->addPoint(1, 1);
    const ByteBuffer good = bytesOf(f);
    // Offsets of the counts in a field without custom material text (empty string = 4 bytes).
    const std::size_t laneCount = 2 + 4 + 1 + 4 + 4 + 16 + 8 + 1 + 16 + 1 + 1 + 24 + 4 + 1 + 16 + 8 + 1 + 8;
    // A lane takes 41 bytes, a sector 45 and a field sector 53, even with an empty description.
    // The offsets thus become 120, 165, 214 and 271.
    const std::size_t sectorCount = laneCount + 4 + 41;
    const std::size_t fieldSectorCount = sectorCount + 4 + 45;
    const std::size_t objectCount = fieldSectorCount + 4 + 53;
    // Past the object count come the type code, the name, 4 bytes of colour and 1 for visible. An
    // object added with an empty name gets a generated one, here 10 characters of 2 bytes, so the
    // point count is at 271 + 34 = 305.
    const std::size_t pointCount = objectCount + 4 + 1 + (4 + 2 * 10) + 4 + 1;
    for (std::size_t where : {laneCount, sectorCount, fieldSectorCount, objectCount, pointCount}) {
        // The largest positive count, one that is negative as a signed number, and 1048576, which
        // is an ordinary positive number but still far more entries than the bytes left can hold.
        for (std::uint32_t value : {0x7FFFFFFFu, 0x80000000u, 0x00100000u}) {
            SCOPED_TRACE(testing::Message() << "offset " << where << " value " << value);
            ByteBuffer b = good;
            ASSERT_EQ(b[where], 1);
            for (int i = 0; i < 4; ++i)
                b[where + static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(value >> (8 * i));
            TyufField g;
            EXPECT_THROW(readInto(g, b), EStreamError);
        }
    }
    // Every truncation raises a stream error, never more.
    for (std::size_t n = 0; n < good.size(); ++n) {
        TyufField g;
        BinaryReader r(good.data(), n);
        EXPECT_THROW(g.readFromStream(r), EStreamError) << n;
    }
    TyufField g;
    // The uncut record must still be readable, otherwise the loops above could pass for the wrong
    // reason.
    readInto(g, good);
    EXPECT_EQ(bytesOf(g), good);
}

TEST(FieldStream, TextLongerThanTheStreamRaisesTheStreamStringError)
{
    TyufField f;
    ByteBuffer b = bytesOf(f);
    // Offset 7 follows 2 bytes of version, 4 of colour and 1 of material. The text now claims 255
    // characters while 233 - 11 = 222 bytes follow its length.
    b[7] = 0xFF; // custom material length 0x800000FF
    TyufField g;
    try {
        readInto(g, b);
        FAIL();
    } catch (const EStreamError& e) {
        EXPECT_STREQ(e.what(), "Stream Error: String lenght is longer then the data in the stream");
    }
}

TEST(FieldStream, NewerVersionsAreReadAsTheCurrentLayout)
{
    TyufField f;
    f.AddLine(0, 0, 1000, 0, "x")->SetHeightInMM(77);
    ByteBuffer b = bytesOf(f);
    b[0] = 0x2C; // version 300: low byte 44, read as 27
    b[1] = 0x01;
    TyufField g;
    readInto(g, b);
    // Both bytes of the version are kept: 0x012C is 300.
    EXPECT_EQ(g.Version(), 300);
    // The line height is missing from older layouts, so getting 77 back shows that the newest one
    // was used.
    EXPECT_EQ(static_cast<TyufFieldLineObject*>(g.getFieldObject(0))->HeightInMM(), 77);
}

TEST(FieldFile, SavedAtomicallyAndLoaded)
{
    test::TempDir dir;
    const QString path = dir.qpath() + "/pitch.fld";
    TyufField f;
    fillEverything(f);
    // Saving must put the same bytes on disk as writing to memory does, with nothing before or
    // after them.
    f.SaveToFile(path);
    const ByteBuffer expected = bytesOf(f);
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QByteArray onDisk = file.readAll();
    EXPECT_EQ(ByteBuffer(onDisk.begin(), onDisk.end()), expected);
    // Closed before the field opens the same path again.
    file.close();

    TyufField loaded(path);
    EXPECT_EQ(bytesOf(loaded), expected);
    // A field built from a path belongs to no dataset.
    EXPECT_EQ(loaded.Dataset(), nullptr);
    // Only the file remains in the folder (no temporary left behind).
    EXPECT_EQ(QDir(dir.qpath()).entryList(QDir::Files), QStringList{"pitch.fld"});

    EXPECT_THROW(TyufField(dir.qpath() + "/missing.fld"), std::runtime_error);
    // A folder that does not exist: the save fails and reports it.
    EXPECT_THROW(f.SaveToFile(dir.qpath() + "/no/such/folder/x.fld"), std::runtime_error);
}

TEST(FieldFile, ContentErrorsNameTheFile)
{
    test::TempDir dir;
    TyufField f;
    fillEverything(f);
    const ByteBuffer whole = bytesOf(f);
    const struct {
        // One record ends halfway and one has no bytes at all; both files exist, so opening them
        // succeeds and the error comes from the content.
        const char* name;
        std::size_t size;
    } cases[] = {{"cut.fld", whole.size() / 2}, {"empty.fld", 0}};
    for (const auto& c : cases) {
        const QString path = dir.qpath() + "/" + c.name;
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(reinterpret_cast<const char*>(whole.data()), static_cast<qint64>(c.size));
        file.close();
        try {
            TyufField loaded(path);
            FAIL() << "no error for " << c.name;
        } catch (const EStreamError& e) {
            EXPECT_TRUE(QString::fromUtf8(e.what()).startsWith(QStringLiteral("Field file \"%1\": ").arg(path)))
              << e.what();
        }
    }
}

TEST(FieldFile, FailedSaveKeepsTheOldFile)
{
    test::TempDir dir;
    const QString path = dir.qpath() + "/pitch.fld";
    TyufField f;
    f.SaveToFile(path);
    // Without write permission on the folder no new file can be created beside the old one, so a
    // save that goes through a temporary file fails before it touches pitch.fld.
    QFile::setPermissions(dir.qpath(), QFile::ReadOwner | QFile::ExeOwner);
    TyufField other;
    other.AddLine(0, 0, 1, 1, "");
    // Set explicitly, so that the check below shows a failed save does not clear the flag and the
    // changes still count as unsaved.
    other.SetModified(true);
    if (::geteuid() != 0) { // root may write anyway
        EXPECT_THROW(other.SaveToFile(path), std::runtime_error);
        EXPECT_TRUE(other.Modified());
    }
    // Gives the folder its write permission back, without which its content could not be removed
    // after the test.
    QFile::setPermissions(dir.qpath(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    TyufField back(path);
    // The old file held no objects, whereas the field that could not be saved had one line.
    EXPECT_EQ(back.getFieldObjectCount(), 0);
}
