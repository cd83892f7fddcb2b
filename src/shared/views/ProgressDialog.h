#pragma once
// The progress window: a thin view over TjepProgress (bar 0..100, message and details lines, a
// "Cancel" button shown while a cancel handler is set). Cancel, the close box or any other attempt
// to close it only set IsCanceled; the operation that owns the dialog hides or frees it.
//
//   TjepProgressDialog dlg;                 // freed by its creator
//   dlg.updateCaption("Opening database");
//   dlg.Show();
//   openDatabase(&dlg);                     // takes an IjepProgress*

#include "shared/progress/Progress.h"

#include <QDialog>

class QLabel;
class QProgressBar;
class QPushButton;

namespace yuf {

class TjepProgressDialog : public QDialog, public TjepProgress {
    Q_OBJECT
public:
    explicit TjepProgressDialog(QWidget* parent = nullptr);
    ~TjepProgressDialog() override;

    QProgressBar* progressBar() const { return progressBar_; }
    QLabel* messageLabel() const { return lblMessage_; }
    QLabel* detailsLabel() const { return lblDetails_; }
    QPushButton* cancelButton() const { return btnCancel_; }

    void reject() override; // Escape: counts as cancel, does not close

protected:
    void closeEvent(QCloseEvent* event) override;
    void viewCaption(const QString& text) override;
    void viewMessage(const QString& text) override;
    void viewDetails(const QString& text) override;
    void viewBar(int position) override;
    void viewCancelOffered(bool offered) override;
    void viewShow() override;
    void processEvents() override;

private:
    QProgressBar* progressBar_;
    QLabel* lblMessage_;
    QLabel* lblDetails_;
    QPushButton* btnCancel_;
};

} // namespace yuf
