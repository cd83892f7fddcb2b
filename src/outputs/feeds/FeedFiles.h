#pragma once
// Files of the outside feeds and the UDP outputs: their log folder and text files written whole.

#include <QString>
#include <QStringList>

namespace yuf {

// The folder of the feeds' and UDP outputs' log files and copies ("FeedLogs" in the installation's
// data folder), made when missing and kept readable by its owner and group only (0750). Raises
// std::runtime_error when it cannot be made.
QString LiveFeedLogFolder();

// Writes the lines, each ended by CR LF, as UTF-8, replacing the file in one step. Raises
// std::runtime_error naming the file when it cannot be written.
void SaveTextLines(const QString& aFileName, const QStringList& aLines);

} // namespace yuf
