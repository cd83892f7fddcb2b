// The camera panel's own recording of its camera's stream with ffmpeg.

#include "shared/camera/CameraSettings.h"
#include "shared/config/ConfigFolders.h"
#include "shared/config/ServerConfig.h"
#include "shared/ui/Translate.h"
#include "video/panel/CameraController.h"
#include "video/recording/FFMpegCommands.h"

#include <QFileInfo>
#include <QPointer>
#include <QRegularExpression>

#include <algorithm>
#include <limits>

namespace yuf {

namespace {

constexpr int cMeasureReadMS = 1;        // read interval until the start is measured
// Progress lines are counted up to this number; the count stays there once the start is measured.
constexpr int cProgressLinesForStart = 6; // the progress line that gives the start

// Starts the self-freeing copy of a finished transport-stream file into an MP4 file; its output
// only goes to the log.
void startRemux(const QString& aProgram, const QString& aSource, const QString& aTarget,
                const std::function<void(const QString&)>& aLog)
{
    const QStringList args = FFMpegRemuxArguments(aSource, aTarget);
    aLog(QStringLiteral("Recording: copy started: ") + FFMpegCommandText(aProgram, args));
    TyufCommandLinePtr remux =
        TyufCommandLine::RunDosCommand(aProgram, args, aLog, {}, {}, {}, cMeasureReadMS);
    remux->SetThreadName(QStringLiteral("FFMPEG copy ") + QFileInfo(aTarget).fileName());
    // Must be set before the release below, because after that no pointer here owns the runner.
    remux->SetFreeOnTerminate(true);
    (void)remux.release(); // frees itself when the copy has ended
}

} // namespace

// The state of the former recording is reset before any check, so a call that returns early still
// leaves the new file name and cleared counters. FRecording stays false here; CmdOnLineText sets
// it once progress arrives while the measurement records.
void CameraController::StartRecording(const QString& aFileName)
{
    FRecordingFilesize = -1;
    FRecording = false;
    FRecordingTimeout = -1;
    const QString title = QFileInfo(aFileName).completeBaseName();
    reportState(GetConnected() ? comConnected : comNotconnected);
    const TyufCameraSetting* s = Settings();
    const TyufServerConfig* config = Config();
    const QString muxer = s ? s->Muxer() : QString();
    FRecordingFilename = FFMpegRecordingFilename(aFileName, muxer);
    FRecordingFrameCount = 0;
    FRecordingStartAtJEPTime = 0;
    FDiagnostics.RecordingStarted.clear();
    // Past this test both config and s are set, and the code below uses them unchecked.
    if (!config || !config->VideoRecording() || config->UseVideoRecordingServer() || !s)
        return;
    // The name is appended to the video folder below, so a folder part in it would move the file
    // elsewhere.
    if (!IsPlainFileName(aFileName)) {
        LogMessage(QStringLiteral("Recording: refused file name \"%1\": a name without folder is expected")
                       .arg(aFileName));
        return;
    }

    TyufFFMpegRecordJob job;
    // Without a camera driver the stream address stays empty.
    job.StreamAddress = FDomeCamera ? FDomeCamera->RTSPString(-1, -1) : QString();
    job.TimeoutMS = s->FFMpegTimeoutMS();
    job.Transport = s->FFMpegTransport();
    // The result only decides on the log line; the job keeps the transport text as it was set.
    bool knownTransport = false;
    FFMpegTransportOption(job.Transport, &knownTransport);
    if (!knownTransport)
        LogMessage(QStringLiteral("Recording: unknown transport \"%1\": ffmpeg chooses").arg(job.Transport));
    job.EnableAudio = s->EnableAudio();
    job.Title = title;
    job.Muxer = muxer;
    const QString videoDir = cfg::IncludeTrailingPathDelimiter(config->GetVideoDir());
    job.OutputFile = videoDir + FRecordingFilename;
    const QString program = config->FFMpegProgram();
    const QStringList args = FFMpegRecordArguments(job);

    FcmdLine.reset(); // a recording that runs finishes its file

    // What the end of this recording needs, also when the panel is gone by then.
    const QString tsFile = ChangeFileExt(job.OutputFile, QStringLiteral(".ts"));
    // The MP4 copy goes to the yuf file folder when such a file is made, otherwise beside the
    // recording.
    const QString targetDir = config->CreateYuffile() ? cfg::IncludeTrailingPathDelimiter(config->YufFileLocation()) : videoDir;
    // Only the extension changes: a recording named match.ts is copied to match.mp4.
    const QString mp4File = targetDir + QFileInfo(ChangeFileExt(FRecordingFilename, QStringLiteral(".mp4"))).fileName();
    // A QPointer turns null when the panel is destroyed, so each callback tests it before using
    // the panel.
    QPointer<CameraController> self(this);
    auto log = [self](const QString& text) {
        if (self)
            self->LogMessage(text);
    };

    // The callbacks take, in this order, ffmpeg's output, the request to close and the end of the
    // process. They hold copies of the program and file names, because they can run after this
    // method has returned.
    FcmdLine = TyufCommandLine::RunDosCommand(
        program, args,
        [self](const QString& text) {
            if (self)
                self->CmdOnLineText(text);
        },
        [self](TyufCommandLine& runner) {
            // Without the panel the "q" is still sent, so ffmpeg can close its file properly.
            if (self)
                self->CmdDoCloseProcess(runner);
            else if (runner.IsExecuting())
                runner.WriteLnOut(QStringLiteral("q"));
        },
        [self, log, program, tsFile, mp4File](TyufCommandLine& runner) {
            // The .ts file on disk decides on the copy, not the muxer setting. This works without
            // the panel, because only the copy's log lines need it.
            if (QFileInfo(tsFile).isFile())
                startRemux(program, tsFile, mp4File, log);
            if (self)
                self->CmdOnProcessFinished(runner);
        },
        {}, cMeasureReadMS);
    LogMessage(QStringLiteral("Recording started: ") + FFMpegCommandText(program, args));
    FcmdLine->SetThreadName(QStringLiteral("FFMPEG cam %1").arg(FCameraIndex + 1));
}

void CameraController::StopRecording()
{
    // The flag is cleared after the runner is dropped, so progress text handled while it closes
    // cannot leave the flag set.
    FcmdLine.reset();
    SetRecording(false);
}

// ffmpeg takes "q" on its standard input as the request to stop, and then completes the output
// file. A process that has already ended gets nothing.
void CameraController::CmdDoCloseProcess(TyufCommandLine& aRunner)
{
    LogMessage(QStringLiteral("Recording: CmdDoCloseProcess"));
    if (aRunner.IsExecuting()) {
        aRunner.WriteLnOut(QStringLiteral("q"));
        LogMessage(QStringLiteral("Recording: Stop FFMpeg by sending \"q\""));
    }
}

// The runner is compared with FcmdLine, so the late end of a replaced recording does not clear the
// flag of its successor.
void CameraController::CmdOnProcessFinished(TyufCommandLine& aRunner)
{
    // A recording whose ffmpeg ended by itself (stream lost, time-out) no longer records.
    if (FcmdLine.get() == &aRunner && FRecording)
        SetRecording(false);
    LogMessage(QStringLiteral("Recording: Process Finished"));
}

// Text without "frame=" goes on whole to otherFFMpegOutput; text with it drives the recording
// state and the start measurement.
void CameraController::CmdOnLineText(const QString& aText)
{
    if (!aText.contains(QLatin1String("frame="))) {
        otherFFMpegOutput(aText);
        return;
    }
    // Progress alone does not count as recording: the flag follows the measurement state and is
    // false without a callback.
    SetRecording(FCallBack && FCallBack->GetMeasurementState() == imsRecording);
    // Widened to 64 bits before the multiplication, so a large time stamp cannot overflow.
    const std::int64_t t = FCallBack ? std::int64_t(FCallBack->GetTimeStampLastPos()) * 10 : 0;
    // A time of 0 is treated as no measurement time, so such lines are not counted. The sixth
    // counted line is the one measured.
    if (t != 0 && FRecordingFrameCount < cProgressLinesForStart && aText.contains(QLatin1String("time="))) {
        ++FRecordingFrameCount;
        if (FRecordingFrameCount == cProgressLinesForStart)
            measureRecordingStart(aText, t);
    }
    // Messages read together with progress lines are not lost.
    static const QRegularExpression lineEnds(QStringLiteral("[\r\n]+"));
    for (const QString& line : aText.split(lineEnds, Qt::SkipEmptyParts)) {
        const QString trimmed = line.trimmed();
        if (!trimmed.isEmpty() && !trimmed.contains(QLatin1String("frame=")))
            otherFFMpegOutput(trimmed);
    }
}

// Works out when the recording began on the measurement's clock, in tenths of a millisecond. With
// a measurement time of 1200000, a duration of 4000 ms and a buffer of 330 ms, the start is
// 1200000 - 4330 * 10 = 1156700.
void CameraController::measureRecordingStart(const QString& aText, std::int64_t aMeasurementTime)
{
    LogMessage(aText);
    const std::optional<std::int32_t> duration = FFMpegProgressTimeMS(aText);
    if (!duration) {
        --FRecordingFrameCount; // the next progress line tries again
        return;
    }
    const TyufCameraSetting* s = Settings();
    const std::int64_t buffer = s ? s->VideoBufferInCam() : 0;
    // The clamp keeps the later cast to 32 bits within range; a start before the measurement's
    // zero comes out negative.
    const std::int64_t start =
        std::clamp<std::int64_t>(aMeasurementTime - (*duration + buffer) * 10, std::numeric_limits<std::int32_t>::min(),
                                 std::numeric_limits<std::int32_t>::max());
    LogMessage(QStringLiteral("Recording start delay: %1; Duration: %2").arg(start).arg(*duration));
    SetRecordingStartAtJEPTime(static_cast<std::int32_t>(start));
    // The fast reading is needed only until the start is known.
    if (FcmdLine)
        FcmdLine->SetReadInterval(TyufCommandLine::cDefaultReadInterval);
    // Packets missed before the measured start are left out of the count.
    FRTPPacketsMissed = 0;
    FDiagnostics.RTSPPacketsMissed = QStringLiteral("0");
}

void CameraController::otherFFMpegOutput(const QString& aText)
{
    if (aText.contains(QLatin1String("RTP: missed"))) {
        const std::int32_t missed = FFMpegRTPMissed(aText);
        // The sum is made in 64 bits and capped, so the counter stops at the 32-bit maximum
        // instead of wrapping.
        FRTPPacketsMissed = static_cast<std::int32_t>(
            std::min<std::int64_t>(std::int64_t(FRTPPacketsMissed) + missed, std::numeric_limits<std::int32_t>::max()));
        FDiagnostics.RTSPPacketsMissed = QString::number(FRTPPacketsMissed);
        LogMessage(QStringLiteral("RTP: missed packets %1").arg(missed));
        emit changed();
        return;
    }
    // Lines without a version give an empty text and leave the known version alone.
    const QString version = FFMpegVersionText(aText);
    if (!version.isEmpty())
        SetFFMpegVersion(version);
    LogMessage(aText);
}

} // namespace yuf
