#pragma once

#include <QByteArray>
#include <QObject>
#include <QString>
#include <QUrl>

#include <chrono>
#include <memory>
#include <optional>

namespace quorvel {

// One request in flight. Its body arrives through readyRead; finished comes once, from the event
// loop, never from inside the call that started it.
class NetworkExchange : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;

    virtual bool isFinished() const = 0;
    virtual QByteArray readAll() = 0;
    // Ends it at once as failed below HTTP; finished follows.
    virtual void abort() = 0;
    // Once finished: it ended below the HTTP layer (connection, TLS, time-out, abort, proxy), even
    // when a status line had already arrived.
    virtual bool failedBelowHttp() const = 0;
    // The HTTP status that arrived, if any.
    virtual std::optional<int> status() const = 0;
    // Why it failed, in the network library's words.
    virtual QString errorString() const = 0;

signals:
    void readyRead();
    void finished();
};

// Cuts an exchange's connections, aborts it when it still runs and deletes it once control is back
// in the event loop.
struct ExchangeDeleter {
    void operator()(NetworkExchange* exchange) const;
};
using ExchangeHandle = std::unique_ptr<NetworkExchange, ExchangeDeleter>;

// What does the requests of a session. Made by the network module.
class NetworkSessionBackend {
public:
    virtual ~NetworkSessionBackend() = default;
    virtual NetworkExchange* post(const QUrl& url, const QByteArray& body, const QByteArray& contentType) = 0;
    virtual NetworkExchange* get(const QUrl& url) = 0;
};

// The HTTP session of telemetry and the updater: nothing of it is stored (no cookies, cache or
// credentials), every request goes to the network, redirects are never followed and TLS errors
// are never ignored. The network library lives in a module of its own, loaded at the first request,
// so that a launch does not load it; without the module every request fails below HTTP and says
// why. Copies share one backend. Main thread only.
class EphemeralNetworkSession {
public:
    struct Options {
        // A request fails after this long without data.
        std::chrono::milliseconds idleTimeout{5000};
        // A request is aborted after this long in all; none: no limit.
        std::optional<std::chrono::milliseconds> totalTimeout{};
        // Tests trust their own certificate through this: a PEM file of the only authorities
        // trusted. The system's when empty.
        QString trustedCertificatesFile{};
        // The module's file name; the one built beside the program when empty.
        QString moduleFileName{};
    };

    explicit EphemeralNetworkSession(Options options);

    const Options& options() const { return m_options; }

    ExchangeHandle post(const QUrl& url, const QByteArray& body, const QByteArray& contentType) const;
    ExchangeHandle get(const QUrl& url) const;

private:
    struct Shared;
    // The backend, made at the first request; null when the module could not be loaded.
    NetworkSessionBackend* backend() const;
    ExchangeHandle unreachable() const;

    Options m_options;
    std::shared_ptr<Shared> m_shared;
};

} // namespace quorvel
