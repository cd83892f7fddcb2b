#pragma once
// Settings of one ball-tracking server and of one network power-switch outlet, kept in lists by
// the server configuration.

#include <QString>

#include <cstdint>

namespace yuf {

// One ball-tracking server that pitches can use; pitches refer to it by its ID.
class TyufBallTrackingServer {
public:
    TyufBallTrackingServer() = default;
    virtual ~TyufBallTrackingServer() = default;

    std::int32_t ID() const { return FID; }
    const QString& Description() const { return FDescription; }
    const QString& IPAddress() const { return FIPAddress; }
    std::int32_t PortNr() const { return FPortNr; }
    bool RecordBallData() const { return FRecordBallData; }
    const QString& LPPLocation() const { return FLPPLocation; }
    const QString& LPPUsername() const { return FLPPUsername; }
    // Password of the post-processing location, plain text in memory.
    const QString& GetLPPPassword() const { return FLPPPassword; }
    const QString& LPPPassword() const { return FLPPPassword; }

    // Each setter stores a value that differs from the held one (texts exactly) and marks the
    // server modified.
    void SetID(std::int32_t v);
    void SetDescription(const QString& v);
    void SetIPAddress(const QString& v);
    void SetPortNr(std::int32_t v);
    void SetRecordBallData(bool v);
    void SetLPPLocation(const QString& v);
    void SetLPPUsername(const QString& v);
    void SetLPPPassword(const QString& v);

    bool Modified() const { return FModified; }
    void SetModified(bool v) { FModified = v; }

private:
    std::int32_t FPortNr = 4101;
    bool FRecordBallData = false;
    QString FIPAddress;
    std::int32_t FID = 0;
    QString FDescription;
    bool FModified = true; // a new server counts as changed
    QString FLPPLocation;
    QString FLPPPassword;
    QString FLPPUsername;
};

// One outlet of a network power switch. Pitches name switches by DeviceName.
class TyufEPCConfig {
public:
    TyufEPCConfig() = default;
    virtual ~TyufEPCConfig() = default;

    std::int32_t PortNumber() const { return FPortNumber; }
    const QString& UserPassword() const { return FUserPassword; }
    const QString& DeviceName() const { return FDeviceName; }
    const QString& IPAddress() const { return FIPAddress; }
    const QString& AdminPassword() const { return FAdminPassword; }
    bool UseOVhtml() const { return FUseOVhtml; }
    // The account that switches the outlet ("User" unless set).
    const QString& UserName() const { return FUserName; }

    // Each setter stores a value that differs (texts exactly) and marks the switch modified.
    void SetDeviceName(const QString& v);
    void SetIPAddress(const QString& v);
    void SetPortNumber(std::int32_t v);
    void SetAdminPassword(const QString& v);
    void SetUserPassword(const QString& v);
    void SetUseOVhtml(bool v);
    void SetUserName(const QString& v);

    bool Modified() const { return FModified; }
    void SetModified(bool v) { FModified = v; }

    // Copies every value through the setters; returns Modified afterwards.
    bool Assign(const TyufEPCConfig& source);

private:
    std::int32_t FPortNumber = 0;
    QString FUserPassword;
    QString FDeviceName;
    QString FIPAddress;
    QString FAdminPassword;
    QString FUserName = QStringLiteral("User");
    bool FModified = false;
    bool FUseOVhtml = false;
};

} // namespace yuf
