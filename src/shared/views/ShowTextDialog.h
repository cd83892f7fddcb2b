#pragma once
// A log window: a thin list view over TyufLogWindowModel (newest line on top) with "Close" and
// "Clear". Closing only hides it; lines added while hidden are there when it is shown again.
//
//   fServerLog = new TyufShowTextDialog(this, "Server log");
//   fServerLog->SetLogToFile(serverLogFile);
//   fServerLog->AddText("started");             // any thread

#include "shared/log/LogWindowModel.h"

#include <QDialog>

class QListView;
class QPushButton;

namespace yuf {

class TyufShowTextDialog : public QDialog {
    Q_OBJECT
public:
    TyufShowTextDialog(QWidget* owner, const QString& logName, IClock* clock = nullptr);
    // A window over a model that someone else owns (it must outlive the window).
    TyufShowTextDialog(QWidget* owner, TyufLogWindowModel* model);
    ~TyufShowTextDialog() override;

    // Any thread (see TyufLogWindowModel::AddText).
    void AddText(const QString& text) { model_->AddText(text); }
    void AppendLine(int index, const QString& text) { model_->AppendLine(index, text); }
    void Clear() { model_->Clear(); }
    bool IsEmpty() const { return model_->IsEmpty(); }
    bool SaveToFile(const QString& fileName) const { return model_->SaveToFile(fileName); }
    QString LogName() const { return model_->LogName(); }
    void SetLogName(const QString& name);
    bool SetLogToFile(const QString& fileName) { return model_->SetLogToFile(fileName); }

    TyufLogWindowModel& model() { return *model_; }
    QListView* view() const { return view_; }
    QPushButton* closeButton() const { return btnClose_; }
    QPushButton* clearButton() const { return btnClear_; }

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    TyufLogWindowModel* model_;
    QListView* view_;
    QPushButton* btnClose_;
    QPushButton* btnClear_;
};

} // namespace yuf
