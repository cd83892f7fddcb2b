#pragma once
// The simulated tracking server, written from its wire formats.
//
// Daemon connection: frames of a 16-byte header (four little-endian int32: text length,
// reserved, addressed process, sending process) and the text in the single-byte code page. The
// server answers the login (process 0), the session commands and the field, version, rename,
// selection and tag-list requests as the real one does; any command can be scripted to get
// another answer or none.
// Data and RAW connections: LF-ended text lines the test sends.

#include "peers/loopback/LoopbackServer.h"

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <map>
#include <optional>
#include <vector>

namespace yuf::peers {

class ZxyServer : public QObject {
    Q_OBJECT
public:
    struct Command {
        int to = 0; // the addressed process
        QString text;
    };
    struct Reply {
        int from = 0; // the answering process
        QString text;
    };
    struct Field {
        int id = 0;
        double width = 0, length = 0, longitude = 0, latitude = 0, rotation = 0;
        QString encodedName; // as the server stores it (URL-encoded)
        bool selected = false;
    };

    ZxyServer(QString user, QString password, QObject* parent = nullptr);

    // Listens with the three connections on free loopback ports.
    bool listen();

    // One daemon frame as the server writes it (also for broken headers: `length` overrides).
    static QByteArray daemonFrame(int to, int from, const QByteArray& text, std::optional<qint32> length = {});
    // Sends one text from a server process to every daemon client.
    void sendDaemon(int from, const QString& text);

    // Commands received, in order; texts of frames the server could not read are not listed.
    const std::vector<Command>& commands() const { return FCommands; }
    QStringList commandTexts() const;
    // Scripted answers: a command beginning with the key gets this reply, or none (silence).
    std::map<QString, std::optional<Reply>> script;

    int sessionId = 42;
    QString version = QStringLiteral("4.2.1");
    std::vector<Field> fields;
    // "tag data" items: "<id> <MAC>".
    QStringList tags;

    LoopbackServer control, data, raw;

private:
    void onControlBytes(const QByteArray& bytes);
    void handle(const Command& c);
    std::optional<Reply> defaultReply(const Command& c);
    QString fieldsAnswer() const;

    QString FUser, FPassword;
    QByteArray FPending;
    std::vector<Command> FCommands;
};

} // namespace yuf::peers
