#pragma once
// The NMEA and PosiStageNet senders of a measurement, as the main window owns them, and what they
// ask of the main window (which implements both callback interfaces and keeps them alive for as
// long as any sender runs).

#include <QString>

namespace yuf {

class TyufAntennaList;

class IyufNMEACallback {
public:
    virtual ~IyufNMEACallback() = default;
    virtual TyufAntennaList* GetAntennaList() = 0;
    // Any thread.
    virtual void LogServerMessage(const QString& aText) = 0;
};

class IyufPosiStageNetCallback {
public:
    virtual ~IyufPosiStageNetCallback() = default;
    virtual TyufAntennaList* GetAntennaList() = 0;
    // Any thread.
    virtual void LogServerMessage(const QString& aText) = 0;
};

// One running sender thread; destroying it stops and joins the thread.
class IyufPositionSender {
public:
    virtual ~IyufPositionSender() = default;
};

} // namespace yuf
