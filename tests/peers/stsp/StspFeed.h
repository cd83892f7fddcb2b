#pragma once
// The simulated position feed: a listener that sends text records ended by 0x03,
//   STK|P|L|<ISO time>|<id>|<x m>|<y m>|<z m>|<speed m/s><03>
// Failure modes come from the listener: records cut by a dropped connection, records split over
// several sends, garbage bytes, silence, a feed that stops listening.

#include "peers/loopback/LoopbackServer.h"

#include <QByteArray>
#include <QString>

namespace yuf::peers {

// One record with its end byte; numbers are written as given.
QByteArray stspRecord(const QString& isoTime, const QString& id, const QString& x, const QString& y,
                      const QString& z, const QString& speed);

class StspFeed : public LoopbackServer {
    Q_OBJECT
public:
    using LoopbackServer::LoopbackServer;

    void sendRecord(const QString& isoTime, int id, double x, double y, double z, double speed);
};

} // namespace yuf::peers
