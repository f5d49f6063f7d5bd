#include "platform/KeychainQuickInputSecretStore.h"

#include "platform/PlatformLog.h"

// libsecret's headers use `signals` as a name, which Qt defines as a keyword.
#undef signals
#include <libsecret/secret.h>

#include <cstring>

namespace quorvel {
namespace {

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
        0, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,
    };
    return value;
}

// The store's refusal, logged with its reason (never the secret) and handed on as its code.
QuickInputSecretError refusal(GError* error, const char* operation)
{
    const std::int32_t status = error->code;
    qCWarning(platformLog).nospace() << "The Secret Service refused to " << operation << ": "
                                     << g_quark_to_string(error->domain) << " " << status << ", " << error->message;
    g_error_free(error);
    return QuickInputSecretError(QuickInputSecretError::Keychain{status});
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
    QByteArray bytes = secret.toUtf8();
    const QByteArray service = m_service.toUtf8();
    const QByteArray accountBytes = account.toUtf8();
    const QByteArray labelBytes = label.toUtf8();
    // Binary, so a secret holding U+0000 keeps its whole length.
    SecretValue* value = secret_value_new(bytes.constData(), bytes.size(), "text/plain");
    wipe(bytes);
    GError* error = nullptr;
    // An item with equal attributes is replaced: its data changes, nothing is added beside it.
    const gboolean stored =
        secret_password_store_binary_sync(&schema(), SECRET_COLLECTION_DEFAULT, labelBytes.constData(), value, nullptr,
                                          &error, "service", service.constData(), "account", accountBytes.constData(),
                                          nullptr);
    secret_value_unref(value);
    if (error)
        return std::unexpected(refusal(error, "save a secret"));
    if (!stored)
        return std::unexpected(QuickInputSecretError(QuickInputSecretError::Keychain{-1}));
    return {};
}

std::expected<QString, QuickInputSecretError> KeychainQuickInputSecretStore::secret(const QString& account) const
{
    const QByteArray service = m_service.toUtf8();
    const QByteArray accountBytes = account.toUtf8();
    GError* error = nullptr;
    SecretValue* value = secret_password_lookup_binary_sync(&schema(), nullptr, &error, "service", service.constData(),
                                                            "account", accountBytes.constData(), nullptr);
    if (error)
        return std::unexpected(refusal(error, "read a secret"));
    if (!value)
        return std::unexpected(QuickInputSecretError(QuickInputSecretError::NotFound{}));
    gsize length = 0;
    const gchar* data = secret_value_get(value, &length);
    // Invalid sequences become U+FFFD.
    const QString text = QString::fromUtf8(data, qsizetype(length));
    secret_value_unref(value);
    return text;
}

std::expected<void, QuickInputSecretError> KeychainQuickInputSecretStore::deleteSecret(const QString& account) const
{
    const QByteArray service = m_service.toUtf8();
    const QByteArray accountBytes = account.toUtf8();
    GError* error = nullptr;
    // False without an error: there was nothing to remove, which is success too.
    secret_password_clear_sync(&schema(), nullptr, &error, "service", service.constData(), "account",
                               accountBytes.constData(), nullptr);
    if (error)
        return std::unexpected(refusal(error, "delete a secret"));
    return {};
}

} // namespace quorvel
