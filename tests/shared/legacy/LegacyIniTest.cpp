// Migration of older all-in-one server ini files: through the server configuration's start-up
// load into a real database (SQLite file and the PostgreSQL server of the test run), the dated
// backup, the older password forms and the camera floats.

#include "shared/camera/CameraSettings.h"
#include "shared/clientconfig/OlderPasswordForm.h"
#include "shared/config/IniPasswordProtection.h"
#include "shared/config/ServerConfig.h"
#include "shared/db/ConnectionString.h"
#include "shared/db/ConnectionStrings.h"
#include "shared/ini/IniFile.h"
#include "shared/legacy/ServerConfigIni.h"
#include "shared/util/StoredPassword.h"
#include "shared/util/StrUtils.h"
#include "shared/db/Database.h"
#include "shared/db/Settings.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLocale>
#include <QUuid>

#include <clocale>
#include <memory>

#include <sys/stat.h>

using namespace yuf;
using namespace yuf::test;

namespace {

constexpr int cKey = 0x15; // the installation's key of the older password form in these tests

// Both helpers encode with cKey. This one gives the encoded text as it stands in version 0 files,
// the next wraps the same text in Base64, the form the password test reads with versions 1 and 2.
QByteArray older(const QString& password) { return EncodePassword(password, cKey).toUtf8(); }
QByteArray olderBase64(const QString& password) { return EncodePassword(password, cKey).toUtf8().toBase64(); }

// The file closes when f leaves scope, so the text is on disk on return. A failed ASSERT_TRUE
// leaves just this helper; the calling test records the failure but runs on.
void writeFile(const QString& name, const QByteArray& text)
{
    QFile f(name);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write(text);
}

// The mask drops the file-type bits, so the result compares directly with 0600. As st starts
// zeroed, a failed stat gives 0, which matches no expected mode.
unsigned fileMode(const QString& path)
{
    struct stat st {};
    ::stat(QFile::encodeName(path).constData(), &st);
    return st.st_mode & 0777;
}

// Id128 prints the UUID without braces or hyphens, so the first 12 characters are all hex digits.
QString uniqueName(const QString& prefix)
{
    return prefix + "_" + QUuid::createUuid().toString(QUuid::Id128).left(12).toUpper();
}

// An empty connection leaves out the [Database] section, which is the SQLite case.
QByteArray fixture(const QString& connection)
{
    QByteArray t;
    if (!connection.isEmpty())
        t += "[Database]\nConnectionstring=" + connection.toUtf8() + "\n";
    // The values are picked for their edge cases: port 0, both decimal separators, a word where a
    // number belongs, a starred password, and keys that only one of the two fields has. Most
    // passwords use the older encoding, but the BallTracking PP Location one is plain text in
    // Base64. The expectations in the tests below depend on these exact numbers.
    t += "[General]\nServer IniFile Version=0\nDefault Language=de\nPosition Sensitivity=150\n"
         "Position Interval=80\nMinimal movement=30\nPosition Offset IP=300\nCamera Count=2\nFieldcount=2\n"
         "Field selection required=1\nBallTrackingServers=1\nPower Control count=1\nTransponder height=1500\n"
         "Recording Server UNC Password=" + older("unc pw") + "\n"
         "[JEP]\nPort=71\n"
         "[Server]\nPort=0\n"
         "[Control]\nEnable remote control=1\nBalltracking Enabled=1\nBalltracking server IP=10.0.0.50\n"
         "Balltracking server Port=4000\nBalltracking Record Ball Data=1\n"
         "BallTracking PP Location Password=" + QByteArray("pp secret").toBase64() + "\n"
         "[Files]\nStore Livedata=1\nStore Livedata Interval=150\nGameOnDir=/games/\nGameOnDirUsername=gu\nGameOnDirPassword=******\n"
         "GameOnHost=gameon.example\n"
         "[Nokia]\nPassword=" + older("nokia pw") + "\nUsername=nu\n"
         "[Field 1]\nFieldName=Main\nZXY Password=" + older("zxy pw") + "\nEnabled balltracking servers=2\n"
         "[Field 2]\nFieldName=Training\nUDP Listen Port=75\nStoreLiveData=0\nJEP Data Protocol=3\n"
         "[BallTracking server 1]\nDescription=Second\nIP Address=10.0.0.51\nPortNr=4001\nLPP Password=" + older("lpp") + "\n"
         "[Power control 1]\nDeviceName=Hub power\nIPAddress=10.0.0.60\nAdmin Password=" + older("admin") + "\n"
         "user password=" + older("user") + "\n"
         "[Dome 1]\nX=1000\nPan offset=12,34\nTilt offset=1.5\nZoom Speed Factor=abc\nMax zoom at=0\nMin zoom at=5000\n"
         "Min Position offset=25\nManufacturer=Bosch\nIs IP Camera=0\nRTSPPassword=" + older("rtsp") + "\nPreset count=1\n"
         "[Dome 1 Preset 1]\nDescription=Goal\nPan=0,5\nZoom=100\n"
         "[Dome 2]\nManufacturer=Hikvision\n";
    return t;
}

enum class Backend { SQLite, PostgreSQL };

// Runs each test once per backend. The tests differ only through the connection string, so their
// bodies hold no backend branches.
class LegacyMigrationTest : public ::testing::TestWithParam<Backend> {
protected:
    // The password key, protection and services are set through free functions and outlive a
    // single configuration, so they must be in place before a test calls makeConfig.
    void SetUp() override
    {
        SetPasswordKeyFolder(dir.qpath() + "/keys");
        InstallIniPasswordProtection();
        SetOlderPasswordKey(cKey);
        SetServerConfigServices({});
        InstallServerConfigExtensions();
        iniName = dir.qpath() + "/yufServer.ini";
        computer = uniqueName("PC");
        if (GetParam() == Backend::PostgreSQL) {
            const PgSettings pg = postgres();
            // A skip here leaves SetUp and the test body does not run, but TearDown still does, so
            // the shared settings are reset in that case too.
            if (!pg.available())
                GTEST_SKIP() << "no PostgreSQL server for this test run (YUF_TEST_PG*)";
            connection = CreateConectionString(csPostgreSQLProvider,
                                               QString::fromStdString(pg.host) + "," + QString::fromStdString(pg.port),
                                               QString::fromStdString(pg.database), QString::fromStdString(pg.user), "", false);
            // The schema is created through a separate database object that is gone before the
            // test loads its configuration, so the load meets existing tables.
            TyufDatabase db(nullptr, "schema");
            QString error;
            ASSERT_TRUE(db.Initialize(connection, false, true, error, nullptr, true)) << error.toStdString();
            db.CreateSchema();
        }
    }
    // Undoes the process-wide settings, so a later test does not decode with this key by accident;
    // -1 is the value that LegacyPasswords resets to as well.
    void TearDown() override
    {
        SetServerConfigServices({});
        SetOlderPasswordKey(-1);
    }
    // Each call gives a fresh object on the same ini path and computer name, so a second call
    // within a test acts as a server restart: just the file and the database carry state over.
    std::unique_ptr<TyufServerConfig> makeConfig()
    {
        auto c = std::make_unique<TyufServerConfig>(iniName);
        c->SetComputerName(computer);
        return c;
    }
    // The date must be set after the write, since writing renews the modification time. The backup
    // name is built from it: 2019-03-07 becomes 20190307.
    void writeFixtureDated()
    {
        writeFile(iniName, fixture(connection));
        ASSERT_EQ(runProgram("touch", {"-d", "2019-03-07 10:00", iniName}), 0);
    }
    static TyufCamerasSettings& cameras(const TyufServerConfig& c)
    {
        return *dynamic_cast<TyufCamerasSettings*>(c.Cameras());
    }

    TempDir dir;
    // The computer name is new for each test but shared by all configurations of one test. An
    // empty connection means SQLite.
    QString iniName, computer, connection;
};

TEST_P(LegacyMigrationTest, OlderFileMovesIntoTheDatabaseAndADatedBackup)
{
    writeFixtureDated();
    // Starts with a file that everyone can read, so the 0600 expected of the backup further down
    // cannot simply be inherited from it.
    ASSERT_EQ(::chmod(QFile::encodeName(iniName).constData(), 0644), 0);
    // The load parses decimals with either separator and must not leave the process locale
    // changed. With nullptr, setlocale only queries; the result is copied because a later call may
    // overwrite its buffer.
    const QString localeBefore = QLocale().name();
    const std::string numericBefore = std::setlocale(LC_NUMERIC, nullptr);

    auto c = makeConfig();
    ASSERT_EQ(c->LoadSettings(), TyufConfigLoadResult::Loaded);
    EXPECT_EQ(QLocale().name(), localeBefore);
    EXPECT_EQ(std::string(std::setlocale(LC_NUMERIC, nullptr)), numericBefore);

    // Values of the older file.
    EXPECT_EQ(c->ServerPort(), "2378"); // [Server] Port 0
    EXPECT_TRUE(c->EnableRemoteControl());
    EXPECT_EQ(c->DefaultLanguage(), "de");
    EXPECT_EQ(c->PositionSensitivity(), 150);
    EXPECT_EQ(c->PositionIntervalIP(), 80);
    EXPECT_EQ(c->MinMovementInMM(), 30);
    EXPECT_EQ(c->PositionOffsetIP(), 300);
    EXPECT_EQ(c->TransponderHeightinMM(), 1500);
    EXPECT_EQ(c->RecordingServerUNCPassword(), "unc pw");
    EXPECT_EQ(c->NokiaPassword(), "nokia pw");
    EXPECT_EQ(c->NokiaUsername(), "nu");
    EXPECT_EQ(c->GameOnDirPassword(), ""); // the placeholder: no password
    EXPECT_EQ(c->GameOnDirUser(), "gu");
    EXPECT_EQ(c->BallTrackingPPLPassword(), "pp secret");
    EXPECT_EQ(c->StoreLiveDataInterval(), 200); // whole 100 ms, as the setter stores it
    // A migrating load must end unmodified, although it has filled the configuration with values
    // from the older file.
    EXPECT_FALSE(c->Modified());

    // The file says BallTrackingServers=1, yet two are expected: the [Control] keys become the
    // first server, with ID 1 and a default description, and [BallTracking server 1] follows as
    // the second.
    ASSERT_EQ(c->BallTrackingServers().size(), 2u);
    const TyufBallTrackingServer& b1 = *c->BallTrackingServers()[0];
    EXPECT_EQ(b1.ID(), 1);
    EXPECT_EQ(b1.Description(), "Balltracking server");
    EXPECT_EQ(b1.IPAddress(), "10.0.0.50");
    EXPECT_EQ(b1.PortNr(), 4000);
    EXPECT_TRUE(b1.RecordBallData());
    EXPECT_EQ(c->BallTrackingServers()[1]->Description(), "Second");
    EXPECT_EQ(c->BallTrackingServers()[1]->LPPPassword(), "lpp");

    ASSERT_EQ(c->FieldSettingsCount(), 2);
    const TyufFieldSettings* main = nullptr;
    const TyufFieldSettings* training = nullptr;
    // The order of the fields is left open: whatever is not Main goes to training, and the
    // assertion below fails if either one was not found.
    for (const auto& f : c->FieldSettings())
        (f->FieldName() == "Main" ? main : training) = f.get();
    ASSERT_TRUE(main && training);
    // Main has no port of its own and takes 71 from [JEP], while Training keeps its 75. Likewise
    // Main gets live data storage from [Files], and Training's own 0 overrides it.
    EXPECT_EQ(main->UDPListenPort(), 71);
    EXPECT_EQ(main->JEPDataProtocol(), dtpMiddleDataFormat);
    EXPECT_TRUE(main->StoreLiveData());
    EXPECT_TRUE(main->GameOnEnabled());
    EXPECT_EQ(main->ZXYPassword(), "zxy pw");
    // Main's key holds just 2 and Training has no such key, yet both lists contain 1: the server
    // from [Control] is enabled for each field.
    EXPECT_EQ(main->EnabledBTSIdList(), (std::vector<std::uint8_t>{1, 2}));
    EXPECT_EQ(training->UDPListenPort(), 75);
    EXPECT_EQ(training->JEPDataProtocol(), dtpLongDataFormat);
    EXPECT_FALSE(training->StoreLiveData());
    EXPECT_EQ(training->EnabledBTSIdList(), (std::vector<std::uint8_t>{1}));

    ASSERT_EQ(c->ExpertPowerControlCount(), 1);
    EXPECT_EQ(c->GetExpertPowerControl(0)->AdminPassword(), "admin");
    EXPECT_EQ(c->GetExpertPowerControl(0)->UserPassword(), "user");

    TyufCamerasSettings& cams = cameras(*c);
    ASSERT_EQ(cams.Count(), 2);
    const TyufCameraSetting& d1 = cams.GetCamera(0);
    EXPECT_EQ(d1.PosXinMM(), 1000);
    EXPECT_DOUBLE_EQ(d1.PanOffset(), 12.3); // "12,34" through the other decimal separator
    EXPECT_DOUBLE_EQ(d1.TiltOffset(), 1.5);
    EXPECT_DOUBLE_EQ(d1.ZoomTPSpeedFactor(), 1); // no number: the default
    // The file's 5000 is kept for the minimum, while its maximum of 0 is replaced by 100000.
    EXPECT_EQ(d1.MinZoomAtInMM(), 5000);
    EXPECT_EQ(d1.MaxZoomAtInMM(), 100000);
    // The file's 25 is divided by 1000 on the way in, giving 0.025.
    EXPECT_DOUBLE_EQ(d1.MinPosOffset(), 0.025);
    EXPECT_EQ(d1.CameraType(), ctBoschSD);
    EXPECT_EQ(d1.RTSPPassword(), "rtsp");
    // [Dome 1] sets neither value; offset 300 and interval 80 come from [General].
    EXPECT_EQ(d1.PositionOffset(), 300);
    EXPECT_EQ(d1.PositionInterval(), 80);
    ASSERT_EQ(d1.PresetCount(), 1);
    EXPECT_DOUBLE_EQ(d1.GetPreset(0).Pan(), 0.5);
    EXPECT_DOUBLE_EQ(d1.GetPreset(0).Zoom(), 100);
    EXPECT_EQ(cams.GetCamera(1).CameraType(), ctHikvision);
    // Sections count from 1 and indexes from 0, so [Dome 2] has index 1.
    EXPECT_EQ(cams.GetCamera(1).CameraIndex(), 1);

    // The backup: the older layout with the moves applied, named by the file's date.
    const QString backup = dir.qpath() + "/yufServer_ini_20190307.bak";
    ASSERT_TRUE(QFileInfo::exists(backup));
    const IniFile old(backup);
    // Ports move as raw text: the backup still holds 0 for the TCP port, though the configuration
    // answers 2378. The default "x" would show up if the key were absent.
    EXPECT_EQ(old.readInteger("General", "UDP Listen Port", 0), 71);
    EXPECT_EQ(old.readString("General", "TCP Server Port", "x"), "0");
    EXPECT_FALSE(old.sectionExists("JEP"));
    EXPECT_FALSE(old.sectionExists("Server"));
    // Only the ball tracking keys leave [Control]; the section itself stays in the backup for the
    // remaining ones.
    EXPECT_TRUE(old.valueExists("Control", "Enable remote control"));
    for (const char* key : {"Balltracking Enabled", "Balltracking server IP", "Balltracking server Port",
                            "Balltracking Record Ball Data"})
        EXPECT_FALSE(old.valueExists("Control", key)) << key;

    // The new file.
    const IniFile now(iniName);
    EXPECT_EQ(now.readInteger("General", "IniFileVersion", 0), 3);
    EXPECT_FALSE(now.sectionExists("Control"));

    // The next start reads the database; values changed there are never replaced by older ones.
    auto next = makeConfig();
    ASSERT_EQ(next->LoadSettings(), TyufConfigLoadResult::Loaded);
    EXPECT_EQ(next->IniFileVersion(), 3);
    EXPECT_EQ(next->NokiaPassword(), "nokia pw");
    EXPECT_EQ(next->BallTrackingServers().size(), 2u);
    EXPECT_EQ(next->FieldSettingsCount(), 2);
    ASSERT_EQ(cameras(*next).Count(), 2);
    EXPECT_DOUBLE_EQ(cameras(*next).GetCamera(0).PanOffset(), 12.3);
    EXPECT_EQ(cameras(*next).GetCamera(0).RTSPPassword(), "rtsp");
    // The older file said 1500. If a later start migrated again, that number would come back
    // instead of 999, and a second .bak file could appear.
    next->SetTransponderHeightinMM(999);
    next->SaveSettings();
    auto third = makeConfig();
    ASSERT_EQ(third->LoadSettings(), TyufConfigLoadResult::Loaded);
    EXPECT_EQ(third->TransponderHeightinMM(), 999);
    EXPECT_EQ(QDir(dir.qpath()).entryList({"*.bak"}).size(), 1);

    // Files holding the older passwords are readable by their owner only: the backup, and an older
    // file that the reader rewrites with its keys moved.
    EXPECT_EQ(fileMode(backup), 0600u);
    const QString again = dir.qpath() + "/again.ini";
    writeFile(again, fixture(connection));
    ASSERT_EQ(::chmod(QFile::encodeName(again).constData(), 0644), 0);
    // The reader works on a temporary IniFile but rewrites the file on disk, which is why the next
    // check opens it anew.
    TyufServerConfigHelper(*third).ReadFromIni(IniFile(again));
    EXPECT_FALSE(IniFile(again).sectionExists("JEP")); // the keys were moved
    EXPECT_EQ(fileMode(again), 0600u);
}

TEST_P(LegacyMigrationTest, CameraCountAlreadyHeldReadsNoCamera)
{
    writeFixtureDated();
    auto c = makeConfig();
    // Two cameras are already held, so asking for 2 reads nothing and "kept" survives. Asking for
    // 1 differs from the held count, so the list is rebuilt from [Dome 1], whose X is 1000, and
    // the configuration becomes modified.
    cameras(*c).Add().SetIPAddress("kept");
    cameras(*c).Add();
    const IniFile ini(iniName);
    TyufServerConfigHelper(*c).LoadCameras(2, &ini);
    EXPECT_EQ(cameras(*c).GetCamera(0).IPAddress(), "kept");
    TyufServerConfigHelper(*c).LoadCameras(1, nullptr); // reads the configuration's own file
    EXPECT_EQ(cameras(*c).Count(), 1);
    EXPECT_EQ(cameras(*c).GetCamera(0).PosXinMM(), 1000);
    EXPECT_TRUE(c->Modified());
}

// When the dated backup name cannot take the copy, the start still ends with the version-3 file, so the older
// values are migrated once and never written over newer settings of the database.
TEST_P(LegacyMigrationTest, FailedBackupCopyStillEndsWithTheNewFile)
{
    writeFixtureDated();
    // A directory takes the backup's name. The subdirectory inside keeps it from being empty, so a
    // plain remove or rmdir cannot clear the way.
    ASSERT_TRUE(QDir().mkpath(dir.qpath() + "/yufServer_ini_20190307.bak/in-the-way"));
    auto c = makeConfig();
    ASSERT_EQ(c->LoadSettings(), TyufConfigLoadResult::Loaded);
    EXPECT_EQ(c->NokiaPassword(), "nokia pw");
    const IniFile now(iniName);
    EXPECT_EQ(now.readInteger("General", "IniFileVersion", 0), 3);
    EXPECT_FALSE(now.sectionExists("Control"));

    // A newer value in the database survives the next start.
    {
        // The view writes 999 straight to the database, past the settings held in c. A repeated
        // migration at the next start would put 1500 back.
        auto view = c->CreateServerView(c->Database());
        view->LoadSettings();
        view->WriteInteger("General", "Transponder height", 999);
        view->SaveSettings();
    }
    auto next = makeConfig();
    ASSERT_EQ(next->LoadSettings(), TyufConfigLoadResult::Loaded);
    EXPECT_EQ(next->IniFileVersion(), 3);
    EXPECT_EQ(next->TransponderHeightinMM(), 999);
}

// The generator gives the backend names as test name suffixes in place of the indexes 0 and 1.
INSTANTIATE_TEST_SUITE_P(Backends, LegacyMigrationTest, ::testing::Values(Backend::SQLite, Backend::PostgreSQL),
                         [](const auto& info) { return info.param == Backend::SQLite ? "SQLite" : "PostgreSQL"; });

TEST(LegacyPasswords, ThreeFormsAndThePlaceholder)
{
    SetOlderPasswordKey(cKey);
    IniFile ini;
    ini.setText("[S]\nplain=" + older("Secret 1") + "\nb64=" + olderBase64("Secret 2") +
                "\nholder=******\nempty=\nbad=%%%\n");
    struct Case {
        const char* key;
        int version;
        const char* def;
        const char* want;
    };
    // Versions 0 and -1 read the encoded text directly, 1 and 2 expect Base64 around it. The
    // default is for an absent key or the placeholder; a key that is present but empty or
    // undecodable gives an empty password.
    const Case cases[] = {
        {"plain", 0, "d", "Secret 1"}, {"plain", -1, "d", "Secret 1"}, {"holder", 0, "d", "d"},
        {"absent", 0, "d", "d"},       {"b64", 1, "d", "Secret 2"},    {"b64", 2, "d", "Secret 2"},
        {"holder", 1, "d", "d"},       {"absent", 1, "dflt", "dflt"},  {"empty", 1, "d", ""},
        {"bad", 1, "d", ""},
    };
    for (const Case& k : cases)
        EXPECT_EQ(TyufServerConfigHelper::ReadPassword(ini, "S", k.key, k.def, k.version), k.want)
            << k.key << " v" << k.version;
    // Reached even after a mismatch, since EXPECT_EQ does not leave the test.
    SetOlderPasswordKey(-1);
}

TEST(LegacyCameraFloats, EitherDecimalSeparatorWhateverTheLocale)
{
    IniFile ini;
    ini.setText("[D]\na=1.5\nb=1,5\nc=-0,25\nd=abc\ne=\nf=1,234.5\ng=2e3\n");
    // 7 is the default passed in, so it marks text that is not taken as a number. "1,234.5" is
    // among these: with both separators present, neither is treated as a thousands mark.
    const std::pair<const char*, double> cases[] = {{"a", 1.5}, {"b", 1.5}, {"c", -0.25}, {"d", 7},
                                                    {"e", 7},   {"f", 7},   {"g", 2000},  {"missing", 7}};
    for (const auto& [key, want] : cases)
        EXPECT_DOUBLE_EQ(TyufServerConfigHelper::ReadCameraFloat(ini, "D", key, 7), want) << key;
}

} // namespace
