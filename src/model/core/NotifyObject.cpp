/*
 * Keeps the initialised and changed flags and counts open updates, so nested updates end in one
 * SetChanged call.
 */
#include "model/core/NotifyObject.h"

namespace yuf {

TNotifyObject::TNotifyObject(TNotifyObject* aOwner) : FOwner(aOwner), FLifeToken(std::make_shared<char>(0)) {}

TNotifyObject::~TNotifyObject() = default;

void TNotifyObject::SetInitialized(bool Value)
{
    FInitialized = Value;
    if (Value)
        FChanged = false;
}

void TNotifyObject::SetChanged(bool Value)
{
    FChanged = Value;
}

void TNotifyObject::BeginUpdate()
{
    FChanged = false;
    ++FUpdateCount;
}

void TNotifyObject::EndUpdate()
{
    if (FUpdateCount <= 0)
        return;
    --FUpdateCount;
    // A virtual call that also runs, with false, when no change was recorded.
    if (FUpdateCount == 0)
        SetChanged(FChanged);
}

} // namespace yuf
