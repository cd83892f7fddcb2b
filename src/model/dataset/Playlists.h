#pragma once
// Playlists (a tree of named playlists holding video clips), viewer option sets and drawn paths of
// a session. The dataset owns a root playlist (id 0, parent -1) and a flat list of all others;
// the tree is formed by each playlist's children.

#include "model/core/NotifyObject.h"

#include <QString>
#include <QStringList>

#include <cstdint>
#include <memory>
#include <vector>

namespace yuf {

class TyufDataset;
class TyufPlayList;

class TyufPlayListItem : public TNotifyObject {
public:
    TyufPlayListItem(TyufPlayList* aPlayList, std::int32_t anID);

    TyufPlayList* PlayList() const { return FPlayList; }
    std::int32_t ID() const { return FID; }
    std::int32_t VideoID() const { return FVideoID; }
    void SetVideoID(std::int32_t v) { FVideoID = v; }
    std::int32_t BeginTimeMS() const { return FBeginTimeMS; }
    void SetBeginTimeMS(std::int32_t v) { FBeginTimeMS = v; }
    std::int32_t EndTimeMS() const { return FEndTimeMS; }
    void SetEndTimeMS(std::int32_t v) { FEndTimeMS = v; }
    const QString& Description() const { return FDescription; }
    void SetDescription(const QString& v) { FDescription = v; }
    bool CustomDescription() const { return FCustomDescription; }
    void SetCustomDescription(bool v) { FCustomDescription = v; }

private:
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
    TyufPlayList(TyufDataset* aDataSet, std::int32_t anID, std::int32_t aParentID);
    ~TyufPlayList() override;

    TyufDataset* DataSet() const { return FDataSet; }
    std::int32_t ID() const { return FID; }
    std::int32_t ParentID() const { return FParentID; }
    void SetParentID(std::int32_t v) { FParentID = v; }
    const QString& Description() const { return FDescription; }
    void SetDescription(const QString& v) { FDescription = v; }
    std::int32_t TransponderID() const { return FTPid; }
    void SetTransponderID(std::int32_t v) { FTPid = v; }

    // Clips (owned), in list order.
    std::int32_t ItemCount() const { return static_cast<std::int32_t>(FItems.size()); }
    TyufPlayListItem* Item(std::int32_t index) const { return FItems.at(static_cast<std::size_t>(index)).get(); }
    // A clip with the next item id; the dataset raises its notice.
    TyufPlayListItem* NewItem(std::int32_t aVideoID, std::int32_t aBeginMS, std::int32_t anEndMS,
                              const QString& aDescription);
    // Frees the clip at the index.
    void DeleteItem(std::int32_t index);
    std::int32_t LastPlayListItemID() const { return FLastPlayListItemID; }

    // Children (not owned: the dataset's playlist list owns them).
    const std::vector<TyufPlayList*>& Childs() const { return FChilds; }
    void AddChild(TyufPlayList* aChild) { FChilds.push_back(aChild); }
    void RemoveChild(TyufPlayList* aChild);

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

class TyufViewerOptionSet : public TNotifyObject {
public:
    TyufViewerOptionSet(TyufDataset* aDataSet, std::int32_t anID);

    TyufDataset* DataSet() const { return FDataSet; }
    std::int32_t ID() const { return FID; }
    const QString& Description() const { return FDescription; }
    void SetDescription(const QString& v) { FDescription = v; }
    std::vector<std::int32_t>& VisualisationIds() { return FVisualisationIds; }
    QStringList& ViewerOptions() { return FViewerOptions; }

private:
    TyufDataset* FDataSet = nullptr;
    std::vector<std::int32_t> FVisualisationIds;
    QString FDescription;
    QStringList FViewerOptions;
    std::int32_t FID = 0;
};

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

} // namespace yuf
