#pragma once

#include <QByteArray>
#include <QSslConfiguration>
#include <QUrl>

#include <chrono>
#include <memory>
#include <optional>

class QNetworkAccessManager;
class QNetworkReply;
class QNetworkRequest;

namespace quorvel {

// The HTTP session of telemetry and the updater: nothing of it is stored (no cookies, cache or
// credentials), every request goes to the network, redirects are never followed and TLS errors
// are never ignored. Copies share one manager. Main thread only.
class EphemeralNetworkSession {
public:
    struct Options {
        // A request fails after this long without data.
        std::chrono::milliseconds idleTimeout{5000};
        // A request is aborted after this long in all; none: no limit.
        std::optional<std::chrono::milliseconds> totalTimeout{};
        // Tests trust their own certificate through this; the system's CAs otherwise.
        std::optional<QSslConfiguration> sslConfiguration{};
    };

    explicit EphemeralNetworkSession(Options options);

    const Options& options() const { return m_options; }

    // The caller owns the reply and deletes it (deleteLater) once it has finished.
    QNetworkReply* post(const QUrl& url, const QByteArray& body, const QByteArray& contentType) const;
    QNetworkReply* get(const QUrl& url) const;

private:
    QNetworkRequest request(const QUrl& url) const;
    QNetworkReply* started(QNetworkReply* reply) const;

    std::shared_ptr<QNetworkAccessManager> m_manager;
    Options m_options;
};

// Cuts a reply's connections, aborts it when it still runs and deletes it once control is back in
// the event loop.
struct ReplyDeleter {
    void operator()(QNetworkReply* reply) const;
};
using ReplyHandle = std::unique_ptr<QNetworkReply, ReplyDeleter>;

} // namespace quorvel
