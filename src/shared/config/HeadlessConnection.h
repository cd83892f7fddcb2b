#pragma once
// The connection step of the start-up when there is no display: nobody can be asked, so the step
// reports why the database cannot be reached and where to set the connection, and answers
// "cancel"; the program then ends with cExitNoDatabase.

#include "shared/config/ConfigServices.h"

#include <QString>

#include <functional>

namespace yuf {

// Exit code of a server that could not reach its configuration database without a display.
inline constexpr int cExitNoDatabase = 3;

// The text the headless step reports (the connection error with every password masked).
QString HeadlessConnectionMessage(const TyufDatabase& database, const QString& iniFileName);

// A connection step that writes HeadlessConnectionMessage to `report` (the log and stderr when
// empty) and answers false.
TyufAskForConnection MakeHeadlessConnectionAsker(std::function<void(const QString&)> report = {});

} // namespace yuf
