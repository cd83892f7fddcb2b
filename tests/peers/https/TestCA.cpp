/*
 * Makes a short-lived authority and a server certificate by running the openssl program, and loads
 * the server's half into a Qt configuration. The constructor's steps build on each other: the
 * self-signed authority, the server's key and signing request, then the signature. A step that
 * fails throws, so a finished object has been through all of them.
 */
#include "peers/https/TestCA.h"

#include "support/TestSupport.h"

#include <QFile>
#include <QSslCertificate>
#include <QSslKey>

#include <gtest/gtest.h>

#include <stdexcept>

namespace yuf::test {

namespace {

void openssl(const QStringList& args)
{
    if (runProgram(QStringLiteral("openssl"), args) != 0)
        throw std::runtime_error("openssl " + args.join(' ').toStdString() + " failed");
}

} // namespace

const TestCA& TestCA::shared()
{
    // Built once, even if several threads ask at the same time. If the constructor throws, the
    // next call tries again.
    static TestCA ca;
    return ca;
}

TestCA::TestCA() : dir_(std::make_unique<TempDir>())
{
    const QString d = dir_->qpath() + '/';
    caFile_ = d + "ca.pem";
    certFile_ = d + "server.pem";
    keyFile_ = d + "server.key";
    // Shared by both key requests. -nodes leaves the keys unencrypted, so no step stops to ask for
    // a passphrase.
    const QStringList ec = {"-newkey", "ec", "-pkeyopt", "ec_paramgen_curve:prime256v1", "-nodes"};
    openssl(QStringList{"req", "-x509"} + ec
            + QStringList{"-keyout", d + "ca.key", "-out", caFile_, "-days", "2", "-subj", "/CN=yuf test authority",
                          "-addext", "basicConstraints=critical,CA:TRUE", "-addext",
                          "keyUsage=critical,keyCertSign,cRLSign"});
    openssl(QStringList{"req"} + ec
            + QStringList{"-keyout", keyFile_, "-out", d + "server.csr", "-subj", "/CN=127.0.0.1"});
    QFile ext(d + "server.ext");
    if (!ext.open(QIODevice::WriteOnly))
        throw std::runtime_error("cannot write the certificate extensions");
    ext.write("subjectAltName=IP:127.0.0.1,DNS:localhost\nbasicConstraints=CA:FALSE\n"
              "keyUsage=critical,digitalSignature\nextendedKeyUsage=serverAuth\n");
    // Closing writes out the buffered text before openssl reads the file.
    ext.close();
    openssl({"x509", "-req", "-in", d + "server.csr", "-CA", caFile_, "-CAkey", d + "ca.key", "-CAcreateserial",
             "-out", certFile_, "-days", "2", "-extfile", d + "server.ext"});
}

QSslConfiguration TestCA::serverConfiguration() const
{
    QSslConfiguration c = QSslConfiguration::defaultConfiguration();
    const auto certs = QSslCertificate::fromPath(certFile_);
    QFile keyFile(keyFile_);
    if (certs.isEmpty() || !keyFile.open(QIODevice::ReadOnly))
        throw std::runtime_error("test certificate missing");
    c.setLocalCertificate(certs.first());
    // The algorithm has to match the ec keys requested in the constructor.
    c.setPrivateKey(QSslKey(keyFile.readAll(), QSsl::Ec));
    // The server asks clients for no certificate; how clients check the server is unaffected.
    c.setPeerVerifyMode(QSslSocket::VerifyNone);
    return c;
}

} // namespace yuf::test
