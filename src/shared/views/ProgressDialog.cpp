/*
 * Builds the progress window and carries the view calls of TjepProgress into its widgets. The
 * button, Escape and a close request all end in SetIsCanceled and leave the window open, so the
 * running operation decides when it goes away.
 */
#include "shared/views/ProgressDialog.h"

#include <QCloseEvent>
#include <QCoreApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QVBoxLayout>

namespace yuf {

TjepProgressDialog::TjepProgressDialog(QWidget* parent)
    : QDialog(parent), progressBar_(new QProgressBar(this)), lblMessage_(new QLabel(this)),
      lblDetails_(new QLabel(this)), btnCancel_(new QPushButton(tr("Cancel"), this))
{
    progressBar_->setRange(0, 100);
    progressBar_->setValue(0);
    lblMessage_->setWordWrap(true);
    lblDetails_->setWordWrap(true);
    // Button and close box start out hidden; viewCancelOffered switches both together.
    btnCancel_->setVisible(false);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(btnCancel_);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(lblMessage_);
    layout->addWidget(progressBar_);
    layout->addWidget(lblDetails_);
    layout->addLayout(buttons);
    setWindowFlag(Qt::WindowCloseButtonHint, false);
    resize(420, 140);
    connect(btnCancel_, &QPushButton::clicked, this, [this] { SetIsCanceled(true); });
}

TjepProgressDialog::~TjepProgressDialog() = default;

// QDialog::reject would hide the dialog, so it is deliberately not called.
void TjepProgressDialog::reject()
{
    SetIsCanceled(true);
}

void TjepProgressDialog::closeEvent(QCloseEvent* event)
{
    event->ignore();
    SetIsCanceled(true);
}

void TjepProgressDialog::viewCaption(const QString& text)
{
    setWindowTitle(text);
}

void TjepProgressDialog::viewMessage(const QString& text)
{
    lblMessage_->setText(text);
}

void TjepProgressDialog::viewDetails(const QString& text)
{
    lblDetails_->setText(text);
    // Paints at once, so the new text shows even if the operation does not return to the event
    // loop soon.
    lblDetails_->repaint();
}

void TjepProgressDialog::viewBar(int position)
{
    progressBar_->setValue(position);
}

void TjepProgressDialog::viewCancelOffered(bool offered)
{
    btnCancel_->setVisible(offered);
    // Must be read before the flag changes, because afterwards the window is hidden and would not
    // be shown again.
    const bool wasVisible = isVisible();
    setWindowFlag(Qt::WindowCloseButtonHint, offered); // hides a shown window
    if (wasVisible)
        show();
}

void TjepProgressDialog::viewShow()
{
    show();
}

// Handlers run inside this call, so other code can run before the operation continues.
void TjepProgressDialog::processEvents()
{
    QCoreApplication::processEvents(); // also input, so "Cancel" can be clicked
}

} // namespace yuf
