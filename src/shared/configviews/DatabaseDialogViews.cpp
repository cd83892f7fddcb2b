/*
 * Two modal dialogs, one picking a stored database connection and one editing a connection's
 * settings, each a thin layer over a model object that holds the data and makes the decisions.
 * Widgets pass user input to the model and are then redrawn from it, so the model's values win
 * over what is on screen. The static Execute methods build a dialog, run it and reduce the outcome
 * to mrOk or another modal result. The last two functions wrap the connection dialog as a callback
 * and choose between it and a headless one, depending on whether the process can show windows.
 */
#include "shared/configviews/DatabaseDialogViews.h"

#include "shared/config/HeadlessConnection.h"
#include "shared/db/ConnectionStrings.h"
#include "shared/db/Database.h"

#include <QApplication>
#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QFileDialog>
#include <QFileInfo>
#include <QFormLayout>
#include <QGroupBox>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QRadioButton>
#include <QScreen>
#include <QTimer>
#include <QVBoxLayout>

namespace yuf {

// ---- selection ---------------------------------------------------------------------------------

TdlgSelectDatabase::TdlgSelectDatabase(TyufDatabaseConnectionStrings& list, const QString& config, QWidget* parent)
    : QDialog(parent, Qt::Tool | Qt::WindowStaysOnTopHint)
    , FModel(std::make_unique<TyufSelectDatabaseModel>(list, config))
{
    setWindowTitle(FModel->Caption());
    auto* layout = new QVBoxLayout(this);
    cbRadioGroup = new QGroupBox(DialogText("Select database connection"), this);
    auto* radios = new QVBoxLayout(cbRadioGroup);
    FButtons = new QButtonGroup(this);
    const auto& items = FModel->Items();
    // The button id is the item's index in the model, so the id from a click can go straight to
    // Select. If SelectedIndex matches no item, no button starts out checked.
    for (int i = 0; i < static_cast<int>(items.size()); ++i) {
        auto* rb = new QRadioButton(items[static_cast<std::size_t>(i)].Caption, cbRadioGroup);
        FButtons->addButton(rb, i);
        radios->addWidget(rb);
        rb->setChecked(i == FModel->SelectedIndex());
    }
    // idClicked reports user clicks only, so the setChecked calls above never reach Select.
    connect(FButtons, &QButtonGroup::idClicked, this, [this](int id) { FModel->Select(id); });
    layout->addWidget(cbRadioGroup);

    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    btnOK = new QPushButton(FModel->OkCaption(), this);
    btnOK->setDefault(true);
    btnCancel = new QPushButton(DialogText("Cancel"), this);
    connect(btnOK, &QPushButton::clicked, this, [this] { done(mrOk); });
    connect(btnCancel, &QPushButton::clicked, this, [this] { done(mrCancel); });
    buttons->addWidget(btnOK);
    buttons->addWidget(btnCancel);
    layout->addLayout(buttons);

    // One tick per second, started only if the model wants a countdown. The timer must exist even
    // when it is not started, because done() stops it unconditionally.
    Timer1 = new QTimer(this);
    Timer1->setInterval(1000);
    connect(Timer1, &QTimer::timeout, this, &TdlgSelectDatabase::Tick);
    if (FModel->TimerRunning())
        Timer1->start();
}

TdlgSelectDatabase::~TdlgSelectDatabase() = default;

void TdlgSelectDatabase::Tick()
{
    // The model advances first, so the caption read next already reflects this tick. mrNone means
    // keep waiting; another result closes the dialog as if a button had been pressed.
    const TyufModalResult r = FModel->Tick();
    btnOK->setText(FModel->OkCaption());
    if (r != mrNone)
        done(r);
}

// Common exit for the buttons, the timer, Escape and the window's close box, since QDialog routes
// its own reject through this virtual method. Anything other than mrOk becomes mrCancel before the
// model sees it, and the model's Finish has the last word on the result.
void TdlgSelectDatabase::done(int r)
{
    Timer1->stop();
    FResult = FModel->Finish(r == mrOk ? mrOk : mrCancel);
    QDialog::done(FResult);
}

TyufModalResult TdlgSelectDatabase::Execute(TyufDatabaseConnectionStrings& list, const QString& config)
{
    TdlgSelectDatabase dlg(list, config, QApplication::activeWindow());
    dlg.exec();
    return dlg.Result();
}

// ---- connection --------------------------------------------------------------------------------

TdlgDatabaseConnection::TdlgDatabaseConnection(TyufDatabase& database, const QString& config,
                                               const QString& configFolder,
                                               TyufDatabaseConnectionModel::MessageSink messages, QWidget* parent)
    : QDialog(parent)
{
    // The fallback sink captures this dialog, so it must not be called after the dialog is gone.
    // It has to be set before the model is built, because the model takes ownership of it. The
    // title is read when a message appears, not here.
    if (!messages)
        messages = [this](const QString& text) { QMessageBox::information(this, windowTitle(), text); };
    FModel = std::make_unique<TyufDatabaseConnectionModel>(database, config, configFolder, std::move(messages));
    setWindowTitle(FModel->Caption());
    setWindowFlag(Qt::WindowContextHelpButtonHint, false);

    auto* layout = new QVBoxLayout(this);
    auto* group = new QGroupBox(DialogText("Database"), this);
    auto* form = new QFormLayout(group);

    cbxDatabaseProvider = new QComboBox(group);
    cbxDatabaseProvider->addItems(FModel->Providers());
    form->addRow(DialogText("Provider"), cbxDatabaseProvider);

    auto* connRow = new QHBoxLayout;
    edtDatabaseConnectionString = new QComboBox(group);
    edtDatabaseConnectionString->setEditable(true);
    edtDatabaseConnectionString->setMinimumWidth(360);
    edtDatabaseConnectionString->setToolTip(DialogText("If empty a MSAccess 2007 DB connection is used"));
    btnCreateDBConnStr = new QPushButton(DialogText("create string"), group);
    connRow->addWidget(edtDatabaseConnectionString, 1);
    connRow->addWidget(btnCreateDBConnStr);
    form->addRow(DialogText("Database connecton string"), connRow);

    pnlDatabaseSQL = new QWidget(group);
    auto* sql = new QFormLayout(pnlDatabaseSQL);
    sql->setContentsMargins(0, 0, 0, 0);
    edtDatabaseServer = new QLineEdit(pnlDatabaseSQL);
    edtDatabaseCatalog = new QLineEdit(pnlDatabaseSQL);
    cbxDatabaseTrusted = new QCheckBox(DialogText("Trusted"), pnlDatabaseSQL);
    edtDatabaseUsername = new QLineEdit(pnlDatabaseSQL);
    edtDatabasePassword = new QLineEdit(pnlDatabaseSQL);
    edtDatabasePassword->setEchoMode(QLineEdit::Password);
    sql->addRow(DialogText("Server"), edtDatabaseServer);
    sql->addRow(DialogText("Database"), edtDatabaseCatalog);
    sql->addRow(QString(), cbxDatabaseTrusted);
    sql->addRow(DialogText("Username"), edtDatabaseUsername);
    sql->addRow(DialogText("Password"), edtDatabasePassword);
    form->addRow(pnlDatabaseSQL);

    pnlDatabaseAccess = new QWidget(group);
    auto* access = new QHBoxLayout(pnlDatabaseAccess);
    access->setContentsMargins(0, 0, 0, 0);
    edtDatabaseAccess = new QLineEdit(pnlDatabaseAccess);
    auto* browseButton = new QPushButton(QStringLiteral("..."), pnlDatabaseAccess);
    access->addWidget(new QLabel(DialogText("Access database file"), pnlDatabaseAccess));
    access->addWidget(edtDatabaseAccess, 1);
    access->addWidget(browseButton);
    form->addRow(pnlDatabaseAccess);
    layout->addWidget(group);

    auto* buttons = new QHBoxLayout;
    btnDBTest = new QPushButton(DialogText("Test connection"), this);
    btnOK = new QPushButton(DialogText("OK"), this);
    btnOK->setDefault(true);
    btnCancel = new QPushButton(DialogText("Cancel"), this);
    buttons->addWidget(btnDBTest);
    buttons->addStretch();
    buttons->addWidget(btnOK);
    buttons->addWidget(btnCancel);
    layout->addLayout(buttons);

    // Filling the widgets before the signals are connected keeps this first load from counting as
    // a provider change. Later loads rely on FUpdating for that.
    fromModel();

    connect(cbxDatabaseProvider, &QComboBox::currentTextChanged, this, [this] {
        if (!FUpdating)
            providerChanged();
    });
    connect(browseButton, &QPushButton::clicked, this, [this] { browse(); });
    connect(btnCreateDBConnStr, &QPushButton::clicked, this, [this] { CreateString(); });
    connect(btnDBTest, &QPushButton::clicked, this, [this] { TestConnection(); });
    connect(btnOK, &QPushButton::clicked, this, [this] { Accept(); });
    connect(btnCancel, &QPushButton::clicked, this, [this] { done(mrCancel); });
}

TdlgDatabaseConnection::~TdlgDatabaseConnection() = default;

// Copies the edit fields into the model but leaves out the provider. Callers that need the
// provider set it themselves after this call.
void TdlgDatabaseConnection::toModel()
{
    FModel->SetConnectionString(edtDatabaseConnectionString->currentText());
    FModel->SetServer(edtDatabaseServer->text());
    FModel->SetCatalog(edtDatabaseCatalog->text());
    FModel->SetTrusted(cbxDatabaseTrusted->isChecked());
    FModel->SetUsername(edtDatabaseUsername->text());
    FModel->SetPassword(edtDatabasePassword->text());
    FModel->SetDatabaseFile(edtDatabaseAccess->text());
}

void TdlgDatabaseConnection::fromModel()
{
    // Changing the combo box below emits currentTextChanged; without this flag providerChanged
    // would run again in the middle of the refresh.
    FUpdating = true;
    const QString provider = FModel->Provider();
    // A configured provider absent from the list is appended so it can still be shown and kept.
    // findText is case sensitive, so a name differing only in case gets its own entry. An empty
    // provider that is not listed gives index -1, meaning no selection.
    if (!provider.isEmpty() && cbxDatabaseProvider->findText(provider) < 0)
        cbxDatabaseProvider->addItem(provider);
    cbxDatabaseProvider->setCurrentIndex(cbxDatabaseProvider->findText(provider));
    edtDatabaseConnectionString->setEditText(FModel->ConnectionString());
    edtDatabaseServer->setText(FModel->Server());
    edtDatabaseCatalog->setText(FModel->Catalog());
    cbxDatabaseTrusted->setChecked(FModel->Trusted());
    edtDatabaseUsername->setText(FModel->Username());
    edtDatabasePassword->setText(FModel->Password());
    edtDatabaseAccess->setText(FModel->DatabaseFile());
    // Exactly one of the two panels is visible, as decided by the model.
    pnlDatabaseAccess->setVisible(FModel->FilePanelShown());
    pnlDatabaseSQL->setVisible(!FModel->FilePanelShown());
    FUpdating = false;
}

void TdlgDatabaseConnection::providerChanged()
{
    // Typed text must be saved before the provider switches, or the fromModel call would overwrite
    // it with older model values.
    toModel();
    FModel->SetProvider(cbxDatabaseProvider->currentText());
    fromModel();
}

void TdlgDatabaseConnection::browse()
{
    toModel();
    // The model suggests folder, name and filter from the fields just stored. Cancelling the file
    // dialog returns an empty string, and the current file is then left alone.
    const auto start = FModel->Browse();
    const QString chosen = QFileDialog::getOpenFileName(this, QString(), start.Folder + QLatin1Char('/') + start.FileName,
                                                        start.Filter);
    if (!chosen.isEmpty()) {
        FModel->SetDatabaseFile(chosen);
        fromModel();
    }
}

void TdlgDatabaseConnection::CreateString()
{
    toModel();
    FModel->SetProvider(cbxDatabaseProvider->currentText());
    FModel->CreateString();
    fromModel();
}

void TdlgDatabaseConnection::TestConnection()
{
    toModel();
    FModel->TestConnection(true);
    // Shows any values the model changed during the test.
    fromModel();
}

void TdlgDatabaseConnection::Accept()
{
    toModel();
    // Override cursors form a stack, so this push needs the matching restore once Ok returns. If
    // Ok returns false, the dialog stays open with the fields refreshed from the model.
    QApplication::setOverrideCursor(Qt::WaitCursor);
    const bool ok = FModel->Ok();
    QApplication::restoreOverrideCursor();
    fromModel();
    if (ok)
        done(mrOk);
}

TyufModalResult TdlgDatabaseConnection::Execute(TyufDatabase& database, const QString& config)
{
    // The configuration folder is the directory of the config file: "/data/app.ini" gives "/data".
    TdlgDatabaseConnection dlg(database, config, QFileInfo(config).absolutePath());
    // Centres the dialog on the primary screen's usable area. With an area of 1920 by 1040 at the
    // origin and a dialog rect of 640 by 480, the centres are (959, 519) and (319, 239), so it
    // moves to (640, 280).
    if (const QScreen* screen = QGuiApplication::primaryScreen())
        dlg.move(screen->availableGeometry().center() - dlg.rect().center());
    return dlg.exec() == mrOk ? mrOk : mrCancel;
}

TyufAskForConnection MakeDialogConnectionAsker()
{
    return [](TyufDatabase& database, const QString& iniFileName) {
        return TdlgDatabaseConnection::Execute(database, iniFileName) == mrOk;
    };
}

TyufAskForConnection ConnectionAskerForThisProcess()
{
    // Widgets need a QApplication; the cast gives null for a plain core or GUI application, and
    // also when no application object exists.
    const bool widgets = qobject_cast<QApplication*>(QCoreApplication::instance()) != nullptr;
    const QString platform = QGuiApplication::platformName();
    // The offscreen and minimal platforms show nothing to a user, so a modal dialog there would
    // wait for input that cannot come.
    if (widgets && platform != QLatin1String("offscreen") && platform != QLatin1String("minimal"))
        return MakeDialogConnectionAsker();
    return MakeHeadlessConnectionAsker();
}

} // namespace yuf
