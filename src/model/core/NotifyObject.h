#pragma once
// Common base of the session dataset and of every item it owns: the initialised and changed
// flags and the update counter that batch change notices.

#include <cstdint>
#include <memory>

namespace yuf {

class TNotifyObject {
public:
    // aOwner: the object that contains this one (the dataset, a game, a group ...), or none.
    // The owner relation is informational only: the owning lists free the items.
    explicit TNotifyObject(TNotifyObject* aOwner = nullptr);
    virtual ~TNotifyObject();

    TNotifyObject(const TNotifyObject&) = delete;
    TNotifyObject& operator=(const TNotifyObject&) = delete;

    TNotifyObject* Owner() const { return FOwner; }

    // Expires when the object is destroyed. Work queued about the object (a change notice raised
    // on another thread) keeps the token and drops itself when the object is gone by the time it
    // runs. The object itself must be destroyed on the thread that runs such work.
    std::weak_ptr<const void> LifeToken() const { return FLifeToken; }

    bool Initialized() const { return FInitialized; }
    // Stores the flag; setting it true also clears the changed flag.
    void SetInitialized(bool Value);

    bool Changed() const { return FChanged; }
    // Marks the object changed. This class only stores the flag; descendants that report their
    // changes (the dataset, games, playlists) override it.
    virtual void SetChanged(bool Value);

    std::int32_t UpdateCount() const { return FUpdateCount; }
    // Clears the changed flag, then opens one more update.
    void BeginUpdate();
    // Closes one update; the one that brings the count back to 0 hands the recorded change to
    // SetChanged. An EndUpdate without an open update is ignored (the count never drops below 0).
    void EndUpdate();

protected:
    bool FChanged = false;
    bool FInitialized = false;
    std::int32_t FUpdateCount = 0;

private:
    TNotifyObject* FOwner = nullptr;
    std::shared_ptr<const void> FLifeToken;
};

} // namespace yuf
