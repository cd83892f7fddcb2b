/*
 * Cuts the byte stream a client sends into length-prefixed XML commands, keeps each command and
 * answers it from a script keyed by its type. Arriving bytes trigger the parser, which reads the
 * collected received() buffer and advances a single offset, so a frame spread over several
 * arrivals is taken once its last byte is in. Free functions build the frames and answer
 * documents; the queries at the end pick stored commands by type.
 */
#include "peers/recordingserver/RecordingServerPeer.h"

#include <QRegularExpression>
#include <QtEndian>
#include <QXmlStreamWriter>

namespace yuf::peers {

QByteArray recordingServerFrame(const QByteArray& document)
{
    QByteArray f(4, '\0');
    // The length counts its own four bytes: a document of 10 bytes gets 14, an empty one gets 4.
    qToLittleEndian<qint32>(static_cast<qint32>(document.size() + 4), f.data());
    return f + document;
}

QByteArray answerDocument(const QString& type, const QString& succeeded,
                          const std::vector<RecorderAttributes>& recorders, const QByteArray& extra)
{
    QByteArray out;
    QXmlStreamWriter w(&out);
    w.writeStartDocument();
    w.writeStartElement(QStringLiteral("Answer"));
    w.writeAttribute(QStringLiteral("Type"), type);
    if (!succeeded.isEmpty())
        w.writeAttribute(QStringLiteral("Succeeded"), succeeded);
    for (const auto& r : recorders) {
        w.writeStartElement(QStringLiteral("Recorder"));
        for (const auto& [name, value] : r)
            w.writeAttribute(name, value);
        w.writeEndElement();
    }
    w.writeCharacters(QString()); // closes the start tag so `extra` lands inside the root
    w.writeEndElement();
    w.writeEndDocument();
    // Inserted into the finished bytes, so the writer neither escapes nor checks `extra`; it may
    // be any markup, well-formed or not.
    if (!extra.isEmpty())
        out.insert(out.lastIndexOf("</Answer>"), extra);
    return out;
}

RecordingServerPeer::RecordingServerPeer(QObject* parent) : LoopbackServer(parent)
{
    // The handler's own bytes are ignored because onBytes() works on everything received so far.
    setHandler([this](QTcpSocket&, const QByteArray&) { onBytes(); });
}

void RecordingServerPeer::onBytes()
{
    const QByteArray& bytes = received();
    while (bytes.size() - FParsed >= 4) {
        const qint32 length = qFromLittleEndian<qint32>(bytes.constData() + FParsed);
        // A partial frame leaves FParsed where it is and is tried again on the next arrival. A
        // length below 4 cannot even cover its prefix; the offset stays on it and no later frame
        // is taken.
        if (length < 4 || bytes.size() - FParsed < length)
            return;
        const QByteArray document = bytes.mid(FParsed + 4, length - 4);
        FParsed += length;
        // Stored before the reply and the signal, so a slot on commandReceived already finds the
        // command in commands().
        FCommands.push_back(document);
        static const QRegularExpression typeAttr(QStringLiteral("<Command Type=\"([A-Za-z]+)\""));
        const QString type = typeAttr.match(QString::fromUtf8(document)).captured(1);
        const QByteArray reply = FScript.value(type);
        if (!reply.isEmpty())
            sendDocument(reply);
        emit commandReceived(type);
    }
}

QStringList RecordingServerPeer::commandTypes() const
{
    static const QRegularExpression typeAttr(QStringLiteral("<Command Type=\"([A-Za-z]+)\""));
    QStringList out;
    for (const QByteArray& d : FCommands)
        out << typeAttr.match(QString::fromUtf8(d)).captured(1);
    return out;
}

std::vector<QByteArray> RecordingServerPeer::commandsOf(const QString& type) const
{
    std::vector<QByteArray> out;
    // One entry per command, empty where no type matches, so index i means the same command in
    // both lists.
    const QStringList types = commandTypes();
    for (std::size_t i = 0; i < FCommands.size(); ++i)
        if (types[static_cast<qsizetype>(i)] == type)
            out.push_back(FCommands[i]);
    return out;
}

} // namespace yuf::peers
