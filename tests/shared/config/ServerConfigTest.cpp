/*
 * Pins down the observable behaviour of the server configuration object: its starting values, how
 * setters normalise what they are given, which of them raise the Modified flag, and how lists,
 * recording choice and URL are worked out. Nearly every test builds its own object on a path with
 * no ini file, so the tests start from the same values and do not depend on each other. Two tests
 * touch process-wide state instead: one ends the program-wide object, the other installs service
 * callbacks and takes them out again at its end.
 */
#include "shared/config/ServerConfig.h"

#include "QtPrinters.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <QFile>

using namespace yuf;

namespace {
// With nothing to read at this path, the tests see the values set by the constructor rather than
// those of some local installation.
QString noIni() { return QStringLiteral("/nonexistent/yufServer.ini"); }
} // namespace

TEST(ServerConfig, ConstructorValues)
{
    TyufServerConfig c(noIni());
    EXPECT_TRUE(c.Modified()); // the dome-control folder is set through its setter
    EXPECT_EQ(c.ServerPort(), "2378");
    EXPECT_EQ(c.PositionSensitivity(), 85);
    EXPECT_EQ(c.TransponderHeightinMM(), 1500);
    EXPECT_EQ(c.DefaultLanguage(), "EN");
    EXPECT_TRUE(c.FieldSelectionRequired());
    EXPECT_TRUE(c.EnableRemoteControl());
    EXPECT_TRUE(c.LogCommunication());
    EXPECT_EQ(c.MinMovementInMM(), 30);
    EXPECT_EQ(c.PositionOffsetIP(), 500);
    EXPECT_EQ(c.RaduZidivirServerIP(), "127.0.0.1");
    EXPECT_EQ(c.RaduZidivirServerPort(), 4000);
    EXPECT_EQ(c.StartSignalDataBits(), dbFive);
    EXPECT_EQ(c.StartSignalBaudRate(), brCustom);
    EXPECT_TRUE(c.CleanupJEPFiles());
    EXPECT_TRUE(c.RecordingServerCreateSubDirs());
    EXPECT_EQ(c.RecordingServerPortNumber(), 4001);
    EXPECT_EQ(c.JEPTPOffFieldTimeMS(), 1000);
    EXPECT_EQ(c.StoreLiveDataInterval(), 100);
    EXPECT_EQ(c.WebServerInterfacePort(), 0);
    EXPECT_EQ(c.PosiStageNetUDPDestination(), "236.10.10.10");
    EXPECT_EQ(c.SCGUDPPort(), 0);
    EXPECT_EQ(c.NokiaUsername(), "stream_bridge_user1");
    EXPECT_EQ(c.NokiaPassword(), "QLT1987");
    EXPECT_EQ(c.NokiaPort(), 9998);
    EXPECT_FALSE(c.NTPTimeServer().isEmpty());
    EXPECT_FALSE(c.RequestPwd());
    EXPECT_TRUE(c.RaduZidivirDirectory().endsWith("RaduZidivir/"));
}

TEST(ServerConfig, SettersMarkModifiedOnlyOnChange)
{
    TyufServerConfig c(noIni());
    // A fresh object already reports Modified, so the flag has to be cleared before each group of
    // checks or they would prove nothing.
    c.SetModified(false);
    c.setServerPort("2378");
    EXPECT_FALSE(c.Modified());
    // Text that is not a number is dropped: the old port stays and the object does not count as
    // changed.
    c.setServerPort("no number");
    EXPECT_EQ(c.ServerPort(), "2378");
    EXPECT_FALSE(c.Modified());
    c.setServerPort("2400");
    EXPECT_EQ(c.ServerPortNumber(), 2400);
    EXPECT_TRUE(c.Modified());

    c.SetModified(false);
    // Both calls write the value already held, true being the constructor's value for
    // LogCommunication, so the flag must stay down.
    c.SetNokiaHost(c.NokiaHost());
    c.SetLogCommunication(true);
    EXPECT_FALSE(c.Modified());
    c.SetQualogyServer("http://q");
    EXPECT_TRUE(c.Modified());

    // Plain fields never touch Modified.
    c.SetModified(false);
    c.SetPositionSensitivity(3);
    c.SetMinMovementInMM(4);
    c.SetIniFileName("x.ini");
    EXPECT_FALSE(c.Modified());
}

TEST(ServerConfig, StoreLiveDataIntervalRoundsToHundreds)
{
    // Values go to the nearest hundred with halves rounded up, and the result is at least 100. So
    // 149 gives 100 and 150 gives 200, while 250 gives 300, which rounding halves to even would
    // turn into 200. 0 is lifted to 100.
    const std::pair<int, int> cases[] = {{99, 100}, {149, 100}, {150, 200}, {250, 300}, {0, 100}, {1049, 1000}};
    for (auto [in, stored] : cases) {
        TyufServerConfig c(noIni());
        c.SetStoreLiveDataInterval(in);
        EXPECT_EQ(c.StoreLiveDataInterval(), stored) << in;
    }
}

TEST(ServerConfig, GameonHostAndFolders)
{
    TyufServerConfig c(noIni());
    const std::pair<QString, QString> hosts[] = {
        {"10.0.0.1:8080", "http://10.0.0.1:8080"},
        {"https://gameon", "https://gameon"},
        {"HTTP://gameon", "http://HTTP://gameon"},
        {"", ""},
    };
    for (const auto& [in, stored] : hosts) {
        c.SetGameonHost(in);
        EXPECT_EQ(c.GameonHost(), stored) << in.toStdString();
    }
    // Folder setters guarantee a trailing slash so that file names can be appended directly. A
    // slash already there is not doubled, and an empty folder turns into "/".
    c.setVideoDir("/data/video");
    EXPECT_EQ(c.VideoDir(), "/data/video/");
    c.setVideoDir("");
    EXPECT_EQ(c.VideoDir(), "/");
    c.SetRecordingServerTempDir("/tmp/rec/");
    EXPECT_EQ(c.RecordingServerTempDir(), "/tmp/rec/");
}

TEST(ServerConfig, RaduZidivirDirectoryMovesIniDirWhenSettingsIniIsThere)
{
    test::TempDir dir;
    QFile f(dir.qpath() + "/settings.ini");
    // Creating the file is enough, since its mere presence in the folder decides whether the ini
    // directory follows; it stays empty.
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.close();
    TyufServerConfig c(noIni());
    c.setRaduZidivirDirectory(dir.qpath());
    EXPECT_EQ(c.RaduZidivirIniDir(), dir.qpath() + "/");
}

TEST(ServerConfig, SelectedLanguage)
{
    // The lookup has three steps: an explicitly selected language wins, then the default language,
    // and if that is empty too, the fixed "en".
    TyufServerConfig c(noIni());
    EXPECT_EQ(c.SelectedLanguage(), "EN");
    c.SetDefaultLanguage("");
    EXPECT_EQ(c.SelectedLanguage(), "en");
    c.SetSelectedLanguage("de");
    EXPECT_EQ(c.SelectedLanguage(), "de");
}

TEST(ServerConfig, NokiaURLCarriesNoCredentials)
{
    {
        // Each block needs a new object, because the URL is kept after the first NokiaURL call and
        // later setter calls would no longer show in it.
        TyufServerConfig c(noIni());
        c.SetNokiaHost("feed.example");
        c.SetNokiaUsername("user");
        c.SetNokiaPassword("");
        // 80 is the standard HTTP port, so it is left out of the URL; the next block shows another
        // port being appended.
        c.SetNokiaPort(80);
        EXPECT_EQ(c.NokiaURL(), "http://feed.example");
        EXPECT_EQ(c.NokiaCredentials().Username, "user");
        EXPECT_EQ(c.NokiaCredentials().Password, "");
    }
    {
        TyufServerConfig c(noIni());
        c.SetNokiaHost("feed.example");
        c.SetNokiaUsername("");
        EXPECT_EQ(c.NokiaURL(), "http://feed.example:9998");
        c.SetNokiaPort(1234); // the URL is built once
        EXPECT_EQ(c.NokiaURL(), "http://feed.example:9998");
    }
    {
        // The default account: user name and password go as HTTP authentication only.
        TyufServerConfig c(noIni());
        c.SetNokiaHost("feed.example");
        const QString url = c.NokiaURL();
        // These checks rely on the default user name and password being non-empty, because
        // contains() is true for an empty string.
        EXPECT_FALSE(url.contains(c.NokiaPassword()));
        EXPECT_FALSE(url.contains(c.NokiaUsername()));
        EXPECT_FALSE(url.contains('@'));
        EXPECT_EQ(c.NokiaCredentials().Username, "stream_bridge_user1");
        EXPECT_EQ(c.NokiaCredentials().Password, "QLT1987");
    }
}

TEST(ServerConfig, RecordingByFlags)
{
    TyufServerConfig c(noIni());
    EXPECT_EQ(c.RecordingBy(), recNone);
    c.SetRaduZidivirEnabled(true);
    EXPECT_EQ(c.RecordingBy(), recRaduZidivir);
    c.SetModified(false);
    // The recorder is derived from several flags. Choosing recYufServer leaves the RaduZidivir
    // flag set, yet RecordingBy reports recYufServer, so that choice takes precedence over the
    // flag.
    c.SetRecordingBy(recYufServer);
    EXPECT_EQ(c.RecordingBy(), recYufServer);
    EXPECT_TRUE(c.RaduZidivirEnabled()); // unchanged
    EXPECT_FALSE(c.Modified());
    c.SetRecordingBy(recRecordingServer);
    EXPECT_EQ(c.RecordingBy(), recRecordingServer);
    c.SetRecordingBy(recGameOn);
    EXPECT_EQ(c.RecordingBy(), recGameOn);
    EXPECT_FALSE(c.VideoRecording());
    // Unlike the choice of recYufServer above, recNone also clears the RaduZidivir flag; otherwise
    // RecordingBy would fall back to recRaduZidivir.
    c.SetRecordingBy(recNone);
    EXPECT_EQ(c.RecordingBy(), recNone);
    EXPECT_FALSE(c.RaduZidivirEnabled());
}

TEST(ServerConfig, ListOperations)
{
    TyufServerConfig c(noIni());
    EXPECT_EQ(c.BallTrackingServerAdd()->ID(), 1);
    c.GetBallTrackingServer(0)->SetID(3);
    // A new entry gets an ID one above those in use: with 3 and 7 present the next one is 8.
    c.BallTrackingServerAdd()->SetID(7);
    EXPECT_EQ(c.BallTrackingServerAdd()->ID(), 8);
    EXPECT_EQ(c.BallTrackingServerByID(7), c.GetBallTrackingServer(1));
    // Three entries exist, so index 3 is just past the end: the getter throws, whereas the delete
    // below only returns false.
    EXPECT_THROW(c.GetBallTrackingServer(3), std::out_of_range);
    EXPECT_FALSE(c.BallTrackingServerDelete(3));
    EXPECT_TRUE(c.BallTrackingServerDelete(0));
    EXPECT_EQ(c.BallTrackingserverCount(), 2);

    TyufServerConfig neg(noIni());
    // Negative IDs do not pull the numbering down: after -2 the next ID is 1, not -1.
    neg.BallTrackingServerAdd()->SetID(-2);
    EXPECT_EQ(neg.BallTrackingServerAdd()->ID(), 1);

    c.AddPowerControl()->SetDeviceName("HUB");
    // The two lookups differ in case handling: this one needs the exact name, while
    // GetPowerControl finds "HUB" by "hub".
    EXPECT_EQ(c.ExpertPowerControlByName("hub"), nullptr);
    EXPECT_EQ(c.GetPowerControl("hub"), c.GetExpertPowerControl(0));
    EXPECT_THROW(c.GetExpertPowerControl(1), std::out_of_range);

    c.AddFieldSetting()->SetFieldName("b");
    c.AddFieldSetting()->SetFieldName("A");
    // Neither field is the default one, so the call adds a third; calling it again returns that
    // same entry instead of adding another.
    TyufFieldSettings* def = c.GetDefaultField();
    EXPECT_EQ(c.FieldSettingsCount(), 3);
    EXPECT_EQ(c.GetDefaultField(), def);
    // In ASCII "_" is 95, between "Z" (90) and "a" (97), so folding to lower case instead would
    // put this field first.
    def->SetFieldName("_x");
    c.SortFieldSettings();
    EXPECT_EQ(c.FieldSettings()[0]->FieldName(), "A");
    EXPECT_EQ(c.FieldSettings()[1]->FieldName(), "b");
    EXPECT_EQ(c.FieldSettings()[2]->FieldName(), "_x"); // "_" sorts after the letters folded to A-Z
    // The lookup goes by field ID and not by position: 12 is found in a list of three, and an
    // unknown ID gives null.
    c.FieldSettings()[1]->SetFieldID(12);
    EXPECT_EQ(c.GetFieldSettings(12), c.FieldSettings()[1].get());
    EXPECT_EQ(c.GetFieldSettings(99), nullptr);
}

TEST(ServerConfig, ProgramWideObject)
{
    TyufServerConfig* first = ServerConfig();
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(ServerConfig(), first);
    // After this call the accessor returns null and does not create a replacement, so code running
    // later in the process cannot count on the object.
    FinalizeServerConfig();
    EXPECT_EQ(ServerConfig(), nullptr);
}

namespace {
// The model layer's field definition stands behind this interface; here a small reader of a
// text file "line:<name>" / "rect:<name>" per line plays its part.
class TextCamField : public IyufCamField {
public:
    // Appends to the lists without clearing them, so emptying them is up to the caller. Both
    // throws happen before the first append, which leaves the lists untouched on failure.
    void LoadFromFile(const QString& fileName, QStringList& lines, QStringList& areas) override
    {
        QFile f(fileName);
        if (!f.open(QIODevice::ReadOnly))
            throw std::runtime_error("cannot open");
        const QByteArray content = f.readAll();
        if (content.startsWith("broken"))
            throw std::runtime_error("Stream Error: String lenght is longer then the data in the stream");
        for (const QByteArray& l : content.split('\n')) {
            if (l.startsWith("line:"))
                lines << QString::fromUtf8(l.mid(5));
            else if (l.startsWith("rect:"))
                areas << QString::fromUtf8(l.mid(5));
        }
    }
};
} // namespace

TEST(ServerConfig, CamFieldDefLoadsTheFieldsLinesAndAreas)
{
    test::TempDir dir;
    // The file is closed when the lambda ends, so its content is complete before it is loaded. A
    // failing ASSERT leaves only the lambda, not the test.
    auto write = [&](const QString& name, const QByteArray& text) {
        QFile f(dir.qpath() + "/" + name);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(text);
    };
    // The "other" line and the empty piece after the last newline match neither prefix and must
    // not turn up in either list.
    write("cams.fld", "line:Goal line\nrect:Penalty area\nother\nline:Centre line\n");
    write("broken.fld", "broken");
    TyufServerConfigServices s;
    // The callback holds a reference to the local folder object, so it may only be called while
    // this test is running.
    s.FieldDir = [&] { return dir.qpath(); };
    s.CreateCamField = [] { return std::make_unique<TextCamField>(); };
    SetServerConfigServices(s);

    TyufServerConfig c(noIni());
    c.SetModified(false);
    c.SetCamFieldDef("cams.fld");
    EXPECT_TRUE(c.Modified());
    ASSERT_NE(c.CamField(), nullptr);
    EXPECT_EQ(c.CamFieldLines(), QStringList({"Goal line", "Centre line"}));
    EXPECT_EQ(c.CamFieldAreas(), QStringList({"Penalty area"}));

    c.SetCamFieldDef("missing.fld"); // lists emptied, the field object kept
    EXPECT_TRUE(c.CamFieldLines().isEmpty());
    EXPECT_NE(c.CamField(), nullptr);

    c.SetCamFieldDef("broken.fld"); // reported, nothing raised
    EXPECT_EQ(c.CamFieldDef(), "broken.fld");
    EXPECT_TRUE(c.CamFieldAreas().isEmpty());
    // Puts empty services back, since the installed ones refer to the folder object that is
    // destroyed when the test ends.
    SetServerConfigServices({});
}
