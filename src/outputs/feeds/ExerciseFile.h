#pragma once
// The exercise list of a recording as JSON text lines: the games in list order with their type,
// begin and end, remark and parts. Names and remarks are written as JSON strings (quotes and
// backslashes escaped), so the text is always valid JSON.

#include <QStringList>

namespace yuf {

class TyufDataset;

// Read on the thread that changes the games (the main thread), or under the dataset's read guard.
QStringList CreateExerciseFileLines(TyufDataset& aDataset);

} // namespace yuf
