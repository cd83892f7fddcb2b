/*
 * Turns the positions of nested sections into one percentage of the outermost section. The levels
 * form a stack in parallel arrays, where a level's weight is the worth of one of its steps in
 * outermost steps. Position changes end in redraw(), which calls the view only when the whole
 * percent changes. Each beginSection needs its endSection, or later positions count for the wrong
 * level.
 */
#include "shared/progress/Progress.h"

#include <cmath>

namespace yuf {

void TjepProgress::beginSection(std::int64_t size, std::int64_t endPosition)
{
    // Sections that are too deep are only counted, so that their endSection calls do not close a
    // tracked level.
    if (level_ >= cMaxLevels) {
        ++overflow_;
        return;
    }
    const int l = level_;
    size_[l] = size;
    if (endPosition != 0)
        end_[l] = endPosition;
    else
        end_[l] = l == 0 ? size : pos_[l - 1] + 1;
    pos_[l] = 0;
    // A section without steps is worth nothing to its parent (instead of dividing by zero).
    if (size <= 0)
        weight_[l] = 0.0;
    else if (l == 0)
        weight_[l] = static_cast<double>(end_[0]) / static_cast<double>(size);
    else
        weight_[l] = static_cast<double>(end_[l] - pos_[l - 1]) / static_cast<double>(size) * weight_[l - 1];
    level_ = l + 1;
}

void TjepProgress::endSection()
{
    if (overflow_ > 0) {
        --overflow_;
        return;
    }
    // A surplus endSection leaves the level at 0.
    level_ = std::max(level_ - 1, 0);
    const int l = level_;
    weight_[l] = 0.0;
    pos_[l] = 0;
    size_[l] = 0;
    // The parent moves to the planned end even if the section reported fewer steps. Closing the
    // outermost section zeroes its size, so redraw() does nothing and the bar keeps its last
    // value.
    if (l > 0)
        pos_[l - 1] = end_[l];
    redraw();
}

void TjepProgress::updateProgress(std::int64_t position)
{
    if (level_ == 0)
        return;
    pos_[level_ - 1] = position;
    redraw();
}

void TjepProgress::IncrementPosition()
{
    if (level_ == 0)
        return;
    ++pos_[level_ - 1];
    redraw();
}

std::int64_t TjepProgress::Position() const
{
    return level_ == 0 ? 0 : pos_[level_ - 1];
}

// Example: an outer section of 4 steps at position 1 holds a default section of 10 steps, each
// worth 0.1. At inner position 5 the result is (1 + 0.5) * 100 / 4 = 37.5.
double TjepProgress::percent() const
{
    if (size_[0] == 0)
        return 0.0;
    double p = static_cast<double>(pos_[0]);
    for (int i = 1; i < level_; ++i)
        p += static_cast<double>(pos_[i]) * weight_[i];
    return p * 100.0 / static_cast<double>(size_[0]);
}

void TjepProgress::redraw()
{
    if (noGuiUpdate_ || size_[0] == 0)
        return;
    double p = percent();
    if (!std::isfinite(p))
        return;
    // Positions are not checked against the section size, so the sum can leave 0 to 100.
    p = std::clamp(p, 0.0, 100.0);
    const int bar = static_cast<int>(std::nearbyint(p)); // halves to even
    if (bar != barPosition_) {
        // Stored before the view is called, so a redraw() reached from processEvents() does not
        // show the same value again.
        barPosition_ = bar;
        viewBar(bar);
        processEvents();
    }
}

void TjepProgress::SetOnCancel(TjepCancelEvent handler)
{
    if (handler) {
        onCancel_.push_back(std::move(handler));
        cancelOffered_ = true;
    } else {
        if (!onCancel_.empty())
            onCancel_.pop_back();
        cancelOffered_ = false;
    }
    viewCancelOffered(cancelOffered_);
}

void TjepProgress::SetIsCanceled(bool value)
{
    // The flag is set before the handlers run, so a handler that sets true again does not start
    // another round. Setting false arms them again.
    const bool wasCanceled = isCanceled_;
    isCanceled_ = value;
    if (!value || wasCanceled)
        return;
    // Handlers may add or remove handlers: call the ones present now, each once.
    const std::vector<TjepCancelEvent> handlers = onCancel_;
    for (const TjepCancelEvent& handler : handlers)
        handler(*this);
}

void TjepProgress::updateCaption(const QString& text)
{
    caption_ = text;
    viewCaption(text);
    LogMessage(text);
}

void TjepProgress::updateMessage(const QString& text)
{
    message_ = text;
    viewMessage(text);
    LogMessage(text);
    // noGuiUpdate_ holds back the bar and event processing, while texts still reach the view and
    // the log.
    if (!noGuiUpdate_)
        processEvents();
}

void TjepProgress::updateDetails(const QString& text)
{
    details_ = text;
    viewDetails(text);
    LogMessage(text);
    if (!noGuiUpdate_)
        processEvents();
}

void TjepProgress::LogMessage(const QString& text)
{
    if (onLogMessage_)
        onLogMessage_(text);
}

} // namespace yuf
