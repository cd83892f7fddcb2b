/*
 * Passes operator prompts to the installed port, or else to a fallback that logs them and answers
 * No or cancelled at once. The port pointer is swapped atomically but not owned, so a port must
 * outlive its installation and every reference handed out.
 */
#include "shared/ui/UserInteraction.h"

#include "shared/log/Logger.h"

#include <atomic>

namespace yuf {

TyufLoggingUserInteraction::TyufLoggingUserInteraction(LogFunction log) : FLog(std::move(log)) {}

void TyufLoggingUserInteraction::write(const QString& line)
{
    if (FLog)
        FLog(line);
    else
        Logger().LogMessage(line);
}

void TyufLoggingUserInteraction::ShowMessage(TyufMessageKind kind, const QString& text)
{
    // Indexed by the enum's value, so the order must follow TyufMessageKind: umkWarning (1) picks
    // "Warning".
    static const char* const kinds[] = {"Information", "Warning", "Error"};
    write(QStringLiteral("%1: %2").arg(QLatin1String(kinds[kind]), text));
}

bool TyufLoggingUserInteraction::Confirm(const QString& text)
{
    write(QStringLiteral("Question (answered No): %1").arg(text));
    return false;
}

QString TyufLoggingUserInteraction::OpenFileName(const QString& caption, const QString&, const QString&)
{
    write(QStringLiteral("File choice cancelled: %1").arg(caption));
    return {};
}

QString TyufLoggingUserInteraction::SaveFileName(const QString& caption, const QString&, const QString&)
{
    write(QStringLiteral("File choice cancelled: %1").arg(caption));
    return {};
}

// The proposal in the unnamed last argument stays unchanged; only the false result tells of the
// cancel.
bool TyufLoggingUserInteraction::InputQuery(const QString& caption, const QString& prompt, QString&)
{
    write(QStringLiteral("Input cancelled: %1 - %2").arg(caption, prompt));
    return false;
}

namespace {
std::atomic<IyufUserInteraction*> gPort{nullptr};
} // namespace

IyufUserInteraction& UserInteraction()
{
    if (IyufUserInteraction* port = gPort.load())
        return *port;
    // Built on first use with no log function, so its lines go to Logger().
    static TyufLoggingUserInteraction fallback;
    return fallback;
}

IyufUserInteraction* SetUserInteraction(IyufUserInteraction* port)
{
    return gPort.exchange(port);
}

} // namespace yuf
