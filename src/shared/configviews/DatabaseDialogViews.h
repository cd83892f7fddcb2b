#pragma once
// The two database dialogs of the start-up as thin widgets over the models of
// shared/config/DatabaseDialogs.h, and the connection step that shows the connection dialog.

#include "shared/config/ConfigServices.h"
#include "shared/config/DatabaseDialogs.h"

#include <QDialog>

#include <functional>
#include <memory>

class QButtonGroup;
class QCheckBox;
class QComboBox;
class QGroupBox;
class QLineEdit;
class QPushButton;
class QTimer;
class QWidget;

namespace yuf {

class TyufDatabase;
class TyufDatabaseConnectionStrings;

// "Select database to connect": one radio button per named connection; OK counts down from 10
// and closes the dialog by itself.
class TdlgSelectDatabase : public QDialog {
    Q_OBJECT
public:
    TdlgSelectDatabase(TyufDatabaseConnectionStrings& list, const QString& config, QWidget* parent = nullptr);
    ~TdlgSelectDatabase() override;

    // Shows the dialog modally; mrOk (the chosen connection is then current) or mrCancel.
    static TyufModalResult Execute(TyufDatabaseConnectionStrings& list, const QString& config);

    TyufSelectDatabaseModel& Model() { return *FModel; }
    QPushButton* OkButton() const { return btnOK; }
    // One second of the countdown (the dialog's timer calls it).
    void Tick();
    // The dialog's result as the model knows it (after it closed).
    TyufModalResult Result() const { return FResult; }

    void done(int r) override;

private:
    std::unique_ptr<TyufSelectDatabaseModel> FModel;
    QGroupBox* cbRadioGroup = nullptr;
    QButtonGroup* FButtons = nullptr;
    QPushButton* btnOK = nullptr;
    QPushButton* btnCancel = nullptr;
    QTimer* Timer1 = nullptr;
    TyufModalResult FResult = mrNone;
};

// "Make database connection": provider, connection string and the fields of a server or a
// database file; "create string", "Test connection", OK and Cancel.
class TdlgDatabaseConnection : public QDialog {
    Q_OBJECT
public:
    // Messages go to message boxes unless `messages` takes them.
    TdlgDatabaseConnection(TyufDatabase& database, const QString& config, const QString& configFolder,
                           TyufDatabaseConnectionModel::MessageSink messages = {}, QWidget* parent = nullptr);
    ~TdlgDatabaseConnection() override;

    // Shows the dialog modally for `database`; mrOk once the database was initialised with the
    // chosen string, mrCancel otherwise. The default database file is proposed in the folder of
    // `config` (the configuration file).
    static TyufModalResult Execute(TyufDatabase& database, const QString& config);

    TyufDatabaseConnectionModel& Model() { return *FModel; }
    QWidget* DatabasePanel() const { return pnlDatabaseSQL; }
    QComboBox* ProviderBox() const { return cbxDatabaseProvider; }
    QWidget* FilePanel() const { return pnlDatabaseAccess; }

    // The actions of the buttons.
    void CreateString();
    void TestConnection();
    void Accept();

private:
    void toModel();
    void fromModel();
    void providerChanged();
    void browse();

    std::unique_ptr<TyufDatabaseConnectionModel> FModel;
    QComboBox* cbxDatabaseProvider = nullptr;
    QComboBox* edtDatabaseConnectionString = nullptr;
    QPushButton* btnCreateDBConnStr = nullptr;
    QWidget* pnlDatabaseSQL = nullptr;
    QLineEdit* edtDatabaseServer = nullptr;
    QLineEdit* edtDatabaseCatalog = nullptr;
    QCheckBox* cbxDatabaseTrusted = nullptr;
    QLineEdit* edtDatabaseUsername = nullptr;
    QLineEdit* edtDatabasePassword = nullptr;
    QWidget* pnlDatabaseAccess = nullptr;
    QLineEdit* edtDatabaseAccess = nullptr;
    QPushButton* btnDBTest = nullptr;
    QPushButton* btnOK = nullptr;
    QPushButton* btnCancel = nullptr;
    bool FUpdating = false;
};

// The connection step of the start-up that shows the connection dialog.
TyufAskForConnection MakeDialogConnectionAsker();
// The dialog step when this process shows windows (a QApplication on a real display), the
// headless step otherwise (see HeadlessConnection.h).
TyufAskForConnection ConnectionAskerForThisProcess();

} // namespace yuf
