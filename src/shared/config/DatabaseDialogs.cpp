/*
 * Holds the decisions behind two dialogs. The selection model copies the named connections into
 * items, counts down in Tick and writes the choice back to the list only in Finish. The connection
 * model keeps a connection string beside the separate fields: CreateString goes from fields to
 * string, TestConnection from string to fields, and Ok tests before it initialises the caller's
 * database. The string is what gets opened, so edited fields have no effect until CreateString has
 * run.
 */
#include "shared/config/DatabaseDialogs.h"

#include "shared/config/ConfigFolders.h"
#include "shared/db/ConnectionString.h"
#include "shared/db/ConnectionStrings.h"
#include "shared/db/Database.h"
#include "shared/log/Logger.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>

#include <algorithm>

namespace yuf {

QString DialogText(const char* text)
{
    return QCoreApplication::translate("yuf", text);
}

// ---- selection ---------------------------------------------------------------------------------

TyufSelectDatabaseModel::TyufSelectDatabaseModel(TyufDatabaseConnectionStrings& list, const QString& config)
    : FList(list)
{
    FCaption = DialogText("Select database to connect") + QLatin1String(" (") + config + QLatin1Char(')');
    for (int i = 0; i < list.Count(); ++i) {
        const TyufDatabaseConnectionString* e = list.GetItem(i);
        FItems.push_back({e->Description(), e->ID()});
        if (e->CurrentConnection())
            FSelected = i; // the last one when several are current
    }
    if (FSelected >= 0) {
        FTimeoutCounter = cTimeoutSeconds;
        FTimerRunning = true;
    }
}

void TyufSelectDatabaseModel::Select(int index)
{
    // -1 clears the selection. Other values out of range are ignored, which keeps FSelected usable
    // as an index into FItems in Finish.
    if (index >= -1 && index < static_cast<int>(FItems.size()))
        FSelected = index;
}

QString TyufSelectDatabaseModel::OkCaption() const
{
    const QString ok = DialogText("OK");
    return FTimerRunning ? ok + QLatin1Char(' ') + QString::number(FTimeoutCounter) : ok;
}

TyufModalResult TyufSelectDatabaseModel::Tick()
{
    if (!FTimerRunning)
        return mrNone;
    // Starting from 10, nine ticks leave 9 down to 1, and the tenth reaches 0 and closes the
    // dialog.
    --FTimeoutCounter;
    if (FTimeoutCounter > 0)
        return mrNone;
    FTimerRunning = false;
    // The timer starts only with a selection, so Cancel comes up here only after Select(-1) during
    // the countdown.
    return FSelected >= 0 ? mrOk : mrCancel;
}

TyufModalResult TyufSelectDatabaseModel::Finish(TyufModalResult result)
{
    // Stopped for every result, so a tick that arrives after closing returns mrNone.
    FTimerRunning = false;
    if (result == mrOk && FSelected >= 0)
        FList.SetCurrentConnectionID(FItems[static_cast<std::size_t>(FSelected)].ID);
    return result;
}

// ---- connection --------------------------------------------------------------------------------

namespace {

bool beginsWithMicrosoft(const QString& provider)
{
    return provider.left(9).compare(QLatin1String("Microsoft"), Qt::CaseInsensitive) == 0;
}

} // namespace

TyufDatabaseConnectionModel::TyufDatabaseConnectionModel(TyufDatabase& database, const QString& config,
                                                         const QString& configFolder, MessageSink messages)
    : FDatabase(database), FConfigFolder(cfg::IncludeTrailingPathDelimiter(configFolder)), FMessages(std::move(messages))
{
    FCaption = DialogText("Make database connection") + QLatin1String(" (") + config + QLatin1Char(')');

    // The index refers to the list in the order it was filled, so the provider must be picked
    // before the sort below moves the names.
    const int index = FillProviderNames(FProviders);
    if (index >= 0)
        FProvider = FProviders[index];
    std::sort(FProviders.begin(), FProviders.end(),
              [](const QString& a, const QString& b) { return a.compare(b, Qt::CaseInsensitive) < 0; });

    FConnectionString = database.ConnectionString();
    // Without a string the default file in the configuration folder is proposed. FConnectionString
    // itself stays empty until CreateString or SetConnectionString fills it.
    if (FConnectionString.isEmpty() && !FProvider.isEmpty()) {
        FDatabaseFile = FConfigFolder + QLatin1String(cDefaultDatabaseFileName);
        if (beginsWithMicrosoft(FProvider))
            ensureDatabaseFile(FDatabaseFile);
        FServer.clear();
        FCatalog.clear();
        FUsername.clear();
        FPassword.clear();
        FTrusted = false;
    } else {
        QString provider, server;
        ExtractConnectionString(FConnectionString, provider, server, FCatalog, FUsername, FPassword, FTrusted);
        FProvider = provider;
        // The server part of the string is a file path for the Microsoft providers and a server
        // for the others, so only one of the two fields receives it.
        if (!beginsWithMicrosoft(provider)) {
            FServer = server;
            FDatabaseFile.clear();
        } else {
            FDatabaseFile = server;
            FServer.clear();
        }
    }
    providerChanged();
}

void TyufDatabaseConnectionModel::SetProvider(const QString& v)
{
    FProvider = v;
    providerChanged();
}

void TyufDatabaseConnectionModel::providerChanged()
{
    // CreateString and TestConnection choose between file and server by this flag, so it has to
    // follow each change of FProvider.
    FFilePanel = beginsWithMicrosoft(FProvider);
}

void TyufDatabaseConnectionModel::ensureDatabaseFile(const QString& path)
{
    if (path.isEmpty() || QFileInfo::exists(path))
        return;
    try {
        db::EnsureSqliteDatabaseFile(path);
    } catch (const std::exception& e) {
        // Not reported here: the test that follows fails with the reason.
        Logger().error(QStringLiteral("TdlgDatabaseConnection: the database file %1 cannot be created: %2")
                           .arg(path, QString::fromLocal8Bit(e.what())));
    }
}

TyufDatabaseConnectionModel::BrowseStart TyufDatabaseConnectionModel::Browse() const
{
    BrowseStart b;
    const QFileInfo info(FDatabaseFile);
    // A missing file or a path that names a folder fails this check; the file dialog then opens in
    // the configuration folder without a file name.
    if (!FDatabaseFile.isEmpty() && info.isFile()) {
        b.Folder = info.absolutePath();
        b.FileName = info.fileName();
    } else {
        b.Folder = FConfigFolder;
    }
    b.Filter = FProvider.contains(QLatin1String("Jet")) ? DialogText("Access database") + QLatin1String(" (*.mdb)")
                                                        : DialogText("Access database") + QLatin1String(" (*.accdb)");
    return b;
}

void TyufDatabaseConnectionModel::message(const QString& text)
{
    if (FMessages)
        FMessages(text);
}

bool TyufDatabaseConnectionModel::openTest(QString& error)
{
    // A connection of its own, freed again; the dialog's database is not touched.
    TyufDatabase test(nullptr, QStringLiteral("ConnectionTest"));
    return test.Initialize(FConnectionString, false, true, error, nullptr, true) && test.Connected();
}

void TyufDatabaseConnectionModel::CreateString()
{
    QString server;
    // Fields that the shown panel does not use are cleared, so that values entered for an earlier
    // provider do not stay behind in the form.
    if (FFilePanel) {
        server = FDatabaseFile;
        ensureDatabaseFile(FDatabaseFile);
        FServer.clear();
        FCatalog.clear();
        FUsername.clear();
        FPassword.clear();
        FTrusted = false;
    } else {
        server = FServer;
        FDatabaseFile.clear();
    }
    FConnectionString = CreateConectionString(FProvider, server, FCatalog, FUsername, FPassword, FTrusted);
    QString error;
    if (openTest(error))
        message(DialogText("Connected successfull"));
    else
        message(DialogText("Not connected: %1").arg(error));
}

bool TyufDatabaseConnectionModel::TestConnection(bool showMessage)
{
    QString provider, server, catalog, user, password;
    bool trusted = false;
    // A string that cannot be taken apart leaves the fields as they are and is still tested below.
    if (ExtractConnectionString(FConnectionString, provider, server, catalog, user, password, trusted)) {
        // Must come before the FFilePanel check, because SetProvider updates that flag.
        SetProvider(provider);
        // The file that is tested is created when it is missing.
        if (FFilePanel)
            ensureDatabaseFile(server);
        // Both fields take the server part; CreateString later uses the one of the shown panel and
        // clears the other.
        FDatabaseFile = server;
        FServer = server;
        FCatalog = catalog;
        FUsername = user;
        FPassword = password;
        FTrusted = trusted;
    }
    QString error;
    if (openTest(error)) {
        if (showMessage)
            message(DialogText("Connected successfull"));
        return true;
    }
    message(DialogText("Not connected: %1").arg(error));
    return false;
}

bool TyufDatabaseConnectionModel::Ok()
{
    // TestConnection has already passed on the reason of a failure, and FDatabase has not been
    // touched at this point.
    if (!TestConnection(false))
        return false;
    QString error;
    const bool ok = FDatabase.Initialize(FConnectionString, false, false, error, nullptr, true);
    if (!ok && !error.isEmpty())
        message(DialogText("Not connected: %1").arg(error));
    return ok;
}

} // namespace yuf
