#pragma once
// The copy of the prepared transponder list that the measurement control and the hub driver keep on
// disk: "Prepared_Transponder.ini" in the common data folder (the program's folder may not be writable).

#include <QByteArray>
#include <QString>

namespace yuf {

// Common data folder + "Prepared_Transponder.ini".
QString PreparedTransponderFileName();
// Creates the folder when missing and replaces the file atomically with `bytes`. Returns an empty
// text on success, else the reason (the old file, if any, is kept).
QString WritePreparedTransponderFile(const QByteArray& bytes);

} // namespace yuf
