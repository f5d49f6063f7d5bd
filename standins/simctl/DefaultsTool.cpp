#include "DefaultsTool.h"

#include "AppInstaller.h"
#include "FileSystem.h"
#include "PropertyList.h"

#include <cerrno>
#include <unistd.h>

namespace quorvel::standin::DefaultsTool {

namespace {

const QString kUsage = QStringLiteral(
    "Usage: simctl spawn <device> defaults -container <bundle identifier> "
    "export <domain> - | delete <domain> [<key>] | import <domain> -");

// The texts below are what readers of this tool match on: "Could not find container with
// identifier", "not found." (only for a missing domain), "Could not find key", "Could not parse",
// "was not a dictionary". No other failure may contain them.
SimctlFailure failure(QStringList lines) { return Diagnostics::plain(1, std::move(lines)); }

SimctlFailure usage(const QString& message) { return Diagnostics::usage(message, kUsage); }

QByteArray readStandardInput()
{
    QByteArray bytes;
    char buffer[65536];
    for (;;) {
        const ssize_t n = ::read(STDIN_FILENO, buffer, sizeof buffer);
        if (n > 0)
            bytes.append(buffer, n);
        else if (n == 0 || errno != EINTR)
            return bytes;
    }
}

bool isBinary(const QByteArray& bytes) { return bytes.startsWith("bplist00"); }

// A domain names one file in the preferences folder, never a path.
bool isDomainName(const QString& domain)
{
    return !domain.isEmpty() && domain != QLatin1String(".") && domain != QLatin1String("..")
           && !domain.contains('/') && !domain.contains(QChar(0));
}

struct Request {
    QString container;
    QString action;
    QString domain;
    std::optional<QString> key; // delete of one key
};

std::expected<Request, SimctlFailure> parse(const QStringList& arguments)
{
    if (arguments.size() < 2 || arguments[0] != QLatin1String("-container"))
        return std::unexpected(usage(QStringLiteral("The stand-in's defaults works on an app's container only.")));
    Request request {.container = arguments[1], .action = arguments.value(2), .domain = arguments.value(3), .key = std::nullopt};
    const QStringList rest = arguments.mid(4);
    if (request.action == QLatin1String("export") || request.action == QLatin1String("import")) {
        if (rest != QStringList {QStringLiteral("-")})
            return std::unexpected(usage(QStringLiteral("%1 takes a domain and \"-\".").arg(request.action)));
    } else if (request.action == QLatin1String("delete")) {
        if (rest.size() > 1)
            return std::unexpected(usage(QStringLiteral("delete takes a domain and at most one key.")));
        if (!rest.isEmpty())
            request.key = rest[0];
    } else {
        return std::unexpected(usage(QStringLiteral("Unsupported defaults command: %1").arg(request.action)));
    }
    if (arguments.size() < 4)
        return std::unexpected(usage(QStringLiteral("No domain was given.")));
    return request;
}

} // namespace

CommandResult run(const StandinState& state, const QString& deviceArgument, const QStringList& arguments)
{
    const auto request = parse(arguments);
    if (!request)
        return std::unexpected(request.error());
    // Read before locking, so that a slow writer does not hold up other invocations.
    const QByteArray input = request->action == QLatin1String("import") ? readStandardInput() : QByteArray();

    const StateLock lock =
        state.lock(request->action == QLatin1String("export") ? LockMode::shared : LockMode::exclusive);
    if (!lock.isHeld())
        return std::unexpected(Diagnostics::lockFailure(state.home()));
    const auto device = state.resolveBootedDevice(deviceArgument);
    if (!device)
        return std::unexpected(device.error());
    const AppRegistry registry = state.registry(*device);
    const auto app = registry.apps.find(request->container);
    if (app == registry.apps.end() || app->second.dataContainer.isEmpty())
        return std::unexpected(failure({QStringLiteral("Could not find container with identifier %1").arg(request->container)}));
    if (!isDomainName(request->domain))
        return std::unexpected(failure({QStringLiteral("Invalid domain name: %1").arg(request->domain)}));

    const QString path = app->second.dataContainer + "/Library/Preferences/" + request->domain + ".plist";
    const auto bytes = FileSystem::exists(path) ? FileSystem::read(path) : std::optional<QByteArray> {};
    const bool present = bytes.has_value();
    PropertyList domain = present ? PropertyList::parse(*bytes) : PropertyList::dictionary();
    if (present && !domain.isDictionary())
        return std::unexpected(failure({QStringLiteral("The domain %1 could not be read.").arg(request->domain)}));
    const bool binary = !present || isBinary(*bytes);

    if (request->action == QLatin1String("export"))
        return domain.toXml();

    if (request->action == QLatin1String("import")) {
        const PropertyList imported = PropertyList::parse(input);
        if (!imported.root()) {
            return std::unexpected(failure({QStringLiteral("Could not parse the property list on standard input."),
                                            QStringLiteral("Defaults have not been changed.")}));
        }
        if (!imported.isDictionary()) {
            return std::unexpected(failure({QStringLiteral("The property list on standard input was not a dictionary."),
                                            QStringLiteral("Defaults have not been changed.")}));
        }
        if (!imported.writeFile(path, binary))
            return std::unexpected(AppInstaller::stateWriteFailure());
        return QByteArray();
    }

    // delete
    if (!present) {
        return std::unexpected(failure({QStringLiteral("Domain (%1) not found.").arg(request->domain),
                                        QStringLiteral("Defaults have not been changed.")}));
    }
    if (!request->key) {
        if (!FileSystem::removeItem(path))
            return std::unexpected(AppInstaller::stateWriteFailure());
        return QByteArray();
    }
    const QByteArray key = request->key->toUtf8();
    if (!PropertyList::item(domain.root(), key.constData())) {
        return std::unexpected(failure({QStringLiteral("Could not find key %1 in domain %2").arg(*request->key, request->domain),
                                        QStringLiteral("Defaults have not been changed.")}));
    }
    plist_dict_remove_item(domain.root(), key.constData());
    if (!domain.writeFile(path, binary))
        return std::unexpected(AppInstaller::stateWriteFailure());
    return QByteArray();
}

} // namespace quorvel::standin::DefaultsTool
