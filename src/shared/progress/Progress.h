#pragma once
// Progress reporting of long operations: nested sections with sizes, a position, a caption, a
// message and a details line, cancel handlers and a last-error text. Code that receives an
// IjepProgress* may receive nullptr and then reports nothing.
//
//   void load(IjepProgress* progress) {
//       if (progress) { progress->beginSection(count, 0); progress->updateMessage("Loading"); }
//       for (...) { ...; if (progress) progress->IncrementPosition(); }
//       if (progress) progress->endSection();
//   }
//
// TjepProgress implements it without a display (main thread); the dialog in
// shared/views/ProgressDialog.h is a thin view over it.

#include <QString>

#include <array>
#include <cstdint>
#include <functional>
#include <vector>

namespace yuf {

class IjepProgress;

// A cancel handler, given the progress object that was cancelled.
using TjepCancelEvent = std::function<void(IjepProgress& sender)>;

class IjepProgress {
public:
    virtual ~IjepProgress() = default;

    // Opens a nested section of `size` steps ending at `endPosition` of the enclosing section
    // (0: one step after the enclosing section's current position; at the top level: `size`).
    virtual void beginSection(std::int64_t size, std::int64_t endPosition = 0) = 0;
    // Closes the innermost section; the enclosing position moves to its end.
    virtual void endSection() = 0;
    // With a handler: adds it and offers "Cancel". Without (empty): removes the newest handler
    // and no longer offers "Cancel".
    virtual void SetOnCancel(TjepCancelEvent handler) = 0;
    virtual void updateCaption(const QString& text) = 0;
    virtual void updateMessage(const QString& text) = 0;
    virtual void updateDetails(const QString& text) = 0;
    // Position inside the innermost section.
    virtual void updateProgress(std::int64_t position) = 0;
    virtual void IncrementPosition() = 0;
    virtual void SetLastError(const QString& text) = 0;
    virtual QString GetLastError() const = 0;
    virtual void Show() = 0;
    virtual void LogMessage(const QString& text) = 0;
    virtual bool IsCanceled() const = 0;
};

// The display-free progress: section arithmetic, texts, cancel handling. A view hooks the
// virtual view* functions (all no-ops here).
class TjepProgress : public IjepProgress {
public:
    static constexpr int cMaxLevels = 20;

    TjepProgress() = default;

    void beginSection(std::int64_t size, std::int64_t endPosition = 0) override;
    void endSection() override;
    void SetOnCancel(TjepCancelEvent handler) override;
    void updateCaption(const QString& text) override;
    void updateMessage(const QString& text) override;
    void updateDetails(const QString& text) override;
    void updateProgress(std::int64_t position) override;
    void IncrementPosition() override;
    void SetLastError(const QString& text) override { lastError_ = text; }
    QString GetLastError() const override { return lastError_; }
    void Show() override { viewShow(); }
    void LogMessage(const QString& text) override;
    bool IsCanceled() const override { return isCanceled_; }

    // Setting true calls every cancel handler once, in the order added (only on the change from
    // false to true).
    void SetIsCanceled(bool value);
    std::int64_t Position() const;
    int Level() const { return level_; }
    bool NoGuiUpdate() const { return noGuiUpdate_; }
    void SetNoGuiUpdate(bool value) { noGuiUpdate_ = value; }
    void SetOnLogMessage(std::function<void(const QString&)> handler) { onLogMessage_ = std::move(handler); }
    QString Caption() const { return caption_; }
    QString Message() const { return message_; }
    QString Details() const { return details_; }
    bool CancelOffered() const { return cancelOffered_; }
    std::size_t cancelHandlerCount() const { return onCancel_.size(); }
    // The bar position 0..100 last shown.
    int BarPosition() const { return barPosition_; }
    // The exact percentage from the current positions (0 when there is no top-level size).
    double percent() const;

protected:
    virtual void viewCaption(const QString&) {}
    virtual void viewMessage(const QString&) {}
    virtual void viewDetails(const QString&) {}
    virtual void viewBar(int) {}
    virtual void viewCancelOffered(bool) {}
    virtual void viewShow() {}
    virtual void processEvents() {}

private:
    void redraw();

    int level_ = 0;
    int overflow_ = 0; // sections opened beyond cMaxLevels (counted, not tracked)
    std::array<double, cMaxLevels> weight_{};
    std::array<std::int64_t, cMaxLevels> size_{};
    std::array<std::int64_t, cMaxLevels> end_{};
    std::array<std::int64_t, cMaxLevels> pos_{};
    bool isCanceled_ = false;
    bool noGuiUpdate_ = false;
    bool cancelOffered_ = false;
    int barPosition_ = 0;
    std::vector<TjepCancelEvent> onCancel_;
    std::function<void(const QString&)> onLogMessage_;
    QString lastError_, caption_, message_, details_;
};

} // namespace yuf
