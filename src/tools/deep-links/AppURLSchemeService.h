#pragma once

#include "tools/deep-links/AppURLSchemeError.h"
#include "tools/deep-links/DeclaredURLScheme.h"

#include "process/ProcessRunner.h"
#include "simulator/SimctlClient.h"

#include <QByteArray>
#include <QList>
#include <QString>

#include <QCoroTask>

#include <expected>
#include <stop_token>

namespace quorvel {

// Finds the URL schemes an installed app declares: asks simctl where the app's bundle lies, reads
// the bundle's Info.plist from disk and collects the schemes of its URL types. Changes nothing on
// the simulator and keeps nothing between calls.
class AppURLSchemeService {
public:
    using Result = std::expected<QList<DeclaredURLScheme>, AppURLSchemeError>;

    explicit AppURLSchemeService(SimctlRunner run) : m_simctl(std::move(run)) { }

    // The schemes in declaration order, each once; possibly none. Exit 148 is invalidSimulator,
    // exit 2 appNotInstalled, a missing Info.plist infoPlistMissing.
    QCoro::Task<Result> declaredSchemes(QString udid, QString bundleIdentifier, std::stop_token stop = {}) const;

    // The schemes of the property list's CFBundleURLTypes (XML, binary or old-style). Only bytes
    // that are no property list, or whose root is no dictionary, fail (infoPlistUnreadable);
    // malformed URL types and items are left out. A scheme declared again, in any letter case and
    // any URL type, is listed once: its first declaration wins.
    static Result parseURLTypes(const QByteArray& bytes);

    // The bytes of "Info.plist" directly inside the bundle folder, opened without following a
    // link: infoPlistMissing when there is no such file, infoPlistUnreadable for anything else
    // that is not a readable regular file of at most maximumInfoPlistSize bytes.
    static std::expected<QByteArray, AppURLSchemeError> readInfoPlist(const QString& bundlePath);

    static constexpr qint64 maximumInfoPlistSize = 16 * 1024 * 1024;

private:
    SimctlClient m_simctl;
};

} // namespace quorvel
