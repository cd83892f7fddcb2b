// The recording server's element classes on their own: each element read back from what it
// writes, the recorder entry as the server's side writes it, the editing jobs, names matched
// without regard to letter case (as the camera settings store them), bad elements, and the
// recorder status line under several locales.
#include "video/recordingserver/RecordingServerMessages.h"

#include "shared/camera/CameraSettings.h"

#include <QLocale>
#include <QXmlStreamReader>
#include <QXmlStreamWriter>

#include <gtest/gtest.h>

#include <stdexcept>

using namespace yuf;

namespace {

// Returns the XML that the element's own ToXmlNode produces, as text. No document start is
// written, so the result is the bare element without an XML declaration, and two results can be
// compared as plain strings.
template <class T>
QString written(const T& element)
{
    QString out;
    QXmlStreamWriter w(&out);
    // Auto formatting puts a line break before the start tag and indents children by four spaces.
    // The exact texts expected further down spell this out, and a comparison with a one-line
    // element has to trim it first.
    w.setAutoFormatting(true);
    element.ToXmlNode(w);
    return out;
}

// The element of `text` read into `into` (the reader placed on its start tag).
template <class T>
T readInto(const QString& text, T into = {})
{
    // A fresh reader stands before the document. FromXmlNode expects the start tag to be current
    // already, so the reader is moved there first.
    QXmlStreamReader r(text);
    EXPECT_TRUE(r.readNextStartElement()) << text.toStdString();
    // The target comes in by value, so a caller can hand over preset fields and see which of them
    // survive when the text does not mention them.
    into.FromXmlNode(r);
    // Code that reads several elements in a row relies on this position: a reader left too early
    // or too far would make it lose or misread the next sibling.
    EXPECT_TRUE(r.isEndElement()) << "the reader ends on the element's end tag";
    return into;
}

// Every field away from its default.
TyufCameraObject fullCamera()
{
    TyufCameraObject c;
    c.ID = 1002;
    c.IP = "10.1.2.3";
    c.IDSIndex = 4;
    c.RecordingType = TyufRecordingType::VlcVideo;
    // The folder goes through a setter because it is stored with a closing backslash, so "E:\Rec"
    // and the name below join to "E:\Rec\dome3 ...".
    c.SetRecordingPath("E:\\Rec");
    // Angle brackets, the ampersand and quotes have a meaning in XML. The name comes back intact
    // only if the writer escapes them and the reader undoes it.
    c.Filename = "dome3 <1> & \"x\"";
    c.Username = "cam";
    c.Password = "pa&ss";
    c.StreamIndex = 2;
    c.Line = 3;
    c.BoschPTZEnabled = true;
    c.IDSUndistortEnabled = true;
    c.IDSFPS = 50;
    c.IDSExposureTime = 12;
    c.RecordingServerID = 7;
    c.Manufacturer = TyufCameraManufacturerType::IDS;
    c.Record = false;
    c.Show = true;
    c.IsRecording = true;
    c.RecordingIndex = 5;
    c.EnableAudio = true;
    c.Name = "Dome3";
    c.Muxer = TyufMuxerType::ogg;
    c.EnableTranscoding = true;
    c.VideoCodec = TyufVideoCodecType::VP8;
    c.AudioCodec = TyufAudioCodecType::flac;
    c.Bitrate = 8000;
    c.Resolution = TyufResolutionType::R720x480;
    c.FPS = 25;
    c.TimeoutInMS = 60000;
    c.FragmentedHeader = true;
    c.MinFragDuration = 500;
    c.RTSPProtocol = TyufRTSPProtocolType::Default;
    c.ConnectionTimeout = -1;
    return c;
}

// A recorder entry with its sent fields filled. Duration is left alone, because the written
// element does not carry it.
TyufRecorderEntryObject fullRecorder()
{
    TyufRecorderEntryObject r;
    r.SenderIP = "10.0.0.1";
    r.CameraIP = "10.0.0.3";
    r.CameraID = 1001;
    r.RecorderID = 17;
    r.TimeRemaining = 3600;
    r.IsRecording = true;
    r.Frame = 250;
    r.FPS = 25;
    // Larger than 4294967295, the highest unsigned 32-bit value, so a size squeezed into 32 bits
    // on the way would come back changed.
    r.Size = 5000000000;
    r.Bitrate = 2048;
    r.Filename = "D:\\Video\\a.mp4";
    // A start delay can be negative, so the sign has to survive writing and reading.
    r.StartDelay = -40;
    return r;
}

} // namespace

// Compares the text written before and after a round trip instead of comparing fields. A field the
// reader drops falls back to its default and changes the second text. A field missing from the
// writer would go unnoticed, which is why some fields are also checked one by one.
TEST(RecordingServerElements, EachElementReadsBackWhatItWrites)
{
    const TyufCameraObject camera = fullCamera();
    const TyufCameraObject cameraBack = readInto<TyufCameraObject>(written(camera));
    EXPECT_EQ(written(cameraBack), written(camera));
    // "Filename" carries folder and name; read back, the name holds both.
    EXPECT_EQ(cameraBack.Filename, "E:\\Rec\\dome3 <1> & \"x\"");
    // The split into folder and name is not kept by the round trip, but the joined path is the
    // same on both sides.
    EXPECT_EQ(cameraBack.FullFilename(), camera.FullFilename());
    EXPECT_EQ(cameraBack.Password, "pa&ss");
    EXPECT_EQ(cameraBack.Resolution, TyufResolutionType::R720x480);
    EXPECT_EQ(cameraBack.RecorderID, 0) << "not sent";
    // A "RecordingPath" element is taken as the folder.
    const TyufCameraObject withFolder =
        readInto<TyufCameraObject>("<Camera><RecordingPath>F:\\clips</RecordingPath><Filename>c1</Filename></Camera>");
    // The folder was given without a closing backslash and has one after reading, so the name can
    // be appended directly: "F:\clips\" and "c1" give "F:\clips\c1".
    EXPECT_EQ(withFolder.RecordingPath(), "F:\\clips\\");
    EXPECT_EQ(withFolder.FullFilename(), "F:\\clips\\c1");

    TyufDriveMountObject mount;
    mount.ID = 3;
    mount.Path = "\\\\nas\\video";
    mount.Domain = "KELVARO";
    mount.Username = "rec";
    mount.Password = "secret";
    mount.DriveLetter = QLatin1Char('V');
    mount.RecordingServerID = 2;
    mount.DriveMountType = TyufDriveMountType::Drive;
    const TyufDriveMountObject mountBack = readInto<TyufDriveMountObject>(written(mount));
    EXPECT_EQ(written(mountBack), written(mount));
    EXPECT_EQ(mountBack.DriveLetter, QLatin1Char('V'));
    EXPECT_EQ(mountBack.DriveMountType, TyufDriveMountType::Drive);

    TyufStopRecordingEntryObject stop;
    stop.RecorderID = 17;
    stop.CameraID = 1001;
    // The stop entry is written as attributes on an empty element, unlike the recorder entry with
    // its child elements. Trimming removes the line break that auto formatting puts in front.
    EXPECT_EQ(written(stop).trimmed(), "<Recorder RecorderID=\"17\" CameraID=\"1001\"/>");
    const TyufStopRecordingEntryObject stopBack = readInto<TyufStopRecordingEntryObject>(written(stop));
    EXPECT_EQ(stopBack.RecorderID, 17);
    EXPECT_EQ(stopBack.CameraID, 1001);
    // The server's side also reads the file, start delay and duration.
    const TyufStopRecordingEntryObject reported = readInto<TyufStopRecordingEntryObject>(
        "<Recorder RecorderID=\"2\" StartDelay=\"-40\" FileName=\"a.mp4\" Duration=\"9000\"><X>y</X></Recorder>");
    // All values of this element are attributes. The child X means nothing to the entry, but it
    // has to be skipped so that the reader still finishes on the end tag of Recorder.
    EXPECT_EQ(reported.RecorderID, 2);
    // An attribute that is absent leaves the field at 0 and raises nothing.
    EXPECT_EQ(reported.CameraID, 0);
    EXPECT_EQ(reported.StartDelayInMS, -40);
    EXPECT_EQ(reported.Filename, "a.mp4");
    EXPECT_EQ(reported.DurationInMS, 9000);

    TyufRecordingServerEntry server;
    server.ID = 4;
    server.IP = "192.168.10.20";
    server.Port = 6100;
    // Exact text, so the order of the children and their spelling are checked too, which a round
    // trip through the same class would not show.
    EXPECT_EQ(written(server).toStdString(), "\n<RecordingServer>\n    <ID>4</ID>\n    <IP>192.168.10.20</IP>\n    <Port>6100</Port>\n"
                               "</RecordingServer>");
    const TyufRecordingServerEntry serverBack = readInto<TyufRecordingServerEntry>(written(server));
    EXPECT_EQ(serverBack.ID, 4);
    EXPECT_EQ(serverBack.IP, "192.168.10.20");
    EXPECT_EQ(serverBack.Port, 6100);

    TyufRecorderEntryObject recorder = fullRecorder();
    // Set on purpose although it is not sent: the 0 expected after reading proves that the value
    // was left out and not merely unset.
    recorder.Duration = 9000;
    const TyufRecorderEntryObject recorderBack = readInto<TyufRecorderEntryObject>(written(recorder));
    EXPECT_EQ(written(recorderBack), written(recorder));
    EXPECT_EQ(recorderBack.Size, 5000000000);
    EXPECT_TRUE(recorderBack.IsRecording);
    EXPECT_EQ(recorderBack.Duration, 0) << "the element stops at the start delay";
}

// Pins names, order and number format of the children. Reader and writer of the same class could
// agree on a wrong name and still pass the round trip.
TEST(RecordingServerElements, RecorderEntryIsWrittenAsChildElements)
{
    EXPECT_EQ(written(fullRecorder()).toStdString(), "\n<Recorder>\n"
                                       "    <SenderIP>10.0.0.1</SenderIP>\n"
                                       "    <CameraIP>10.0.0.3</CameraIP>\n"
                                       "    <CameraID>1001</CameraID>\n"
                                       "    <RecorderID>17</RecorderID>\n"
                                       "    <TimeRemaining>3600</TimeRemaining>\n"
                                       "    <IsRecording>true</IsRecording>\n"
                                       "    <Frame>250</Frame>\n"
                                       "    <FPS>25</FPS>\n"
                                       "    <Size>5000000000</Size>\n"
                                       "    <Bitrate>2048</Bitrate>\n"
                                       "    <FileName>D:\\Video\\a.mp4</FileName>\n"
                                       "    <StartDelay>-40</StartDelay>\n"
                                       "</Recorder>");
    // Its reader also takes the attributes of an answer; only "true" is true.
    const TyufRecorderEntryObject r = readInto<TyufRecorderEntryObject>(
        "<Recorder CameraID=\"2\" IsRecording=\"True\" Duration=\"5\"><Frame>7</Frame></Recorder>");
    // Attributes and children may be mixed in one element: the camera id and the duration come
    // from attributes, the frame number from a child.
    EXPECT_EQ(r.CameraID, 2);
    EXPECT_FALSE(r.IsRecording);
    EXPECT_EQ(r.Duration, 5);
    EXPECT_EQ(r.Frame, 7);
    // Neither an attribute nor a child gave the camera address, so the field stays empty.
    EXPECT_TRUE(r.CameraIP.isEmpty());
}

// Two kinds of bad input are told apart. An unknown element or an unknown type name is tolerated
// and changes nothing, while a malformed number or broken XML raises std::runtime_error.
TEST(RecordingServerElements, BadElementsRaiseAndUnknownNamesKeepTheField)
{
    // Unknown children are skipped; a name that is no value keeps the field.
    const TyufCameraObject c = readInto<TyufCameraObject>(
        "<Camera><Unknown><ID>9</ID></Unknown><Type>GameOn</Type><Muxer>MP4</Muxer><Resolution>1920X1080</Resolution>"
        "<ID> 12 </ID></Camera><Camera><ID>13</ID></Camera>");
    // Three ids are in the text. The 9 lies inside an unknown element that is skipped whole, the
    // 13 belongs to a second Camera after the end tag where reading stops, and the 12 is taken
    // with its surrounding blanks ignored.
    EXPECT_EQ(c.ID, 12);
    // "GameOn" is no recording type of the server, so the default stays.
    EXPECT_EQ(c.RecordingType, TyufRecordingType::ffmpeg);
    EXPECT_EQ(c.Muxer, TyufMuxerType::mp4);
    // The capital X does not matter. The default is 1280x720, so this value can only come from the
    // element.
    EXPECT_EQ(c.Resolution, TyufResolutionType::R1920x1080);

    // In each text the first start tag is readable, so the error has to come from FromXmlNode and
    // not from finding the element. The second number is well above 2147483647, the highest signed
    // 32-bit value.
    const char* bad[] = {
        "<Camera><ID>twelve</ID></Camera>",             // not a number
        "<Camera><Bitrate>99999999999</Bitrate></Camera>", // out of range
        "<Camera><ID>1</ID>",                           // cut off
        "<DriveMount><ID>1</Path></DriveMount>",        // not well-formed
    };
    for (const char* text : bad) {
        QXmlStreamReader r{QString::fromLatin1(text)};
        ASSERT_TRUE(r.readNextStartElement());
        TyufCameraObject camera;
        TyufDriveMountObject mount;
        // The element name picks the class to read with, as the table mixes camera and drive mount
        // texts.
        if (r.name() == QLatin1String("Camera")) {
            EXPECT_THROW(camera.FromXmlNode(r), std::runtime_error) << text;
        } else {
            EXPECT_THROW(mount.FromXmlNode(r), std::runtime_error) << text;
        }
    }
    // Numbers in attributes are held to the same rule as numbers in child elements.
    QXmlStreamReader r{QStringLiteral("<Recorder RecorderID=\"x\"/>")};
    ASSERT_TRUE(r.readNextStartElement());
    TyufStopRecordingEntryObject stop;
    EXPECT_THROW(stop.FromXmlNode(r), std::runtime_error);
}

// All name properties go through one table of pointers to members, so the same two checks cover
// each setter and getter pair: what the setter returns and which name is read back.
TEST(RecordingServerElements, NamePropertiesShareTheLookUpWithoutLetterCase)
{
    TyufCameraObject c;
    EXPECT_EQ(c.RecordingTypeName(), "ffmpeg");
    EXPECT_EQ(c.ResolutionTypeName(), "1280x720");
    struct Row {
        bool (TyufCameraObject::*set)(QStringView);
        QString (TyufCameraObject::*get)() const;
        const char* given;
        const char* name; // read back; the old name when the given one is no value
    };
    // The rows share one camera object, so their order counts. "GameOn" is refused and leaves
    // "AutoDome" from the row before it. In the same way "R720x480", the enumerator's spelling and
    // not the name, leaves "1366x768".
    const Row rows[] = {
        {&TyufCameraObject::SetRecordingTypeName, &TyufCameraObject::RecordingTypeName, "autodome", "AutoDome"},
        {&TyufCameraObject::SetRecordingTypeName, &TyufCameraObject::RecordingTypeName, "GameOn", "AutoDome"},
        {&TyufCameraObject::SetManufacturerTypeName, &TyufCameraObject::ManufacturerTypeName, "AXIS", "Axis"},
        {&TyufCameraObject::SetRTSPProtocolTypeName, &TyufCameraObject::RTSPProtocolTypeName, "udpmulticast",
         "UDPMulticast"},
        {&TyufCameraObject::SetVideoCodecTypeName, &TyufCameraObject::VideoCodecTypeName, "H264", "h264"},
        {&TyufCameraObject::SetAudioCodecTypeName, &TyufCameraObject::AudioCodecTypeName, "MP4A", "mp4a"},
        {&TyufCameraObject::SetMuxerTypeName, &TyufCameraObject::MuxerTypeName, "TS", "ts"},
        {&TyufCameraObject::SetResolutionTypeName, &TyufCameraObject::ResolutionTypeName, "1366X768", "1366x768"},
        {&TyufCameraObject::SetResolutionTypeName, &TyufCameraObject::ResolutionTypeName, "R720x480", "1366x768"},
    };
    for (const Row& row : rows) {
        // The expected result of the setter follows from the row: if the given text equals the
        // name read back apart from letter case, it was accepted. "TS" and "ts" give true,
        // "GameOn" and "AutoDome" give false.
        const bool known = QString::fromLatin1(row.given).compare(QLatin1String(row.name), Qt::CaseInsensitive) == 0;
        EXPECT_EQ((c.*row.set)(QString::fromLatin1(row.given)), known) << row.given;
        EXPECT_EQ((c.*row.get)(), row.name) << row.given;
    }
    EXPECT_EQ(RecordingServerTypeName(TyufLogLevelType::Comment), "Comment");
    EXPECT_EQ(RecordingServerTypeByName<TyufLogLevelType>(u"warning"), TyufLogLevelType::Warning);
    // A name without a match gives an empty optional, so the caller can tell it from a real value
    // and keep what it had.
    EXPECT_EQ(RecordingServerTypeByName<TyufLogLevelType>(u"Debug"), std::nullopt);
    EXPECT_EQ(RecordingServerTypeByName<TyufDriveMountType>(u"unc"), TyufDriveMountType::UNC);
}

// Follows a stored setting through FromSetting into the finished command text. Names may be stored
// in any letter case, but they are sent in the one spelling of the type tables.
TEST(RecordingServerElements, CameraSettingsNameTheRecordingTypeInAnyCase)
{
    // The recording types the camera settings editor stores, and what a Start command carries.
    const std::pair<const char*, const char*> rows[] = {
        {"Autodome", "AutoDome"}, {"VlcVideo", "VlcVideo"}, {"FFMpeg", "ffmpeg"}, {"GameOn", "ffmpeg"}};
    // The last pair stores a type the server has no name for, and the default ffmpeg is sent in
    // its place.
    for (const auto& [stored, sent] : rows) {
        TyufCameraSetting s;
        s.SetRecordingType(QString::fromLatin1(stored));
        s.SetVLCTranscodeVideoCodec(QStringLiteral("mjpg"));
        s.SetVLCTranscodeAudioCodec(QStringLiteral("FLAC"));
        s.SetManufacturer(QStringLiteral("axis"));
        const std::vector<TyufCameraObject> cameras{TyufCameraObject::FromSetting(s, QStringLiteral("D:\\Video"))};
        TyufCommandContent content;
        // The content holds only a pointer, so the vector must live until the document has been
        // built.
        content.Cameras = &cameras;
        const QString camera = QString::fromUtf8(BuildCommandDocument(TyufCommandType::Start, "{G}", 0, content));
        EXPECT_TRUE(camera.contains(QStringLiteral("<Type>%1</Type>").arg(QLatin1String(sent)))) << stored;
        // Stored as "mjpg" and sent in capitals, while "FLAC" below is sent in small letters: the
        // spelling comes from the table and not from a general change of case.
        EXPECT_TRUE(camera.contains("<VideoCodec>MJPG</VideoCodec>"));
        EXPECT_TRUE(camera.contains("<AudioCodec>flac</AudioCodec>"));
        EXPECT_TRUE(camera.contains("<Manufacturer>Axis</Manufacturer>"));
    }
}

// The order of the jobs matters. Cuts come first because the join needs their pieces, and the
// deletion comes last because it removes the source and the pieces that the earlier jobs read.
TEST(RecordingServerElements, JobsJoinAndDeleteTheAddedFilesBeforeTheCutPieces)
{
    TyufJobEntryObject jobs;
    jobs.DestinationFile = "C:\\out\\clip.mp4";
    jobs.AddConcatFile("C:\\intro.mp4");
    jobs.AddDeleteFile("C:\\old.mp4");
    // One cut shows up in all three jobs. The piece is named after the source with a running
    // number, so dome1001.mp4 becomes T:\tmp\dome1001_1.mp4. The piece is joined, and both source
    // and piece are deleted at the end.
    jobs.AddCutFile("T:\\tmp", "D:\\Video\\dome1001.mp4", 1000, 4000);
    QString out;
    {
        QXmlStreamWriter w(&out);
        w.setAutoFormatting(true);
        jobs.ToXML(w);
    }
    // The jobs are siblings without a common root. Within the join and the deletion, files added
    // by hand stand before those that come from the cut, so the intro plays ahead of the piece.
    EXPECT_EQ(out.toStdString(), "\n<Job Type=\"Cut\" SourceFile=\"D:\\Video\\dome1001.mp4\" DestinationFile=\"T:\\tmp\\dome1001_1.mp4\" "
                   "StartTimeInMS=\"1000\" EndTimeInMS=\"4000\"/>\n"
                   "<Job Type=\"Concat\" DestinationFile=\"C:\\out\\clip.mp4\">\n"
                   "    <SourceFile>C:\\intro.mp4</SourceFile>\n"
                   "    <SourceFile>T:\\tmp\\dome1001_1.mp4</SourceFile>\n"
                   "</Job>\n"
                   "<Job Type=\"Delete\">\n"
                   "    <SourceFile>C:\\old.mp4</SourceFile>\n"
                   "    <SourceFile>D:\\Video\\dome1001.mp4</SourceFile>\n"
                   "    <SourceFile>T:\\tmp\\dome1001_1.mp4</SourceFile>\n"
                   "</Job>");
    // Clear empties the three lists but keeps the destination, so the same object can take new
    // jobs for the same file.
    jobs.Clear();
    EXPECT_TRUE(jobs.Cuts().empty());
    EXPECT_TRUE(jobs.ConcatFiles().isEmpty());
    EXPECT_TRUE(jobs.DeleteFiles().isEmpty());
    EXPECT_EQ(jobs.DestinationFile, "C:\\out\\clip.mp4");
}

// Sizes are shown in units of 1024 with one decimal: 5000000000 / 1024 is 4882812.5 and 1536 /
// 1024 is 1.5. Only the decimal mark may follow the locale.
TEST(RecordingServerElements, StatusLineHasNoDigitGroupingInAnyLocale)
{
    TyufRecorderEntryObject r;
    r.Size = 5000000000;
    r.Bitrate = 1536;
    // The default locale belongs to the whole process, so it is kept here and put back at the end.
    // Otherwise later tests would run under the German one.
    const QLocale saved;
    QLocale c(QLocale::C);
    // The plain C locale of Qt leaves out group separators by itself. With the default options it
    // groups digits, so this row fails if the message relies on the C locale to suppress them.
    c.setNumberOptions(QLocale::DefaultNumberOptions); // as the system locale under LANG=C
    const std::pair<QLocale, const char*> rows[] = {
        {c, "Size: 4882812.5 KB | Bitrate: 1.5 KB/s"},
        {QLocale(QLocale::English, QLocale::UnitedStates), "Size: 4882812.5 KB | Bitrate: 1.5 KB/s"},
        {QLocale(QLocale::German, QLocale::Germany), "Size: 4882812,5 KB | Bitrate: 1,5 KB/s"},
    };
    for (const auto& [locale, text] : rows) {
        QLocale::setDefault(locale);
        // Only the end of the line is compared, as the text before the size is not the subject
        // here. EXPECT carries on after a failure, so the locale is restored in that case too.
        EXPECT_TRUE(r.GetStatusMessage().endsWith(QLatin1String(text))) << r.GetStatusMessage().toStdString();
    }
    QLocale::setDefault(saved);
}
