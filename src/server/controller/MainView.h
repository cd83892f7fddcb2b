#pragma once
// What the controller needs of the window that shows it. The main window implements it; without
// a window (tests, a run without display) a stand-in that keeps the values does.

#include <QRect>

namespace yuf {

class IyufMainView {
public:
    virtual ~IyufMainView() = default;
    // Left, top, client width and height of the window.
    virtual QRect Placement() const = 0;
    virtual void SetPlacement(const QRect& aPlacement) = 0;
    // The desktop's work area.
    virtual QRect DesktopRect() const = 0;
    // Restores a minimised window and brings it to the foreground.
    virtual void RestoreAndRaise() = 0;
    // Whether Shift is held now.
    virtual bool ShiftHeld() const = 0;
};

// Keeps the values; the desktop is 1920 x 1080 unless set.
class TyufDetachedView final : public IyufMainView {
public:
    QRect Placement() const override { return FPlacement; }
    void SetPlacement(const QRect& aPlacement) override { FPlacement = aPlacement; }
    QRect DesktopRect() const override { return FDesktop; }
    void RestoreAndRaise() override { ++RaiseCount; }
    bool ShiftHeld() const override { return Shift; }

    QRect FPlacement{100, 100, 1200, 800};
    QRect FDesktop{0, 0, 1920, 1080};
    int RaiseCount = 0;
    bool Shift = false;
};

// A window placement kept on the desktop: a left edge past the desktop's right edge by more than
// half the window's width puts the window flush with that edge, a left edge left of the desktop
// moves to it; the same for the top edge with the height.
QRect KeepOnDesktop(const QRect& aPlacement, const QRect& aDesktop);

} // namespace yuf
