#include "platform/KeychainQuickInputSecretStore.h"

#include "platform/LibraryFunction.h"
#include "platform/PlatformLog.h"

// libsecret's headers use `signals` as a name, which Qt defines as a keyword.
#undef signals
#include <libsecret/secret.h>

#include <atomic>
#include <dlfcn.h>

#include <cstring>
#include <optional>
#include <string_view>

namespace quorvel {
namespace {

// libsecret's functions, from the library opened when a secret is first asked for: linked at
// launch, it brought GIO, GObject and six more libraries into every start. libsecret-1.so.0 is the
// library of the API (1) and ABI (0) the installed headers describe.
struct Libsecret {
    decltype(&secret_value_new) valueNew = nullptr;
    decltype(&secret_value_get) valueGet = nullptr;
    decltype(&secret_value_unref) valueUnref = nullptr;
    decltype(&secret_password_store_binary_sync) storeBinary = nullptr;
    decltype(&secret_password_lookup_binary_sync) lookupBinary = nullptr;
    decltype(&secret_password_clear_sync) clear = nullptr;
    decltype(&secret_service_get_sync) serviceGet = nullptr;
    decltype(&secret_collection_for_alias_sync) collectionForAlias = nullptr;
    decltype(&secret_collection_get_locked) collectionLocked = nullptr;
    // GLib's, through libsecret's own dependencies.
    decltype(&g_error_free) errorFree = nullptr;
    decltype(&g_quark_to_string) quarkToString = nullptr;
    decltype(&g_object_unref) objectUnref = nullptr;
    // GIO's, to ask the session bus itself whether the Secret Service is there.
    decltype(&g_bus_get_sync) busGet = nullptr;
    decltype(&g_dbus_connection_set_exit_on_close) setExitOnClose = nullptr;
    decltype(&g_dbus_connection_call_sync) call = nullptr;
    decltype(&g_variant_new) variantNew = nullptr;
    decltype(&g_variant_get) variantGet = nullptr;
    decltype(&g_variant_unref) variantUnref = nullptr;
};

// Opened on the first call, from any thread, and kept; nullptr (logged once) without it.
const Libsecret* libsecret()
{
    static const std::optional<Libsecret> functions = []() -> std::optional<Libsecret> {
        void* library = dlopen("libsecret-1.so.0", RTLD_NOW | RTLD_LOCAL);
        Libsecret found;
        if (!library || !resolveLibraryFunction(library, "secret_value_new", found.valueNew)
            || !resolveLibraryFunction(library, "secret_value_get", found.valueGet)
            || !resolveLibraryFunction(library, "secret_value_unref", found.valueUnref)
            || !resolveLibraryFunction(library, "secret_password_store_binary_sync", found.storeBinary)
            || !resolveLibraryFunction(library, "secret_password_lookup_binary_sync", found.lookupBinary)
            || !resolveLibraryFunction(library, "secret_password_clear_sync", found.clear)
            || !resolveLibraryFunction(library, "secret_service_get_sync", found.serviceGet)
            || !resolveLibraryFunction(library, "secret_collection_for_alias_sync", found.collectionForAlias)
            || !resolveLibraryFunction(library, "secret_collection_get_locked", found.collectionLocked)
            || !resolveLibraryFunction(library, "g_error_free", found.errorFree)
            || !resolveLibraryFunction(library, "g_quark_to_string", found.quarkToString)
            || !resolveLibraryFunction(library, "g_object_unref", found.objectUnref)
            || !resolveLibraryFunction(library, "g_bus_get_sync", found.busGet)
            || !resolveLibraryFunction(library, "g_dbus_connection_set_exit_on_close", found.setExitOnClose)
            || !resolveLibraryFunction(library, "g_dbus_connection_call_sync", found.call)
            || !resolveLibraryFunction(library, "g_variant_new", found.variantNew)
            || !resolveLibraryFunction(library, "g_variant_get", found.variantGet)
            || !resolveLibraryFunction(library, "g_variant_unref", found.variantUnref)) {
            qCWarning(platformLog) << "libsecret could not be loaded; no secret can be kept:" << dlerror();
            return std::nullopt;
        }
        return found;
    }();
    return functions ? &*functions : nullptr;
}

// Without libsecret, the store cannot reach the Secret Service at all.
QuickInputSecretError secretServiceUnreachable()
{
    return QuickInputSecretError::Keychain{-1};
}

// Only items of this schema are ever seen, whatever else carries the same two attributes.
const SecretSchema& schema()
{
    static const SecretSchema value = {
        "me.brandelmoxtrine.Quorvel.QuickInput",
        SECRET_SCHEMA_NONE,
        {
            {"service", SECRET_SCHEMA_ATTRIBUTE_STRING},
            {"account", SECRET_SCHEMA_ATTRIBUTE_STRING},
            {nullptr, SECRET_SCHEMA_ATTRIBUTE_STRING},
        },
        0,
        nullptr,
        nullptr,
        nullptr,
        nullptr,
        nullptr,
        nullptr,
        nullptr,
    };
    return value;
}

// What a refusal means for the user: no Secret Service to ask, a locked keyring, or another refusal
// told by its code. Domains are compared by name, as GLib registers them.
QuickInputSecretError meaning(const char* domain, std::int32_t code)
{
    const std::string_view name = domain ? domain : "";
    if (name == "secret-error" && code == SECRET_ERROR_IS_LOCKED)
        return QuickInputSecretError::Locked{};
    // Nobody owns the Secret Service's name and the bus cannot start anyone to; or there is no
    // session bus at all, and the bus could not be started either.
    if (name == "g-dbus-error-quark"
        && (code == G_DBUS_ERROR_SERVICE_UNKNOWN || code == G_DBUS_ERROR_NAME_HAS_NO_OWNER
            || (code >= G_DBUS_ERROR_SPAWN_EXEC_FAILED && code <= G_DBUS_ERROR_SPAWN_NO_MEMORY)))
        return QuickInputSecretError::ServiceUnavailable{};
    if (name == "g-exec-error-quark")
        return QuickInputSecretError::ServiceUnavailable{};
    // The bus gave up starting it, or nobody answered in the bus's time.
    if ((name == "g-dbus-error-quark" && code == G_DBUS_ERROR_TIMED_OUT)
        || (name == "g-io-error-quark" && code == G_IO_ERROR_TIMED_OUT))
        return QuickInputSecretError::ServiceUnavailable{};
    return QuickInputSecretError::Keychain{code};
}

// How long the bus is given to start a Secret Service that is not running: one that starts at all
// takes its name in well under this, and a call to one that never does would wait 25 s.
constexpr int secretServiceStartMs = 2000;

// Whether the Secret Service is on the session bus, asked of the bus itself: when nobody owns its
// name, the bus starts it as a call to it would, but only given a moment.
bool secretServiceIsThere(const Libsecret& secrets)
{
    GError* error = nullptr;
    GDBusConnection* bus = secrets.busGet(G_BUS_TYPE_SESSION, nullptr, &error);
    if (error)
        secrets.errorFree(error);
    if (!bus)
        return false;
    // GIO's shared connection, which libsecret uses too, would end the program with SIGTERM when
    // the session bus goes away (a restart of the user's session bus): the store then reports no
    // keyring instead. A connection made anew after a close starts with it set again.
    secrets.setExitOnClose(bus, FALSE);
    // A type string is a GVariantType (G_VARIANT_TYPE checks it through GLib, which is not linked).
    const auto askBus = [&](const char* method, GVariant* arguments, const char* answerType) -> GVariant* {
        GError* failed = nullptr;
        GVariant* answer = secrets.call(bus, "org.freedesktop.DBus", "/org/freedesktop/DBus", "org.freedesktop.DBus",
                                        method, arguments, reinterpret_cast<const GVariantType*>(answerType),
                                        G_DBUS_CALL_FLAGS_NONE,
                                        secretServiceStartMs, nullptr, &failed);
        if (failed) {
            qCInfo(platformLog) << "The session bus answered" << method << "with" << failed->message;
            secrets.errorFree(failed);
        }
        return answer;
    };
    gboolean owned = FALSE;
    if (GVariant* answer = askBus("NameHasOwner", secrets.variantNew("(s)", "org.freedesktop.secrets"), "(b)")) {
        secrets.variantGet(answer, "(b)", &owned);
        secrets.variantUnref(answer);
    }
    if (!owned) {
        if (GVariant* started =
                askBus("StartServiceByName", secrets.variantNew("(su)", "org.freedesktop.secrets", 0u), "(u)")) {
            owned = TRUE;
            secrets.variantUnref(started);
        }
    }
    // Kept: GIO shares its connection only while someone holds it, and libsecret, asking after us,
    // would otherwise get one made anew, set to end the program again.
    static std::atomic<GDBusConnection*> kept = nullptr;
    if (GDBusConnection* previous = kept.exchange(bus))
        secrets.objectUnref(previous);
    return owned;
}

// The Secret Service, or why the store cannot ask it.
std::expected<const Libsecret*, QuickInputSecretError> reachSecretService()
{
    const Libsecret* secrets = libsecret();
    if (!secrets)
        return std::unexpected(secretServiceUnreachable());
    if (!secretServiceIsThere(*secrets))
        return std::unexpected(QuickInputSecretError(QuickInputSecretError::ServiceUnavailable{}));
    return secrets;
}

// The store's refusal, logged with its reason (never the secret) and handed on as what it means.
QuickInputSecretError refusal(const Libsecret& secrets, GError* error, const char* operation)
{
    const std::int32_t status = error->code;
    const char* domain = secrets.quarkToString(error->domain);
    qCWarning(platformLog).nospace() << "The Secret Service refused to " << operation << ": " << domain << " "
                                     << status << ", " << error->message;
    QuickInputSecretError meant = meaning(domain, status);
    secrets.errorFree(error);
    return meant;
}

// Whether the collection secrets are saved in is locked: a lookup then finds nothing, with no
// error, as it does for an item that is not there.
bool defaultCollectionIsLocked(const Libsecret& secrets)
{
    GError* error = nullptr;
    SecretService* service = secrets.serviceGet(SECRET_SERVICE_NONE, nullptr, &error);
    if (error)
        secrets.errorFree(error);
    if (!service)
        return false;
    error = nullptr;
    SecretCollection* collection = secrets.collectionForAlias(service, SECRET_COLLECTION_DEFAULT,
                                                              SECRET_COLLECTION_NONE, nullptr, &error);
    if (error)
        secrets.errorFree(error);
    const bool locked = collection && secrets.collectionLocked(collection);
    if (collection)
        secrets.objectUnref(collection);
    secrets.objectUnref(service);
    return locked;
}

void wipe(QByteArray& bytes)
{
    if (!bytes.isEmpty())
        std::memset(bytes.data(), 0, std::size_t(bytes.size()));
}

} // namespace

std::expected<void, QuickInputSecretError> KeychainQuickInputSecretStore::save(const QString& secret,
                                                                               const QString& account) const
{
    const auto reached = reachSecretService();
    if (!reached)
        return std::unexpected(reached.error());
    const Libsecret* secrets = *reached;
    QByteArray bytes = secret.toUtf8();
    const QByteArray service = m_service.toUtf8();
    const QByteArray accountBytes = account.toUtf8();
    const QByteArray labelBytes = label.toUtf8();
    // Binary, so a secret holding U+0000 keeps its whole length.
    SecretValue* value = secrets->valueNew(bytes.constData(), bytes.size(), "text/plain");
    wipe(bytes);
    GError* error = nullptr;
    // An item with equal attributes is replaced: its data changes, nothing is added beside it.
    const gboolean stored =
        secrets->storeBinary(&schema(), SECRET_COLLECTION_DEFAULT, labelBytes.constData(), value, nullptr, &error,
                             "service", service.constData(), "account", accountBytes.constData(), nullptr);
    secrets->valueUnref(value);
    if (error)
        return std::unexpected(refusal(*secrets, error, "save a secret"));
    if (!stored)
        return std::unexpected(QuickInputSecretError(QuickInputSecretError::Keychain{-1}));
    return {};
}

std::expected<QString, QuickInputSecretError> KeychainQuickInputSecretStore::secret(const QString& account) const
{
    const auto reached = reachSecretService();
    if (!reached)
        return std::unexpected(reached.error());
    const Libsecret* secrets = *reached;
    const QByteArray service = m_service.toUtf8();
    const QByteArray accountBytes = account.toUtf8();
    GError* error = nullptr;
    SecretValue* value = secrets->lookupBinary(&schema(), nullptr, &error, "service", service.constData(), "account",
                                               accountBytes.constData(), nullptr);
    if (error)
        return std::unexpected(refusal(*secrets, error, "read a secret"));
    if (!value && defaultCollectionIsLocked(*secrets))
        return std::unexpected(QuickInputSecretError(QuickInputSecretError::Locked{}));
    if (!value)
        return std::unexpected(QuickInputSecretError(QuickInputSecretError::NotFound{}));
    gsize length = 0;
    const gchar* data = secrets->valueGet(value, &length);
    // Invalid sequences become U+FFFD.
    const QString text = QString::fromUtf8(data, qsizetype(length));
    secrets->valueUnref(value);
    return text;
}

std::expected<void, QuickInputSecretError> KeychainQuickInputSecretStore::deleteSecret(const QString& account) const
{
    const auto reached = reachSecretService();
    if (!reached)
        return std::unexpected(reached.error());
    const Libsecret* secrets = *reached;
    const QByteArray service = m_service.toUtf8();
    const QByteArray accountBytes = account.toUtf8();
    GError* error = nullptr;
    // False without an error: there was nothing to remove, which is success too.
    secrets->clear(&schema(), nullptr, &error, "service", service.constData(), "account", accountBytes.constData(),
                   nullptr);
    if (error)
        return std::unexpected(refusal(*secrets, error, "delete a secret"));
    return {};
}

} // namespace quorvel
