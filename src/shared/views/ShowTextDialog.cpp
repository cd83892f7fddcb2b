/*
 * Shows a log model in a list view and wires the buttons to it. The text and the log name live in
 * the model; the window only displays them.
 */
#include "shared/views/ShowTextDialog.h"

#include <QCloseEvent>
#include <QFontDatabase>
#include <QHBoxLayout>
#include <QListView>
#include <QPushButton>
#include <QVBoxLayout>

namespace yuf {

TyufShowTextDialog::TyufShowTextDialog(QWidget* owner, const QString& logName, IClock* clock)
    : TyufShowTextDialog(owner, new TyufLogWindowModel(logName, clock))
{
    // The model is created before this object can serve as a parent, so it is handed over here and
    // deleted with the window. The other constructor leaves ownership with its caller.
    model_->setParent(this);
}

TyufShowTextDialog::TyufShowTextDialog(QWidget* owner, TyufLogWindowModel* model)
    : QDialog(owner), model_(model), view_(new QListView(this)),
      btnClose_(new QPushButton(tr("Close"), this)), btnClear_(new QPushButton(tr("Clear"), this))
{
    const QString logName = model_->LogName();

    setWindowTitle(logName.isEmpty() ? tr("Log") : logName);
    view_->setModel(model_);
    // Lets the view measure one row for all, which requires rows of equal height.
    view_->setUniformItemSizes(true);
    view_->setSelectionMode(QAbstractItemView::ExtendedSelection);
    view_->setFont(QFontDatabase::systemFont(QFontDatabase::FixedFont));

    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(btnClear_);
    buttons->addWidget(btnClose_);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(view_);
    layout->addLayout(buttons);
    resize(700, 400);

    connect(btnClose_, &QPushButton::clicked, this, &QWidget::hide);
    connect(btnClear_, &QPushButton::clicked, model_, &TyufLogWindowModel::Clear);
    connect(model_, &TyufLogWindowModel::logNameChanged, this, [this](const QString& name) {
        setWindowTitle(name);
    });
}

TyufShowTextDialog::~TyufShowTextDialog() = default;

// The title is not set here; it follows through the logNameChanged connection.
void TyufShowTextDialog::SetLogName(const QString& name)
{
    model_->SetLogName(name);
}

void TyufShowTextDialog::closeEvent(QCloseEvent* event)
{
    // Closing hides the window; it lives as long as its owner.
    event->ignore();
    // The ignored event also keeps Qt from deleting the window under WA_DeleteOnClose, so hiding
    // is done by hand.
    hide();
}

} // namespace yuf
