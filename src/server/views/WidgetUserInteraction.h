/*
 * Binds the abstract user-interaction interface to Qt widgets, so that callers holding just the
 * interface need no window of their own to ask the operator.
 */
#pragma once
// The operator's questions as message boxes, file and input dialogs of the main window.

#include "shared/ui/UserInteraction.h"

class QWidget;

namespace yuf {

class TyufWidgetUserInteraction final : public IyufUserInteraction {
public:
    explicit TyufWidgetUserInteraction(QWidget* owner = nullptr) : FOwner(owner) {}
    void SetOwner(QWidget* owner) { FOwner = owner; }

    void ShowMessage(TyufMessageKind kind, const QString& text) override;
    bool Confirm(const QString& text) override;
    QString OpenFileName(const QString& caption, const QString& folder, const QString& filter) override;
    QString SaveFileName(const QString& caption, const QString& fileName, const QString& filter) override;
    bool InputQuery(const QString& caption, const QString& prompt, QString& value) override;
    QString SelectFolder(const QString& caption, const QString& folder) override;

private:
    // Not owned. It is read at each call, so SetOwner applies from the next dialog on; null gives
    // dialogs without a parent.
    QWidget* FOwner;
};

} // namespace yuf
