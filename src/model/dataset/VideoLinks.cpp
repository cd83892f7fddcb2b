/*
 * Links video files to a session dataset and keeps the records that describe them. Video and
 * stitch records report changes to the dataset once they are initialised, and their write and read
 * methods must agree field for field. FindMatchingVideoFiles scans a folder for files that share
 * the session file's name prefix, works out the name each is linked under, then skips it, renames
 * an existing link or adds a stream. It copies nothing itself but gives the caller "source=target"
 * pairs. The dataset's file name, cameras and times must be set before it runs.
 */
#include "model/dataset/VideoLinks.h"

#include "model/dataset/Dataset.h"
#include "model/dataset/SessionFile.h"
#include "shared/stream/StreamStrings.h"

#include <QDir>
#include <QFileInfo>

#include <algorithm>

namespace yuf {

// ---- video streams --------------------------------------------------------------------------------

TyufVideoStream::TyufVideoStream(TyufDataset* aDataSet, std::int32_t anID)
    : TNotifyObject(aDataSet), FDataSet(aDataSet), FID(anID)
{
}

// Setters used before the record is initialised, or without a dataset, store their value silently.
void TyufVideoStream::changed()
{
    if (FDataSet && Initialized())
        FDataSet->notifyVideoStreamChanged(this);
}

// Type is the parameter's type, so strings come in by const reference. An equal value returns
// early and sends no notice.
#define YUF_STREAM_SETTER(Class, Name, Field, Type)                                                            \
    void Class::Name(Type v)                                                                                   \
    {                                                                                                          \
        if (v == Field)                                                                                        \
            return;                                                                                            \
        Field = v;                                                                                             \
        changed();                                                                                             \
    }

// SetStartInMS of the video stream is written out below because it also moves the offset; a stitch
// file's start is a plain field.
YUF_STREAM_SETTER(TyufVideoStream, SetFilename, FFilename, const QString&)
YUF_STREAM_SETTER(TyufVideoStream, SetDescription, FDescription, const QString&)
YUF_STREAM_SETTER(TyufVideoStream, SetOffsetInMS, FOffsetInMS, std::int32_t)
YUF_STREAM_SETTER(TyufVideoStream, SetDurationInMS, FDurationInMS, std::int64_t)
YUF_STREAM_SETTER(TyufVideoStream, SetCamState, FCamState, TyufCamConnection)
YUF_STREAM_SETTER(TyufVideoStream, SetTrackMode, FTrackMode, TyufTrackingMode)
YUF_STREAM_SETTER(TyufVideoStream, SetZoomLevel, FZoomLevel, std::int32_t)
YUF_STREAM_SETTER(TyufStitchFile, SetFilename, FFilename, const QString&)
YUF_STREAM_SETTER(TyufStitchFile, SetDescription, FDescription, const QString&)
YUF_STREAM_SETTER(TyufStitchFile, SetOffsetInMS, FOffsetInMS, std::int32_t)
YUF_STREAM_SETTER(TyufStitchFile, SetStartInMS, FStartInMS, std::int32_t)

#undef YUF_STREAM_SETTER

void TyufVideoStream::SetStartInMS(std::int32_t v)
{
    FStartInMS = v;
    // The offset can only follow once the first sample's time is known. The unsigned difference
    // read as signed allows negative offsets: first sample 5000 and start 7000 give -2000. The
    // notice comes from SetOffsetInMS, when the offset changes.
    if (FDataSet && FDataSet->FirstSampleSet())
        SetOffsetInMS(static_cast<std::int32_t>(FDataSet->FirstSampleTick() - static_cast<std::uint32_t>(v)));
}

std::uint8_t TyufVideoStream::CameraIndexFromFileName(const QString& aFilename)
{
    const QString base = QFileInfo(aFilename).completeBaseName();
    const qsizetype dome = base.indexOf(QLatin1String("dome"));
    bool ok = false;
    // Takes up to two characters after "dome", or those at positions 3 and 4 without it:
    // "x_dome3.mp4" gives 3 and "cam12.mp4" gives 12. Text that is not a number, such as "3_",
    // means no camera.
    const int n = base.mid(dome >= 0 ? dome + 4 : 3, 2).toInt(&ok);
    if (!ok)
        return cNoCamera;
    // File names count domes from 1 and indexes from 0, so dome 3 is index 2. A 0 wraps to 255.
    return static_cast<std::uint8_t>(static_cast<std::uint8_t>(n) - 1);
}

// Writes the newest layout only. A field added here needs a new file version and a matching test
// in readFromStream, or everything after it is read out of place.
void TyufVideoStream::writeToStream(BinaryWriter& w) const
{
    w.i32(FID);
    writeStringToStream(w, FFilename);
    writeStringToStream(w, FDescription);
    w.i32(FOffsetInMS);
    w.i32(FStartInMS);
    w.i64(FDurationInMS);
    w.u8(FCameraIndex);
}

void TyufVideoStream::readFromStream(BinaryReader& r, std::int32_t v)
{
    // Files without ids give -1.
    FID = v >= cSessionFileVersionWithItemIDs ? r.i32() : -1;
    FFilename = readStringFromStream(r);
    FDescription = readStringFromStream(r);
    FOffsetInMS = r.i32();
    // Stored directly, since SetStartInMS would replace the offset just read with a computed one.
    if (v >= cSessionFileVersionWithVideoStart)
        FStartInMS = r.i32();
    // The byte is read only to keep the following fields in place.
    if (v == cSessionFileVersionWithVideoStreamByte)
        r.u8();
    if (v >= cSessionFileVersionWithVideoDuration)
        FDurationInMS = r.i64();
    // Older files hold no index, so it is derived from the file name, which must have been read by
    // now.
    FCameraIndex = v >= cSessionFileVersionWithVideoCameraIndex ? r.u8() : CameraIndexFromFileName(FFilename);
    // Set last, so that later setter calls report their changes.
    SetInitialized(true);
}

// ---- stitch files ---------------------------------------------------------------------------------

TyufStitchFile::TyufStitchFile(TyufDataset* aDataSet, std::int32_t anID)
    : TNotifyObject(aDataSet), FDataSet(aDataSet), FID(anID)
{
}

void TyufStitchFile::changed()
{
    if (FDataSet && Initialized())
        FDataSet->notifyStitchFileChanged(this);
}

void TyufStitchFile::writeToStream(BinaryWriter& w) const
{
    w.i32(FID);
    writeStringToStream(w, FFilename);
    writeStringToStream(w, FDescription);
    w.i32(FOffsetInMS);
    w.i32(FStartInMS);
}

// The version goes unused, as this record has a single layout. A changed field would need a
// version test here.
void TyufStitchFile::readFromStream(BinaryReader& r, std::int32_t)
{
    FID = r.i32();
    FFilename = readStringFromStream(r);
    FDescription = readStringFromStream(r);
    FOffsetInMS = r.i32();
    FStartInMS = r.i32();
    SetInitialized(true);
}

// ---- linking the recorded files -------------------------------------------------------------------

void TyufDataset::FindMatchingVideoFiles(TyufCopyfileOnAttach aCopyVideoFileOnAttach, const QString& aVideoPath,
                                         QStringList* aVideofiles)
{
    // The session file's name begins with the recording's date and start time ("yyyymmdd hhnn");
    // the cameras' files of that recording begin with it as well and name their dome.
    const QString ownName = QFileInfo(FFilename).fileName();
    const QString prefix = ownName.left(13);
    QStringList found;
    const QDir folder(aVideoPath);
    // Sorted by name, so new streams are added in a repeatable order.
    for (const QFileInfo& info : folder.entryInfoList(QDir::Files | QDir::NoDotAndDotDot, QDir::Name)) {
        const QString name = info.fileName();
        if (name.startsWith(prefix, Qt::CaseInsensitive) &&
            name.mid(prefix.size()).contains(QLatin1String("dome"), Qt::CaseInsensitive))
            found << name;
    }

    const bool copying = aCopyVideoFileOnAttach != coaAttachOnly;
    for (const QString& n : found) {
        const QString ext = QLatin1Char('.') + QFileInfo(n).suffix().toLower();
        // These are playlists that point to media, not recordings to link.
        if (ext == QLatin1String(".asx") || ext == QLatin1String(".m3u8"))
            continue;
        const bool ts = ext == QLatin1String(".ts");
        const qsizetype dome = n.indexOf(QLatin1String("dome"));
        QString m;
        if (dome >= 0 && copying && !ts) {
            // This dataset's file name (with its folder) without its extension.
            QString stem = FFilename;
            // The suffix excludes its dot, hence one more character.
            if (const QString suffix = QFileInfo(FFilename).suffix(); !suffix.isEmpty())
                stem.chop(suffix.size() + 1);
            // With the session file "S/match.yuf", a video ending in "dome2.mp4" becomes
            // "S/match_dome2.mp4".
            m = stem + QLatin1Char('_') + n.mid(dome);
        } else if (!ts) {
            m = n;
        } else {
            // A .ts file is linked under an .mp4 name whether or not files are copied: "a.ts"
            // becomes "a.mp4".
            m = QFileInfo(n).completeBaseName() + QStringLiteral(".mp4");
        }
        // Links hold and compare bare names, while m may carry the session's folder.
        const QString mName = QFileInfo(m).fileName();

        bool handled = false;
        for (std::int32_t i = 0; i < getVideoStreamCount() && !handled; ++i) {
            TyufVideoStream* s = getVideoStream(i);
            const QString linked = QFileInfo(s->Filename()).fileName();
            if (linked.compare(mName, Qt::CaseInsensitive) == 0) {
                handled = true; // linked already
            } else if (m != n && linked.compare(n, Qt::CaseInsensitive) == 0) {
                // The stream still carries the source's name, so it is renamed in place; adding
                // one would link the same video twice.
                s->SetFilename(mName);
                s->SetDescription(QFileInfo(mName).completeBaseName());
                if (!ts && aVideofiles)
                    *aVideofiles << n + QLatin1Char('=') + m;
                handled = true;
            }
        }
        if (handled)
            continue;
        // A dataset with cameras takes only their files; without cameras every match is linked.
        // The dot in the pattern ends the number, so index 0 looks for "dome1." and does not match
        // "dome12.mp4".
        if (GetCameraCount() > 0) {
            bool ofACamera = false;
            for (std::int32_t i = 0; i < GetCameraCount() && !ofACamera; ++i)
                ofACamera = m.contains(QStringLiteral("dome%1.").arg(GetCamera(i)->CameraIndex() + 1));
            if (!ofACamera)
                continue;
        }
        if (aVideofiles)
            *aVideofiles << n + QLatin1Char('=') + m;
        // The bare name is passed twice, with the recording's offset, which is 0 unless session
        // time 0 lies after the recording's start.
        addVideoStream(mName, mName, GetRecordingVideoOffset());
    }
}

} // namespace yuf
