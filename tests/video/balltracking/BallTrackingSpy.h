/*
 * Records what the client reports: each callback is appended to the list of its kind, in the order
 * it came, and raises events by one. A test lets the client act, waits until a list or events has
 * grown, compares the lists and calls clear() where its next step needs empty ones.
 */
#pragma once
// What the ball-tracking client reports to the main window, in order.

#include "video/seams/BallTrackingClient.h"

#include <vector>

namespace yuf::test {

struct BallTrackingSpy final : IyufBallTrackingCallbacks {
    void BallTrackingserverStateChange(TSocketState aState) override { states.push_back(aState); ++events; }
    void BallTrackingServerLogMessage(const QString& aText) override { lines << aText; ++events; }
    void BallTrackingServerListOfPresets(const QStringList& aPresets) override { presetLists.push_back(aPresets); ++events; }
    void BallTrackingStatusString(const QString& aStatus) override { statusTexts << aStatus; ++events; }
    void BallTrackingCurrentPreset(const QString& aPreset) override { presetsReported << aPreset; ++events; }
    void BallTrackingMeasuring(bool aMeasuring) override { measuring.push_back(aMeasuring); ++events; }
    void BallTrackingPostProcessedFile(const QString& aFileName) override { processed << aFileName; ++events; }

    // Log lines without the "Receveived message" notes.
    QStringList logs() const
    {
        QStringList out;
        for (const QString& l : lines)
            if (!l.startsWith(QStringLiteral("Receveived message")))
                out << l;
        return out;
    }
    // Assigns a fresh spy, so events also goes back to 0 and a count taken earlier no longer fits.
    void clear() { *this = BallTrackingSpy(); }

    std::vector<TSocketState> states;
    QStringList lines;
    std::vector<QStringList> presetLists;
    QStringList statusTexts;
    QStringList presetsReported;
    std::vector<bool> measuring;
    QStringList processed;
    qsizetype events = 0;
};

} // namespace yuf::test
