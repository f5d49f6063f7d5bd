#pragma once

#include "ChildProcess.h"
#include "TestSupport.h"

#include <QByteArray>
#include <QList>
#include <QMap>
#include <QString>
#include <QUrl>

#include <optional>

struct evp_pkey_st;

namespace quorvel::test {

// One request as the loopback server received it.
struct RecordedRequest {
    QString method;
    QString path;
    QMap<QString, QString> headers; // names in lower case
    QByteArray body;
};

// The tests' HTTPS server (loopback_https_server.py): 127.0.0.1, a free port, a certificate made
// for this server with openssl. Its path decides the answer; every request is recorded.
class LoopbackHTTPSServer {
public:
    // `filesFolder`: what /files/<name> serves.
    explicit LoopbackHTTPSServer(const QString& filesFolder = {});

    bool isRunning() const { return m_port > 0; }
    int port() const { return m_port; }
    // https://127.0.0.1:<port><path>
    QUrl url(const QString& path) const;
    // A PEM file of this server's certificate, to trust as the only authority.
    QString trustedCertificatesFile() const;
    QList<RecordedRequest> requests() const;
    void clearRequests();

private:
    TempDir m_dir;
    std::optional<ChildProcess> m_process;
    int m_port = 0;
};

// Runs a program to its end; its exit status, or none when it could not start or still ran at the
// hang deadline.
std::optional<int> runToEnd(const QList<QByteArray>& arguments);

// A fresh Ed25519 key pair made with libcrypto.
class Ed25519TestKey {
public:
    Ed25519TestKey();
    ~Ed25519TestKey();
    Ed25519TestKey(const Ed25519TestKey&) = delete;
    Ed25519TestKey& operator=(const Ed25519TestKey&) = delete;

    QByteArray publicKey() const; // 32 raw bytes
    QByteArray sign(const QByteArray& message) const; // 64 bytes

private:
    ::evp_pkey_st* m_key = nullptr;
};

} // namespace quorvel::test
