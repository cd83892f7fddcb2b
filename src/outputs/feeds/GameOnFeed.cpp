/*
 * Delivers batches of sample lines and the exercise list of a recording, either as files in a
 * shared folder or by HTTP POST. Starting and BeforeSteps decide which way applies, and
 * DeliverBatch follows FDirExists. The exercise list is built on the main thread by
 * rebuildExercises, numbered by a generation, and sent from a pool task that CreateExerciseFile
 * starts. FExercisesLock guards the text, the generations and FWritingFiles, through which the
 * destructor waits for a running task.
 */
#include "outputs/feeds/GameOnFeed.h"

#include "outputs/feeds/FeedFiles.h"
#include "outputs/feeds/HttpJson.h"
#include "shared/thread/PoolTask.h"
#include "shared/util/StrUtils.h"

#include <QFileInfo>
#include <QUrl>

#include <exception>

namespace yuf {

namespace {

const QString cClass = QStringLiteral("TyufGameOnLiveConnection");

// Makes a value fit for a query string: "a b&c" becomes "a%20b%26c". The encoded bytes are pure
// ASCII, so reading them as Latin-1 loses nothing.
QString encoded(const QString& text)
{
    return QString::fromLatin1(QUrl::toPercentEncoding(text));
}

} // namespace

TyufGameOnLiveConnection::TyufGameOnLiveConnection(TyufDataset* aDataSet, const QString& aHost)
    : TyufSampleSetFeed(aDataSet, cClass, TyufFeedCadence{0, 1000}, false), FHost(aHost)
{
    // The games change on the main thread: the list is read there.
    RunOnMainThread([this] { rebuildExercises(); });
}

TyufGameOnLiveConnection::~TyufGameOnLiveConnection()
{
    // Comes before the wait: it ends the thread that starts the pool tasks, and it sets the flag
    // that cancels a post in flight.
    Stop();
    std::unique_lock<std::mutex> lock(FExercisesLock);
    // The pool task uses this object until its last step, so the members must outlive it.
    FExercisesDone.wait(lock, [this] { return !FWritingFiles; });
}

// Gives the path of aName in the recording's folder below FDirectory. An empty result means there
// is no usable path: the key is not plain, no directory is set, or the path would leave the
// directory. Callers test for empty instead of catching an error.
QString TyufGameOnLiveConnection::insideShare(const QString& aGUID, const QString& aName, bool aFile) const
{
    if (!IsPlainExternalKey(aGUID) || FDirectory.isEmpty())
        return {};
    try {
        const QString relative = aGUID + QLatin1Char('/') + aName;
        return aFile ? GetAbsoluteFilenameInside(relative, FDirectory) : GetAbsoluteFilePathInside(relative, FDirectory);
    } catch (const EyufPathError&) {
        return {};
    }
}

QString TyufGameOnLiveConnection::SensorFolder(const QString& aGUID) const
{
    return insideShare(aGUID, QStringLiteral("tmp_sensors"), false);
}

QString TyufGameOnLiveConnection::ExercisesFile(const QString& aGUID) const
{
    return insideShare(aGUID, QStringLiteral("exercises.txt"), true);
}

QString TyufGameOnLiveConnection::exercisesAddress(const QString& aGUID) const
{
    return FHost + QStringLiteral("/php/post-exercises-by-kelvaro.php?recording_id=") + encoded(aGUID);
}

void TyufGameOnLiveConnection::Starting()
{
    FDirExists = false;
    FShareExists = true;
    // A directory text shorter than three characters counts as no share, even if such a folder
    // exists. Without a share the feed uses HTTP alone.
    if (FDirectory.size() < 3 || !QFileInfo(FDirectory).isDir()) {
        FShareExists = false;
        LogMessage(cClass + QStringLiteral(".Execute: Directory does not exist: ") + FDirectory);
    }
}

bool TyufGameOnLiveConnection::BeforeSteps(std::int32_t aCurrentTime)
{
    const QString guid = FDataset->GameOnGUID();
    // Without a recording key neither a folder nor an address can be formed.
    if (guid.isEmpty())
        return false;
    FGUID = guid;
    // The folder is looked for only at time 0 and until it is found; from then on FDirExists stays
    // set until Starting runs again.
    if (FShareExists && aCurrentTime == 0 && !FDirExists) {
        const QString folder = SensorFolder(guid);
        if (!folder.isEmpty() && QFileInfo(folder).isDir()) {
            FDirExists = true;
            LogMessage(cClass + QStringLiteral(".Execute: Directory exists: ") + folder);
        } else {
            // Logged through LogOnce because the same miss can recur at each call. An empty folder
            // means that the key gave no path, so the text is put together from the raw parts.
            LogOnce(cClass + QStringLiteral(".Execute: Directory does not exist: ") +
                    (folder.isEmpty() ? FDirectory + guid : folder));
        }
    }
    // With a share but no sensor folder nothing goes out, neither by file nor by HTTP. Without a
    // share the HTTP way stays open.
    if (FShareExists && !FDirExists)
        return false;
    // Called on every pass; it returns quickly while the latest list has been handled or a task is
    // still running.
    CreateExerciseFile(ExercisesFile(guid));
    return true;
}

void TyufGameOnLiveConnection::DeliverBatch(const QStringList& aLines, std::int32_t aBatchNumber)
{
    const QString number = IntToNBase(aBatchNumber, 7, 10);
    if (FDirExists) {
        // The file is put in place whole, so a program that watches the folder does not pick up
        // half a segment.
        SaveTextLines(SensorFolder(FGUID) + QStringLiteral("segment") + number + QStringLiteral(".txt"), aLines);
        return;
    }
    const QString address = FHost + QStringLiteral("/php/sensor-data-kelvaro.php?recording_id=") + encoded(FGUID) +
                            QStringLiteral("&segment=") + number;
    PostBatch(aBatchNumber, address,
              {QStringLiteral("GameOn: First Post sensor data: "), QStringLiteral("GameOn: Post sensor data: "),
               QStringLiteral("GameOn: Post sensor data: ")},
              [&](QString& error, TyufHttpCall& call) {
                  SendJSONPost(address, BatchText(aLines), error, false, {}, {}, {}, &call);
              });
}

void TyufGameOnLiveConnection::GameChanged()
{
    rebuildExercises();
}

void TyufGameOnLiveConnection::rebuildExercises()
{
    if (!FDataset)
        return;
    QStringList lines;
    // Read before the lock is taken, so the feed thread does not wait on FExercisesLock while the
    // list is built.
    FDataset->CreateExerciseFile(&lines);
    std::lock_guard<std::mutex> lock(FExercisesLock);
    // Notices come for every change of a game or part (a part's rest time changes every round
    // once it ended); the list is sent again only when its text changed.
    if (FExercisesGeneration > 0 && lines == FExercisesText)
        return;
    FExercisesText = std::move(lines);
    ++FExercisesGeneration;
}

void TyufGameOnLiveConnection::CreateExerciseFile(const QString& aFilename)
{
    std::uint64_t generation = 0;
    QStringList text;
    {
        std::lock_guard<std::mutex> lock(FExercisesLock);
        // One task at a time. A change that arrives meanwhile is picked up by a later call,
        // because the generations then differ.
        if (FWritingFiles || FExercisesWritten == FExercisesGeneration || !FDataset)
            return;
        generation = FExercisesGeneration;
        text = FExercisesText;
        FWritingFiles = true;
    }
    const bool toShare = FShareExists && !aFilename.isEmpty();
    // Formed here on the feed thread and copied into the task, which therefore does not read
    // FGUID.
    const QString address = exercisesAddress(FGUID);
    startPoolTask(nullptr, [this, generation, text, toShare, aFilename, address] {
        try {
            if (toShare) {
                LogMessage(cClass + QStringLiteral(".CreateExerciseFile: ") + aFilename);
                // The inner try keeps a failed file write from preventing the post that follows.
                try {
                    SaveTextLines(aFilename, text);
                } catch (const std::exception& e) {
                    LogMessage(QStringLiteral("CreateExerciseFile - Error: ") + QString::fromUtf8(e.what()));
                }
            }
            LogMessage(cClass + QStringLiteral(".CreateExerciseFile: JSON Post"));
            QString error;
            TyufHttpCall call;
            call.Cancel = &TerminatedFlag();
            SendJSONPost(address, BatchText(text), error, false, {}, {}, {}, &call);
            if (!error.isEmpty())
                LogMessage(QStringLiteral("CreateExerciseFile - Error: ") + error);
            LogReplyStatus(QStringLiteral("GameOn: Post exercises: "), call.Status);
        } catch (const std::exception& e) {
            LogMessage(QStringLiteral("CreateExerciseFile - Error: ") + QString::fromUtf8(e.what()));
        } catch (...) {
            // Nothing may skip the block below: if FWritingFiles stayed set, no further list would
            // be sent and the destructor would wait for ever.
            LogMessage(QStringLiteral("CreateExerciseFile - Error: unknown failure"));
        }
        std::lock_guard<std::mutex> lock(FExercisesLock);
        // Records the generation taken at the start, not the current one: if 3 was sent while 4
        // and 5 arrived, 3 is stored and the next call sends 5. It is stored after a failure too,
        // so a failed text is only logged, not repeated.
        FExercisesWritten = generation;
        FWritingFiles = false;
        // Notified with the lock still held, so the waiting destructor cannot go on and destroy
        // the condition variable during this call.
        FExercisesDone.notify_all();
    });
}

} // namespace yuf
