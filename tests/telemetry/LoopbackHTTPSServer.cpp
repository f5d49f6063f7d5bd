/*
 * Runs a Python HTTPS server as a child process for the tests and makes Ed25519 keys to sign with.
 * The constructor has openssl write a certificate and key into the temporary folder, passes their
 * paths to the server, then waits for the port file and reads the port from it. Its early returns
 * record a test failure and leave the port at 0, so callers must ask isRunning() before they use a
 * URL. Requests come back through a log in the same folder, which requests() parses anew on each
 * call.
 */
#include "LoopbackHTTPSServer.h"

#include "RunEventsUntil.h"

#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>

#include <gtest/gtest.h>
#include <openssl/evp.h>

namespace quorvel::test {

std::optional<int> runToEnd(const QList<QByteArray>& arguments)
{
    std::optional<ChildProcess> child = ChildProcess::start(arguments, {});
    if (!child)
        return std::nullopt;
    return child->wait(hangDeadlineMs());
}

LoopbackHTTPSServer::LoopbackHTTPSServer(const QString& filesFolder)
{
    const QByteArray cert = m_dir.filePath("cert.pem").toUtf8();
    const QByteArray key = m_dir.filePath("key.pem").toUtf8();
    const std::optional<int> made =
        runToEnd({"openssl", "req", "-x509", "-newkey", "ec", "-pkeyopt", "ec_paramgen_curve:prime256v1", "-nodes",
                  "-keyout", key, "-out", cert, "-days", "2", "-subj", "/CN=127.0.0.1", "-addext",
                  "subjectAltName=IP:127.0.0.1"});
    // An empty optional also compares unequal to 0, so an openssl that could not start or ran past
    // the deadline is caught here along with a nonzero exit.
    if (made != 0) {
        ADD_FAILURE() << "openssl could not make the server's certificate";
        return;
    }
    const QString portFile = m_dir.filePath("port");
    QList<QByteArray> arguments{"python3", QByteArray(QUORVEL_LOOPBACK_SERVER), "--cert", cert, "--key", key,
                                "--port-file", portFile.toUtf8(), "--log", m_dir.filePath("requests.log").toUtf8()};
    if (!filesFolder.isEmpty())
        arguments << "--files" << filesFolder.toUtf8();
    m_process = ChildProcess::start(arguments, {});
    if (!m_process) {
        ADD_FAILURE() << "python3 could not start the loopback server";
        return;
    }
    // The wait also ends when the process exits, so a server that dies at startup fails at once
    // instead of at the deadline. The file check below tells the two endings apart.
    const bool listening = runEventsUntil([&] { return QFile::exists(portFile) || !m_process->isRunning(); });
    if (!listening || !QFile::exists(portFile)) {
        ADD_FAILURE() << "the loopback server did not start listening";
        return;
    }
    m_port = readFile(portFile).toInt();
}

QUrl LoopbackHTTPSServer::url(const QString& path) const
{
    return QUrl(QStringLiteral("https://127.0.0.1:") + QString::number(m_port) + path);
}

QString LoopbackHTTPSServer::trustedCertificatesFile() const
{
    return m_dir.filePath("cert.pem");
}

QList<RecordedRequest> LoopbackHTTPSServer::requests() const
{
    QList<RecordedRequest> requests;
    QFile log(m_dir.filePath("requests.log"));
    if (!log.open(QIODevice::ReadOnly))
        return requests;
    // The log holds one JSON object per line, and the newline at its end leaves an empty last
    // piece to skip.
    for (const QByteArray& line : log.readAll().split('\n')) {
        if (line.isEmpty())
            continue;
        const QJsonObject entry = QJsonDocument::fromJson(line).object();
        RecordedRequest request;
        request.method = entry.value("method").toString();
        request.path = entry.value("path").toString();
        const QJsonObject headers = entry.value("headers").toObject();
        for (auto it = headers.begin(); it != headers.end(); ++it)
            request.headers.insert(it.key(), it.value().toString());
        request.body = QByteArray::fromBase64(entry.value("body").toString().toLatin1());
        requests << request;
    }
    return requests;
}

void LoopbackHTTPSServer::clearRequests()
{
    QFile::remove(m_dir.filePath("requests.log"));
}

Ed25519TestKey::Ed25519TestKey()
{
    // Key generation allocates the key because m_key starts null. If a step fails it stays null,
    // which the expectation reports.
    EVP_PKEY_CTX* context = EVP_PKEY_CTX_new_id(EVP_PKEY_ED25519, nullptr);
    if (context && EVP_PKEY_keygen_init(context) == 1)
        EVP_PKEY_keygen(context, &m_key);
    EVP_PKEY_CTX_free(context);
    EXPECT_NE(m_key, nullptr);
}

Ed25519TestKey::~Ed25519TestKey()
{
    EVP_PKEY_free(m_key);
}

QByteArray Ed25519TestKey::publicKey() const
{
    QByteArray key(32, '\0');
    size_t length = 32;
    EVP_PKEY_get_raw_public_key(m_key, reinterpret_cast<unsigned char*>(key.data()), &length);
    return key;
}

QByteArray Ed25519TestKey::sign(const QByteArray& message) const
{
    QByteArray signature(64, '\0');
    size_t length = 64;
    EVP_MD_CTX* context = EVP_MD_CTX_new();
    // Ed25519 hashes internally, so the digest must be null and the message signed in one call,
    // not in pieces.
    EVP_DigestSignInit(context, nullptr, nullptr, nullptr, m_key);
    EVP_DigestSign(context, reinterpret_cast<unsigned char*>(signature.data()), &length,
                   reinterpret_cast<const unsigned char*>(message.constData()), static_cast<size_t>(message.size()));
    EVP_MD_CTX_free(context);
    return signature;
}

} // namespace quorvel::test
