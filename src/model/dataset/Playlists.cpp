#include "model/dataset/Playlists.h"

#include <algorithm>

namespace yuf {

TyufPlayListItem::TyufPlayListItem(TyufPlayList* aPlayList, std::int32_t anID)
    : TNotifyObject(aPlayList), FPlayList(aPlayList), FID(anID)
{
}

TyufPlayList::TyufPlayList(TyufDataset* aDataSet, std::int32_t anID, std::int32_t aParentID)
    : TNotifyObject(nullptr), FDataSet(aDataSet), FID(anID), FParentID(aParentID)
{
}

TyufPlayList::~TyufPlayList() = default;

TyufPlayListItem* TyufPlayList::NewItem(std::int32_t aVideoID, std::int32_t aBeginMS, std::int32_t anEndMS,
                                        const QString& aDescription)
{
    auto item = std::make_unique<TyufPlayListItem>(this, ++FLastPlayListItemID);
    item->SetVideoID(aVideoID);
    item->SetBeginTimeMS(aBeginMS);
    item->SetEndTimeMS(anEndMS);
    item->SetDescription(aDescription);
    FItems.push_back(std::move(item));
    return FItems.back().get();
}

void TyufPlayList::DeleteItem(std::int32_t index)
{
    FItems.erase(FItems.begin() + index);
}

void TyufPlayList::RemoveChild(TyufPlayList* aChild)
{
    std::erase(FChilds, aChild);
}

TyufViewerOptionSet::TyufViewerOptionSet(TyufDataset* aDataSet, std::int32_t anID)
    : TNotifyObject(nullptr), FDataSet(aDataSet), FID(anID)
{
}

TyufPath::TyufPath(TyufDataset* aDataSet, std::int32_t aTPid, std::int32_t aBeginMS, std::int32_t anEndMS,
                   std::int32_t aColor)
    : TNotifyObject(nullptr), TPid(aTPid), TimeEndInMS(anEndMS), TimeBeginInMS(aBeginMS), Color(aColor),
      FDataSet(aDataSet)
{
}

} // namespace yuf
