#pragma once
// The GameOn feed: one segment of sample sets per second of recorded data (see SampleSetFeed.h)
// and the exercise list of the recording, again whenever it changes.
//
// - Nothing happens before the recording has its GameOn id (set by the recorder's start call).
// - When the share folder (Directory) is usable at the start and holds the recording's sensor
//   folder "<id>/tmp_sensors/", segments are written there as "segment0000000.txt", ...; while
//   that folder is missing the feed waits (and logs that once), then starts from segment 0. When
//   the share folder is not usable, segments are POSTed to the GameOn host from the first second.
// - The id enters paths only when it is a plain key (letters, digits, "-", "_"), and paths are
//   resolved inside the share folder; it enters addresses percent-encoded.
// - The exercise list is written to "<id>/exercises.txt" on a usable share and POSTed, by a pool
//   task, at the start and again after each change of its text (a change during a running task is
//   sent after it).

#include "outputs/feeds/SampleSetFeed.h"

#include <condition_variable>
#include <mutex>

namespace yuf {

class TyufGameOnLiveConnection final : public TyufSampleSetFeed {
public:
    // aHost: the GameOn host's address with its scheme.
    TyufGameOnLiveConnection(TyufDataset* aDataSet, const QString& aHost);
    ~TyufGameOnLiveConnection() override;

    const QString& Directory() const { return FDirectory; }
    // Before Start.
    void SetDirectory(const QString& aFolder) { FDirectory = aFolder; }

    // Starts the exercises task when the list's current text was not yet handled and no task runs.
    void CreateExerciseFile(const QString& aFilename);

    // The sensor folder and exercises file of the id; empty when the id is not a plain key.
    QString SensorFolder(const QString& aGUID) const;
    QString ExercisesFile(const QString& aGUID) const;

protected:
    void Starting() override;
    bool BeforeSteps(std::int32_t aCurrentTime) override;
    void DeliverBatch(const QStringList& aLines, std::int32_t aBatchNumber) override;
    void GameChanged() override;

private:
    void rebuildExercises();
    // aName below the id's folder in the share; empty when the id is not a plain key.
    QString insideShare(const QString& aGUID, const QString& aName, bool aFile) const;
    QString exercisesAddress(const QString& aGUID) const;

    const QString FHost;
    QString FDirectory;
    bool FShareExists = false;
    bool FDirExists = false;
    QString FGUID; // the id the feed works with, read once it is set

    // The exercise list: its text (main thread builds it), the generation of that text, the
    // generation last handled, and whether a task runs.
    std::mutex FExercisesLock;
    std::condition_variable FExercisesDone;
    QStringList FExercisesText;
    std::uint64_t FExercisesGeneration = 0;
    std::uint64_t FExercisesWritten = 0;
    bool FWritingFiles = false;
};

} // namespace yuf
