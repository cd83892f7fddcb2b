#pragma once
// Playlists (a tree of named playlists holding video clips), viewer option sets and drawn paths of
// a session, and the exercise record of old session files. The dataset owns a root playlist (id 0,
// parent -1) and a flat list of all others; the tree is formed by each playlist's children, which
// only refer to playlists of that list.

#include "model/core/NotifyObject.h"
#include "shared/stream/BinaryStream.h"
#include "shared/types/Records.h"

#include <QString>
#include <QStringList>

#include <cstdint>
#include <memory>
#include <vector>

namespace yuf {

class TyufDataset;
class TyufPlayList;
class TyufVisualisation;

// One clip of a playlist: a video stream and a time range.
class TyufPlayListItem : public TNotifyObject {
public:
    TyufPlayListItem(TyufPlayList* aPlayList, std::int32_t anID);

    TyufPlayList* PlayList() const { return FPlayList; }
    std::int32_t ID() const { return FID; }
    // The setters store a changed value; an item whose description is not custom then takes the
    // default description again.
    std::int32_t VideoID() const { return FVideoID; }
    void SetVideoID(std::int32_t v);
    std::int32_t BeginTimeMS() const { return FBeginTimeMS; }
    void SetBeginTimeMS(std::int32_t v);
    std::int32_t EndTimeMS() const { return FEndTimeMS; }
    void SetEndTimeMS(std::int32_t v);
    const QString& Description() const { return FDescription; }
    // A text other than the description makes it custom; setting the default text switches back
    // to the default.
    void SetDescription(const QString& v);
    bool CustomDescription() const { return FCustomDescription; }
    // "CamNr:<camera number> | " when the video stream exists, then begin and end as h:nn:ss
    // joined by " - ".
    QString GetDefaultDescription() const;
    // Reported through the dataset outside an update.
    void SetChanged(bool Value) override;
    // Asks its playlist to delete it.
    void Delete();
    QString ToString() const { return FDescription; }

    // ID, description, custom flag (byte), video id, begin, end.
    void writeToStream(BinaryWriter& w) const;
    // The record of a session version: description from 101, custom flag from 102 (before: not
    // custom). Marks the item initialised.
    void readFromStream(BinaryReader& r, std::int32_t aVersion);
    static std::size_t minRecordSize(std::int32_t aVersion);

private:
    friend class TyufPlayList;
    void followDefault();
    // Stores a changed value, follows the default description and reports the change.
    void changeValue(std::int32_t& aField, std::int32_t aValue);

    TyufPlayList* FPlayList = nullptr;
    std::int32_t FID = 0;
    std::int32_t FVideoID = -1;
    std::int32_t FEndTimeMS = 0;
    std::int32_t FBeginTimeMS = 0;
    QString FDescription;
    bool FCustomDescription = false;
};

class TyufPlayList : public TNotifyObject {
public:
    // A playlist of the dataset; unless the parent id is -1 it joins the children of the parent
    // the dataset finds for it. Initialised.
    TyufPlayList(TyufDataset* aDataSet, std::int32_t anID, std::int32_t aParentID);
    ~TyufPlayList() override;

    TyufDataset* DataSet() const { return FDataSet; }
    std::int32_t ID() const { return FID; }
    std::int32_t ParentID() const { return FParentID; }
    void SetParentID(std::int32_t v) { FParentID = v; }
    const QString& Description() const { return FDescription; }
    void SetDescription(const QString& v);
    std::int32_t TransponderID() const { return FTPid; }
    void SetTransponderID(std::int32_t v);
    // Reported through the dataset outside an update.
    void SetChanged(bool Value) override;

    // ---- clips (owned, in list order) ----------------------------------------------------------
    std::int32_t GetItemCount() const { return static_cast<std::int32_t>(FItems.size()); }
    std::int32_t ItemCount() const { return GetItemCount(); }
    // nullptr at or past the end.
    TyufPlayListItem* GetItem(std::int32_t anIndex) const;
    // std::out_of_range outside the list.
    TyufPlayListItem* Item(std::int32_t anIndex) const { return FItems.at(static_cast<std::size_t>(anIndex)).get(); }
    // A clip of a camera (the first video stream of that camera when no video id is given; nullptr
    // and nothing added when there is none) or of a video id, with the next item id; announced.
    TyufPlayListItem* AddItem(std::int32_t aCameraIndex, std::int32_t aBeginMS, std::int32_t anEndMS,
                              std::int32_t aVideoID);
    // A clip with the next item id and a description of its own (no notice: the caller raises it).
    TyufPlayListItem* NewItem(std::int32_t aVideoID, std::int32_t aBeginMS, std::int32_t anEndMS,
                              const QString& aDescription);
    // Deleting and deleted notices around freeing the clip.
    void DeleteItem(TyufPlayListItem* anItem);
    // Every clip, last first.
    void DeleteAllItems();
    // Frees the clip at the index without notices (the dataset clearing its lists).
    void DeleteItem(std::int32_t anIndex);
    std::int32_t LastPlayListItemID() const { return FLastPlayListItemID; }
    // Every clip (and every child's, down the tree) takes its default description.
    void SetItemsDefaultDescription();
    // Clips by begin time, then by end time.
    void Sort();

    // ---- the tree --------------------------------------------------------------------------------
    const std::vector<TyufPlayList*>& Childs() const { return FChilds; }
    std::int32_t ChildCount() const { return static_cast<std::int32_t>(FChilds.size()); }
    // nullptr at or past the end.
    TyufPlayList* GetChild(std::int32_t anIndex) const;
    // The dataset's playlist with the parent id (the root below 1 or when not found).
    TyufPlayList* GetParent() const;
    // A child made through the dataset.
    TyufPlayList* ChildAdd(const QString& aDescription, std::int32_t aTransponderID);
    void AddChild(TyufPlayList* aChild) { FChilds.push_back(aChild); }
    void ChildAdded(TyufPlayList* aChild) { AddChild(aChild); }
    void RemoveChild(TyufPlayList* aChild);
    void ChildDeleting(TyufPlayList* aChild) { RemoveChild(aChild); }

    // ID, transponder, parent id, description, clip count and clips.
    void writeToStream(BinaryWriter& w) const;
    // The record of a session version: transponder and parent from 85 (before: 0, under the root).
    // The playlist joins its parent's children right after the parent id is read. Stream errors
    // pass to the caller; what was read before stays.
    void readFromStream(BinaryReader& r, std::int32_t aVersion);

private:
    std::int32_t FLastPlayListItemID = 0;
    TyufDataset* FDataSet = nullptr;
    std::int32_t FID = 0;
    QString FDescription;
    std::vector<std::unique_ptr<TyufPlayListItem>> FItems;
    std::int32_t FTPid = 0;
    std::int32_t FParentID = -1;
    std::vector<TyufPlayList*> FChilds;
};

// A named set of viewer options (typed name=value lines) and of the visualisations switched on.
class TyufViewerOptionSet : public TNotifyObject {
public:
    TyufViewerOptionSet(TyufDataset* aDataSet, std::int32_t anID);

    TyufDataset* DataSet() const { return FDataSet; }
    std::int32_t ID() const { return FID; }
    const QString& Description() const { return FDescription; }
    void SetDescription(const QString& v) { FDescription = v; }
    std::vector<std::int32_t>& VisualisationIds() { return FVisualisationIds; }
    QStringList& ViewerOptions() { return FViewerOptions; }

    // The value stored for the name (empty when absent).
    QString GetViewerOptionAsString(const QString& aName) const;
    void SetViewerOptionAsString(const QString& aName, const QString& aValue);
    // Decimal integers; a value that is not one reads as 0.
    std::int32_t GetViewerOptionAsInt(const QString& aName) const;
    void SetViewerOptionAsInt(const QString& aName, std::int32_t aValue);
    // "1" or "0"; true for any non-zero integer.
    bool GetViewerOptionAsBool(const QString& aName) const;
    void SetViewerOptionAsBool(const QString& aName, bool aValue);
    // "." as decimal separator whatever the locale; "," read as a thousands separator; 0 when not
    // a number.
    double GetViewerOptionAsFloat(const QString& aName) const;
    void SetViewerOptionAsFloat(const QString& aName, double aValue);

    void AddVisualisation(const TyufVisualisation* aVisualisation);
    // The dataset's visualisation with the id.
    TyufVisualisation* GetVisualisation(std::int32_t anID) const;
    // Listed here and present in the dataset.
    bool VisualisationEnabled(std::int32_t anID) const;

    // ID, description, visualisation ids, option lines (the same in every version).
    void writeToStream(BinaryWriter& w) const;
    // Keeps only ids above 0 of visualisations the dataset has. Marks the set initialised.
    void readFromStream(BinaryReader& r, std::int32_t aVersion);

private:
    TyufDataset* FDataSet = nullptr;
    std::vector<std::int32_t> FVisualisationIds;
    QString FDescription;
    QStringList FViewerOptions;
    std::int32_t FID = 0;
};

// A drawn path of one transponder over a time span (kept in memory only).
class TyufPath : public TNotifyObject {
public:
    TyufPath(TyufDataset* aDataSet, std::int32_t aTPid, std::int32_t aBeginMS, std::int32_t anEndMS,
             std::int32_t aColor);

    TyufDataset* DataSet() const { return FDataSet; }
    std::int32_t TPid = 0;
    std::int32_t TimeEndInMS = 0;
    std::int32_t TimeBeginInMS = 0;
    std::int32_t Color = 0;

private:
    TyufDataset* FDataSet = nullptr;
};

// The exercise record of session files of versions 24 to 41, read only to be turned into games.
struct RyufExercise {
    std::int32_t ID = 0;
    std::int32_t BeginInMS = 0;
    std::int32_t EndInMS = 0;
    QString Description;
    std::int32_t Symbol = 0;
    std::int32_t Parent = -1; // -1: a top-level exercise
    TyufTransponderSet Members;

    // ID, description, begin, end, symbol, 13-byte member set, parent from 30.
    void readFromStream(BinaryReader& r, std::int32_t aVersion);
};

} // namespace yuf
