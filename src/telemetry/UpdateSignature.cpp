#include "telemetry/UpdateSignature.h"

#include "platform/LibraryFunction.h"
#include "telemetry/TelemetryLog.h"

#include <QString>

#include <openssl/evp.h>
#include <openssl/opensslv.h>

#include <dlfcn.h>

#include <memory>
#include <optional>

namespace quorvel {
namespace {

#define QUORVEL_STRINGIFY_VERSION(version) #version
#define QUORVEL_CRYPTO_SONAME(version) "libcrypto.so." QUORVEL_STRINGIFY_VERSION(version)

// The libcrypto functions an update's signature check calls, from the library opened when the first
// update is checked: linked, libcrypto was one of the costliest libraries to load at every launch,
// for a check most sessions never make. It stays loaded for the life of the process.
struct CryptoLibrary {
    decltype(&EVP_PKEY_new_raw_public_key) newRawPublicKey = nullptr;
    decltype(&EVP_PKEY_free) freeKey = nullptr;
    decltype(&EVP_MD_CTX_new) newContext = nullptr;
    decltype(&EVP_MD_CTX_free) freeContext = nullptr;
    decltype(&EVP_DigestVerifyInit) verifyInit = nullptr;
    decltype(&EVP_DigestVerify) verify = nullptr;
};

std::optional<CryptoLibrary> openCryptoLibrary()
{
    // The major version the headers describe.
    void* library = dlopen(QUORVEL_CRYPTO_SONAME(OPENSSL_SHLIB_VERSION), RTLD_NOW | RTLD_LOCAL);
    CryptoLibrary crypto;
    if (!library || !resolveLibraryFunction(library, "EVP_PKEY_new_raw_public_key", crypto.newRawPublicKey)
        || !resolveLibraryFunction(library, "EVP_PKEY_free", crypto.freeKey)
        || !resolveLibraryFunction(library, "EVP_MD_CTX_new", crypto.newContext)
        || !resolveLibraryFunction(library, "EVP_MD_CTX_free", crypto.freeContext)
        || !resolveLibraryFunction(library, "EVP_DigestVerifyInit", crypto.verifyInit)
        || !resolveLibraryFunction(library, "EVP_DigestVerify", crypto.verify)) {
        const char* reason = dlerror();
        // Without it no signature matches, so no update is installed.
        qCWarning(telemetryLog).noquote()
            << "libcrypto is unavailable:" << (reason ? QString::fromLocal8Bit(reason) : QString());
        return std::nullopt;
    }
    return crypto;
}

// Opened on the first call from any thread; later calls return the same.
const std::optional<CryptoLibrary>& cryptoLibrary()
{
    static const std::optional<CryptoLibrary> library = openCryptoLibrary();
    return library;
}

} // namespace

bool verifyEd25519Signature(QByteArrayView message, const QByteArray& signature, const QByteArray& publicKey)
{
    if (signature.size() != 64 || publicKey.size() != 32)
        return false;
    const std::optional<CryptoLibrary>& crypto = cryptoLibrary();
    if (!crypto)
        return false;
    const std::unique_ptr<EVP_PKEY, decltype(&EVP_PKEY_free)> key(
        crypto->newRawPublicKey(EVP_PKEY_ED25519, nullptr, reinterpret_cast<const unsigned char*>(publicKey.data()),
                                static_cast<size_t>(publicKey.size())),
        crypto->freeKey);
    if (!key)
        return false;
    const std::unique_ptr<EVP_MD_CTX, decltype(&EVP_MD_CTX_free)> context(crypto->newContext(), crypto->freeContext);
    if (!context || crypto->verifyInit(context.get(), nullptr, nullptr, nullptr, key.get()) != 1)
        return false;
    // Ed25519 signs the whole message at once: there is no streaming form.
    return crypto->verify(context.get(), reinterpret_cast<const unsigned char*>(signature.data()),
                          static_cast<size_t>(signature.size()), reinterpret_cast<const unsigned char*>(message.data()),
                          static_cast<size_t>(message.size()))
        == 1;
}

} // namespace quorvel
