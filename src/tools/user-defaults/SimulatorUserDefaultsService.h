#pragma once

#include "platform/CaseValue.h"
#include "tools/user-defaults/UserDefaultsEntry.h"
#include "tools/user-defaults/UserDefaultsError.h"

#include "process/ProcessRunner.h"
#include "simulator/SimctlRunner.h"

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <QCoroTask>

#include <expected>
#include <variant>
#include <vector>

namespace quorvel {

// A failure of the service: the editor's own error, or the runner's failure passed through.
class UserDefaultsServiceFailure : public CaseValue<CasesOf<UserDefaultsError, ProcessRunnerError>> {
public:
    using CaseValue::CaseValue;

    // As the editor reports it: its own errors unchanged, a runner's failure as commandFailed
    // with that failure's message.
    UserDefaultsError error() const;
};

// Reads and changes one app's preferences on a booted simulator through the simulator's own
// `defaults` tool (`simctl spawn <udid> defaults -container <bundle id> …`), never through the
// app's files. Holds nothing but its runner; every call is independent.
class SimulatorUserDefaultsService {
public:
    using Failure = UserDefaultsServiceFailure;
    template <typename T>
    using Result = std::expected<T, Failure>;

    // A hung `defaults` must not hold the editor for long.
    static constexpr double runTimeout = 20.0;
    // The most a written value may take as a property list of its own.
    static constexpr qsizetype maximumPayloadSize = 262144;

    explicit SimulatorUserDefaultsService(SimctlRunner run) : m_run(std::move(run)) { }

    const SimctlRunner& runClosure() const { return m_run; }

    // The domain's entries, sorted by key.
    QCoro::Task<Result<std::vector<UserDefaultsEntry>>> exportEntries(QString simulatorUDID,
                                                                      QString bundleIdentifier) const;
    // A key that `defaults` does not find is keyNotFound.
    QCoro::Task<Result<void>> deleteKey(QString key, QString simulatorUDID, QString bundleIdentifier) const;
    // True when the domain was deleted, false when there was nothing to delete.
    QCoro::Task<Result<bool>> deleteDomain(QString simulatorUDID, QString bundleIdentifier) const;
    // `defaults import` replaces the whole domain, so the write exports the domain, sets the key in
    // the exported property list itself (which keeps whatever the entries cannot show) and imports
    // that whole. Answers the entries the export held, which the caller checks the read-back
    // against.
    QCoro::Task<Result<std::vector<UserDefaultsEntry>>> writeValue(StructuredValue value, QString key,
                                                                   QString simulatorUDID,
                                                                   QString bundleIdentifier) const;

    // Only the top level is looked at: a null is unsupportedValue, a non-finite real invalidValue.
    static std::expected<void, UserDefaultsError> validateWritable(const StructuredValue& value);
    // The key and value alone as an XML property list: what the size limit applies to.
    static std::expected<QByteArray, UserDefaultsError> importPayload(const QString& key, const StructuredValue& value);
    // What a child that did not succeed means, by the texts `defaults` and simctl write.
    static UserDefaultsError classifyFailure(const ProcessRunner::Output& output, const QString& bundleIdentifier);
    // simctl's `spawn <udid> defaults -container <bundle id>` followed by the operation's own.
    static QStringList arguments(const QString& simulatorUDID, const QString& bundleIdentifier,
                                 const QStringList& operation);
    // The 8-4-4-4-12 hexadecimal form, and nothing else.
    static bool isUUIDText(const QString& text);

private:
    SimctlRunner m_run;
};

} // namespace quorvel
