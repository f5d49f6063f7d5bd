/*
 * Turns a JSON file into a dictionary of settings that is not changed after construction. main()
 * works out the path and hands it to load(), which answers every failure with an empty dictionary
 * and the executable path. The lookups then find no value, so callers have no load error to
 * handle.
 */
#include "platform/ApplicationBundle.h"

#include "platform/FileHelpers.h"
#include "platform/PlatformLog.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonParseError>

namespace quorvel {
namespace {

// A few dozen short values: far below this. A larger file configures nothing.
constexpr qint64 maximumInfoFileSize = qint64(1) << 20;

} // namespace

ApplicationBundle::ApplicationBundle(QJsonObject infoDictionary, QString executablePath)
    : m_infoDictionary(std::move(infoDictionary)), m_executablePath(std::move(executablePath))
{
}

ApplicationBundle ApplicationBundle::load(const QString& infoPath, const QString& executablePath)
{
    // Read at launch: a pipe, a device or a runaway file beside the program must not hold it up.
    const auto bytes = FileHelpers::readStoreFile(infoPath, maximumInfoFileSize);
    if (!bytes || !*bytes) {
        // Only a failed read is logged; a read that succeeds without content passes silently.
        if (!bytes)
            qCWarning(platformLog).noquote() << bytes.error().message() << "Nothing is configured.";
        return ApplicationBundle({}, executablePath);
    }
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(**bytes, &error);
    // Both checks are needed: a file holding [1] parses without error but is no object.
    if (error.error != QJsonParseError::NoError || !document.isObject()) {
        qCWarning(platformLog) << "The information file" << infoPath << "is not a JSON object; nothing is configured";
        return ApplicationBundle({}, executablePath);
    }
    return ApplicationBundle(document.object(), executablePath);
}

const ApplicationBundle& ApplicationBundle::main()
{
    // The first call settles the result for the whole run: made before the application object
    // exists, it would keep an empty bundle.
    static const ApplicationBundle bundle = [] {
        if (!QCoreApplication::instance())
            return ApplicationBundle();
        const QString executable = QCoreApplication::applicationFilePath();
        return load(QDir(QFileInfo(executable).absolutePath()).filePath(QStringLiteral("Info.json")), executable);
    }();
    return bundle;
}

std::optional<QString> ApplicationBundle::string(const QString& key) const
{
    const auto found = m_infoDictionary.constFind(key);
    // Without the type check, toString() would turn a number such as 7 into an empty text.
    if (found == m_infoDictionary.constEnd() || !found->isString())
        return std::nullopt;
    return found->toString();
}

std::optional<QString> ApplicationBundle::bundleIdentifier() const
{
    std::optional<QString> identifier = string(QStringLiteral("CFBundleIdentifier"));
    // string() passes an empty text on as a value, so it is turned into none here.
    if (identifier && identifier->isEmpty())
        return std::nullopt;
    return identifier;
}

} // namespace quorvel
