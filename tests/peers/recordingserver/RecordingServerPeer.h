#pragma once
// The simulated recording server: a loopback listener that speaks length-prefixed XML,
//   int32 little-endian total length (4 + n) | n bytes of UTF-8 XML
// in both directions. It keeps every command document it receives and answers each command type
// from a script (a fixed document, or none); the test can also send any document or raw bytes:
// split over two sends, two frames in one send, a bad length, cut off by a drop.

#include "peers/loopback/LoopbackServer.h"

#include <QByteArray>
#include <QMap>
#include <QString>
#include <QStringList>

#include <vector>

namespace yuf::peers {

// One frame around a document.
QByteArray recordingServerFrame(const QByteArray& document);

// One "Recorder" answer element: attribute name -> value, in the given order.
using RecorderAttributes = std::vector<std::pair<QString, QString>>;

// An answer document: root "Answer" with Type, the Succeeded text when given (empty: none), and
// one "Recorder" element per entry; `extra` is inserted as it is before the closing tag.
QByteArray answerDocument(const QString& type, const QString& succeeded = {},
                          const std::vector<RecorderAttributes>& recorders = {}, const QByteArray& extra = {});

class RecordingServerPeer : public LoopbackServer {
    Q_OBJECT
public:
    explicit RecordingServerPeer(QObject* parent = nullptr);

    // The command documents received so far (whole frames only), in order.
    const std::vector<QByteArray>& commands() const { return FCommands; }
    // The "Type" attribute of each received command.
    QStringList commandTypes() const;
    // The documents of that type.
    std::vector<QByteArray> commandsOf(const QString& type) const;

    // Answers every later command of that type with the document (an empty one: no answer).
    void answer(const QString& type, const QByteArray& document) { FScript[type] = document; }
    void sendDocument(const QByteArray& document) { send(recordingServerFrame(document)); }

signals:
    void commandReceived(const QString& type);

private:
    void onBytes();
    std::vector<QByteArray> FCommands;
    QMap<QString, QByteArray> FScript;
    qsizetype FParsed = 0;
};

} // namespace yuf::peers
