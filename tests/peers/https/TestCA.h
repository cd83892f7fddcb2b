#pragma once
// A certificate authority made for the test run with the openssl program, and a server
// certificate it signed for 127.0.0.1 and localhost. Clients under test trust the authority's
// certificate explicitly; verification stays on.

#include <QSslConfiguration>
#include <QString>

#include <memory>

namespace yuf::test {

class TempDir;

class TestCA {
public:
    // The authority of this test program, made on first use (fails the test when openssl fails).
    static const TestCA& shared();

    const QString& caFile() const { return caFile_; }         // PEM certificate of the authority
    const QString& serverCertFile() const { return certFile_; }
    const QString& serverKeyFile() const { return keyFile_; }
    // The server side of a TLS listener with the signed certificate.
    QSslConfiguration serverConfiguration() const;

private:
    TestCA();
    std::unique_ptr<TempDir> dir_;
    QString caFile_, certFile_, keyFile_;
};

} // namespace yuf::test
