/*
 * Runs the server program as a child process between a simulated hub and a desktop client, and
 * counts positions at three points: sent by the hub, received live, stored in the session file.
 * RoadRig::run takes one shared Road through its steps: settings, database rows and hub first,
 * then the program, then a recording driven by the desktop client or over the web interface. A
 * step that fails returns false and the driving steps after it are skipped. The program is ended
 * in either case, and only then are the stored password and, for a complete desktop run, the
 * session file and database read.
 */
#include "peers/road/RoadRig.h"

#include "analysis/engine/AnalysisEngine.h"
#include "database/inventory/AvailableTransponders.h"
#include "database/pitch/MeasurementPitches.h"
#include "database/prepare/PrepareRecordings.h"
#include "database/tables/DatabaseTables.h"
#include "model/seams/SessionServices.h"
#include "model/dataset/Dataset.h"
#include "model/transponder/TransponderData.h"
#include "outputs/protocol/Protocol.h"
#include "peers/desktop/DesktopPeer.h"
#include "peers/jephub/JepHubSim.h"
#include "shared/clientconfig/ClientConfig.h"
#include "shared/config/FieldSettings.h"
#include "shared/config/ServerConfig.h"
#include "shared/util/StoredPassword.h"
#include "support/TestSupport.h"

#include <QDir>
#include <QFile>
#include <QNetworkProxyFactory>
#include <QProcess>
#include <QRandomGenerator>
#include <QStandardPaths>
#include <QTimer>

#include <algorithm>
#include <csignal>
#include <cstring>
#include <memory>

#include <sys/ptrace.h>
#include <sys/wait.h>

namespace yuf::test {

namespace {

// The hub's start-up port, which the server always calls.
constexpr quint16 cHubStartupPort = 1132;
// A stored password of the configuration (the outside feed's account).
const QString cFeedPassword = QStringLiteral("road-feed-pw1");
// Tag i has antenna 101 + i both in the inventory and in the hub's records; this number is the key
// that links the sent, live and stored counts.
constexpr std::uint16_t cFirstAntenna = 101;

void writeFile(const QString& name, const QByteArray& bytes)
{
    QFile file(name);
    if (file.open(QIODevice::WriteOnly))
        file.write(bytes);
}

// A file that cannot be opened reads as an empty string, the same as an empty file.
QString readFile(const QString& name)
{
    QFile file(name);
    return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
}

// The x coordinate of the recording's last position: once the client has it live, every position
// that will reach it has.
constexpr std::int32_t cLastX = 54321;

// Stops one thread of another process (its main thread: the thread id is the process id) while
// the process's other threads go on, until released or destroyed.
class ThreadStop {
public:
    // Covers the early returns of record(): a timeout during the stall must not leave the server's
    // thread stopped, or it could not react to SIGTERM.
    ~ThreadStop() { release(); }
    // Empty when stopped, else the reason.
    QString stop(pid_t thread)
    {
        // PTRACE_SEIZE attaches without stopping the thread; the stop is asked for separately by
        // PTRACE_INTERRUPT. Both act on this one thread, which is why the others go on.
        if (::ptrace(PTRACE_SEIZE, thread, nullptr, nullptr) != 0)
            return QStringLiteral("ptrace(PTRACE_SEIZE): ") + QString::fromLocal8Bit(std::strerror(errno));
        // Noted as soon as the attach succeeds, so release() also detaches when one of the next
        // two steps fails.
        FThread = thread;
        if (::ptrace(PTRACE_INTERRUPT, thread, nullptr, nullptr) != 0)
            return QStringLiteral("ptrace(PTRACE_INTERRUPT): ") + QString::fromLocal8Bit(std::strerror(errno));
        int status = 0;
        // The interrupt only requests the stop. Waiting here makes sure the thread really stands
        // still before the caller counts the stall as begun, and detaching later needs a stopped
        // thread.
        if (::waitpid(thread, &status, __WALL) != thread || !WIFSTOPPED(status))
            return QStringLiteral("the thread did not stop");
        return {};
    }
    void release()
    {
        if (FThread != 0)
            ::ptrace(PTRACE_DETACH, FThread, nullptr, nullptr);
        // Makes a second release() do nothing; record() calls it by hand and the destructor calls
        // it again.
        FThread = 0;
    }

private:
    pid_t FThread = 0;
};

// The state of one run, so the steps can share it.
struct Road {
    // Keeps references only, so the options and the result must outlive the Road.
    Road(RoadOptions& options, RoadResult& result) : o(options), r(result) {}
    RoadOptions& o;
    RoadResult& r;
    QString site, data, sessions, settings;
    QString configHome; // the program's XDG_CONFIG_HOME: its password key lies in "Kelvaro" there
    QString hubAddress;
    std::int32_t pitchId = 0;
    std::int32_t preparationId = 0;
    quint16 clientPort = 0;
    quint16 controlPort = 0;
    quint16 udpPort = 0;
    quint16 webPort = 0;
    peers::JepHubSim hub;
    QProcess program;
    std::unique_ptr<DesktopPeer> client;
    std::size_t liveSeen = 0; // datagrams of the client already counted
    bool lastLiveSeen = false; // the client has the recording's last position

    void progress(const QString& text) const
    {
        if (o.Progress)
            o.Progress(text);
    }
    bool fail(const QString& text)
    {
        // The first fault is kept, since later ones are often its consequences. The constant false
        // lets a step end with "return fail(...)" or put it behind "||".
        if (r.Error.isEmpty())
            r.Error = text;
        return false;
    }
    // longerMs: what the awaited step itself takes (a recording of many seconds) on top of the cap.
    bool wait(const std::function<bool()>& done, const QString& what, int longerMs = 0)
    {
        // fail() is evaluated only when the wait runs out, so a step that succeeds leaves the
        // error text alone.
        return waitUntil(done, o.CapMs + longerMs) || fail(QStringLiteral("timed out: ") + what);
    }

    bool configure();
    bool startProgram();
    bool activate();
    bool record();
    bool stop();
    bool recordThroughWeb();
    QByteArray web(const QByteArray& command);
    void countLive();
    bool readBack();
    void readStoredPassword();
    void quitProgram();
};

bool Road::configure()
{
    site = o.Folder + "/site";
    data = o.Folder + "/data";
    sessions = o.Folder + "/sessions";
    // Unlike the other folders this one ends in a slash: the file names below are appended to it
    // directly.
    settings = o.Folder + "/hub-settings/";
    configHome = o.Folder + "/cfg";
    for (const QString& folder : {site, data, sessions, settings, configHome, o.Folder + "/rt",
                                  o.Folder + "/data-home", o.Folder + "/raw"})
        QDir().mkpath(folder);
    // Passwords are stored with the key the program will read them with, not with this process's.
    SetPasswordKeyFolder(configHome + "/Kelvaro");
    QFile::setPermissions(o.Folder + "/rt", QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    // The files the server hands the hub at start-up.
    writeFile(settings + "parameter.ini", "[Parameters]\r\nrate=25\r\n");
    writeFile(settings + "system.ini", "[Section:BaseStations]\r\n1 3 100 200 300 50 2 10 0 1\r\n");
    writeFile(settings + "system_wlan.ini", "[Section:LANBaseStations]\r\n");
    writeFile(settings + "transponder.ini", "; transponders\r\n");

    // The hub lives on a loopback address of its own, so its real start-up port is free.
    const auto rnd = [] { return QRandomGenerator::global()->bounded(1, 255); };
    hubAddress = QStringLiteral("127.%1.%2.%3").arg(rnd()).arg(rnd()).arg(rnd());
    clientPort = freeProgramPort();
    controlPort = freeProgramPort();
    // Nothing has bound the first port yet, so the second call may return the same one. The UDP
    // port needs no such check, because TCP and UDP ports are numbered separately.
    while (controlPort == clientPort)
        controlPort = freeProgramPort();
    udpPort = freeProgramPort(QAbstractSocket::UdpSocket);

    const QString ini = site + "/yufServer.ini";
    TyufServerConfig config(ini);
    config.LoadSettings();
    config.SetServerPort(QString::number(clientPort));
    // Without the web path the port stays 0 and is written as 0 into the settings.
    if (o.ThroughWeb)
        while (webPort == 0 || webPort == clientPort || webPort == controlPort)
            webPort = freeProgramPort();
    config.SetWebServerInterfacePort(webPort);
    config.SetNTPTimeServer(QString());
    config.SetEnableRemoteControl(true);
    config.SetFieldSelectionRequired(true);
    config.SetCreateYuffile(true);
    config.SetYufFileLocation(sessions);
    config.SetJEPSavePath(o.Folder + "/raw");
    config.SetJEPStoreDataLog(false);
    config.SetNokiaPassword(cFeedPassword);

    // The pitch: its row first, so its id is the one the server keeps.
    TyufClientConfig client(ini);
    // This local `client` hides the member of the same name. It is used only for its database,
    // into which the pitch, the inventory and the preparation are written.
    client.LoadSettings(ini);
    TyufDatabase* db = &client.Database();
    TyufDBMeasurementPitches pitches(db);
    TyufMeasurementPitch* pitch = pitches.AddMeasurementPitch();
    pitch->SetDescription(QStringLiteral("Road pitch"));
    pitch->SetActive(true);
    pitch->SetSystemType(mstPremium);
    pitches.Save(pitch);
    pitchId = pitch->MPTid();

    TyufFieldSettings* field = config.AddFieldSetting();
    field->SetFieldID(pitchId);
    field->SetFieldName(QStringLiteral("Road pitch"));
    field->SetSystemType(mstPremium);
    field->SetRadeveSettingsDirectory(settings);
    field->SetIPRadeveServer(hubAddress);
    field->SetIPControlePC(QStringLiteral("127.0.0.1"));
    field->SetIPDataReceiver(QStringLiteral("127.0.0.1"));
    // Has to be the port given to hub.setControlPort() below; likewise the UDP port on the next
    // line is the one record() sends its positions to.
    field->SetJEPPort(controlPort);
    field->SetUDPListenPort(udpPort);
    field->SetJEPDataProtocol(dtpMiddleDataFormat);
    field->SetMeasurementBoxXLeft(-55000);
    field->SetMeasurementBoxXRight(55000);
    field->SetMeasurementBoxYBottom(-37000);
    field->SetMeasurementBoxYTop(37000);
    // The program gets this file as its argument, so it must be written before startProgram().
    config.SaveSettings();

    // The prepared recording: one inventory transponder per tag.
    TyufdbAvailableTransponders inventory(db);
    TyufdbPrepareRecordings preparations(db);
    TyufPrepareRecording* preparation = preparations.AddPrepareRecording();
    preparation->SetDescription(QStringLiteral("Road session"));
    preparation->SetPitchID(pitchId);
    preparation->SetActive(true);
    preparations.Save(preparation);
    for (int i = 0; i < o.Tags; ++i) {
        TyufAvailableTransponder* atp = inventory.AddAvailableTP();
        atp->SetDescription(QStringLiteral("V%1").arg(i + 1));
        atp->SetAntenna1ID(cFirstAntenna + i);
        // Saved before its id is read for the prepared transponder, in the same order as with the
        // pitch.
        inventory.Save(atp);
        TyufPrepareTransponder* tp = preparation->AddTranponder(-1);
        tp->SetATPid(atp->ATPid());
        tp->SetAthleteName(QStringLiteral("Athlete %1").arg(i + 1));
        tp->SetEnabled(true);
    }
    preparations.SaveTransponders(preparation);
    preparationId = preparation->PrcID();
    progress(QStringLiteral("Configuration: %1 (pitch %2, preparation %3, %4 tags)")
                 .arg(ini)
                 .arg(pitchId)
                 .arg(preparationId)
                 .arg(o.Tags));

    // The hub.
    QNetworkProxyFactory::setUseSystemConfiguration(false);
    hub.setBindAddress(hubAddress);
    hub.setControlPort(controlPort);
    // The call returns the port it listens on, so any other value means failure. Listening starts
    // before the program does, so the hub is there whenever the server calls.
    if (hub.listenStartup(cHubStartupPort, hubAddress) != cHubStartupPort)
        return fail(QStringLiteral("the simulated hub cannot listen on %1:%2").arg(hubAddress).arg(cHubStartupPort));
    progress(QStringLiteral("Simulated hub on %1:%2").arg(hubAddress).arg(cHubStartupPort));
    return true;
}

bool Road::startProgram()
{
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    // The program must not inherit this process's choice of Qt platform, nor reach the desktop
    // session of whoever runs the test.
    env.remove("QT_QPA_PLATFORM");
    env.remove("DISPLAY");
    env.remove("WAYLAND_DISPLAY");
    env.insert("YUF_COMMON_APPDATA", data);
    // Together with "/Kelvaro" this must be the folder passed to SetPasswordKeyFolder() in
    // configure(); otherwise the program would look for its password key elsewhere.
    env.insert("XDG_CONFIG_HOME", configHome);
    env.insert("XDG_RUNTIME_DIR", o.Folder + "/rt");
    env.insert("XDG_DATA_HOME", o.Folder + "/data-home");
    program.setProcessEnvironment(env);
    program.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    program.setStandardOutputFile(o.Folder + "/program.out");
    program.start(o.Program, {site + "/yufServer.ini"});
    if (!program.waitForStarted(o.CapMs))
        return fail(QStringLiteral("the program did not start: ") + program.errorString());
    progress(QStringLiteral("Server started (process %1), desktop clients on port %2").arg(program.processId()).arg(clientPort));

    // The server may not listen yet, so each try makes a new client and drops the previous one. A
    // try counts only when the connection stands and the protocol version has arrived.
    return wait(
        [&] {
            // A program that has ended cannot open its port any more. Returning true stops the
            // waiting at once, and the state check after the wait turns this into a fault of its
            // own instead of a timeout.
            if (program.state() != QProcess::Running)
                return true;
            client = std::make_unique<DesktopPeer>(clientPort);
            return client->socket().waitForConnected(200) && client->waitFor(msg_ProtocolVersion);
        },
        QStringLiteral("the server's client port"))
           && (program.state() == QProcess::Running || fail(QStringLiteral("the program ended at its start")));
}

bool Road::activate()
{
    // A pitch is set up only while no client takes live data: the client asks for live data once
    // the measurement runs.
    client->send(TyufProtocol::encodeAuthenticatedUser(QStringLiteral("road")));
    client->send(TyufProtocol::encodeActivateMeasurement(pitchId, preparationId));
    progress(QStringLiteral("Client asks for pitch %1 with preparation %2").arg(pitchId).arg(preparationId));
    if (!wait([&] { return !client->of(msg_ActivateMeasurementResponse).empty(); }, QStringLiteral("the activation")))
        return false;
    TyufMeasurementStatus status = imsNone;
    TyufProtocol::decodeActivateMeasurementResponse(client->of(msg_ActivateMeasurementResponse).front(), status);
    // A refusal arrives as a response too, so having received one is not enough.
    if (status != imsActivated)
        return fail(QStringLiteral("the activation was answered with status %1").arg(static_cast<int>(status)));
    progress(QStringLiteral("Measurement activated: the hub was started with %1 settings files").arg(hub.files.size()));
    client->send(TyufProtocol::encodeLiveData(1));
    return true;
}

// Called over and over from waits. liveSeen remembers how far the client's list has been read, so
// each datagram is counted once however often this runs.
void Road::countLive()
{
    client->pump();
    for (; liveSeen < client->datagrams.size(); ++liveSeen) {
        const ByteBuffer& d = client->datagrams[liveSeen];
        if (TyufProtocol::DatagramType(d) != msg_Update)
            continue;
        TyufArrayOfJEPSamples samples;
        TyufProtocol::decodeUpdate(d, samples);
        for (const RyufJEPSample& s : samples) {
            ++r.Live[s.AntennaID];
            // Once true it stays true, since later calls look only at newer datagrams.
            lastLiveSeen = lastLiveSeen || s.XinMM == cLastX;
        }
    }
}

bool Road::record()
{
    client->send(TyufProtocol::encodeStartRecording(0, false));
    if (!wait([&] { return !client->of(msg_VideoRecording).empty(); }, QStringLiteral("the recording's start")))
        return false;
    // Takes in what has already arrived before the counts are cleared. Otherwise those samples
    // would be counted later, and the live counts could never equal the sent ones.
    countLive();
    r.Live.clear(); // from here on every live sample is one the hub sent while recording
    progress(QStringLiteral("Recording; the hub sends %1 tags at %2 Hz for %3 s").arg(o.Tags).arg(o.RateHz).arg(o.RecordSeconds));

    // The hub's positions: every tag once per cycle, in datagrams of middle records (all tags in
    // one unless TagsPerDatagram says fewer), a hub stamp in 0.1 ms that advances by the cycle.
    peers::HubUdpSender udp(udpPort, hubAddress.toStdString());
    const int frames = o.RateHz * o.RecordSeconds;
    // 25 Hz gives 40 ms. A rate that does not divide 1000 is rounded, 30 Hz to 33 ms, and the
    // stamps use the same rounded value, so they stay in step with the timer.
    const int cycleMs = 1000 / o.RateHz;
    const int perDatagram = o.TagsPerDatagram > 0 ? o.TagsPerDatagram : o.Tags;
    // In units of 0.1 ms a day is 86400 * 10000 = 864000000.
    const std::uint32_t firstStamp = 864000000; // one day into the hub's clock
    // Counts finished cycles and serves as the clock of the run: stamps, x coordinates and the
    // start and end of the stall are all derived from it.
    int sentFrames = 0;
    ThreadStop mainThread;
    // Declared after everything the timer's function captures by reference, so it is destroyed
    // first and cannot fire into dead variables when a timeout leaves this method early.
    QTimer pace;
    // Qt's default coarse timer may be off by 5 percent of the interval, which would add up over a
    // long recording.
    pace.setTimerType(Qt::PreciseTimer);
    pace.setInterval(cycleMs);
    QObject::connect(&pace, &QTimer::timeout, [&] {
        // With 25 Hz, a stall from second 3 and a length of 2 seconds, the thread is stopped
        // before cycle 75 and released before cycle 125. The hub keeps sending in between. The
        // counter grows by one per tick, so each equality holds only once.
        if (o.StallSeconds > 0 && sentFrames == o.StallFromSecond * o.RateHz) {
            r.StallRefused = mainThread.stop(static_cast<pid_t>(program.processId()));
            // The system may forbid ptrace. Stopping the timer ends the wait below at once, and
            // the reason is reported there, because this function has no way to return it.
            if (!r.StallRefused.isEmpty()) {
                mainThread.release();
                pace.stop();
                return;
            }
            progress(QStringLiteral("  the server's main thread is stopped for %1 s").arg(o.StallSeconds));
        }
        if (o.StallSeconds > 0 && sentFrames == (o.StallFromSecond + o.StallSeconds) * o.RateHz) {
            mainThread.release();
            // Set only when the stall has run its full length; a recording that ends sooner leaves
            // it false.
            r.Stalled = true;
            progress(QStringLiteral("  the server's main thread goes on"));
        }
        for (int first = 0; first < o.Tags; first += perDatagram) {
            peers::Bytes datagram;
            // The last datagram takes what is left: 20 tags at 8 per datagram go out as 8, 8 and
            // 4.
            const int end = std::min(o.Tags, first + perDatagram);
            for (int i = first; i < end; ++i) {
                peers::HubRecord rec;
                // Milliseconds times 10 gives units of 0.1 ms: at 25 Hz cycle 3 is stamped
                // 864000000 + 3 * 40 * 10 = 864001200. All tags of a cycle share the stamp.
                rec.stamp = firstStamp + static_cast<std::uint32_t>(sentFrames * cycleMs * 10);
                rec.antenna = static_cast<std::uint16_t>(cFirstAntenna + i);
                rec.quality = 100;
                // Tag index 2 in cycle 10 is at -40000 + 8000 + 200 = -31800. The y values repeat
                // every five tags, from -20000 to 20000.
                rec.x = -40000 + i * 4000 + sentFrames * 20; // a jog along the pitch
                rec.y = -20000 + (i % 5) * 10000;
                rec.z = 1000;
                // Only the last tag of the last cycle gets this value. Every other x is a multiple
                // of 20, so 54321 cannot turn up earlier.
                if (sentFrames + 1 == frames && i + 1 == o.Tags)
                    rec.x = cLastX;
                peers::appendRecord(datagram, rec, 56);
            }
            // A datagram that could not be sent is left out of both counts, so it is not expected
            // at the client or in the file.
            if (udp.send(datagram))
                for (int i = first; i < end; ++i) {
                    const auto antenna = static_cast<std::uint16_t>(cFirstAntenna + i);
                    ++r.Sent[antenna];
                    // The session's first instant fixes its time base; what follows it is stored.
                    r.Expected[antenna] += sentFrames > 0 ? 1 : 0;
                }
        }
        if (++sentFrames == frames)
            pace.stop();
        if (sentFrames % (o.RateHz * 5) == 0)
            progress(QStringLiteral("  %1 s sent").arg(sentFrames / o.RateHz));
    });
    pace.start();
    // The recording's own length is added to the cap, since the timer needs that long even when
    // all goes well.
    if (!wait([&] { return !pace.isActive(); }, QStringLiteral("the hub's positions"), o.RecordSeconds * 1000))
        return false;
    // A stall that reaches past the last cycle is not ended by the timer, so it ends here, before
    // the live positions are awaited.
    mainThread.release();
    if (!r.StallRefused.isEmpty())
        return fail(QStringLiteral("the server's main thread cannot be stopped: ") + r.StallRefused);
    // Every position the hub sent reaches the live client before the recording stops; after a
    // stop of the main thread the newest ones do (the live server logs what it skipped).
    return wait(
        [&] {
            countLive();
            // The maps are compared antenna by antenna, so a surplus on one cannot hide a gap on
            // another. After a stall the counts may differ, and the last position is awaited
            // instead.
            return o.StallSeconds > 0 ? lastLiveSeen : r.Live == r.Sent;
        },
        QStringLiteral("the live positions"));
}

bool Road::stop()
{
    client->send(TyufProtocol::encodeStopRecording());
    // The first message of this type came at the recording's start and is still in the client's
    // list, so the stop is the second.
    if (!wait([&] { return client->of(msg_VideoRecording).size() >= 2; }, QStringLiteral("the recording's stop")))
        return false;
    progress(QStringLiteral("Recording stopped; waiting for the session file"));
    return wait(
        [&] {
            // Only the file's presence is awaited here. It is read by readBack(), after
            // quitProgram() has ended the program that writes it.
            const QStringList files = QDir(sessions).entryList({"*.yuf"}, QDir::Files);
            if (files.isEmpty())
                return false;
            r.SessionFile = sessions + "/" + files.front();
            return true;
        },
        QStringLiteral("the session file"));
}

void Road::quitProgram()
{
    // A program that never started or has already ended leaves the exit code and the server log of
    // the result untouched.
    if (program.state() == QProcess::NotRunning)
        return;
    // There is no client yet when the run failed before the first connection attempt.
    if (client)
        client->socket().abort();
    ::kill(static_cast<pid_t>(program.processId()), SIGTERM);
    // SIGTERM leaves the program the chance to end in order. If it does not within the cap it is
    // killed, and the second wait is needed before its exit status can be read.
    if (!program.waitForFinished(o.CapMs)) {
        program.kill();
        program.waitForFinished(o.CapMs);
        fail(QStringLiteral("the program did not end on SIGTERM"));
    }
    // A crash or a kill gives -1, so it cannot be taken for a normal end with code 0.
    r.ExitCode = program.exitStatus() == QProcess::NormalExit ? program.exitCode() : -1;
    r.ServerLog = readFile(site + "/yufServer_JEP.log");
}

// The configuration's password as the program reads it: with the key of its configuration folder.
void Road::readStoredPassword()
{
    SetPasswordKeyFolder(o.Folder + "/cfg/Kelvaro"); // what XDG_CONFIG_HOME gives the program
    // Read afresh from the file after the program has ended, so anything the program itself wrote
    // there is included.
    TyufServerConfig config(site + "/yufServer.ini");
    config.LoadSettings();
    r.StoredPassword = config.NokiaPassword();
}

bool Road::readBack()
{
    // The file is read as the program reads it: with the tables and the analysis engine whose
    // calculation records it holds.
    TyufDatabaseTables tables;
    SetSessionServices({&tables, &TheAnalysisEngine(), nullptr});
    // Takes the services away again on every return. They point to the local `tables`, and this
    // guard, declared later, is destroyed first. It owns nothing; the pointer only has to be
    // non-null for the deleter to run.
    const std::unique_ptr<void, void (*)(void*)> services(&tables, [](void*) { SetSessionServices({}); });
    TyufDataset back;
    try {
        // Reading can fail in two ways, by a non-zero result or by an exception, and both end as
        // the same kind of fault.
        if (back.retrieve(r.SessionFile, nullptr) != 0)
            return fail(QStringLiteral("the session file cannot be read: ") + r.SessionFile);
    } catch (const std::exception& e) {
        return fail(QStringLiteral("the session file cannot be read: ") + QString::fromUtf8(e.what()));
    }
    // Upper case without braces, the form the query below gives to DTS_GUID, so the two can be
    // compared as text.
    r.SessionGUID = back.DatasetGUID().toString(QUuid::WithoutBraces).toUpper();
    for (std::int32_t i = 0; i < back.getTransponderCount(); ++i) {
        TyufTransponderData* t = back.getTransponder(i);
        // Added up rather than assigned, so several transponders with the same antenna are counted
        // together.
        r.Stored[t->Antenna1ID()] += t->SampleCount();
        r.AthleteNames << t->GetAthleteName();
    }
    // The database's rows, asked with the database's own tool.
    QByteArray rows;
    const QString sqlite = QStandardPaths::findExecutable("sqlite3");
    if (sqlite.isEmpty())
        return fail(QStringLiteral("sqlite3 is not installed"));
    // Each row comes out as "GUID|number", with 0 where DTS_RECORDING is null.
    if (runProgram(sqlite, {site + "/kelvaro.accdb", "select upper(replace(replace(DTS_GUID,'{',''),'}','')) || '|' || "
                                                      "coalesce(DTS_RECORDING,0) from DATASETS order by DTS_ID"},
                   &rows) != 0)
        return fail(QStringLiteral("sqlite3 cannot read the database"));
    // The output's last line break would otherwise add an empty row; with no rows the list is
    // empty.
    r.DatasetRows = QString::fromUtf8(rows).split('\n', Qt::SkipEmptyParts);
    return true;
}

} // namespace

// A sum over all antennas: 10 and 12 give the same total as 11 and 11, so only the map shows how
// the samples are spread.
int RoadResult::TotalStored() const
{
    int total = 0;
    for (const auto& [antenna, count] : Stored)
        total += count;
    return total;
}

int RoadResult::TotalSent() const
{
    int total = 0;
    for (const auto& [antenna, count] : Sent)
        total += count;
    return total;
}

int RoadResult::TotalLive() const
{
    int total = 0;
    for (const auto& [antenna, count] : Live)
        total += count;
    return total;
}

int RoadResult::TotalExpected() const
{
    int total = 0;
    for (const auto& [antenna, count] : Expected)
        total += count;
    return total;
}

// Posts one command with curl and returns the answer, or nothing after a failed start or a
// timeout. It waits through wait(), which keeps the event loop turning, because the hub and the
// client live in this process and must go on working while the server handles the request.
QByteArray Road::web(const QByteArray& command)
{
    const QString curl = QStandardPaths::findExecutable(QStringLiteral("curl"));
    QProcess p;
    p.start(curl, {"-s", "--max-time", "60", "--data-binary", QString::fromUtf8(command),
                   QStringLiteral("http://127.0.0.1:%1/").arg(webPort)});
    if (!p.waitForStarted(10000) || !wait([&] { return p.state() == QProcess::NotRunning; }, QStringLiteral("curl")))
        return {};
    const QByteArray answer = p.readAllStandardOutput();
    r.WebAnswers << QString::fromUtf8(answer);
    return answer;
}

bool Road::recordThroughWeb()
{
    // Rebuilds the list of statuses from all messages at every poll, hence the clear(), and is
    // satisfied when the newest one is the wanted one.
    const auto heard = [&](TyufMeasurementStatus wanted) {
        return wait(
            [&] {
                client->pump();
                r.Statuses.clear();
                for (const ByteBuffer& d : client->of(msg_MeasurementStateChanged)) {
                    TyufMeasurementStatus status = imsNone;
                    std::int32_t remaining = 0;
                    TyufProtocol::decodeMeasurementStateChanged(d, status, remaining);
                    r.Statuses.push_back(status);
                }
                return !r.Statuses.empty() && r.Statuses.back() == wanted;
            },
            QStringLiteral("the status %1").arg(static_cast<int>(wanted)));
    };
    // The answer is only recorded by web(); whether the command worked is judged by the status the
    // desktop client hears.
    web(QStringLiteral("{\"SetStartRecording\":{\"PreparationID\":%1,\"Duration\":5}}").arg(preparationId).toUtf8());
    progress(QStringLiteral("The web interface asked for a recording of preparation %1").arg(preparationId));
    if (!heard(imsRecording))
        return false;
    web("{\"SetStopRecording\":0}");
    // The newest status was imsRecording a moment ago, so an imsIdle in its place must have come
    // after it.
    return heard(imsIdle);
}

RoadRig::RoadRig(RoadOptions options) : FOptions(std::move(options)) {}

RoadResult RoadRig::run()
{
    RoadResult result;
    Road road(FOptions, result);
    // The key folder is a setting of the whole process, so it is reset however this method ends.
    // As in readBack() the pointer owns nothing.
    const std::unique_ptr<void, void (*)(void*)> keyFolder(&road, [](void*) { SetPasswordKeyFolder(QString()); });
    if (FOptions.ThroughWeb) {
        if (road.configure() && road.startProgram())
            road.recordThroughWeb();
        // Runs even when a step failed, so no server process is left behind.
        road.quitProgram();
        road.readStoredPassword();
        return result;
    }
    // The chain stops at the first step that fails, and its text is the one kept in the result.
    const bool driven = road.configure() && road.startProgram() && road.activate() && road.record() && road.stop();
    road.quitProgram();
    road.readStoredPassword();
    // Depends on the driving steps alone: a program that had to be killed is a fault, yet its
    // session file is still read.
    if (driven)
        road.readBack();
    return result;
}

} // namespace yuf::test
