/*
 * Builds the camera settings form from tables instead of a fixed layout. One table places the
 * groups on two tabs, and the model's field list says which control each field gets and in which
 * group it goes. User edits go to the model through SetValue; its changed signal runs Refresh,
 * which rewrites values, visibility and enabled states under the FRefreshing flag. The window
 * around the frame adds the Save button and hides when it is closed.
 */
#include "video/views/DomeSettingsForm.h"

#include "shared/ui/Translate.h"
#include "shared/ui/UserInteraction.h"
#include "shared/views/GuiUtils.h"

#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QDoubleSpinBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QTabBar>
#include <QTabWidget>
#include <QVBoxLayout>

#include <array>
#include <stdexcept>

namespace yuf {

namespace {

using F = TyufDomeField;
using G = TyufDomeGroup;
using K = TyufDomeFieldKind;

// Places one group of fields on a tab. A group whose parent is itself gets a framed box directly
// on the page; any other is a plain panel inside its parent's box.
struct GroupPlace {
    G group;
    const char* caption; // "" for a panel without frame
    int page;            // 0 "General", 1 "Control"
    G parent;            // the group it sits in (itself for a top-level group)
};

// A parent must stand before its children, because the constructor looks the parent up in FGroups
// and at() throws if it isn't there yet. The order is also the order on the page.
const GroupPlace cGroups[] = {
    {G::Connection, "Connection", 0, G::Connection},
    {G::ComPort, "", 0, G::Connection},
    {G::Recorder, "Recorder settings", 0, G::Recorder},
    {G::Transcoding, "", 0, G::Recorder},
    {G::FFMpeg, "", 0, G::Recorder},
    {G::GameOn, "", 0, G::Recorder},
    {G::IDS, "", 0, G::Recorder},
    {G::Follow, "Follow settings", 1, G::Follow},
    {G::AutoFollow, "", 1, G::Follow},
    {G::Position, "Position", 1, G::Position},
};

} // namespace

// Works in three steps that depend on each other: the tabs, then the group boxes from cGroups,
// then a control per field in its group's form. The maps filled on the way are what Refresh goes
// through later.
TyufDomeSettingsFrame::TyufDomeSettingsFrame(TyufDomeSettingsModel& model, QWidget* parent)
    : QWidget(parent), FModel(model)
{
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    FOuter = new QGroupBox(this);
    layout->addWidget(FOuter);
    auto* outer = new QVBoxLayout(FOuter);
    FPages = new QTabWidget(FOuter);
    outer->addWidget(FPages);
    QWidget* pages[2] = {new QWidget(FPages), new QWidget(FPages)};
    const std::array<QVBoxLayout*, 2> pageLayouts{new QVBoxLayout(pages[0]), new QVBoxLayout(pages[1])};
    FPages->addTab(pages[0], tx("General"));
    FPages->addTab(pages[1], tx("Control"));

    for (const GroupPlace& g : cGroups) {
        QWidget* box;
        if (g.parent == g.group) {
            auto* group = new QGroupBox(tx(g.caption), pages[g.page]);
            pageLayouts[static_cast<std::size_t>(g.page)]->addWidget(group);
            box = group;
            // The form for the group's own fields is added first, so nested panels always appear
            // below those fields.
            auto* inner = new QVBoxLayout(group);
            auto* rows = new QFormLayout();
            inner->addLayout(rows);
            FGroupRows[g.group] = rows;
        } else {
            QWidget* parentBox = FGroups.at(g.parent);
            box = new QWidget(parentBox);
            // The cast holds only for a top-level parent, whose layout is the QVBoxLayout made
            // above. A nested panel has a form layout, so groups can be nested just one level
            // deep.
            static_cast<QVBoxLayout*>(parentBox->layout())->addWidget(box);
            auto* rows = new QFormLayout(box);
            rows->setContentsMargins(0, 0, 0, 0);
            FGroupRows[g.group] = rows;
        }
        box->setObjectName(QStringLiteral("grp%1").arg(static_cast<int>(g.group)));
        FGroups[g.group] = box;
    }
    // Added after the last group so that spare height collects at the bottom of the page.
    for (QVBoxLayout* l : pageLayouts)
        l->addStretch(1);

    for (const TyufDomeFieldInfo& info : TyufDomeSettingsModel::Fields()) {
        if (info.Group == G::FollowHidden)
            continue; // carried by the model, never shown
        // A field of a group that has no entry in cGroups makes at() throw here, while the form is
        // being built.
        QFormLayout* rows = FGroupRows.at(info.Group);
        QWidget* control = makeControl(info, rows->parentWidget());
        control->setObjectName(QString::fromLatin1(info.Control));
        FControls[info.Field] = control;
        QWidget* field = control;
        // A field with a unit sits in a small row widget together with the unit's label. The form
        // layout then knows that row widget and not the control itself.
        if (*info.Unit) {
            field = new QWidget(rows->parentWidget());
            auto* row = new QHBoxLayout(field);
            row->setContentsMargins(0, 0, 0, 0);
            row->addWidget(control, 1);
            row->addWidget(new QLabel(tx(info.Unit), field));
        }
        // A check box carries its caption itself, so it takes the row without a label. Other
        // fields without a caption get an empty label and stay aligned with the rest.
        if (info.Kind == K::Check)
            rows->addRow(field);
        else
            rows->addRow(*info.Caption ? tx(info.Caption) : QString(), field);
        FRows[info.Field] = rows;
        // Remembers the wrapping widget on the control, since setRowVisible in Refresh must be
        // given the widget that was added to the form.
        if (field != control)
            control->setProperty("yufRow", QVariant::fromValue(static_cast<QObject*>(field)));
    }
    connect(&FModel, &TyufDomeSettingsModel::changed, this, &TyufDomeSettingsFrame::Refresh);
    // Showing or hiding tabs in Refresh can change the current page; the guard keeps that from
    // being stored as the operator's choice.
    connect(FPages, &QTabWidget::currentChanged, this, [this](int page) {
        if (!FRefreshing)
            FModel.SetActivePage(page);
    });
    Refresh();
}

// Creates the control for a field's kind and connects it to the model. The range, step and
// decimals come from the field's entry; the value itself is filled in later by showValue.
QWidget* TyufDomeSettingsFrame::makeControl(const TyufDomeFieldInfo& info, QWidget* parent)
{
    const F f = info.Field;
    switch (info.Kind) {
    case K::Text:
    case K::Password: {
        auto* edit = new QLineEdit(parent);
        if (info.Kind == K::Password)
            edit->setEchoMode(QLineEdit::Password);
        // The textEdited signal is not sent for setText, so this kind needs no FRefreshing check,
        // unless the signal is exchanged for textChanged.
        connect(edit, &QLineEdit::textEdited, this, [this, f](const QString& v) { FModel.SetValue(f, v); });
        return edit;
    }
    case K::Check: {
        auto* box = new QCheckBox(tx(info.Caption), parent);
        connect(box, &QCheckBox::toggled, this, [this, f](bool v) {
            if (!FRefreshing)
                FModel.SetValue(f, v);
        });
        return box;
    }
    case K::Integer: {
        auto* spin = new QSpinBox(parent);
        spin->setRange(static_cast<int>(info.Min), static_cast<int>(info.Max));
        spin->setSingleStep(static_cast<int>(info.Step));
        connect(spin, &QSpinBox::valueChanged, this, [this, f](int v) {
            if (!FRefreshing)
                FModel.SetValue(f, v);
        });
        return spin;
    }
    case K::Real: {
        auto* spin = new QDoubleSpinBox(parent);
        spin->setDecimals(info.Decimals);
        spin->setRange(info.Min, info.Max);
        spin->setSingleStep(info.Step);
        connect(spin, &QDoubleSpinBox::valueChanged, this, [this, f](double v) {
            if (!FRefreshing)
                FModel.SetValue(f, v);
        });
        return spin;
    }
    case K::List:
    case K::Direction: {
        auto* combo = new QComboBox(parent);
        // An index below 0 means no item is selected, as after clear() or for a value that is not
        // in the list, and must not overwrite the setting.
        connect(combo, &QComboBox::currentIndexChanged, this, [this, f, combo](int index) {
            if (!FRefreshing && index >= 0)
                FModel.SetValue(f, combo->itemData(index));
        });
        return combo;
    }
    }
    // Reached only by a kind without a case above. It fails while the form is built, before a
    // field could go missing unnoticed.
    throw std::logic_error("camera settings: unknown field kind");
}

// Writes the model's value into the control, whose class decides how. Except for the line edit,
// the setters may emit the change signals connected in makeControl, so this must run while
// FRefreshing is set.
void TyufDomeSettingsFrame::showValue(TyufDomeField f, QWidget* control)
{
    const QVariant v = FModel.Value(f);
    if (auto* edit = qobject_cast<QLineEdit*>(control)) {
        // setText moves the cursor to the end. Typing in the middle of a text can lead back here
        // through the model's changed signal, and the comparison leaves the cursor alone when the
        // text is already right.
        if (edit->text() != v.toString())
            edit->setText(v.toString());
    } else if (auto* box = qobject_cast<QCheckBox*>(control)) {
        box->setChecked(v.toBool());
    } else if (auto* spin = qobject_cast<QSpinBox*>(control)) {
        spin->setValue(v.toInt());
    } else if (auto* real = qobject_cast<QDoubleSpinBox*>(control)) {
        real->setValue(v.toDouble());
    } else if (auto* combo = qobject_cast<QComboBox*>(control)) {
        // The entries of a direction list depend on the line's end points. The line last used is
        // remembered, and the list is filled again only when one of its values differs or the list
        // is empty.
        if (TyufDomeSettingsModel::Info(f).Kind == K::Direction) {
            const auto line = FModel.DirectionLine(f);
            const auto shown = FShownLines.find(f);
            const bool same = shown != FShownLines.end() && shown->second.Known == line.Known
                              && shown->second.StartX == line.StartX && shown->second.StartY == line.StartY
                              && shown->second.EndX == line.EndX && shown->second.EndY == line.EndY;
            if (!same || combo->count() == 0) {
                FillLineCrossingDirections(combo, line.Known, line.StartX, line.StartY, line.EndX, line.EndY);
                FShownLines[f] = line;
            }
        } else {
            const QStringList items = FModel.Items(f);
            // Compares with the texts shown last and rebuilds only on a difference, which avoids
            // emptying a list at each change of some other field. The count covers the first call,
            // when the remembered list is empty.
            if (FShownItems[f] != items || combo->count() != items.size()) {
                combo->clear();
                // Texts and values are matched by position, so the model must return at least as
                // many values as items.
                const QStringList values = FModel.ItemValues(f);
                for (int i = 0; i < items.size(); ++i)
                    combo->addItem(items[i], values[i]);
                FShownItems[f] = items;
            }
        }
        // A value that is not in the list gives index -1. Nothing is selected then, and the raw
        // value appears as placeholder text, so the operator still sees what is set.
        const int index = combo->findData(v);
        combo->setCurrentIndex(index);
        combo->setPlaceholderText(index < 0 ? v.toString() : QString());
    }
}

// Brings each control, row, group and tab in line with the model. The flag spans the whole pass
// because showing values and switching pages both emit signals that would otherwise write to the
// model.
void TyufDomeSettingsFrame::Refresh()
{
    FRefreshing = true;
    FOuter->setTitle(FModel.Caption());
    for (const auto& [f, control] : FControls) {
        showValue(f, control);
        QWidget* row = control;
        // Takes the wrapping row for a field with a unit, or the control itself for one without.
        if (QObject* r = control->property("yufRow").value<QObject*>())
            row = static_cast<QWidget*>(r);
        // Hides the whole form row, caption included; hiding only the control would leave its
        // label behind.
        FRows.at(f)->setRowVisible(row, FModel.Visible(f));
        control->setEnabled(FModel.Enabled(f));
    }
    for (const auto& [g, box] : FGroups)
        box->setVisible(FModel.GroupVisible(g));
    // Without the control page only "General" is left, so the tab bar is hidden along with that
    // tab.
    const bool control = FModel.ControlPageVisible();
    FPages->setTabVisible(1, control);
    FPages->tabBar()->setVisible(control);
    FPages->setCurrentIndex(FModel.ActivePage());
    FRefreshing = false;
}

// ---- the window ------------------------------------------------------------------------------------

TyufDomeSettingsForm::TyufDomeSettingsForm(TyufDomeSettingsWindowModel& model, QWidget* parent)
    : QDialog(parent, Qt::Tool), FModel(model)
{
    setWindowTitle(TyufDomeSettingsWindowModel::Caption());
    auto* layout = new QVBoxLayout(this);
    // The frame edits the inner model returned by Frame(), while this window uses its own model
    // for the caption and for saving. Both models must outlive the form.
    FFrame = new TyufDomeSettingsFrame(model.Frame(), this);
    layout->addWidget(FFrame, 1);
    auto* bottom = new QHBoxLayout();
    bottom->addStretch(1);
    FSave = new QPushButton(tx("Save"), this);
    FSave->setObjectName(QStringLiteral("btnSave"));
    bottom->addWidget(FSave);
    layout->addLayout(bottom);
    connect(FSave, &QPushButton::clicked, this, [this] {
        // An exception must not leave a slot and run through Qt's event loop, so a failed save is
        // caught here and shown as a message. This handler does not close the window, and the
        // entries stay available for another try.
        try {
            FModel.Save();
        } catch (const std::exception& e) {
            UserInteraction().ShowMessage(umkError, QString::fromUtf8(e.what()));
        }
    });
}

// Turns closing into hiding: the form object and its controls survive, so the panel can keep its
// pointer and show the same form again.
void TyufDomeSettingsForm::closeEvent(QCloseEvent* event)
{
    event->ignore();
    hide();
}

} // namespace yuf
