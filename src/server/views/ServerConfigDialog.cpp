/*
 * Builds a tabbed settings dialog over FEditor, which holds the values being edited, while the
 * widgets only mirror them. The constructor creates the pages, then the groups, field controls and
 * tables in a fixed order, because later steps place widgets in layouts that earlier steps made. A
 * user's edit goes through a signal handler into FEditor, and where it can affect other widgets
 * the handler calls Refresh, which copies the whole state back into the controls. FRefreshing is
 * set during that copy so that signals fired by the program's own updates are not taken for edits.
 * Pressing OK leads to accept, which has FEditor save.
 */
#include "server/views/ServerConfigDialog.h"

#include "measurement/views/TachymeterImportForm.h"
#include "measurement/views/ZXYAdvancedSettingsForm.h"
#include "shared/config/ServerConfig.h"
#include "shared/ui/Translate.h"
#include "shared/ui/UserInteraction.h"
#include "video/panel/DomeSettingsModel.h"
#include "video/views/DomeSettingsForm.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QDoubleSpinBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QSpinBox>
#include <QStackedWidget>
#include <QTabBar>
#include <QTabWidget>
#include <QTableWidget>
#include <QToolButton>
#include <QVBoxLayout>

#include <cstring>

namespace yuf {

namespace {

using K = TyufConfigKind;

// Indexed by the numeric value of TyufConfigPage, so the order here must follow the enum and the
// array needs an entry for each value from 0 up to ConnectedSystems. The texts stay untranslated
// here and pass through tx when the tabs are made.
const char* const cPageCaptions[] = {"General", "Cameras", "Measurement pitch", "Powercontrol", "RecordingServer",
                                     "Balltracking servers", "Connected systems"};

// Groups of the pitch page that belong to one measurement system's page (0 JEP ... 3 ASI).
int systemPageOf(const QString& group)
{
    // The comparison is with the untranslated group title, exactly as it stands in the field
    // table. A title changed there and not here would send its group to the common part of the
    // pitch page instead of a system page.
    if (group == QLatin1String("Remote control Radeve JEP server settings"))
        return 0;
    if (group == QLatin1String("ZXY System settings"))
        return 1;
    if (group == QLatin1String("SwissTiming System settings"))
        return 2;
    if (group == QLatin1String("ASI System settings"))
        return 3;
    // No system page: group() then puts the box straight into FPitchBody, where it shows whichever
    // system is selected.
    return -1;
}

// Joins caption and unit, each translated separately: "Width" with unit "m" gives "Width (m)", and
// an empty unit leaves "Width" alone. Unit is dereferenced without a check, so a field without a
// unit needs an empty string there, not a null pointer.
QString caption(const TyufConfigFieldInfo& info)
{
    QString text = tx(info.Caption);
    if (*info.Unit)
        text += QStringLiteral(" (%1)").arg(tx(info.Unit));
    return text;
}

// The edit belongs to its parent, which deletes it. Password mode only hides what is displayed;
// text() still returns the real characters, so such edits are read and filled like the others.
QLineEdit* lineEdit(const QString& text, bool password, QWidget* parent)
{
    auto* e = new QLineEdit(text, parent);
    if (password)
        e->setEchoMode(QLineEdit::Password);
    return e;
}

} // namespace

// Runs the dialog modally on the caller's configuration and returns the QDialog result code, so
// the caller can tell OK from Cancel. The dialog lives on the stack and is gone when this returns.
int TyufServerConfigDialog::Execute(TyufServerConfig& config, QWidget* owner)
{
    TyufServerConfigDialog dialog(config, owner);
    return dialog.exec();
}

// Builds everything once; afterwards Refresh only updates values, visibility and the lists whose
// length can change. FEditor is initialised before the body runs, since the build steps below
// already query it.
TyufServerConfigDialog::TyufServerConfigDialog(TyufServerConfig& config, QWidget* parent, const QString& fieldFolder)
    : QDialog(parent), FEditor(config, fieldFolder)
{
    setObjectName(QStringLiteral("TyufServerConfigDialog"));
    setWindowTitle(tx("Server settings"));
    setModal(true);
    auto* outer = new QVBoxLayout(this);
    FPages = new QTabWidget(this);
    outer->addWidget(FPages);
    // Pages are added in enum order, hidden ones included, so a tab's index equals its
    // TyufConfigPage value. Refresh relies on this when it shows or hides tabs by index.
    for (int p = 0; p <= static_cast<int>(TyufConfigPage::ConnectedSystems); ++p)
        FPageWidgets.push_back(makePage(static_cast<TyufConfigPage>(p), tx(cPageCaptions[p])));

    // The order of these calls matters. The database group comes first so that it stands at the
    // top of its page, buildPitchPage must precede addFields(true) because pitch groups go into
    // the containers it creates, and addPitchButtons follows so that its buttons land below the
    // fields of their groups.
    buildDatabaseGroup();
    addFields(false);
    buildPitchPage();
    addFields(true);
    addPitchButtons();
    buildTables();

    // General page extras that are not plain fields of the configuration.
    QGroupBox* general = group(TyufConfigPage::General, QStringLiteral("General server settings"), false);
    // The cast relies on group() giving each box a QFormLayout. The same cast is used wherever
    // rows are added to a group.
    auto* generalRows = static_cast<QFormLayout*>(general->layout());
    FCameraCount = new QSpinBox(general);
    FCameraCount->setObjectName(QStringLiteral("edtNumberOfCameras"));
    FCameraCount->setRange(0, 64);
    generalRows->addRow(tx("Number of camera's"), FCameraCount);
    // valueChanged fires for setValue as well as for the user, hence the FRefreshing test. Without
    // it, Refresh writing the stored count would come back here as a new edit.
    connect(FCameraCount, &QSpinBox::valueChanged, this, [this](int n) {
        if (FRefreshing)
            return;
        // A new count can change the camera frames, the camera choices of a pitch and the
        // visibility of their group, so a full refresh follows.
        FEditor.SetNumberOfCameras(n);
        Refresh();
    });
    FSelectionRequired = new QCheckBox(tx("Measurement pitch selection required"), general);
    FSelectionRequired->setObjectName(QStringLiteral("cbFieldSelectionRequired"));
    generalRows->addRow(QString(), FSelectionRequired);
    connect(FSelectionRequired, &QCheckBox::toggled, this, [this](bool v) {
        if (FRefreshing)
            return;
        // This choice decides whether the "Pitch settings" group is shown, so the pitch page has
        // to be redrawn too.
        FEditor.SetSelectionRequired(v);
        Refresh();
    });

    // Cameras page: the field definition and the camera frames side by side.
    QGroupBox* cameras = group(TyufConfigPage::Cameras, QStringLiteral("General camera settings"), false);
    FFieldDefinition = new QComboBox(cameras);
    FFieldDefinition->setObjectName(QStringLiteral("cbFieldDefinition"));
    FFieldDefinition->addItems(FEditor.FieldDefinitions());
    static_cast<QFormLayout*>(cameras->layout())->addRow(tx("Field definition"), FFieldDefinition);
    connect(FFieldDefinition, &QComboBox::currentIndexChanged, this, [this](int i) {
        if (FRefreshing)
            return;
        FEditor.SetFieldDefinitionIndex(i);
        Refresh();
    });
    auto* scroll = new QScrollArea(Page(TyufConfigPage::Cameras));
    scroll->setWidgetResizable(true);
    // The frames stand side by side and only need to scroll sideways.
    scroll->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    FFramesBox = new QWidget(scroll);
    FFramesLayout = new QHBoxLayout(FFramesBox);
    scroll->setWidget(FFramesBox);
    FPageLayouts[QString::number(static_cast<int>(TyufConfigPage::Cameras))]->addWidget(scroll, 1);
    // FEditor reports a changed set of frames through this callback. The direct call after it does
    // the first fill, because registering a callback does not itself build any frames.
    FEditor.SetOnCameraFramesChanged([this] { rebuildCameraFrames(); });
    rebuildCameraFrames();

    // Done after all groups and tables are in place: the stretch takes the spare height and keeps
    // them at the top. A group added to a page layout later would end up below it.
    for (auto& [key, layout] : FPageLayouts)
        layout->addStretch(1);

    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    buttons->button(QDialogButtonBox::Ok)->setDefault(true);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    outer->addWidget(buttons);

    // Connected after the tabs were added, so building the pages does not trigger it. The page is
    // recognised by its widget and not by a fixed index.
    connect(FPages, &QTabWidget::currentChanged, this, [this](int index) {
        if (FPages->widget(index) == Page(TyufConfigPage::Pitch)) {
            // FEditor is told each time the pitch page comes to the front, and the refresh then
            // shows whatever that call changed.
            FEditor.PitchPageShown();
            Refresh();
        }
    });
    FPages->setCurrentIndex(0);
    Refresh();
    resize(900, 700);
}

TyufServerConfigDialog::~TyufServerConfigDialog()
{
    // The callback captures this dialog, and FEditor is a member that is destroyed only after this
    // body has run. Clearing it first makes sure no frame change during teardown can call
    // rebuildCameraFrames on a dialog that is being taken apart.
    FEditor.SetOnCameraFramesChanged({});
}

// Wraps the page body in a scroll area and returns the scroll area, since that is the widget the
// tab holds and the one currentChanged compares with. The body's layout is kept in FPageLayouts
// under the page number written as text, and groups and tables are later added to that layout.
QWidget* TyufServerConfigDialog::makePage(TyufConfigPage page, const QString& title)
{
    auto* scroll = new QScrollArea(FPages);
    scroll->setObjectName(QStringLiteral("page%1").arg(static_cast<int>(page)));
    scroll->setWidgetResizable(true);
    auto* body = new QWidget(scroll);
    auto* layout = new QVBoxLayout(body);
    scroll->setWidget(body);
    FPageLayouts[QString::number(static_cast<int>(page))] = layout;
    FPages->addTab(scroll, title);
    return scroll;
}

// Finds or creates the box for a title, so fields that name the same page and group share one box
// whatever order they come in. A new box gets an empty form layout and is appended to its host,
// which means the first request for a title fixes its position.
QGroupBox* TyufServerConfigDialog::group(TyufConfigPage page, const QString& title, bool pitch)
{
    // Pitch groups get 100 added to the page number, so a server group and a pitch group with the
    // same title stay apart: page value 2 gives 2 for the first and 102 for the second. Refresh
    // uses the same offset to tell them apart.
    const auto key = std::make_pair(static_cast<int>(page) + (pitch ? 100 : 0), title);
    if (const auto it = FGroups.find(key); it != FGroups.end())
        return it->second;
    QWidget* parent = Page(page);
    QVBoxLayout* layout = FPageLayouts[QString::number(static_cast<int>(page))];
    // A pitch group goes either to the stack page of its measurement system or to the common pitch
    // body. FSystemPages is touched only for a title known to systemPageOf, which lets
    // buildPitchPage create the "Pitch values" group before the stack exists.
    if (pitch) {
        const int system = systemPageOf(title);
        QWidget* host = system >= 0 ? FSystemPages->widget(system) : FPitchBody;
        parent = host;
        layout = static_cast<QVBoxLayout*>(host->layout());
    }
    // Only the visible title is translated. The object name and the map key keep the original
    // text, so lookups by name work in any language.
    auto* box = new QGroupBox(tx(title.toUtf8().constData()), parent);
    box->setObjectName(title);
    new QFormLayout(box);
    layout->addWidget(box);
    FGroups[key] = box;
    return box;
}

// Creates one row per shown field, in table order. The index i is what FEditor uses to address the
// field, so it is the position in the full table and hidden fields are counted too: if field 1 is
// hidden, the next control still gets index 2.
void TyufServerConfigDialog::addFields(bool pitch)
{
    const auto& fields = pitch ? TyufServerConfigEditor::PitchFields() : TyufServerConfigEditor::Fields();
    for (std::size_t i = 0; i < fields.size(); ++i) {
        const TyufConfigFieldInfo& info = fields[i];
        if (!info.Shown)
            continue;
        QGroupBox* box = group(info.Page, QLatin1String(info.Group), pitch);
        QWidget* control = makeControl(info, static_cast<int>(i), pitch);
        auto* rows = static_cast<QFormLayout*>(box->layout());
        // A check box carries its caption itself, so its label column stays empty.
        if (info.Kind == K::Check)
            rows->addRow(QString(), control);
        else
            rows->addRow(caption(info), control);
    }
}

// Creates the control that suits the field's kind and connects it to edited(). Two pitch fields
// and a pair of address fields are picked out by key first; the rest go by Kind. The object name
// becomes the field's key, which is how Control() finds it later.
QWidget* TyufServerConfigDialog::makeControl(const TyufConfigFieldInfo& info, int field, bool pitch)
{
    QGroupBox* box = group(info.Page, QLatin1String(info.Group), pitch);
    // The entry is added before the widget exists, so that the handlers can already refer to its
    // index. Widget and Row are filled in at the end.
    FControls.push_back({field, pitch, nullptr, nullptr});
    const std::size_t index = FControls.size() - 1;
    // The index is captured instead of a reference to the entry, because FControls may move its
    // elements when later fields are pushed. The FRefreshing test lives here, so each handler that
    // goes through report is covered.
    auto report = [this, index](const QVariant& v) {
        if (!FRefreshing)
            edited(FControls[index], v);
    };
    QWidget* w = nullptr;
    if (pitch && std::strcmp(info.Key, "cbEPCHUB") == 0) {
        FHubPower = new QComboBox(box);
        // activated fires only when the user picks an entry, so emptying and refilling this list
        // in showControl does not report anything. The value stored is the entry's data, not its
        // visible text.
        connect(FHubPower, &QComboBox::activated, this,
                [this, report](int i) { report(FHubPower->itemData(i).toString()); });
        w = FHubPower;
    } else if (pitch && (std::strcmp(info.Key, "cbIPControlPC") == 0 || std::strcmp(info.Key, "cbIPDataReceiver") == 0)) {
        auto* c = new QComboBox(box);
        // Editable, so an address that this machine does not have at the moment can still be
        // typed. showControl tells these combo boxes from the fixed lists by this property.
        c->setEditable(true);
        c->addItems(FEditor.LocalAddresses());
        connect(c, &QComboBox::currentTextChanged, this, [report](const QString& t) { report(t); });
        w = c;
    } else {
        switch (info.Kind) {
        case K::Text:
        case K::Password: {
            auto* e = lineEdit({}, info.Kind == K::Password, box);
            connect(e, &QLineEdit::textEdited, this, [report](const QString& t) { report(t); });
            w = e;
            break;
        }
        case K::Folder:
        case K::File: {
            auto* row = new QWidget(box);
            auto* h = new QHBoxLayout(row);
            h->setContentsMargins(0, 0, 0, 0);
            auto* e = new QLineEdit(row);
            // showControl sees only the row widget and finds the edit inside it by this name.
            e->setObjectName(QStringLiteral("edit"));
            auto* b = new QToolButton(row);
            b->setText(QStringLiteral("..."));
            h->addWidget(e, 1);
            h->addWidget(b);
            connect(e, &QLineEdit::textEdited, this, [report](const QString& t) { report(t); });
            connect(b, &QToolButton::clicked, this, [this, field, pitch] {
                // The field index means different fields in the two tables, so the pitch flag
                // selects the matching browse call. The chosen path reaches the edit through
                // Refresh, not directly.
                pitch ? FEditor.BrowsePitchField(field) : FEditor.BrowseField(field);
                Refresh();
            });
            w = row;
            break;
        }
        case K::Check: {
            auto* c = new QCheckBox(caption(info), box);
            connect(c, &QCheckBox::toggled, this, [report](bool v) { report(v); });
            w = c;
            break;
        }
        case K::Integer: {
            auto* s = new QSpinBox(box);
            // The range is set before the signal is connected: with a minimum of 1 the box jumps
            // from 0 to 1 here, and that is not an edit.
            s->setRange(static_cast<int>(info.Min), static_cast<int>(info.Max));
            // The field ID is displayed in a spin box like other integers, but the user cannot
            // alter it.
            s->setReadOnly(pitch && std::strcmp(info.Key, "edtFieldID") == 0);
            connect(s, &QSpinBox::valueChanged, this, [report](int v) { report(v); });
            w = s;
            break;
        }
        case K::List: {
            auto* c = new QComboBox(box);
            // The text is translated and the number goes in as item data, so a stored value does
            // not depend on the language or on the position in the list.
            for (const TyufConfigListItem& item : info.Items)
                c->addItem(tx(item.Text), item.Value);
            connect(c, &QComboBox::activated, this, [c, report](int i) { report(c->itemData(i)); });
            w = c;
            break;
        }
        case K::Metres:
        case K::Degrees:
        case K::Real: {
            auto* s = new QDoubleSpinBox(box);
            s->setRange(info.Min, info.Max);
            s->setDecimals(info.Decimals);
            // Plain real numbers move in steps of 0.000001, metres and degrees in steps of 0.1.
            // How finely a value is kept depends on the Decimals of the field.
            s->setSingleStep(info.Kind == K::Real ? 0.000001 : 0.1);
            connect(s, &QDoubleSpinBox::valueChanged, this, [report](double v) { report(v); });
            w = s;
            break;
        }
        }
    }
    w->setObjectName(QLatin1String(info.Key));
    FControls[index].Widget = w;
    FControls[index].Row = box;
    return w;
}

// Looks through the field controls first and then through all child widgets, which also reaches
// controls named by hand, such as "cbProvider". Where a server field and a pitch field share a
// key, the server field wins because it was added earlier. An unknown key gives null.
QWidget* TyufServerConfigDialog::Control(const char* key) const
{
    for (const FieldControl& c : FControls)
        if (c.Widget && c.Widget->objectName() == QLatin1String(key))
            return c.Widget;
    return findChild<QWidget*>(QLatin1String(key));
}

// Passes the value to the table the field belongs to and redraws everything, since one field can
// decide whether other groups, pages or controls are shown.
void TyufServerConfigDialog::edited(const FieldControl& c, const QVariant& value)
{
    if (c.Pitch)
        FEditor.SetPitchShown(c.Field, value);
    else
        FEditor.SetShown(c.Field, value);
    Refresh();
}

// Writes the stored value into the widget, choosing the way by the widget's actual class. It runs
// only inside Refresh, so the signals that setValue, setChecked and setCurrentText send are
// ignored by report.
void TyufServerConfigDialog::showControl(const FieldControl& c)
{
    const QVariant v = c.Pitch ? FEditor.PitchShown(c.Field) : FEditor.Shown(c.Field);
    QWidget* w = c.Widget;
    // Tested first, because FHubPower is also a QComboBox and would otherwise be treated as a list
    // with integer data.
    if (w == FHubPower) {
        // The list is rebuilt each time because power controls can be added, renamed or deleted on
        // their own page.
        const QStringList names = FEditor.HubPowerControlNames();
        FHubPower->clear();
        for (int i = 0; i < names.size(); ++i)
            FHubPower->addItem(names[i], i == 0 ? QString() : names[i]);
        // A name that is no longer in the list gives -1 from findData, and the maximum turns that
        // into entry 0. With three entries, a value matching the last selects 2 and an unknown one
        // selects 0.
        FHubPower->setCurrentIndex(std::max(0, FHubPower->findData(v.toString())));
    } else if (auto* e = qobject_cast<QLineEdit*>(w)) {
        // setText moves the cursor to the end. As each keystroke leads to a refresh, writing only
        // when the text differs keeps the cursor where the user is typing.
        if (e->text() != v.toString())
            e->setText(v.toString());
    } else if (auto* cb = qobject_cast<QCheckBox*>(w)) {
        cb->setChecked(v.toBool());
    } else if (auto* s = qobject_cast<QSpinBox*>(w)) {
        s->setValue(v.toInt());
    } else if (auto* d = qobject_cast<QDoubleSpinBox*>(w)) {
        d->setValue(v.toDouble());
    } else if (auto* l = qobject_cast<QComboBox*>(w)) {
        if (l->isEditable())
            l->setCurrentText(v.toString());
        else
            l->setCurrentIndex(l->findData(v.toInt()));
    } else if (auto* e2 = w->findChild<QLineEdit*>(QStringLiteral("edit"))) {
        if (e2->text() != v.toString())
            e2->setText(v.toString());
    }
}

// ---- general page -----------------------------------------------------------------------------------

void TyufServerConfigDialog::buildDatabaseGroup()
{
    // Fetches the "Database" group by title, so a field of the general page with that group name
    // would be added below these rows.
    QGroupBox* box = group(TyufConfigPage::General, QStringLiteral("Database"), false);
    auto* rows = static_cast<QFormLayout*>(box->layout());
    TyufDatabaseConnectionModel& db = FEditor.Database();
    FProvider = new QComboBox(box);
    FProvider->setObjectName(QStringLiteral("cbProvider"));
    FProvider->setEditable(true);
    FProvider->addItems(db.Providers());
    rows->addRow(tx("Provider"), FProvider);
    // Reacts to typing as well as to picking from the list. The refresh matters because the
    // provider decides whether the server panel or the file panel is visible.
    connect(FProvider, &QComboBox::currentTextChanged, this, [this](const QString& t) {
        if (FRefreshing)
            return;
        FEditor.Database().SetProvider(t);
        Refresh();
    });

    FServerPanel = new QWidget(box);
    auto* server = new QFormLayout(FServerPanel);
    server->setContentsMargins(0, 0, 0, 0);
    FServer = lineEdit({}, false, FServerPanel);
    FCatalog = lineEdit({}, false, FServerPanel);
    FUser = lineEdit({}, false, FServerPanel);
    FPassword = lineEdit({}, true, FServerPanel);
    FPassword->setObjectName(QStringLiteral("edtDatabasePassword"));
    FTrusted = new QCheckBox(tx("Trusted"), FServerPanel);
    server->addRow(tx("Server"), FServer);
    server->addRow(tx("Database"), FCatalog);
    server->addRow(tx("Username"), FUser);
    server->addRow(tx("Password"), FPassword);
    server->addRow(QString(), FTrusted);
    rows->addRow(FServerPanel);
    // These edits only store their text and do not call Refresh. Refresh sets them
    // unconditionally, which would throw the cursor to the end after each key. They need no
    // FRefreshing test because textEdited is not sent for setText.
    connect(FServer, &QLineEdit::textEdited, this, [this](const QString& t) { FEditor.Database().SetServer(t); });
    connect(FCatalog, &QLineEdit::textEdited, this, [this](const QString& t) { FEditor.Database().SetCatalog(t); });
    connect(FUser, &QLineEdit::textEdited, this, [this](const QString& t) { FEditor.Database().SetUsername(t); });
    connect(FPassword, &QLineEdit::textEdited, this, [this](const QString& t) { FEditor.Database().SetPassword(t); });
    connect(FTrusted, &QCheckBox::toggled, this, [this](bool v) {
        if (!FRefreshing)
            FEditor.Database().SetTrusted(v);
    });

    FFilePanel = new QWidget(box);
    auto* file = new QHBoxLayout(FFilePanel);
    file->setContentsMargins(0, 0, 0, 0);
    FDatabaseFile = lineEdit({}, false, FFilePanel);
    auto* browse = new QToolButton(FFilePanel);
    browse->setText(QStringLiteral("..."));
    file->addWidget(new QLabel(tx("Access database file"), FFilePanel));
    file->addWidget(FDatabaseFile, 1);
    file->addWidget(browse);
    rows->addRow(FFilePanel);
    connect(FDatabaseFile, &QLineEdit::textEdited, this, [this](const QString& t) { FEditor.Database().SetDatabaseFile(t); });
    // Unlike typing, browsing changes the value from outside the edit, so a refresh is needed to
    // show it.
    connect(browse, &QToolButton::clicked, this, [this] {
        FEditor.BrowseDatabaseFile();
        Refresh();
    });

    auto* create = new QPushButton(tx("create string"), box);
    rows->addRow(QString(), create);
    // The string made from the fields is stored by FEditor and appears in the combo box below
    // through the refresh.
    connect(create, &QPushButton::clicked, this, [this] {
        FEditor.CreateConnectionString();
        Refresh();
    });
    FConnectionString = new QComboBox(box);
    FConnectionString->setObjectName(QStringLiteral("cbConnectionString"));
    FConnectionString->setEditable(true);
    FConnectionString->setToolTip(tx("If empty a MSAccess 2007 DB connection is used"));
    FConnectionString->addItems(FEditor.ConnectionStrings());
    rows->addRow(tx("Database connecton string"), FConnectionString);
    // Stores a typed or chosen string without redrawing. The test keeps the text that Refresh puts
    // in from being stored again.
    connect(FConnectionString, &QComboBox::currentTextChanged, this, [this](const QString& t) {
        if (!FRefreshing)
            FEditor.Database().SetConnectionString(t);
    });
    auto* test = new QPushButton(tx("Test connection"), box);
    rows->addRow(QString(), test);
    connect(test, &QPushButton::clicked, this, [this] {
        FEditor.TestConnection();
        Refresh();
    });
    FRequestPwd = new QCheckBox(tx("Request database password at startup"), box);
    FRequestPwd->setObjectName(QStringLiteral("cbRequestPwd"));
    rows->addRow(QString(), FRequestPwd);
    connect(FRequestPwd, &QCheckBox::toggled, this, [this](bool v) {
        if (!FRefreshing)
            FEditor.SetRequestPwd(v);
    });
}

// Throws away all frames and builds one for each camera frame of FEditor. It runs once from the
// constructor and then whenever FEditor reports that the frames changed.
void TyufServerConfigDialog::rebuildCameraFrames()
{
    // takeAt hands over the layout item but not its widget, so both are deleted. The stretch at
    // the end has no widget; widget() then returns null, and deleting null does nothing.
    while (QLayoutItem* item = FFramesLayout->takeAt(0)) {
        delete item->widget();
        delete item;
    }
    for (int i = 0; i < FEditor.CameraFrameCount(); ++i) {
        auto* frame = new TyufDomeSettingsFrame(FEditor.CameraFrame(i), FFramesBox);
        frame->setObjectName(QStringLiteral("DomeSettings%1").arg(i));
        FFramesLayout->addWidget(frame);
    }
    // The old stretch went with the other items, so it is added anew to keep the frames to the
    // left.
    FFramesLayout->addStretch(1);
}

void TyufServerConfigDialog::UpdateCameraPosition(std::int32_t cameraIndex)
{
    FEditor.UpdateCameraPosition(cameraIndex);
}

// ---- pitch page -------------------------------------------------------------------------------------

void TyufServerConfigDialog::buildPitchPage()
{
    // Creates the fixed parts of the page: the default pitch settings at the top and, below them,
    // one body that serves all pitches. The field rows are filled in afterwards by
    // addFields(true).
    QWidget* page = Page(TyufConfigPage::Pitch);
    QVBoxLayout* layout = FPageLayouts[QString::number(static_cast<int>(TyufConfigPage::Pitch))];

    FPitchSettings = new QGroupBox(tx("Pitch settings"), page);
    auto* top = new QFormLayout(FPitchSettings);
    auto* addRow = new QWidget(FPitchSettings);
    auto* addLayout = new QHBoxLayout(addRow);
    addLayout->setContentsMargins(0, 0, 0, 0);
    FPitchName = new QLineEdit(addRow);
    FPitchName->setObjectName(QStringLiteral("edtPitchName"));
    auto* add = new QPushButton(tx("Add"), addRow);
    add->setObjectName(QStringLiteral("btnAddPitch"));
    addLayout->addWidget(FPitchName, 1);
    addLayout->addWidget(add);
    top->addRow(tx("Measurement pitch"), addRow);
    FDefaultPitch = new QComboBox(FPitchSettings);
    FDefaultPitch->setObjectName(QStringLiteral("cbDefaultPitch"));
    top->addRow(tx("Select the default measurement pitch"), FDefaultPitch);
    FCanChange = new QCheckBox(tx("Can select other pitch"), FPitchSettings);
    FCanChange->setObjectName(QStringLiteral("cbCanSelectOtherPitch"));
    top->addRow(QString(), FCanChange);
    layout->addWidget(FPitchSettings);
    connect(add, &QPushButton::clicked, this, [this] {
        // The name goes to FEditor as typed, and the edit is cleared whether or not a pitch was
        // added.
        FEditor.AddPitch(FPitchName->text());
        FPitchName->clear();
        Refresh();
    });
    // The pitch is identified by the ID in the item data, because positions shift when pitches are
    // added or removed.
    connect(FDefaultPitch, &QComboBox::activated, this, [this](int i) {
        FEditor.SetDefaultPitchID(FDefaultPitch->itemData(i).toInt());
        Refresh();
    });
    connect(FCanChange, &QCheckBox::toggled, this, [this](bool v) {
        if (FRefreshing)
            return;
        FEditor.SetCanSelectOtherPitch(v);
        Refresh();
    });

    auto* configure = new QGroupBox(tx("Configure Pitch"), page);
    auto* body = new QVBoxLayout(configure);
    // A bare tab bar without pages: selecting a tab only changes which pitch FEditor treats as
    // selected, and the same controls below are then refilled with its values.
    FPitchTabs = new QTabBar(configure);
    FPitchTabs->setObjectName(QStringLiteral("tabsPitches"));
    FPitchTabs->setTabsClosable(true);
    body->addWidget(FPitchTabs);
    FNoPitch = new QLabel(tx("Please add a ") + QStringLiteral("\"") + tx("Measurement pitch") + QStringLiteral("\"") +
                              tx(" to the system"),
                          configure);
    body->addWidget(FNoPitch);
    FPitchBody = new QWidget(configure);
    new QVBoxLayout(FPitchBody);
    body->addWidget(FPitchBody);
    layout->addWidget(configure);
    // This signal also comes when Refresh removes, adds or selects tabs. Without the test,
    // rebuilding the tabs would change the selected pitch in FEditor.
    connect(FPitchTabs, &QTabBar::currentChanged, this, [this](int i) {
        if (FRefreshing)
            return;
        FEditor.SelectTab(i);
        Refresh();
    });
    // The bar does not remove the tab itself. FEditor decides, and Refresh rebuilds the tabs if
    // the list has changed.
    connect(FPitchTabs, &QTabBar::tabCloseRequested, this, [this](int i) {
        FEditor.RemovePitch(i);
        Refresh();
    });
    // The tab's index is not needed, since the first click of the double click has already
    // selected it.
    connect(FPitchTabs, &QTabBar::tabBarDoubleClicked, this, [this](int) {
        FEditor.RenameSelectedPitch();
        Refresh();
    });

    // "Pitch values" first, then the measurement system's page.
    group(TyufConfigPage::Pitch, QStringLiteral("Pitch values"), true);
    FSystemPages = new QStackedWidget(FPitchBody);
    // One page for each result of systemPageOf, 0 to 3, in that order. Each needs a vertical
    // layout, because group() fetches the layout of its host and adds boxes to it.
    for (int i = 0; i < 4; ++i) {
        auto* p = new QWidget(FSystemPages);
        new QVBoxLayout(p);
        FSystemPages->addWidget(p);
    }
    static_cast<QVBoxLayout*>(FPitchBody->layout())->addWidget(FSystemPages);
    FCameraChoices = new QGroupBox(tx("Enabled camera's"), FPitchBody);
    new QVBoxLayout(FCameraChoices);
    FBTSChoices = new QGroupBox(tx("Balltracking server"), FPitchBody);
    new QVBoxLayout(FBTSChoices);
    FPowerStates = new QGroupBox(tx("Powercontrols"), FPitchBody);
    auto* powerLayout = new QVBoxLayout(FPowerStates);
    FPowerStateTable = new QTableWidget(0, 2, FPowerStates);
    FPowerStateTable->setObjectName(QStringLiteral("gridPowerStates"));
    FPowerStateTable->setHorizontalHeaderLabels({tx("Powercontrol name"), tx("State")});
    FPowerStateTable->horizontalHeader()->setStretchLastSection(true);
    powerLayout->addWidget(FPowerStateTable);
    // Added after the system pages, so the cameras, ball tracking servers and power controls stand
    // at the bottom of the body.
    for (QGroupBox* b : {FCameraChoices, FBTSChoices, FPowerStates})
        static_cast<QVBoxLayout*>(FPitchBody->layout())->addWidget(b);
}

void TyufServerConfigDialog::addPitchButtons()
{
    // Adds a button as the last row of an existing pitch group and returns it for connecting. The
    // title must match the one in the field table, or group() would create a separate box.
    auto button = [this](const char* groupName, const char* text, const char* name) {
        QGroupBox* box = group(TyufConfigPage::Pitch, QLatin1String(groupName), true);
        auto* b = new QPushButton(tx(text), box);
        b->setObjectName(QLatin1String(name));
        static_cast<QFormLayout*>(box->layout())->addRow(QString(), b);
        return b;
    };
    connect(button("Remote control Radeve JEP server settings", "Tachymeter", "btnTachymeter"),
            &QPushButton::clicked, this, [this] { tachymeter(); });
    connect(button("ZXY System settings", "Advanced settings", "btnAdvancedSettings"), &QPushButton::clicked,
            this, [this] { advancedSettings(); });
    connect(button("ASI System settings", "Login as other user", "btnLoginOtherUser"), &QPushButton::clicked,
            this, [this] { FEditor.LoginAsOtherUser(); });

}

// Passes the folder and system type of the selected pitch to the import form. Both are read
// through FEditor, so changes not yet saved are included.
void TyufServerConfigDialog::tachymeter()
{
    const int folder = TyufServerConfigEditor::PitchFieldIndex("edtRadeveSettingsDir");
    const int system = TyufServerConfigEditor::PitchFieldIndex("cbSystemType");
    const std::int32_t stations = TyufTachymeterImportForm::Execute(
        this, FEditor.PitchShown(folder).toString(), FEditor.PitchShown(system).toInt() == mstW_LAN, this);
    // Only a positive number of stations replaces the stored one; 0 or less leaves edtBaseStations
    // as it was.
    if (stations > 0)
        FEditor.SetPitchShown(TyufServerConfigEditor::PitchFieldIndex("edtBaseStations"), stations);
    Refresh();
}

void TyufServerConfigDialog::advancedSettings()
{
    // Reads a pitch field by its key. The connection data thus comes from the selected pitch as
    // currently edited, and nothing is written back, so no refresh follows.
    auto shown = [this](const char* key) { return FEditor.PitchShown(TyufServerConfigEditor::PitchFieldIndex(key)); };
    TzxyAdvancedServerSettingsForm::Execute(shown("edtZXYIP").toString(), shown("edtZXYControlPort").toInt(),
                                            shown("edtZXYUser").toString(), shown("edtZXYPassword").toString(), nullptr,
                                            {}, this);
}

// Brings the check boxes and the power state rows in line with the selected pitch. It must run
// with FRefreshing set, as it does from Refresh, because setChecked would otherwise report each
// box as changed by the user.
void TyufServerConfigDialog::refreshPitchChoices()
{
    auto sync = [this](QGroupBox* box, const std::vector<TyufServerConfigEditor::PitchChoice>& choices, bool cameras) {
        QList<QCheckBox*> boxes = box->findChildren<QCheckBox*>(Qt::FindDirectChildrenOnly);
        // The boxes are reused when number and texts agree in order. Going from cameras A, B, C to
        // A, C differs in size, so all boxes are rebuilt with indexes 0 and 1. Two pitches with
        // the same cameras only need new check marks.
        bool same = boxes.size() == static_cast<int>(choices.size());
        for (int i = 0; same && i < boxes.size(); ++i)
            same = boxes[i]->text() == choices[i].Text;
        if (!same) {
            // Deleting the boxes also takes them out of the layout, so the new ones can simply be
            // appended.
            qDeleteAll(boxes);
            boxes.clear();
            for (std::size_t i = 0; i < choices.size(); ++i) {
                auto* c = new QCheckBox(choices[i].Text, box);
                box->layout()->addWidget(c);
                boxes << c;
                // The position i identifies the choice in FEditor. It stays right because a list
                // with other texts or another length gets new boxes and new handlers.
                connect(c, &QCheckBox::toggled, this, [this, i, cameras](bool v) {
                    if (FRefreshing)
                        return;
                    cameras ? FEditor.SetCameraChecked(static_cast<int>(i), v)
                            : FEditor.SetBallTrackingChecked(static_cast<int>(i), v);
                });
            }
        }
        for (std::size_t i = 0; i < choices.size(); ++i)
            boxes[static_cast<int>(i)]->setChecked(choices[i].Checked);
    };
    sync(FCameraChoices, FEditor.CameraChoices(), true);
    sync(FBTSChoices, FEditor.BallTrackingChoices(), false);

    const auto& states = FEditor.PowerStates();
    // Only the number of rows decides about new combo boxes, as their entries are the same in each
    // row. Names and states are written below on each call.
    if (FPowerStateTable->rowCount() != static_cast<int>(states.size())) {
        FPowerStateTable->setRowCount(static_cast<int>(states.size()));
        for (int r = 0; r < FPowerStateTable->rowCount(); ++r) {
            auto* choice = new QComboBox(FPowerStateTable);
            // The state is kept as item data: 1 is on, 0 is off and -1 is not applicable. A state
            // of -1 is therefore found at index 2.
            choice->addItem(tx("On"), 1);
            choice->addItem(tx("Off"), 0);
            choice->addItem(tx("N/A"), -1);
            FPowerStateTable->setCellWidget(r, 1, choice);
            connect(choice, &QComboBox::activated, this, [this, r, choice](int i) {
                FEditor.SetPowerState(r, choice->itemData(i).toInt());
            });
        }
    }
    for (int r = 0; r < static_cast<int>(states.size()); ++r) {
        // setItem takes ownership of the new item and deletes the one it replaces, so nothing
        // piles up over repeated refreshes.
        FPowerStateTable->setItem(r, 0, new QTableWidgetItem(states[r].Name));
        auto* choice = static_cast<QComboBox*>(FPowerStateTable->cellWidget(r, 1));
        choice->setCurrentIndex(choice->findData(states[r].State));
    }
}

// ---- device tables ----------------------------------------------------------------------------------

void TyufServerConfigDialog::buildTables()
{
    // Adds an empty table and a row with Add and Delete below it to the page, and returns the
    // three widgets. It comes after addFields, so the table stands below any field groups of that
    // page.
    auto tableWithButtons = [this](TyufConfigPage page, const QString& name, const QStringList& headers) {
        QVBoxLayout* layout = FPageLayouts[QString::number(static_cast<int>(page))];
        auto* table = new QTableWidget(0, static_cast<int>(headers.size()), Page(page));
        table->setObjectName(name);
        table->setHorizontalHeaderLabels(headers);
        table->horizontalHeader()->setStretchLastSection(true);
        table->setMinimumHeight(200);
        layout->addWidget(table);
        auto* row = new QHBoxLayout;
        auto* add = new QPushButton(tx("Add"), Page(page));
        auto* remove = new QPushButton(tx("Delete"), Page(page));
        row->addWidget(add);
        row->addWidget(remove);
        row->addStretch(1);
        layout->addLayout(row);
        return std::make_tuple(table, add, remove);
    };
    auto [power, addPower, deletePower] = tableWithButtons(
        TyufConfigPage::PowerControl, QStringLiteral("gridPowerControl"),
        {tx("Devicename (Must be unique)"), tx("Hostname (or IP)"), tx("PortNumber"), tx("Admin password"),
         tx("User password"), tx("OV.html")});
    FPowerTable = power;
    FPowerTable->horizontalHeaderItem(5)->setToolTip(tx("ov.html is switching page"));
    connect(addPower, &QPushButton::clicked, this, [this] {
        FEditor.AddPowerControl();
        Refresh();
    });
    connect(deletePower, &QPushButton::clicked, this, [this] {
        // currentRow is -1 when no row is selected, and then nothing happens.
        if (FPowerTable->currentRow() >= 0) {
            // Rows are displayed in sorted order, so the row is translated to a position in
            // FEditor's list. With an order of {2, 0, 1}, deleting row 0 removes entry 2.
            FEditor.DeletePowerControl(FPowerOrder.at(FPowerTable->currentRow()));
            Refresh();
        }
    });
    auto [bts, addBts, deleteBts] = tableWithButtons(
        TyufConfigPage::BallTracking, QStringLiteral("gridBallTracking"),
        {tx("ID"), tx("Description"), tx("IP Address"), tx("PortNr"), tx("Record ball data"), tx("LPP location")});
    FBTSTable = bts;
    connect(addBts, &QPushButton::clicked, this, [this] {
        FEditor.AddBallTrackingServer();
        Refresh();
    });
    connect(deleteBts, &QPushButton::clicked, this, [this] {
        if (FBTSTable->currentRow() >= 0) {
            // This table keeps FEditor's own order, so the row number is the entry's index.
            FEditor.DeleteBallTrackingServer(FBTSTable->currentRow());
            Refresh();
        }
    });
}

// Creates the cell widgets when the number of entries changes and writes the values on each call.
// Its spin box and check box handlers depend on FRefreshing being set meanwhile, which Refresh
// takes care of.
void TyufServerConfigDialog::refreshTables()
{
    const auto& power = FEditor.PowerControls();
    if (FPowerTable->rowCount() != static_cast<int>(power.size())) {
        // Re-sorted only when rows come or go, so a name being typed keeps its row.
        FPowerOrder = FEditor.PowerControlOrder();
        FPowerTable->setRowCount(static_cast<int>(power.size()));
        for (int r = 0; r < FPowerTable->rowCount(); ++r) {
            // Copies the entry, changes one field and stores the copy, so the other columns keep
            // their present values. The position is looked up in FPowerOrder at the time of the
            // edit, and at() throws if the row no longer exists.
            auto edit = [this, r](auto change) {
                TyufPowerControlRow row = FEditor.PowerControls().at(FPowerOrder.at(r));
                change(row);
                FEditor.SetPowerControl(FPowerOrder.at(r), row);
            };
            auto* name = lineEdit({}, false, FPowerTable);
            auto* host = lineEdit({}, false, FPowerTable);
            auto* outlet = new QSpinBox(FPowerTable);
            outlet->setRange(1, 4);
            auto* admin = lineEdit({}, true, FPowerTable);
            auto* user = lineEdit({}, true, FPowerTable);
            auto* ov = new QCheckBox(FPowerTable);
            const QList<QWidget*> cells{name, host, outlet, admin, user, ov};
            for (int c = 0; c < cells.size(); ++c)
                FPowerTable->setCellWidget(r, c, cells[c]);
            // Typing stores the text without a refresh. Other places that show the device name,
            // such as the hub list, pick it up at the next one.
            connect(name, &QLineEdit::textEdited, this, [edit](const QString& t) { edit([&](auto& x) { x.DeviceName = t; }); });
            connect(host, &QLineEdit::textEdited, this, [edit](const QString& t) { edit([&](auto& x) { x.IPAddress = t; }); });
            connect(outlet, &QSpinBox::valueChanged, this, [this, edit](int v) {
                if (!FRefreshing)
                    edit([&](auto& x) { x.PortNumber = v; });
            });
            connect(admin, &QLineEdit::textEdited, this, [edit](const QString& t) { edit([&](auto& x) { x.AdminPassword = t; }); });
            connect(user, &QLineEdit::textEdited, this, [edit](const QString& t) { edit([&](auto& x) { x.UserPassword = t; }); });
            connect(ov, &QCheckBox::toggled, this, [this, edit](bool v) {
                if (!FRefreshing)
                    edit([&](auto& x) { x.UseOVhtml = v; });
            });
        }
    }
    for (int r = 0; r < static_cast<int>(power.size()); ++r) {
        // Table row and list position differ here as well, so the entry is fetched through
        // FPowerOrder.
        const TyufPowerControlRow& p = power[FPowerOrder.at(r)];
        auto setText = [&](int c, const QString& t) {
            auto* e = static_cast<QLineEdit*>(FPowerTable->cellWidget(r, c));
            if (e->text() != t)
                e->setText(t);
        };
        setText(0, p.DeviceName);
        setText(1, p.IPAddress);
        static_cast<QSpinBox*>(FPowerTable->cellWidget(r, 2))->setValue(p.PortNumber);
        setText(3, p.AdminPassword);
        setText(4, p.UserPassword);
        static_cast<QCheckBox*>(FPowerTable->cellWidget(r, 5))->setChecked(p.UseOVhtml);
    }

    const auto& bts = FEditor.BallTrackingServers();
    if (FBTSTable->rowCount() != static_cast<int>(bts.size())) {
        FBTSTable->setRowCount(static_cast<int>(bts.size()));
        for (int r = 0; r < FBTSTable->rowCount(); ++r) {
            // Same copy, change and store as for the power controls, but with the row used
            // directly as the index.
            auto edit = [this, r](auto change) {
                TyufBallTrackingRow row = FEditor.BallTrackingServers().at(r);
                change(row);
                FEditor.SetBallTrackingServer(r, row);
            };
            auto* id = new QSpinBox(FBTSTable);
            id->setRange(0, 255);
            auto* description = lineEdit({}, false, FBTSTable);
            auto* address = lineEdit({}, false, FBTSTable);
            auto* port = new QSpinBox(FBTSTable);
            port->setRange(0, 65535);
            auto* record = new QCheckBox(FBTSTable);
            // The last column needs an edit and a browse button in one cell, so both sit in a
            // small container widget.
            auto* lpp = new QWidget(FBTSTable);
            auto* h = new QHBoxLayout(lpp);
            h->setContentsMargins(0, 0, 0, 0);
            auto* lppEdit = lineEdit({}, false, lpp);
            auto* lppButton = new QToolButton(lpp);
            lppButton->setText(QStringLiteral("..."));
            h->addWidget(lppEdit, 1);
            h->addWidget(lppButton);
            const QList<QWidget*> cells{id, description, address, port, record, lpp};
            for (int c = 0; c < cells.size(); ++c)
                FBTSTable->setCellWidget(r, c, cells[c]);
            connect(id, &QSpinBox::valueChanged, this, [this, edit](int v) {
                if (!FRefreshing)
                    edit([&](auto& x) { x.ID = v; });
            });
            connect(description, &QLineEdit::textEdited, this, [edit](const QString& t) { edit([&](auto& x) { x.Description = t; }); });
            connect(address, &QLineEdit::textEdited, this, [edit](const QString& t) { edit([&](auto& x) { x.IPAddress = t; }); });
            connect(port, &QSpinBox::valueChanged, this, [this, edit](int v) {
                if (!FRefreshing)
                    edit([&](auto& x) { x.PortNr = v; });
            });
            connect(record, &QCheckBox::toggled, this, [this, edit](bool v) {
                if (!FRefreshing)
                    edit([&](auto& x) { x.RecordBallData = v; });
            });
            connect(lppEdit, &QLineEdit::textEdited, this, [edit](const QString& t) { edit([&](auto& x) { x.LPPLocation = t; }); });
            connect(lppButton, &QToolButton::clicked, this, [this, r] {
                FEditor.BrowseLPPLocation(r);
                Refresh();
            });
        }
    }
    for (int r = 0; r < static_cast<int>(bts.size()); ++r) {
        const TyufBallTrackingRow& b = bts[r];
        static_cast<QSpinBox*>(FBTSTable->cellWidget(r, 0))->setValue(b.ID);
        auto setText = [](QLineEdit* e, const QString& t) {
            if (e->text() != t)
                e->setText(t);
        };
        setText(static_cast<QLineEdit*>(FBTSTable->cellWidget(r, 1)), b.Description);
        setText(static_cast<QLineEdit*>(FBTSTable->cellWidget(r, 2)), b.IPAddress);
        static_cast<QSpinBox*>(FBTSTable->cellWidget(r, 3))->setValue(b.PortNr);
        static_cast<QCheckBox*>(FBTSTable->cellWidget(r, 4))->setChecked(b.RecordBallData);
        // The cell holds the container, so its only line edit is searched for instead of being
        // cast directly.
        setText(FBTSTable->cellWidget(r, 5)->findChild<QLineEdit*>(), b.LPPLocation);
    }
}

// ---- redraw and closing -------------------------------------------------------------------------------

void TyufServerConfigDialog::Refresh()
{
    // Handlers call Refresh freely, and widget changes below can set off such handlers. A nested
    // call returns here, as the outer one is already writing the whole state.
    if (FRefreshing)
        return;
    FRefreshing = true;
    for (const FieldControl& c : FControls)
        showControl(c);

    // Pages and groups.
    for (int p = 0; p < static_cast<int>(FPageWidgets.size()); ++p)
        FPages->setTabVisible(p, FEditor.PageVisible(static_cast<TyufConfigPage>(p)));
    for (auto& [key, box] : FGroups) {
        // Keys from 100 up are pitch groups. Three of them and the connected systems are handled
        // by name below, and those on system pages follow the page shown by the stack.
        if (key.first >= 100)
            continue;
        box->setVisible(FEditor.GroupVisible(key.second));
    }
    // Returns null when no shown field created the group, so the callers test the result before
    // using it.
    auto pitchGroup = [this](const char* name) {
        const auto it = FGroups.find({static_cast<int>(TyufConfigPage::Pitch) + 100, QLatin1String(name)});
        return it == FGroups.end() ? nullptr : it->second;
    };
    for (const char* name : {"On field border", "Measurement border", "GPS Coordinates"})
        if (QGroupBox* g = pitchGroup(name))
            g->setVisible(FEditor.PitchPanelsVisible());
    if (QGroupBox* g = pitchGroup("Connected systems"))
        g->setVisible(FEditor.PitchConnectedSystemsVisible());

    // Database group.
    TyufDatabaseConnectionModel& db = FEditor.Database();
    // Setting the text unconditionally would disturb the cursor, since each typed character of the
    // provider leads back here.
    if (FProvider->currentText() != db.Provider())
        FProvider->setCurrentText(db.Provider());
    FServerPanel->setVisible(!db.FilePanelShown());
    FFilePanel->setVisible(db.FilePanelShown());
    FServer->setText(db.Server());
    FCatalog->setText(db.Catalog());
    FUser->setText(db.Username());
    FPassword->setText(db.Password());
    FTrusted->setChecked(db.Trusted());
    FDatabaseFile->setText(db.DatabaseFile());
    if (FConnectionString->currentText() != db.ConnectionString())
        FConnectionString->setCurrentText(db.ConnectionString());
    FRequestPwd->setChecked(FEditor.RequestPwd());
    FCameraCount->setValue(FEditor.NumberOfCameras());
    FSelectionRequired->setChecked(FEditor.SelectionRequired());
    // The choice only has a use with remote control enabled. It is greyed out otherwise but keeps
    // its check mark.
    FSelectionRequired->setEnabled(FEditor.Value(TyufServerConfigEditor::FieldIndex("cbEnableRemoteControl")).toBool());
    FFieldDefinition->setCurrentIndex(FEditor.FieldDefinitionIndex());

    // Pitch page.
    FPitchSettings->setVisible(FEditor.SelectionRequired());
    FCanChange->setChecked(FEditor.CanSelectOtherPitch());
    // Refilled each time because pitches can be added, renamed or removed. The selection is then
    // restored by ID; an ID that is not in the list gives -1 and leaves the box blank.
    FDefaultPitch->clear();
    for (const auto& [name, id] : FEditor.DefaultItems())
        FDefaultPitch->addItem(name, id);
    FDefaultPitch->setCurrentIndex(FDefaultPitch->findData(FEditor.DefaultPitchID()));
    const auto& tabs = FEditor.Tabs();
    // Compares captions as well as the count, so a renamed pitch is noticed although the number of
    // tabs stays the same. Unchanged tabs are left alone, which avoids rebuilding the bar on each
    // keystroke in a field.
    bool sameTabs = FPitchTabs->count() == static_cast<int>(tabs.size());
    for (int i = 0; sameTabs && i < FPitchTabs->count(); ++i)
        sameTabs = FPitchTabs->tabText(i) == tabs[i].Caption;
    if (!sameTabs) {
        while (FPitchTabs->count() > 0)
            FPitchTabs->removeTab(0);
        for (const auto& t : tabs)
            FPitchTabs->addTab(t.Caption);
    }
    // Needed even if the tabs were kept, because FEditor may have moved the selection, and a
    // rebuilt bar would otherwise stay on its first tab.
    FPitchTabs->setCurrentIndex(FEditor.SelectedTab());
    FPitchTabs->setVisible(!tabs.empty() && FEditor.PitchTabsVisible());
    // Either the hint to add a pitch or the body is visible, never both.
    FNoPitch->setVisible(tabs.empty());
    FPitchBody->setVisible(!tabs.empty());
    FSystemPages->setCurrentIndex(FEditor.SystemPage());
    refreshPitchChoices();
    FCameraChoices->setVisible(FEditor.NumberOfCameras() != 0);
    FBTSChoices->setVisible(FEditor.PitchPanelsVisible() && !FEditor.BallTrackingChoices().empty());
    FPowerStates->setVisible(FEditor.PowerStatesVisible());

    refreshTables();
    // Reset only after the tables are done, as their widgets also send signals while being filled.
    // From here on, widget signals count as user edits again.
    FRefreshing = false;
}

// Reached through the OK button; Cancel goes to reject, which does not save. An exception from
// Save is shown as an error message, with its text read as UTF-8, and does not leave this slot.
void TyufServerConfigDialog::accept()
{
    try {
        FEditor.Save();
    } catch (const std::exception& e) {
        UserInteraction().ShowMessage(umkError, QString::fromUtf8(e.what()));
    }
    QDialog::accept();
}

} // namespace yuf
