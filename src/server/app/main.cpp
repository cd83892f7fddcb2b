// yufServer: the program start. Names the process, reads the command line and the configuration,
// creates the controller and its window, runs the event loop and closes in order.

#include "analysis/engine/AnalysisEngine.h"
#include "database/tables/DatabaseTables.h"
#include "measurement/asi/ASIBrowserLogin.h"
#include "measurement/hub/HubMaintenance.h"
#include "measurement/jep/JEPBaseStationTable.h"
#include "measurement/jep/JEPSystem.h"
#include "measurement/views/ZXYAdvancedSettingsForm.h"
#include "model/seams/SessionServices.h"
#include "outputs/feeds/LiveOutputs.h"
#include "server/app/Components.h"
#include "server/app/ProgramStart.h"
#include "server/controller/ServerController.h"
#include "server/version/VersionCheck.h"
#include "server/views/MainWindow.h"
#include "server/views/VersionNotice.h"
#include "server/views/WidgetUserInteraction.h"
#include "shared/clientconfig/ClientConfig.h"
#include "shared/config/ConfigFolders.h"
#include "shared/config/ServerConfig.h"
#include "shared/db/ConnectionString.h"
#include "shared/db/DbLog.h"
#include "shared/legacy/ServerConfigIni.h"
#include "shared/log/Logger.h"
#include "shared/registry/RegistryHelper.h"
#include "shared/stream/FileStreams.h"
#include "shared/system/VersionInfo.h"
#include "shared/thread/CrashReport.h"
#include "shared/ui/Translate.h"
#include "shared/ui/UserInteraction.h"
#include "shared/util/StoredPassword.h"
#include "video/recording/CommandLine.h"

#include <QApplication>
#include <QDesktopServices>
#include <QDir>
#include <QFileInfo>
#include <QPointer>

#include <filesystem>

namespace {

// How long the closing program waits for the recordings' ffmpeg runs to end by themselves.
constexpr int cEndOutsideProgramsMS = 60000;

QString programFile()
{
    std::error_code error;
    const auto path = std::filesystem::read_symlink("/proc/self/exe", error);
    return error ? QString() : QString::fromStdString(path.string());
}

bool hasDisplay()
{
    return !qEnvironmentVariableIsEmpty("DISPLAY") || !qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY")
           || !qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM");
}

} // namespace

int main(int argc, char* argv[])
{
    using namespace yuf;

    // The names the process is known by, and the lock file held while it runs.
    const QString exe = programFile();
    const QString baseName = ProgramBaseName(exe.isEmpty() ? QString::fromLocal8Bit(argv[0]) : exe);
    const QString programFolder = QFileInfo(exe).absolutePath();

    // Without a display the window is drawn offscreen, so the program runs on a plain server.
    if (!hasDisplay())
        qputenv("QT_QPA_PLATFORM", "offscreen");

    SetupTranslation(QString(), QDir(programFolder).filePath(QStringLiteral("../share/locale")));
    TyufProgramVersion version;
    version.major = YUF_VERSION_MAJOR;
    version.minor = YUF_VERSION_MINOR;
    version.release = YUF_VERSION_PATCH;
    SetProgramVersion(version);

    QApplication app(argc, argv);
    // Links and the browser logins open in the desktop's browser.
    SetASIBrowserLauncher([](const QUrl& address) { return QDesktopServices::openUrl(address); });
    app.setApplicationName(QStringLiteral("yufServer"));
    // Nobody can answer a message box that is drawn offscreen: questions are logged instead.
    const bool offscreen = QGuiApplication::platformName() == QLatin1String("offscreen");
    TyufProgramNames names(baseName);
    TyufCloseSignals closeSignals;

    // The command line, then the configuration.
    InstallServerConfigExtensions();
    const TyufProgramParams commandLine = ProcessParams(app.arguments().mid(1), programFolder);
    TyufServerConfig& serverConfig = *ServerConfig();
    if (!commandLine.Language.isEmpty())
        serverConfig.SetSelectedLanguage(commandLine.Language);
    if (!commandLine.IniFile.isEmpty())
        serverConfig.SetIniFileName(commandLine.IniFile);
    const QString configFolder = QFileInfo(serverConfig.IniFileName()).absolutePath();
    MakeOwnerOnlyFolder(configFolder);

    // The program's log from here on, so that configuration errors are kept.
    const QString logBase = QDir(configFolder).filePath(QStringLiteral("Log/yufServer"));
    QDir().mkpath(QFileInfo(logBase).absolutePath());
    Logger().start(logBase);
    db::setLogSink([](const QString& line) { Logger().log(lcLog, llNormal, line); });
    QPointer<ServerController> controllerForReports;
    setCrashReportHandler([&controllerForReports](const QString& report) {
        Logger().bug(report);
        if (ServerController* controller = controllerForReports.data())
            controller->LogServerMessage(QStringLiteral("Crash report: ") + report);
    });

    if (serverConfig.LoadSettings() == TyufConfigLoadResult::Cancelled) {
        Logger().LogMessage(QStringLiteral("yufServer: the database connection was cancelled"));
        return 0;
    }
    SetupTranslation(serverConfig.SelectedLanguage(), QDir(programFolder).filePath(QStringLiteral("../share/locale")));
    // Writes an earlier run did not finish left their temporary files (one of them may hold the
    // database password): they go before anything is written again.
    const QString leftBehind = LeftBehindTemporaryFilesText(RemoveLeftBehindTemporaryFiles(
        {configFolder, PasswordKeyFolder(), cfg::CommonAppDataFolder() + QStringLiteral("Kelvaro"),
         serverConfig.YufFileLocation()}));
    if (!leftBehind.isEmpty())
        Logger().LogMessage(leftBehind);
    const QString clientIni = ClientIniFileFor(serverConfig.IniFileName());
    ClientConfig().LoadSettings(clientIni);
    if (ClientConfig().LoadCancelled())
        return 0;
    QApplication::setApplicationDisplayName(tx("yufServer"));

    // The tables, the analysis engine and the live outputs (feeds, weather, downloads) the session
    // dataset and the recorder work with.
    static TyufDatabaseTables tables;
    static TyufLiveOutputs liveOutputs;
    SetSessionServices({&tables, &TheAnalysisEngine(), &liveOutputs});
    // The hub driver keeps its base-station norms in the server database; a failed hub is
    // power-cycled and the hub's log files are copied by the maintenance jobs.
    static TyufJEPHubMaintenance hubMaintenance;
    SetJEPServices({BaseStationTablesFor(serverConfig.DatabaseConnectionString()), &hubMaintenance});
    UnitRegistryCreateActions();

    TyufControllerOptions options;
    options.ServerLogFile = QDir(configFolder).filePath(QFileInfo(exe).completeBaseName() + QLatin1String("_JEP.log"));
    options.ProgramTitle = tx("yufServer");
    int exitCode = 0;
    {
        // The version check belongs to the window (its notice does), so it is made after the
        // window; the controller starts it near the end of its creation.
        TyufVersionCheck* versionCheckToStart = nullptr;
        TyufServerComponents components = DefaultServerComponents();
        components.VersionCheck = [&versionCheckToStart](ServerController&) {
            if (versionCheckToStart)
                versionCheckToStart->Start();
        };
        ServerController controller(serverConfig, ClientConfig(), std::move(components), options);
        controllerForReports = &controller;
        TKelvaroServerMainForm window(controller);
        // Whether a newer build exists: asked off the main thread, noticed at most once a week.
        TyufVersionCheck versionCheck(
            {serverConfig.VersionCheckURL(), {}, QFileInfo(exe).completeBaseName(), globVersionInfo().BuildInfo(), {},
             gRegHelper, {}},
            [&](const QString& newest) {
                ShowNewVersionNotice(&window, newest, serverConfig.DownloadPageURL(),
                                     [&controller](const QString& line) { controller.LogServerMessage(line); });
            });
        versionCheckToStart = &versionCheck;
        // "Advanced" of a tracking-server pitch: the server's settings in a window of their own,
        // owned by the main window so that it goes before the controller it reports to.
        controller.HubMenus().SetZXYAdvancedHandler(
            [&window](TyufFieldSettings& pitch, IyufMeasurementControlCallBack& owner) {
                TzxyAdvancedServerSettingsForm::Execute(pitch.ZXYServerIPAddress(), pitch.ZXYControlPort(),
                                                        pitch.ZXYUsername(), pitch.ZXYPassword(), &owner, {}, &window);
            });
        TyufWidgetUserInteraction widgetQuestions(&window);
        TyufLoggingUserInteraction loggedQuestions(
            [&controller](const QString& line) { controller.LogServerMessage(line); });
        SetUserInteraction(offscreen ? static_cast<IyufUserInteraction*>(&loggedQuestions) : &widgetQuestions);

        QObject::connect(&names, &TyufProgramNames::raiseRequested, &controller, &ServerController::ApplicationMessage);
        QObject::connect(&closeSignals, &TyufCloseSignals::closeRequested, &window, [&](int signalNumber) {
            controller.LogServerMessage(QStringLiteral("Signal %1: closing").arg(signalNumber));
            controller.SetForcedClose(true);
            window.close();
        });

        controller.Create(&window);
        window.show();

        controller.LogServerMessage(QStringLiteral("Program started: version %1").arg(globVersionInfo().BuildInfo()));
        if (!names.NameTakenText().isEmpty())
            controller.LogServerMessage(names.NameTakenText());
        controller.LogServerMessage(QStringLiteral("Server configuration: %1").arg(serverConfig.IniFileName()));
        controller.LogServerMessage(QStringLiteral("Client configuration: %1").arg(ClientConfig().IniFileName()));
        controller.LogServerMessage(
            QStringLiteral("Database: %1").arg(MaskConnectionString(serverConfig.DatabaseConnectionString())));
        controller.LogServerMessage(QStringLiteral("Log files: %1, %2").arg(logBase, options.ServerLogFile));
        if (!leftBehind.isEmpty())
            controller.LogServerMessage(leftBehind);
        if (gRegHelper)
            controller.LogServerMessage(QStringLiteral("Window placement: %1").arg(gRegHelper->FileName()));
        if (controller.Server())
            controller.LogServerMessage(QStringLiteral("Desktop clients: port %1").arg(controller.Server()->Port()));
        controller.LogServerMessage(QStringLiteral("Web interface: %1").arg(controller.WebCallbacks().ServerHint()));
        if (offscreen)
            controller.LogServerMessage(QStringLiteral("No display: the window is drawn offscreen"));

        exitCode = app.exec();
        if (!controller.Closed()) {
            controller.SetForcedClose(true);
            controller.Close();
        }
        SetUserInteraction(nullptr);
        controller.Destroy();
        // Recordings the panels stopped finish their files and their copies into MP4; what
        // has not ended by then is ended, so no ffmpeg outlives the server.
        const int ended = TyufCommandLine::EndAll(cEndOutsideProgramsMS);
        if (ended > 0)
            controller.LogServerMessage(QStringLiteral("Closing: %1 outside program(s) ended").arg(ended));
        controllerForReports = nullptr;
    }
    setCrashReportHandler({});
    UnitRegistryDestroyActions();
    // The configuration's database goes while the database drivers still exist.
    FinalizeServerConfig();
    Logger().stop();
    return exitCode;
}
