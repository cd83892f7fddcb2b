#pragma once
// The camera settings frame and window: thin widgets over TyufDomeSettingsModel. The frame makes
// one control per field of the model (object name = the field's control name), hands every edit
// to the model and redraws from it; the window holds one frame and the "Save" button.
//
//   TyufDomeSettingsFrame frame(model);            // the configuration dialog's camera page
//   TyufDomeSettingsForm window(controller.OpenSettings());   // a panel's settings window

#include "video/panel/DomeSettingsModel.h"

#include <QDialog>
#include <QWidget>

#include <map>

class QFormLayout;
class QGroupBox;
class QLabel;
class QPushButton;
class QTabWidget;

namespace yuf {

class TyufDomeSettingsFrame : public QWidget {
    Q_OBJECT
public:
    explicit TyufDomeSettingsFrame(TyufDomeSettingsModel& model, QWidget* parent = nullptr);

    TyufDomeSettingsModel& Model() const { return FModel; }
    QTabWidget* Pages() const { return FPages; }
    // The control of a field.
    QWidget* Control(TyufDomeField f) const { return FControls.at(f); }
    // Redraws every control from the model.
    void Refresh();

private:
    QWidget* makeControl(const TyufDomeFieldInfo& info, QWidget* parent);
    void showValue(TyufDomeField f, QWidget* control);

    TyufDomeSettingsModel& FModel;
    QGroupBox* FOuter = nullptr;
    QTabWidget* FPages = nullptr;
    std::map<TyufDomeField, QWidget*> FControls;
    std::map<TyufDomeField, QFormLayout*> FRows;
    std::map<TyufDomeGroup, QFormLayout*> FGroupRows;
    std::map<TyufDomeGroup, QWidget*> FGroups;
    std::map<TyufDomeField, QStringList> FShownItems;
    std::map<TyufDomeField, TyufDomeSettingsModel::LinePoints> FShownLines;
    bool FRefreshing = false;
};

class TyufDomeSettingsForm : public QDialog {
    Q_OBJECT
public:
    explicit TyufDomeSettingsForm(TyufDomeSettingsWindowModel& model, QWidget* parent = nullptr);

    TyufDomeSettingsFrame* Frame() const { return FFrame; }
    QPushButton* SaveButton() const { return FSave; }

protected:
    // Closing only hides the window.
    void closeEvent(QCloseEvent* event) override;

private:
    TyufDomeSettingsWindowModel& FModel;
    TyufDomeSettingsFrame* FFrame;
    QPushButton* FSave;
};

} // namespace yuf
