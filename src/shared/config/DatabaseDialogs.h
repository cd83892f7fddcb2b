#pragma once
// What the two database dialogs of the start-up decide, without any widget: the views in
// shared/configviews only show these models and pass the operator's actions on.
//
// TyufSelectDatabaseModel: "Select database to connect" lists the named connections, preselects
// the current one and, when one is selected, closes itself with OK after a 10-second countdown
// shown on the OK button ("OK 10", "OK 9", ...). The countdown goes on while the operator
// changes the choice.
//
// TyufDatabaseConnectionModel: "Make database connection" composes a connection string from a
// provider and its fields (an SQLite file for the Access providers, a server for the others),
// tests it on a connection of its own and finally initialises the given database with it. A
// missing database file is created with the full schema when the dialog starts with, composes or
// tests it.

#include <QString>
#include <QStringList>

#include <functional>
#include <vector>

namespace yuf {

class TyufDatabase;
class TyufDatabaseConnectionStrings;

// The dialog's result, as the dialogs return it.
enum TyufModalResult { mrNone = 0, mrOk = 1, mrCancel = 2 };

// Interface texts pass through the translation of the interface.
QString DialogText(const char* text);

class TyufSelectDatabaseModel {
public:
    static constexpr int cTimeoutSeconds = 10;

    struct Item {
        QString Caption; // the connection's description
        int ID = 0;
    };

    // Fills the items from the list; the item of the (last) current entry is selected, and then
    // the countdown runs.
    TyufSelectDatabaseModel(TyufDatabaseConnectionStrings& list, const QString& config);

    QString Caption() const { return FCaption; }
    const std::vector<Item>& Items() const { return FItems; }
    int SelectedIndex() const { return FSelected; }
    void Select(int index);
    // Whether the one-second timer runs.
    bool TimerRunning() const { return FTimerRunning; }
    int TimeoutCounter() const { return FTimeoutCounter; }
    // "OK" followed by the seconds left while the countdown runs, else "OK".
    QString OkCaption() const;

    // One second passed. Returns the result when the countdown closes the dialog (OK with a
    // selection, Cancel without), mrNone otherwise.
    TyufModalResult Tick();
    // The dialog closed with `result`: with OK the selected connection becomes the list's
    // current one. Returns the result.
    TyufModalResult Finish(TyufModalResult result);

private:
    TyufDatabaseConnectionStrings& FList;
    QString FCaption;
    std::vector<Item> FItems;
    int FSelected = -1;
    int FTimeoutCounter = 0;
    bool FTimerRunning = false;
};

class TyufDatabaseConnectionModel {
public:
    // Messages to the operator ("Connected successfull", "Not connected: ..."); the view shows
    // them in a message box, tests collect them.
    using MessageSink = std::function<void(const QString&)>;

    // What the file dialog of the database file starts with.
    struct BrowseStart {
        QString Folder;
        QString FileName;
        QString Filter; // Qt form: "Access database (*.accdb)"
    };

    // `configFolder` is the folder of the configuration file: the default database file is
    // proposed there.
    TyufDatabaseConnectionModel(TyufDatabase& database, const QString& config, const QString& configFolder,
                                MessageSink messages = {});

    QString Caption() const { return FCaption; }

    // Fields of the form.
    const QStringList& Providers() const { return FProviders; }
    QString Provider() const { return FProvider; }
    void SetProvider(const QString& v); // runs the provider rule
    QString ConnectionString() const { return FConnectionString; }
    void SetConnectionString(const QString& v) { FConnectionString = v; }
    QString Server() const { return FServer; }
    void SetServer(const QString& v) { FServer = v; }
    QString Catalog() const { return FCatalog; }
    void SetCatalog(const QString& v) { FCatalog = v; }
    bool Trusted() const { return FTrusted; }
    void SetTrusted(bool v) { FTrusted = v; }
    QString Username() const { return FUsername; }
    void SetUsername(const QString& v) { FUsername = v; }
    QString Password() const { return FPassword; }
    void SetPassword(const QString& v) { FPassword = v; }
    QString DatabaseFile() const { return FDatabaseFile; }
    void SetDatabaseFile(const QString& v) { FDatabaseFile = v; }
    // Which panel shows: the database file (providers beginning with "Microsoft") or the server.
    bool FilePanelShown() const { return FFilePanel; }

    // Where the file dialog of the database file opens.
    BrowseStart Browse() const;
    // "create string": composes the connection string from the fields and tests it.
    void CreateString();
    // "Test connection".
    bool TestConnection(bool showMessage);
    // "OK": tests, then initialises the database with the string; true when the dialog may
    // close with OK.
    bool Ok();

private:
    void providerChanged();
    void ensureDatabaseFile(const QString& path);
    bool openTest(QString& error);
    void message(const QString& text);

    TyufDatabase& FDatabase;
    QString FCaption;
    QString FConfigFolder;
    MessageSink FMessages;
    QStringList FProviders;
    QString FProvider;
    QString FConnectionString;
    QString FServer, FCatalog, FUsername, FPassword, FDatabaseFile;
    bool FTrusted = false;
    bool FFilePanel = false;
};

} // namespace yuf
