/*
 * Plays the control side of the tracking server. Arriving bytes gather in FPending, are cut into
 * frames, recorded in FCommands and passed to handle(), which takes a scripted answer or else
 * defaultReply() and sends it with sendDaemon(). Edit and select commands change the public fields
 * list, so a later "list fields" shows their effect.
 */
#include "peers/zxy/ZxyServer.h"

#include <QtEndian>

namespace yuf::peers {

namespace {

QString number(double v)
{
    // Fifteen significant digits keep a coordinate such as 10.123456789 whole; the default six
    // would give 10.1235.
    return QString::number(v, 'g', 15);
}

} // namespace

ZxyServer::ZxyServer(QString user, QString password, QObject* parent)
    : QObject(parent), FUser(std::move(user)), FPassword(std::move(password))
{
    control.setHandler([this](QTcpSocket&, const QByteArray& bytes) { onControlBytes(bytes); });
}

bool ZxyServer::listen()
{
    // Stops at the first listener that fails, so the ones after it are then not opened.
    return control.listen() && data.listen() && raw.listen();
}

QByteArray ZxyServer::daemonFrame(int to, int from, const QByteArray& text, std::optional<qint32> length)
{
    QByteArray frame(16, '\0');
    // An overriding length changes only the header; the text is still sent whole.
    qToLittleEndian<qint32>(length.value_or(static_cast<qint32>(text.size())), frame.data());
    qToLittleEndian<qint32>(0, frame.data() + 4);
    qToLittleEndian<qint32>(to, frame.data() + 8);
    qToLittleEndian<qint32>(from, frame.data() + 12);
    return frame + text;
}

void ZxyServer::sendDaemon(int from, const QString& text)
{
    control.send(daemonFrame(0, from, text.toLatin1()));
}

QStringList ZxyServer::commandTexts() const
{
    QStringList out;
    for (const Command& c : FCommands)
        out << QStringLiteral("%1:%2").arg(c.to).arg(c.text);
    return out;
}

void ZxyServer::onControlBytes(const QByteArray& bytes)
{
    FPending += bytes;
    // TCP may split a frame or join several, so the loop takes out each complete one and leaves
    // the rest for the next call.
    while (FPending.size() >= 16) {
        const qint32 n = qFromLittleEndian<qint32>(FPending.constData());
        // The shift binds first: the limit is 1048576 bytes. The check comes before 16 + n is
        // formed, which could overflow for a huge n.
        if (n < 0 || n > 1 << 20) {
            FPending.clear(); // the server cannot follow such a stream
            return;
        }
        if (FPending.size() < 16 + n)
            return;
        Command c;
        c.to = qFromLittleEndian<qint32>(FPending.constData() + 8);
        c.text = QString::fromLatin1(FPending.mid(16, n));
        FPending.remove(0, 16 + n);
        // Recorded before it is handled, so a command scripted to silence is listed too.
        FCommands.push_back(c);
        handle(c);
    }
}

void ZxyServer::handle(const Command& c)
{
    std::optional<Reply> reply;
    // Tells a script entry without a reply (silence) from no entry at all, which gets the default
    // reply. The map runs in key order, so of "session" and "session start" the shorter key wins.
    bool scripted = false;
    for (const auto& [key, value] : script) {
        if (c.text.startsWith(key)) {
            reply = value;
            scripted = true;
            break;
        }
    }
    if (!scripted)
        reply = defaultReply(c);
    if (reply)
        sendDaemon(reply->from, reply->text);
}

std::optional<ZxyServer::Reply> ZxyServer::defaultReply(const Command& c)
{
    const QString& t = c.text;
    // Checked first: any text to process 0 counts as a login attempt.
    if (c.to == 0)
        return Reply{0, t == FUser + QLatin1Char(' ') + FPassword ? QStringLiteral("Logged in")
                                                                   : QStringLiteral("Incorrect username or password")};
    if (t.startsWith(QLatin1String("system create session")))
        return Reply{1, QStringLiteral("system create session,0,1,%1").arg(sessionId)};
    if (t == QStringLiteral("system open session %1").arg(sessionId))
        return Reply{2, QStringLiteral("session set,0,1,finished")};
    if (t == QLatin1String("session start"))
        return Reply{2, QStringLiteral("session start,0,1,started")};
    if (t == QStringLiteral("beacon on %1").arg(sessionId))
        return Reply{3, QStringLiteral("beacon on,0,1")};
    if (t == QLatin1String("all on"))
        return Reply{3, QStringLiteral("all on,0,1")};
    if (t == QLatin1String("session stop"))
        return Reply{1, QStringLiteral("close session,0,1")};
    if (t == QLatin1String("list fields"))
        return Reply{1, fieldsAnswer()};
    if (t == QLatin1String("system get version"))
        return Reply{1, QStringLiteral("system get version;1;") + version};
    if (t.startsWith(QLatin1String("admin edit field "))) {
        const QStringList w = t.mid(17).split(QLatin1Char(' '));
        // The seven words are the id, five values and the encoded name. Only the name is stored,
        // the rest is just echoed; a name with a plain space would make eight words and be
        // refused.
        if (w.size() != 7)
            return Reply{1, QStringLiteral("admin edit field,,0")};
        for (Field& f : fields)
            if (QString::number(f.id) == w[0])
                f.encodedName = w[6];
        return Reply{1, QStringLiteral("admin edit field,%1,1").arg(w.join(QLatin1Char(' ')))};
    }
    if (t.startsWith(QLatin1String("system set field "))) {
        const QString id = t.mid(17);
        // Assigns every field, so the earlier selection is cleared. An unknown id leaves no field
        // selected and is still answered with 1.
        for (Field& f : fields)
            f.selected = QString::number(f.id) == id;
        return Reply{1, QStringLiteral("system set field,%1,1").arg(id)};
    }
    // Without tags the answer ends after the 1, with no trailing semicolon.
    if (t == QLatin1String("tag data"))
        return Reply{2, QStringLiteral("tag data;1") + (tags.isEmpty() ? QString() : QLatin1Char(';') + tags.join(QLatin1Char(';')))};
    return Reply{c.to, QStringLiteral("unknown command,0,0")};
}

QString ZxyServer::fieldsAnswer() const
{
    QStringList items{QStringLiteral("list fields"), QStringLiteral("1")};
    // The texts go into one arg() call, which fills all places in a single pass, so a "%20" in an
    // encoded name is not taken for a place marker.
    for (const Field& f : fields)
        items << QStringLiteral("%1 %2 %3 %4 %5 %6 %7 %8")
                     .arg(f.id)
                     .arg(number(f.width), number(f.length), number(f.longitude), number(f.latitude),
                          number(f.rotation), f.encodedName, f.selected ? QStringLiteral("1") : QStringLiteral("0"));
    return items.join(QLatin1Char(';'));
}

} // namespace yuf::peers
