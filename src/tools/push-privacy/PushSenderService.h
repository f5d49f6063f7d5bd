#pragma once

#include "tools/push-privacy/PushError.h"

#include "process/ProcessRunner.h"
#include "simulator/SimctlClient.h"

#include <QString>

#include <QCoroTask>

#include <expected>
#include <stop_token>

namespace quorvel {

// Checks a push payload and delivers it to one app on one booted simulator through a private
// temporary file and `simctl push`. Holds nothing but its runner; every call stands alone, so
// other tools build their own around their closure.
class PushSenderService {
public:
    // UTF-8 bytes, inclusive.
    static constexpr qsizetype payloadSizeLimit = 4096;
    static inline const QString folderPrefix = QStringLiteral("Quorvel-Push-");
    static inline const QString payloadFileName = QStringLiteral("payload.apns");

    explicit PushSenderService(SimctlRunner run) : m_simctl(std::move(run)) { }

    const SimctlClient& simctl() const { return m_simctl; }

    // Nothing when the text is a JSON object with an "aps" object of at most 4,096 UTF-8 bytes;
    // otherwise invalidPayload with the first problem found. No side effects.
    static std::expected<void, PushError> validatePayload(const QString& payload);

    // A valid payload pretty-printed with its object keys sorted and "/" unescaped, without a
    // trailing line break.
    static std::expected<QString, PushError> formatPayload(const QString& payload);

    // Sends the payload, byte for byte as given, with `simctl push`. Every failure is a PushError;
    // the temporary folder is gone when this returns. A stop request before the child starts
    // sends nothing; one while it runs ends the child.
    QCoro::Task<std::expected<void, PushError>> send(QString payload, QString simulatorUDID, QString bundleIdentifier,
                                                     std::stop_token stop = {}) const;

private:
    SimctlClient m_simctl;
};

} // namespace quorvel
