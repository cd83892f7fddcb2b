#pragma once
// How the program asks its operator: messages, yes/no questions and file choices. Components hold
// the port as a non-owning reference; the window's widgets answer it when there is a display, a
// logging stand-in when there is none, and tests script the answers.
//
//   UserInteraction().ShowMessage(umkInformation, tr("%1 transponders created or modified").arg(n));
//   if (UserInteraction().Confirm(tr("Delete the recording?"))) ...

#include <QString>

#include <functional>

namespace yuf {

enum TyufMessageKind { umkInformation = 0, umkWarning, umkError };

class IyufUserInteraction {
public:
    virtual ~IyufUserInteraction() = default;
    // A message with an OK button; returns when the operator closed it.
    virtual void ShowMessage(TyufMessageKind kind, const QString& text) = 0;
    // A question with Yes and No; true for Yes.
    virtual bool Confirm(const QString& text) = 0;
    // A file to open or to save ("" when cancelled). filter: "Session files (*.yuf)".
    virtual QString OpenFileName(const QString& caption, const QString& folder, const QString& filter) = 0;
    virtual QString SaveFileName(const QString& caption, const QString& fileName, const QString& filter) = 0;
    // A line of text with OK and Cancel: `value` holds the proposal and receives the answer; true
    // for OK. Ports that cannot ask cancel.
    virtual bool InputQuery(const QString& caption, const QString& prompt, QString& value)
    {
        (void)caption, (void)prompt, (void)value;
        return false;
    }
    // A folder to choose, starting at `folder` ("" when cancelled; ports that cannot ask cancel).
    virtual QString SelectFolder(const QString& caption, const QString& folder)
    {
        (void)caption, (void)folder;
        return {};
    }
};

// Without a display: every message goes to the log function, questions are answered No, file
// choices and text inputs cancelled.
class TyufLoggingUserInteraction final : public IyufUserInteraction {
public:
    using LogFunction = std::function<void(const QString& line)>;
    // log: where the lines go (the program's logger when empty).
    explicit TyufLoggingUserInteraction(LogFunction log = {});

    void ShowMessage(TyufMessageKind kind, const QString& text) override;
    bool Confirm(const QString& text) override;
    QString OpenFileName(const QString& caption, const QString& folder, const QString& filter) override;
    QString SaveFileName(const QString& caption, const QString& fileName, const QString& filter) override;
    bool InputQuery(const QString& caption, const QString& prompt, QString& value) override;

private:
    void write(const QString& line);
    LogFunction FLog;
};

// The program-wide port (a logging one until SetUserInteraction installs another).
IyufUserInteraction& UserInteraction();
// Installs the port (non-owning; null restores the logging one); returns the previous one.
IyufUserInteraction* SetUserInteraction(IyufUserInteraction* port);

} // namespace yuf
