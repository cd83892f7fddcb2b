/*
 * Turns each question into one of Qt's static dialog calls with FOwner as parent. Such a call
 * blocks until the operator has answered, so the answer can be the plain return value.
 */
#include "server/views/WidgetUserInteraction.h"

#include <QApplication>
#include <QFileDialog>
#include <QInputDialog>
#include <QMessageBox>

namespace yuf {

void TyufWidgetUserInteraction::ShowMessage(TyufMessageKind kind, const QString& text)
{
    const QString title = QApplication::applicationDisplayName();
    switch (kind) {
    case umkInformation:
        QMessageBox::information(FOwner, title, text);
        break;
    case umkWarning:
        QMessageBox::warning(FOwner, title, text);
        break;
    case umkError:
        QMessageBox::critical(FOwner, title, text);
        break;
    }
}

// Closing the box without choosing counts as no, since just the Yes button gives true.
bool TyufWidgetUserInteraction::Confirm(const QString& text)
{
    return QMessageBox::question(FOwner, QApplication::applicationDisplayName(), text) == QMessageBox::Yes;
}

// Cancelling gives an empty string, as it does in the two other path dialogs here.
QString TyufWidgetUserInteraction::OpenFileName(const QString& caption, const QString& folder, const QString& filter)
{
    return QFileDialog::getOpenFileName(FOwner, caption, folder, filter);
}

QString TyufWidgetUserInteraction::SaveFileName(const QString& caption, const QString& fileName, const QString& filter)
{
    return QFileDialog::getSaveFileName(FOwner, caption, fileName, filter);
}

// The passed value prefills the field; a cancelled dialog returns a null text, so value is
// replaced on OK alone.
bool TyufWidgetUserInteraction::InputQuery(const QString& caption, const QString& prompt, QString& value)
{
    bool ok = false;
    const QString answer = QInputDialog::getText(FOwner, caption, prompt, QLineEdit::Normal, value, &ok);
    if (ok)
        value = answer;
    return ok;
}

QString TyufWidgetUserInteraction::SelectFolder(const QString& caption, const QString& folder)
{
    return QFileDialog::getExistingDirectory(FOwner, caption, folder);
}

} // namespace yuf
