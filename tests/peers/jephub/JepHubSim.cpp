/*
 * Plays the hub's side on the event loop. A start-up packet ending in 0 stores the address to
 * call, and one ending in 1 makes the simulator connect out to that address. Control bytes gather
 * in in_ and are cut into 12-byte frames or, after a SendFile frame, into file contents. Replies
 * to frames and files go through answer, where silence or a script can replace the normal reply,
 * and then through write, which sends them at once or queues them for the drip timer.
 */
#include "peers/jephub/JepHubSim.h"

namespace yuf::peers {

namespace {

// Reading through unsigned char keeps bytes above 0x7F from turning negative. The top byte is
// widened to unsigned before the shift, since it can reach bit 31.
std::uint32_t le32(const char* p)
{
    const auto* u = reinterpret_cast<const unsigned char*>(p);
    return u[0] | (u[1] << 8) | (u[2] << 16) | (static_cast<std::uint32_t>(u[3]) << 24);
}

QByteArray encode(const HubFrame& f)
{
    QByteArray b;
    for (std::uint32_t v : {f.id, f.p0, f.p1})
        for (int i = 0; i < 4; ++i)
            b.append(static_cast<char>(v >> (8 * i)));
    return b;
}

} // namespace

JepHubSim::JepHubSim(QObject* parent) : QObject(parent)
{
    connect(&startup_, &QTcpServer::newConnection, this, &JepHubSim::onStartupConnection);
    drip_.setInterval(0); // one byte per turn of the event loop
    // The timer stops itself once the queue is empty or the socket is gone, and write starts it
    // again. The flush hands over each byte before the next turn adds another.
    connect(&drip_, &QTimer::timeout, this, [this] {
        if (!control_ || out_.isEmpty()) {
            drip_.stop();
            return;
        }
        control_->write(out_.left(1));
        control_->flush();
        out_.remove(0, 1);
    });
}

JepHubSim::~JepHubSim()
{
    if (control_)
        control_->abort();
}

quint16 JepHubSim::listenStartup(quint16 port, const QString& address)
{
    if (!startup_.listen(QHostAddress(address), port))
        return 0;
    return startup_.serverPort();
}

bool JepHubSim::controlConnected() const
{
    return control_ && control_->state() == QAbstractSocket::ConnectedState;
}

std::vector<std::uint32_t> JepHubSim::frameIds() const
{
    std::vector<std::uint32_t> ids;
    for (const HubFrame& f : frames)
        ids.push_back(f.id);
    return ids;
}

void JepHubSim::onStartupConnection()
{
    while (QTcpSocket* s = startup_.nextPendingConnection()) {
        ++startupConnections;
        // Each start-up connection has its own buffer, shared by the two lambdas and freed when
        // the connection ends. A packet that arrives in pieces waits in it until five bytes are
        // there.
        auto* buffer = new QByteArray;
        connect(s, &QTcpSocket::disconnected, s, [s, buffer] {
            delete buffer;
            s->deleteLater();
        });
        connect(s, &QTcpSocket::readyRead, this, [this, s, buffer] {
            buffer->append(s->readAll());
            if (buffer->size() < 5)
                return;
            std::array<std::uint8_t, 5> packet{};
            for (int i = 0; i < 5; ++i)
                packet[static_cast<std::size_t>(i)] = static_cast<std::uint8_t>((*buffer)[i]);
            buffer->remove(0, 5);
            startupPackets.push_back(packet);
            const QString address = QStringLiteral("%1.%2.%3.%4").arg(packet[0]).arg(packet[1]).arg(packet[2]).arg(packet[3]);
            if (packet[4] == 0)
                controlAddress_ = address;
            else if (packet[4] == 1 && !neverConnect)
                QTimer::singleShot(0, this, [this] { connectControl(); });
        });
    }
}

void JepHubSim::connectControl()
{
    if (control_) {
        control_->abort();
        control_->deleteLater();
    }
    // A partial frame, an unfinished file or undelivered answer bytes belong to the old
    // connection. Carried over, they would shift the frame boundaries of the new stream.
    in_.clear();
    fileLeft_ = 0;
    out_.clear();
    control_ = new QTcpSocket(this);
    // Binding fixes the source address, so it has to come before connectToHost. Port 0 lets the
    // system choose the port.
    control_->bind(QHostAddress(bindAddress_), 0);
    connect(control_, &QTcpSocket::readyRead, this, &JepHubSim::onControlData);
    connect(control_, &QTcpSocket::connected, this, [this] {
        // Small answers go out at once (no waiting for the acknowledgement of the previous one).
        control_->setSocketOption(QAbstractSocket::LowDelayOption, 1);
        ++controlConnections;
    });
    control_->connectToHost(controlAddress_, controlPort_);
}

void JepHubSim::dropControl()
{
    if (control_)
        control_->abort();
}

void JepHubSim::send(const HubFrame& frame)
{
    write(encode(frame));
}

void JepHubSim::write(const QByteArray& bytes)
{
    // Without a control socket the bytes are dropped, not kept for the next connection.
    if (!control_)
        return;
    if (!byteByByte) {
        control_->write(bytes);
        return;
    }
    out_ += bytes;
    if (!drip_.isActive())
        drip_.start();
}

void JepHubSim::onControlData()
{
    // This guard becomes null if the socket is deleted while a frame is handled, and the loop then
    // stops.
    QPointer<QTcpSocket> socket = control_;
    in_ += control_->readAll();
    // One read can hold several frames, or a SendFile frame and the start of its file, so the loop
    // runs until the rest is too short to use.
    for (;;) {
        if (fileLeft_ > 0) {
            // Waiting for at least one content byte makes the break fall inside the transfer.
            // Clearing dropInFile first lets a repeated transfer go through. As 0 means no drop, a
            // file with id 0 cannot be chosen.
            if (dropInFile != 0 && dropInFile == fileId_ && !in_.isEmpty()) {
                dropInFile = 0; // the first bytes of the file arrived: the connection breaks
                control_->abort();
                return;
            }
            // Only the file's own bytes are taken: with 100 bytes left and 112 in in_, the last 12
            // stay and are read as the next frame.
            const qsizetype take = std::min<qsizetype>(fileLeft_, in_.size());
            file_ += in_.left(take);
            in_.remove(0, take);
            fileLeft_ -= take;
            if (fileLeft_ > 0)
                return;
            files.push_back({fileId_, file_});
            answer(HubFrame{hubmsg::SendFile, fileId_, 0}, HubFrame{hubmsg::RspSendFile, fileId_, 0});
            continue;
        }
        if (in_.size() < 12)
            return;
        const HubFrame f{le32(in_.constData()), le32(in_.constData() + 4), le32(in_.constData() + 8)};
        in_.remove(0, 12);
        frames.push_back(f);
        handle(f);
        if (!socket)
            return;
    }
}

void JepHubSim::handle(const HubFrame& f)
{
    using namespace hubmsg;
    switch (f.id) {
    // p0 is the file's id and p1 its length in bytes. The answer waits for the last byte, which
    // onControlData sees. An empty file has no such byte and is therefore completed here.
    case SendFile:
        fileId_ = f.p0;
        fileLeft_ = f.p1;
        file_.clear();
        if (fileLeft_ == 0) {
            files.push_back({fileId_, {}});
            answer(f, HubFrame{RspSendFile, fileId_, 0});
        }
        break;
    case Connect: answer(f, {RspConnect, 0, 0}); break;
    case Initialize: answer(f, {RspInitialize, 0, 0}); break;
    case Start: answer(f, {RspStart, 0, 0}); break;
    case Stop: answer(f, {RspStop, 0, 0}); break;
    case TpActivate: answer(f, {RspTpActivate, f.p0, 0}); break;
    case TpDeactivate: answer(f, {RspTpDeactivate, f.p0, 0}); break;
    case TpPause:
        if (answerPause)
            answer(f, {RspTpPause, f.p0, 0});
        break;
    case DatalogEnable: answer(f, {RspDatalogEnable, 0, 0}); break;
    case DatalogDisable: answer(f, {RspDatalogDisable, 0, 0}); break;
    default: break; // Disconnect and the rest: no answer
    }
}

void JepHubSim::answer(const HubFrame& request, const HubFrame& normal)
{
    // Silence comes before the scripts and uses none of them up, so they are still there when
    // silent is switched off.
    if (silent)
        return;
    auto it = scripted.find(request.id);
    if (it != scripted.end() && !it->empty()) {
        // The list is copied because pop_front destroys the original. Once the scripts for an id
        // are used up, its requests get the normal answer again.
        const std::vector<HubFrame> answers = it->front();
        it->pop_front();
        for (const HubFrame& a : answers)
            send(a);
        return;
    }
    send(normal);
}

} // namespace yuf::peers
