/*
 * Manages the clips and tree links of playlists and the viewer options of a session, with their
 * stream records, and reads old exercise records. Clip setters refresh the default description,
 * then report through the dataset once the clip is initialised, so a new clip is filled first and
 * announced afterwards. Parents, streams and visualisations are looked up by id in the dataset,
 * which may be null. Adding with AddItem and deleting by pointer change the list under the
 * dataset's write lock and raise the added and deleted notices outside it. Reading looks up
 * parents and visualisations at once, so they should be loaded before.
 */
#include "model/dataset/Playlists.h"

#include "model/dataset/Dataset.h"
#include "model/dataset/SessionFile.h"
#include "shared/stream/StreamStrings.h"

#include <QLocale>

#include <algorithm>

namespace yuf {

// ---- playlist items -------------------------------------------------------------------------------

TyufPlayListItem::TyufPlayListItem(TyufPlayList* aPlayList, std::int32_t anID)
    : TNotifyObject(aPlayList), FPlayList(aPlayList), FID(anID)
{
}

// Camera index 0 with a clip from 61000 to 75000 ms gives "CamNr:1 | 0:01:01 - 0:01:15"; without a
// dataset or a matching stream only the times remain.
QString TyufPlayListItem::GetDefaultDescription() const
{
    QString text;
    TyufDataset* ds = FPlayList ? FPlayList->DataSet() : nullptr;
    if (TyufVideoStream* stream = ds ? ds->GetVideoStreamByID(FVideoID) : nullptr)
        text = QStringLiteral("CamNr:%1 | ").arg(stream->CameraIndex() + 1);
    return text + FormatTimeOfDayMS(FBeginTimeMS, false) + QStringLiteral(" - ") + FormatTimeOfDayMS(FEndTimeMS, false);
}

void TyufPlayListItem::followDefault()
{
    if (!FCustomDescription)
        FDescription = GetDefaultDescription();
}

void TyufPlayListItem::changeValue(std::int32_t& aField, std::int32_t aValue)
{
    if (aValue == aField)
        return;
    aField = aValue;
    // The text is refreshed before the notice, so a listener already sees the description that
    // fits the new value.
    followDefault();
    SetChanged(true);
}

void TyufPlayListItem::SetVideoID(std::int32_t v) { changeValue(FVideoID, v); }
void TyufPlayListItem::SetBeginTimeMS(std::int32_t v) { changeValue(FBeginTimeMS, v); }
void TyufPlayListItem::SetEndTimeMS(std::int32_t v) { changeValue(FEndTimeMS, v); }

void TyufPlayListItem::SetDescription(const QString& v)
{
    // Brings a default text up to date with the current stream and times, so that the comparison
    // below does not run against a stale one.
    followDefault();
    if (v == FDescription) {
        FCustomDescription = false; // the default text switches back to the default
        return;
    }
    FCustomDescription = true;
    FDescription = v;
    SetChanged(true);
}

// Inside an update a true is only remembered, and a false does not clear it; a later call outside
// the update, even with false, then sends one notice for all the changes. Outside an update, a
// change to a clip that is not initialised is not remembered.
void TyufPlayListItem::SetChanged(bool Value)
{
    if (UpdateCount() > 0) {
        if (Value)
            FChanged = true;
        return;
    }
    TyufDataset* ds = FPlayList ? FPlayList->DataSet() : nullptr;
    if (ds && Initialized() && (Value || FChanged)) {
        ds->NotifyItemChanged(this, itemPlayListItem, FID);
        FChanged = false;
    }
}

// The playlist owns the clip and frees it here, so the caller must not touch the clip after this
// call.
void TyufPlayListItem::Delete()
{
    if (FPlayList)
        FPlayList->DeleteItem(this);
}

// Writes the newest layout, 21 bytes plus the text of the description. A change of the field order
// must be made in readFromStream too.
void TyufPlayListItem::writeToStream(BinaryWriter& w) const
{
    w.i32(FID);
    writeStringToStream(w, FDescription);
    w.boolean(FCustomDescription);
    w.i32(FVideoID);
    w.i32(FBeginTimeMS);
    w.i32(FEndTimeMS);
}

std::size_t TyufPlayListItem::minRecordSize(std::int32_t v)
{
    // Four int32 fields make 16 bytes, an empty description adds 4 and the custom flag 1: 16
    // before version 101, 20 for 101 and 21 from 102.
    return 16 + (v >= cSessionFileVersionWithPlaylistItemDescription ? 4 : 0) +
           (v >= cSessionFileVersionWithPlaylistItemCustomDescription ? 1 : 0);
}

// Sets the fields directly instead of through the setters, so the stored description is not
// replaced by the default and no notice goes out. A new clip from a record without a description
// keeps an empty text until a value changes.
void TyufPlayListItem::readFromStream(BinaryReader& r, std::int32_t v)
{
    FID = r.i32();
    if (v >= cSessionFileVersionWithPlaylistItemDescription)
        FDescription = readStringFromStream(r);
    FCustomDescription = v >= cSessionFileVersionWithPlaylistItemCustomDescription ? r.boolean() : false;
    FVideoID = r.i32();
    FBeginTimeMS = r.i32();
    FEndTimeMS = r.i32();
    SetInitialized(true);
}

// ---- playlists ------------------------------------------------------------------------------------

TyufPlayList::TyufPlayList(TyufDataset* aDataSet, std::int32_t anID, std::int32_t aParentID)
    : TNotifyObject(aDataSet), FDataSet(aDataSet), FID(anID), FParentID(aParentID)
{
    // The root has parent -1 and skips this. The parent stores a plain pointer only; ownership
    // stays with the dataset.
    if (aParentID != -1 && FDataSet)
        if (TyufPlayList* parent = FDataSet->GetPlayListByID(aParentID); parent && parent != this)
            parent->ChildAdded(this);
    SetInitialized(true);
}

TyufPlayList::~TyufPlayList() = default;

void TyufPlayList::SetDescription(const QString& v)
{
    if (v == FDescription)
        return;
    FDescription = v;
    SetChanged(true);
}

void TyufPlayList::SetTransponderID(std::int32_t v)
{
    if (v == FTPid)
        return;
    FTPid = v;
    SetChanged(true);
}

void TyufPlayList::SetChanged(bool Value)
{
    // The value replaces the flag, unlike in a clip: a true given during an update stays pending,
    // while a false drops it.
    FChanged = Value;
    if (UpdateCount() == 0 && FDataSet && FChanged && Initialized()) {
        FDataSet->NotifyItemChanged(this, itemPlayList, FID);
        FChanged = false;
    }
}

TyufPlayListItem* TyufPlayList::GetItem(std::int32_t anIndex) const
{
    return anIndex >= 0 && anIndex < GetItemCount() ? FItems[static_cast<std::size_t>(anIndex)].get() : nullptr;
}

TyufPlayList* TyufPlayList::GetChild(std::int32_t anIndex) const
{
    return anIndex >= 0 && anIndex < ChildCount() ? FChilds[static_cast<std::size_t>(anIndex)] : nullptr;
}

TyufPlayListItem* TyufPlayList::AddItem(std::int32_t aCameraIndex, std::int32_t aBeginMS, std::int32_t anEndMS,
                                        std::int32_t aVideoID)
{
    // The camera is used only when no video id is given. The lookup comes before the clip is made,
    // so a camera without a stream uses up no item id.
    if (aCameraIndex != -1 && aVideoID == -1) {
        TyufVideoStream* stream = FDataSet ? FDataSet->GetVideoStreamByCameraIndex(aCameraIndex) : nullptr;
        if (!stream)
            return nullptr;
        aVideoID = stream->ID();
    }
    TyufPlayListItem* item = nullptr;
    {
        // The guard stays empty without a dataset. It ends with this block, so the setters and the
        // added notice below run without this lock.
        TyufDatasetWriteGuard guard;
        if (FDataSet)
            guard = TyufDatasetWriteGuard(FDataSet->Lock());
        FItems.push_back(std::make_unique<TyufPlayListItem>(this, ++FLastPlayListItemID));
        item = FItems.back().get();
    }
    item->SetVideoID(aVideoID);
    item->SetBeginTimeMS(aBeginMS);
    item->SetEndTimeMS(anEndMS);
    // Needed when the values equal the initial ones (-1, 0, 0): the setters then return early and
    // the description would stay empty.
    item->followDefault();
    // Set only after the values, so the setters above report no changes and listeners get just the
    // added notice.
    item->SetInitialized(true);
    if (FDataSet)
        FDataSet->NotifyItemAdded(item, itemPlayListItem, item->ID());
    return item;
}

TyufPlayListItem* TyufPlayList::NewItem(std::int32_t aVideoID, std::int32_t aBeginMS, std::int32_t anEndMS,
                                        const QString& aDescription)
{
    // The clip is filled before it joins the list and before it is initialised, so no change is
    // reported. A description equal to the default text leaves it not custom, and later changes of
    // stream or times keep rewriting it.
    auto item = std::make_unique<TyufPlayListItem>(this, ++FLastPlayListItemID);
    item->SetVideoID(aVideoID);
    item->SetBeginTimeMS(aBeginMS);
    item->SetEndTimeMS(anEndMS);
    item->SetDescription(aDescription);
    item->SetInitialized(true);
    FItems.push_back(std::move(item));
    return FItems.back().get();
}

void TyufPlayList::DeleteItem(TyufPlayListItem* anItem)
{
    // A pointer that is not in this list ends here, before any notice is raised. It is only
    // compared, not followed.
    auto it = std::find_if(FItems.begin(), FItems.end(), [anItem](const auto& p) { return p.get() == anItem; });
    if (it == FItems.end())
        return;
    // Kept because the deleted notice is sent when the clip no longer exists.
    const std::int32_t id = anItem->ID();
    if (FDataSet)
        FDataSet->NotifyItemDeleting(anItem, itemPlayListItem, id);
    {
        TyufDatasetWriteGuard guard;
        if (FDataSet) {
            guard = TyufDatasetWriteGuard(FDataSet->Lock());
            // The selection is cleared under the same lock that covers freeing the clip, so it
            // does not keep pointing at freed memory.
            if (FDataSet->SelectedPlayListItem() == anItem)
                FDataSet->SetSelectedPlayListItem(nullptr);
        }
        // Searches again by pointer, because a listener of the deleting notice that changed the
        // list would have made the iterator invalid.
        std::erase_if(FItems, [anItem](const auto& p) { return p.get() == anItem; });
    }
    if (FDataSet)
        FDataSet->NotifyItemDeleted(itemPlayListItem, id);
}

void TyufPlayList::DeleteAllItems()
{
    // Going from the last clip down, an erase does not shift the clips still to be deleted.
    for (std::int32_t i = GetItemCount() - 1; i >= 0; --i)
        DeleteItem(FItems[static_cast<std::size_t>(i)].get());
}

void TyufPlayList::DeleteItem(std::int32_t anIndex)
{
    // The index is not checked and must lie between 0 and the clip count minus 1. The dataset's
    // selection is left as it is.
    FItems.erase(FItems.begin() + anIndex);
}

void TyufPlayList::SetItemsDefaultDescription()
{
    for (auto& item : FItems)
        item->SetDescription(item->GetDefaultDescription());
    for (TyufPlayList* child : FChilds)
        child->SetItemsDefaultDescription();
}

void TyufPlayList::Sort()
{
    TyufDatasetWriteGuard guard;
    if (FDataSet)
        guard = TyufDatasetWriteGuard(FDataSet->Lock());
    // Clips (1000, 5000), (1000, 3000) and (500, 9000) end up as (500, 9000), (1000, 3000), (1000,
    // 5000); clips with equal times keep their order.
    std::stable_sort(FItems.begin(), FItems.end(), [](const auto& a, const auto& b) {
        return std::pair(a->BeginTimeMS(), a->EndTimeMS()) < std::pair(b->BeginTimeMS(), b->EndTimeMS());
    });
}

TyufPlayList* TyufPlayList::GetParent() const
{
    return FDataSet ? FDataSet->GetPlayListByID(FParentID) : nullptr;
}

TyufPlayList* TyufPlayList::ChildAdd(const QString& aDescription, std::int32_t aTransponderID)
{
    return FDataSet ? FDataSet->PlayListAdd(aDescription, aTransponderID, FID) : nullptr;
}

void TyufPlayList::RemoveChild(TyufPlayList* aChild)
{
    // Removes only the reference; the child lives on in the dataset and keeps its parent id.
    std::erase(FChilds, aChild);
}

void TyufPlayList::writeToStream(BinaryWriter& w) const
{
    w.i32(FID);
    w.i32(FTPid);
    w.i32(FParentID);
    writeStringToStream(w, FDescription);
    w.i32(GetItemCount());
    for (const auto& item : FItems)
        item->writeToStream(w);
}

void TyufPlayList::readFromStream(BinaryReader& r, std::int32_t v)
{
    FID = r.i32();
    // The constructor may have joined the playlist to another parent. It leaves that one first,
    // while FParentID still holds the old id, or it would be listed twice.
    if (FDataSet && FParentID != -1)
        if (TyufPlayList* old = FDataSet->GetPlayListByID(FParentID))
            old->ChildDeleting(this);
    if (v >= cSessionFileVersionWithPlaylistOwner) {
        FTPid = r.i32();
        FParentID = r.i32();
    } else {
        FTPid = 0;
        FParentID = 0;
    }
    // The lookup can return this very playlist when the root is read, and the root must not become
    // its own child, or walks down the tree would not end.
    if (FDataSet)
        if (TyufPlayList* parent = FDataSet->GetPlayListByID(FParentID); parent && parent != this)
            parent->ChildAdded(this);
    FDescription = readStringFromStream(r);
    const std::int32_t n = r.count32(TyufPlayListItem::minRecordSize(v), "playlist items");
    for (std::int32_t i = 0; i < n; ++i) {
        // The id -1 is a placeholder until the record is read. The clip is in the list already, so
        // a stream error leaves it there uninitialised.
        FItems.push_back(std::make_unique<TyufPlayListItem>(this, -1));
        TyufPlayListItem* item = FItems.back().get();
        item->readFromStream(r, v);
        // Keeps new ids free of clashes: after clips 3, 7 and 5 the next added clip gets 8.
        FLastPlayListItemID = std::max(FLastPlayListItemID, item->ID());
    }
    SetInitialized(true);
}

// ---- viewer option sets ---------------------------------------------------------------------------

TyufViewerOptionSet::TyufViewerOptionSet(TyufDataset* aDataSet, std::int32_t anID)
    : TNotifyObject(aDataSet), FDataSet(aDataSet), FID(anID)
{
}

namespace {

// The line index of a name in name=value lines (names compared without regard to case), or -1.
qsizetype indexOfName(const QStringList& lines, const QString& name)
{
    for (qsizetype i = 0; i < lines.size(); ++i) {
        // The first "=" ends the name, so "Path=a=b" has the name "Path" and the value "a=b". A
        // line without "=" is not matched, and a name holding "=" would not be found again.
        const qsizetype eq = lines[i].indexOf(QLatin1Char('='));
        if (eq >= 0 && QStringView(lines[i]).left(eq).compare(name, Qt::CaseInsensitive) == 0)
            return i;
    }
    return -1;
}

} // namespace

QString TyufViewerOptionSet::GetViewerOptionAsString(const QString& aName) const
{
    const qsizetype i = indexOfName(FViewerOptions, aName);
    return i < 0 ? QString() : FViewerOptions[i].mid(FViewerOptions[i].indexOf(QLatin1Char('=')) + 1);
}

void TyufViewerOptionSet::SetViewerOptionAsString(const QString& aName, const QString& aValue)
{
    const qsizetype i = indexOfName(FViewerOptions, aName);
    const QString line = aName + QLatin1Char('=') + aValue;
    if (aValue.isEmpty()) {
        if (i >= 0)
            FViewerOptions.removeAt(i); // an empty value takes the option out
    } else if (i >= 0) {
        // The whole line is replaced, so the option also takes the spelling of the name given now.
        FViewerOptions[i] = line;
    } else {
        FViewerOptions << line;
    }
}

std::int32_t TyufViewerOptionSet::GetViewerOptionAsInt(const QString& aName) const
{
    bool ok = false;
    // " 12 " reads as 12, while "1.5" and "true" read as 0, which makes both false as a bool.
    const std::int32_t v = GetViewerOptionAsString(aName).trimmed().toInt(&ok);
    return ok ? v : 0;
}

void TyufViewerOptionSet::SetViewerOptionAsInt(const QString& aName, std::int32_t aValue)
{
    // A zero is stored as "0", which is not empty, so it does not take the option out.
    SetViewerOptionAsString(aName, QString::number(aValue));
}

bool TyufViewerOptionSet::GetViewerOptionAsBool(const QString& aName) const
{
    return GetViewerOptionAsInt(aName) != 0;
}

void TyufViewerOptionSet::SetViewerOptionAsBool(const QString& aName, bool aValue)
{
    SetViewerOptionAsString(aName, aValue ? QStringLiteral("1") : QStringLiteral("0"));
}

double TyufViewerOptionSet::GetViewerOptionAsFloat(const QString& aName) const
{
    QString text = GetViewerOptionAsString(aName).trimmed();
    // "1,234.5" becomes 1234.5, but a decimal comma is lost as well: "0,5" reads as 5.
    text.remove(QLatin1Char(','));
    bool ok = false;
    const double v = QLocale::c().toDouble(text, &ok);
    return ok ? v : 0.0;
}

void TyufViewerOptionSet::SetViewerOptionAsFloat(const QString& aName, double aValue)
{
    // The shortest text that reads back as the same double, so 0.1 is stored as "0.1".
    SetViewerOptionAsString(aName, QString::number(aValue, 'g', QLocale::FloatingPointShortest));
}

void TyufViewerOptionSet::AddVisualisation(const TyufVisualisation* aVisualisation)
{
    // Only the id is kept, without a check for duplicates; the visualisation may go away later.
    if (aVisualisation)
        FVisualisationIds.push_back(aVisualisation->ID());
}

TyufVisualisation* TyufViewerOptionSet::GetVisualisation(std::int32_t anID) const
{
    return FDataSet ? FDataSet->VisualisationByID(anID) : nullptr;
}

bool TyufViewerOptionSet::VisualisationEnabled(std::int32_t anID) const
{
    // An id whose visualisation has left the dataset stays in the list but counts as off.
    return std::find(FVisualisationIds.begin(), FVisualisationIds.end(), anID) != FVisualisationIds.end() &&
           GetVisualisation(anID);
}

void TyufViewerOptionSet::writeToStream(BinaryWriter& w) const
{
    w.i32(FID);
    writeStringToStream(w, FDescription);
    w.i32(static_cast<std::int32_t>(FVisualisationIds.size()));
    for (std::int32_t id : FVisualisationIds)
        w.i32(id);
    w.i32(static_cast<std::int32_t>(FViewerOptions.size()));
    for (const QString& line : FViewerOptions)
        writeStringToStream(w, line);
}

void TyufViewerOptionSet::readFromStream(BinaryReader& r, std::int32_t)
{
    FID = r.i32();
    FDescription = readStringFromStream(r);
    const std::int32_t ids = r.count32(4, "visualisation ids");
    FVisualisationIds.clear();
    for (std::int32_t i = 0; i < ids; ++i) {
        const std::int32_t id = r.i32();
        // The id is read from the stream even when it is dropped, so the reader stays in step.
        // With only visualisation 3 in the dataset, the ids 3, 0 and 9 leave 3.
        if (id > 0 && GetVisualisation(id))
            FVisualisationIds.push_back(id);
    }
    const std::int32_t lines = r.count32(4, "viewer options");
    FViewerOptions.clear();
    for (std::int32_t i = 0; i < lines; ++i)
        FViewerOptions << readStringFromStream(r);
    SetInitialized(true);
}

// ---- paths and old exercises ----------------------------------------------------------------------

TyufPath::TyufPath(TyufDataset* aDataSet, std::int32_t aTPid, std::int32_t aBeginMS, std::int32_t anEndMS,
                   std::int32_t aColor)
    : TNotifyObject(aDataSet), TPid(aTPid), TimeEndInMS(anEndMS), TimeBeginInMS(aBeginMS), Color(aColor),
      FDataSet(aDataSet)
{
}

void RyufExercise::readFromStream(BinaryReader& r, std::int32_t v)
{
    ID = r.i32();
    Description = readStringFromStream(r);
    BeginInMS = r.i32();
    EndInMS = r.i32();
    Symbol = r.i32();
    Members.readFrom(r);
    // Records older than the parent field end after the member set, so their exercises are read as
    // top-level ones.
    Parent = v >= cSessionFileVersionWithExerciseParent ? r.i32() : -1;
}

} // namespace yuf
