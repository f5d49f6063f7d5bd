/*
 * Sends requests through a backend from a separately loaded module, and hands out an exchange that
 * fails when the module cannot be loaded. post and get both go through backend(), which tries the
 * load once and keeps the outcome in Shared. Copies of a session point to the same Shared, so the
 * first request of any of them settles it for all. Callers see a load failure the way they see a
 * network failure: through finished and failedBelowHttp.
 */
#include "telemetry/EphemeralNetworkSession.h"

#include "platform/ProgramModule.h"
#include "telemetry/TelemetryLog.h"

#include <QTimer>

namespace quorvel {
namespace {

using BackendFactory = NetworkSessionBackend* (*)(const EphemeralNetworkSession::Options&);

// Stands for every request of a session whose module could not be loaded: it fails below HTTP,
// from the event loop, with the loader's reason.
class UnreachableExchange : public NetworkExchange {
public:
    explicit UnreachableExchange(QString reason) : m_reason(std::move(reason))
    {
        // Emitting from the constructor would reach nobody, as the caller has yet to connect. With
        // `this` as context, the timer does nothing if the exchange is deleted first.
        QTimer::singleShot(0, this, [this] {
            m_finished = true;
            emit finished();
        });
    }

    bool isFinished() const override { return m_finished; }
    QByteArray readAll() override { return {}; }
    void abort() override { }
    bool failedBelowHttp() const override { return true; }
    std::optional<int> status() const override { return std::nullopt; }
    QString errorString() const override { return m_reason; }

private:
    QString m_reason;
    bool m_finished = false;
};

// The module's factory, from the module's file beside this library.
std::expected<BackendFactory, QString> backendFactory(const QString& module)
{
    const auto found = programModuleFunction(reinterpret_cast<const void*>(&backendFactory), module,
                                             "quorvelMakeNetworkSessionBackend");
    if (!found)
        return std::unexpected(found.error());
    // The cast checks nothing: the module's function must have exactly the BackendFactory
    // signature.
    return reinterpret_cast<BackendFactory>(*found);
}

} // namespace

void ExchangeDeleter::operator()(NetworkExchange* exchange) const
{
    if (!exchange)
        return;
    // Its handlers may point into the frame that owned it.
    QObject::disconnect(exchange, nullptr, nullptr, nullptr);
    // Comes after the disconnect, so the finished signal that follows an abort no longer reaches
    // the former owner's handlers.
    if (!exchange->isFinished())
        exchange->abort();
    // Deferred because the handle may be dropped while the exchange is still emitting a signal.
    exchange->deleteLater();
}

struct EphemeralNetworkSession::Shared {
    bool tried = false;
    std::unique_ptr<NetworkSessionBackend> backend;
    QString loadError;
};

EphemeralNetworkSession::EphemeralNetworkSession(Options options)
    : m_options(std::move(options)), m_shared(std::make_shared<Shared>())
{
}

NetworkSessionBackend* EphemeralNetworkSession::backend() const
{
    Shared& shared = *m_shared;
    // Marked as tried before the load, so a failure is final for this session and its copies.
    if (!std::exchange(shared.tried, true)) {
        const QString module =
            m_options.moduleFileName.isEmpty() ? QStringLiteral(QUORVEL_NETWORK_MODULE) : m_options.moduleFileName;
        const auto factory = backendFactory(module);
        if (factory) {
            shared.backend.reset((*factory)(m_options));
        } else {
            shared.loadError = QStringLiteral("The network module could not be loaded: ") + factory.error();
            qCWarning(telemetryLog).noquote() << shared.loadError;
        }
    }
    return shared.backend.get();
}

// Call only after backend() has returned null, as that call fills in loadError.
ExchangeHandle EphemeralNetworkSession::unreachable() const
{
    return ExchangeHandle(new UnreachableExchange(m_shared->loadError));
}

ExchangeHandle EphemeralNetworkSession::post(const QUrl& url, const QByteArray& body,
                                             const QByteArray& contentType) const
{
    NetworkSessionBackend* session = backend();
    return session ? ExchangeHandle(session->post(url, body, contentType)) : unreachable();
}

ExchangeHandle EphemeralNetworkSession::get(const QUrl& url) const
{
    NetworkSessionBackend* session = backend();
    return session ? ExchangeHandle(session->get(url)) : unreachable();
}

} // namespace quorvel

#include "moc_EphemeralNetworkSession.cpp"
