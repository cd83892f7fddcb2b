#include "model/dataset/VideoLinks.h"

namespace yuf {

TyufVideoStream::TyufVideoStream(TyufDataset* aDataSet, std::int32_t anID)
    : TNotifyObject(nullptr), FDataSet(aDataSet), FID(anID)
{
}

TyufStitchFile::TyufStitchFile(TyufDataset* aDataSet, std::int32_t anID)
    : TNotifyObject(nullptr), FDataSet(aDataSet), FID(anID)
{
}

} // namespace yuf
