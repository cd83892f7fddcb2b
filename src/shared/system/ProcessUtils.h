#pragma once
// Processes: finding and ending running programs (through /proc), starting programs with argument
// lists (never through a shell), waiting for them, and writing embedded resources to files.

#include <QString>
#include <QStringList>

#include <cstdint>
#include <vector>

namespace yuf {

struct TyufProcessEntry {
    std::int64_t pid = 0;
    std::uint32_t uid = 0;
    QString exePath; // full path of the executable; empty when it cannot be read
    QString name;    // executable file name (from the path, else the kernel's short name)
};

// Every running process that can be seen, by ascending id.
std::vector<TyufProcessEntry> runningProcesses();

// Id of the first running process whose executable file name or full path equals `name`,
// ignoring case; 0 when none.
std::int64_t processExists(const QString& name);

// Ends the processes of the current user (never this one) whose executable is exactly the given
// file: a path is compared after resolving links; a bare name is first looked up on PATH. Answers
// how many were ended.
int KillTask(const QString& executable);

// Window state of a started program (no effect without a desktop session).
enum TyufShowState : int { swHide = 0, swShowNormal = 1, swShowMinimized = 2, swShowMaximized = 3,
                           swShowNoActivate = 4 };

// Opens a program (started with the arguments, working folder = its folder), a document or an
// address (handed to the desktop's opener "xdg-open"); does not wait. Above 32 means success;
// 2 = file not found, 5 = not allowed, 31 = nothing to open it with.
int ExecuteProgram(const QString& file, const QStringList& arguments, int showState = swShowNormal);
// The same with the arguments in one text, split like a command line (quotes group; no shell).
int ExecuteProgram(const QString& file, const QString& parameters, int showState = swShowNormal);

// Starts the program and waits for its end (on the main thread window events keep being
// painted while it runs); its exit code, or -1 when it cannot be started or crashed.
int WinExecAndWait32V2(const QString& program, const QStringList& arguments, int showState = swShowNormal);
// The same from a command line of at most 512 characters, split like a command line (no shell).
int WinExecAndWait32V2(const QString& commandLine, int showState = swShowNormal);

// Starts the program (an existing executable file; arguments as they are, never through a shell)
// in the working folder (its own folder when empty) and, when asked, waits for its end in rounds
// of 100 ms: timeOutMs / 100 rounds, at least one for a positive time-out; 0 or below waits
// without limit. Blocks the calling thread: call it on a worker. The exit code; 0 when it started
// and no waiting was asked for; -1 when it could not start; -2 when it did not end in time (it is
// then killed) or crashed.
int RunProgramAndWait(const QString& program, const QStringList& arguments, const QString& workingFolder,
                      bool wait, std::int32_t timeOutMs);

// Writes the program's embedded resource ":/<resourceName>" (or the given ":/..." path) to the
// file, created or overwritten; false on any error.
bool ExtractFileFromResource(const QString& resourceName, const QString& fileName);

} // namespace yuf
