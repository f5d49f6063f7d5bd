/*
 * Reads and changes an app's user defaults by running the defaults tool inside a simulator through
 * simctl. The public methods hand a copy of the runner to coroutines outside the class, which
 * check their input, run the child and turn a runner error or an unsuccessful exit into a Failure.
 * Reading parses an export on a worker. Writing exports the domain, sets one key in it on a worker
 * and imports the whole domain again, so its steps must keep that order.
 */
#include "tools/user-defaults/SimulatorUserDefaultsService.h"

#include "platform/UUIDText.h"

#include "platform/BackgroundWork.h"
#include "platform/PropertyList.h"
#include "simulator/SimctlRunner.h"

#include <cmath>

namespace quorvel {
namespace {

using E = UserDefaultsError;
using Service = SimulatorUserDefaultsService;
using Failure = Service::Failure;

// The four operations call this before they start a child, so a bad target fails without any
// process. Requiring a UUID also keeps out simctl's device alias "booted", which could mean any
// running simulator.
std::expected<void, UserDefaultsError> checkTarget(const QString& simulatorUDID, const QString& bundleIdentifier)
{
    // A bundle identifier that begins with "-" would be read as an option.
    if (!Service::isUUIDText(simulatorUDID) || bundleIdentifier.isEmpty()
        || bundleIdentifier.startsWith(QLatin1Char('-')))
        return std::unexpected(E::InvalidTarget{});
    return {};
}

// The runner is taken by value: the service may be gone by the time the child ends.
QCoro::Task<ProcessRunner::Result> runDefaults(SimctlRunner run, QString simulatorUDID,
                                               QString bundleIdentifier, QStringList operation,
                                               std::optional<QByteArray> standardInput = std::nullopt)
{
    // The commands of this service all pass through here, which gives them the same time limit.
    // The result is handed back unjudged: callers must check both for a runner error and for an
    // unsuccessful exit.
    ProcessRequest request = simctlRequest(Service::arguments(simulatorUDID, bundleIdentifier, operation));
    request.standardInput = std::move(standardInput);
    request.timeout = Service::runTimeout;
    auto running = run(std::move(request), {});
    co_return co_await running;
}

// The export's bytes as the domain's property list, which must be a dictionary.
std::expected<PlistValue, UserDefaultsError> exportedDomain(const QByteArray& bytes)
{
    // Bytes that do not parse and a list whose root is something other than a dictionary end in
    // the same error, so callers may use dictionary() on the result without testing it.
    auto parsed = parsePropertyList(bytes);
    // Nothing at all is no property list, whatever the old-style reader would make of it.
    if (bytes.trimmed().isEmpty() || !parsed || !parsed->dictionary())
        return std::unexpected(E::Unreadable{});
    return std::move(*parsed);
}

std::vector<UserDefaultsEntry> entriesOf(const PlistValue& domain)
{
    const StructuredValue tree = StructuredValue::fromPropertyList(domain);
    std::vector<UserDefaultsEntry> entries;
    // A tree that is not a dictionary gives an empty list. Both callers pass what exportedDomain
    // accepted, so for them an empty list means a domain without keys.
    if (const StructuredValue::Dictionary* pairs = tree.asDictionary()) {
        entries.reserve(pairs->size());
        for (const StructuredValuePair& pair : *pairs)
            entries.push_back({pair.key, pair.value});
    }
    return entries;
}

// The export's standard output, wrapped: a task of std::expected<QByteArray, …> or of a
// PlistValue does not compile, their converting comparisons send std::expected's comparison with
// the coroutine handle into a loop.
struct ExportOutput {
    QByteArray bytes;
};

// Runs "export <bundle identifier> -", where the dash makes defaults write to standard output
// instead of a file. The target is not checked here, so callers must have called checkTarget
// before.
QCoro::Task<Service::Result<ExportOutput>> exportDomain(SimctlRunner run, QString simulatorUDID,
                                                      QString bundleIdentifier)
{
    auto running = runDefaults(std::move(run), simulatorUDID, bundleIdentifier,
                               {QStringLiteral("export"), bundleIdentifier, QStringLiteral("-")});
    const ProcessRunner::Result result = co_await running;
    // A missing result means that the runner itself reported an error; the next check is for a
    // child that ran and ended badly, whose output can be classified.
    if (!result)
        co_return std::unexpected(Failure(result.error()));
    if (!result->succeeded())
        co_return std::unexpected(Failure(Service::classifyFailure(*result, bundleIdentifier)));
    co_return ExportOutput{result->stdoutData};
}

// The entries of an export, read on a worker: a domain of many keys or entities holds the main
// thread up for tens of milliseconds. Wrapped for the reason ExportOutput is.
struct ReadEntries {
    std::expected<std::vector<UserDefaultsEntry>, UserDefaultsError> entries;
};

// What an import writes: the export with one key set, and the entries it held before.
struct MergedDomain {
    std::expected<std::pair<QByteArray, std::vector<UserDefaultsEntry>>, UserDefaultsError> merged;
};

QCoro::Task<Service::Result<std::vector<UserDefaultsEntry>>> exportWith(SimctlRunner run,
                                                                        QString simulatorUDID,
                                                                        QString bundleIdentifier)
{
    if (auto valid = checkTarget(simulatorUDID, bundleIdentifier); !valid)
        co_return std::unexpected(Failure(valid.error()));
    auto exporting = exportDomain(std::move(run), simulatorUDID, bundleIdentifier);
    Service::Result<ExportOutput> exported = co_await exporting;
    if (!exported)
        co_return std::unexpected(exported.error());
    // The bytes are moved into the closure, so the worker owns what it reads and refers to nothing
    // in this coroutine.
    auto reading = runDiscardableInBackground<ReadEntries>([bytes = std::move(exported->bytes)] {
        const auto domain = exportedDomain(bytes);
        return domain ? ReadEntries{entriesOf(*domain)} : ReadEntries{std::unexpected(domain.error())};
    });
    // A parse error travels inside the wrapper, so it has to be unpacked here and turned into a
    // Failure.
    ReadEntries read = co_await reading;
    if (!read.entries)
        co_return std::unexpected(Failure(read.entries.error()));
    co_return std::move(*read.entries);
}

// Deletes one key. A key that does not exist comes back as the error KeyNotFound, unlike in
// deleteDomainWith, which treats that answer as a normal result.
QCoro::Task<Service::Result<void>> deleteKeyWith(SimctlRunner run, QString key, QString simulatorUDID,
                                                 QString bundleIdentifier)
{
    // An empty key is refused before anything runs: the key is the only thing that sets this
    // command apart from the one that deletes the whole domain.
    if (key.isEmpty())
        co_return std::unexpected(Failure(E::EmptyKey{}));
    if (auto valid = checkTarget(simulatorUDID, bundleIdentifier); !valid)
        co_return std::unexpected(Failure(valid.error()));
    auto running = runDefaults(std::move(run), simulatorUDID, bundleIdentifier,
                               {QStringLiteral("delete"), bundleIdentifier, key});
    const ProcessRunner::Result result = co_await running;
    if (!result)
        co_return std::unexpected(Failure(result.error()));
    if (!result->succeeded())
        co_return std::unexpected(Failure(Service::classifyFailure(*result, bundleIdentifier)));
    co_return {};
}

// Gives true when the domain was deleted, false when there was nothing to delete, and a failure
// for everything else.
QCoro::Task<Service::Result<bool>> deleteDomainWith(SimctlRunner run, QString simulatorUDID,
                                                    QString bundleIdentifier)
{
    if (auto valid = checkTarget(simulatorUDID, bundleIdentifier); !valid)
        co_return std::unexpected(Failure(valid.error()));
    auto running = runDefaults(std::move(run), simulatorUDID, bundleIdentifier,
                               {QStringLiteral("delete"), bundleIdentifier});
    const ProcessRunner::Result result = co_await running;
    if (!result)
        co_return std::unexpected(Failure(result.error()));
    if (result->succeeded())
        co_return true;
    const UserDefaultsError error = Service::classifyFailure(*result, bundleIdentifier);
    // Nothing to delete.
    if (error.is<E::KeyNotFound>())
        co_return false;
    co_return std::unexpected(Failure(error));
}

// Sets one key and gives back the entries from before the write. The payload built first serves
// only as a check and is then dropped: the size limit applies to the new key and value, not to the
// merged domain that is sent later.
QCoro::Task<Service::Result<std::vector<UserDefaultsEntry>>> writeWith(SimctlRunner run,
                                                                       StructuredValue value, QString key,
                                                                       QString simulatorUDID,
                                                                       QString bundleIdentifier)
{
    // The value alone decides whether it may be written, and how large it may be.
    if (auto payload = Service::importPayload(key, value); !payload)
        co_return std::unexpected(Failure(payload.error()));
    if (auto valid = checkTarget(simulatorUDID, bundleIdentifier); !valid)
        co_return std::unexpected(Failure(valid.error()));
    const auto object = value.propertyListObject();
    if (!object)
        co_return std::unexpected(Failure(E::UnsupportedValue{}));

    // The runner is copied here because the import below needs it again; only that last use moves
    // it.
    auto exporting = exportDomain(run, simulatorUDID, bundleIdentifier);
    Service::Result<ExportOutput> exported = co_await exporting;
    if (!exported)
        co_return std::unexpected(exported.error());
    auto merging = runDiscardableInBackground<MergedDomain>(
        [bytes = std::move(exported->bytes), key, object = std::move(*object)]() -> MergedDomain {
            auto domain = exportedDomain(bytes);
            if (!domain)
                return {std::unexpected(domain.error())};
            // This list must be taken before the insert, or the result would already hold the new
            // value.
            std::vector<UserDefaultsEntry> before = entriesOf(*domain);
            domain->dictionary()->insert(key, object);
            // Another entry that no property list can hold (a date out of the writer's range) stops
            // the write before anything changes.
            auto whole = writeXmlPropertyList(*domain);
            if (!whole)
                return {std::unexpected(E::UnsupportedValue{})};
            return {std::pair{std::move(*whole), std::move(before)}};
        });
    MergedDomain merged = co_await merging;
    if (!merged.merged)
        co_return std::unexpected(Failure(merged.merged.error()));
    auto& [whole, before] = *merged.merged;

    // This is the only step that changes the simulator: any failure further up leaves the defaults
    // as they were. The tool receives the whole merged domain on standard input, which the dash
    // selects, so the other keys are sent back along with the new one.
    auto importing = runDefaults(std::move(run), simulatorUDID, bundleIdentifier,
                                 {QStringLiteral("import"), bundleIdentifier, QStringLiteral("-")}, whole);
    const ProcessRunner::Result result = co_await importing;
    if (!result)
        co_return std::unexpected(Failure(result.error()));
    if (!result->succeeded())
        co_return std::unexpected(Failure(Service::classifyFailure(*result, bundleIdentifier)));
    // The caller gets the state before the write; to see the new state it has to export again.
    co_return before;
}

// Covers the Unicode line and paragraph separators as well as the ASCII breaks. CR and LF count
// one by one, which does no harm in firstLine, as it skips a run of leading breaks and stops at
// the first break after the text.
bool isLineBreak(QChar c)
{
    switch (c.unicode()) {
    case 0x0A:
    case 0x0B:
    case 0x0C:
    case 0x0D:
    case 0x85:
    case 0x2028:
    case 0x2029:
        return true;
    default:
        return false;
    }
}

// The first non-empty line, trimmed of blanks and tabs; may be empty.
QString firstLine(const QString& text)
{
    // Leading breaks are skipped first, then the end of the line is found, and only then are the
    // blanks cut: "\n\n  Failed \r\nmore" gives "Failed". A line of nothing but blanks counts as
    // the first line and gives an empty text.
    qsizetype start = 0;
    while (start < text.size() && isLineBreak(text[start]))
        ++start;
    qsizetype end = start;
    while (end < text.size() && !isLineBreak(text[end]))
        ++end;
    while (start < end && (text[start] == u' ' || text[start] == u'\t'))
        ++start;
    while (end > start && (text[end - 1] == u' ' || text[end - 1] == u'\t'))
        --end;
    return text.mid(start, end - start);
}

} // namespace

QCoro::Task<Service::Result<std::vector<UserDefaultsEntry>>> SimulatorUserDefaultsService::exportEntries(
    QString simulatorUDID, QString bundleIdentifier) const
{
    // This method is no coroutine itself: it copies the runner into one, so the returned task does
    // not refer to the service and may outlive it. The three methods below work the same way.
    return exportWith(m_run, std::move(simulatorUDID), std::move(bundleIdentifier));
}

QCoro::Task<Service::Result<void>> SimulatorUserDefaultsService::deleteKey(QString key, QString simulatorUDID,
                                                                           QString bundleIdentifier) const
{
    return deleteKeyWith(m_run, std::move(key), std::move(simulatorUDID), std::move(bundleIdentifier));
}

QCoro::Task<Service::Result<bool>> SimulatorUserDefaultsService::deleteDomain(QString simulatorUDID,
                                                                              QString bundleIdentifier) const
{
    return deleteDomainWith(m_run, std::move(simulatorUDID), std::move(bundleIdentifier));
}

QCoro::Task<Service::Result<std::vector<UserDefaultsEntry>>> SimulatorUserDefaultsService::writeValue(
    StructuredValue value, QString key, QString simulatorUDID, QString bundleIdentifier) const
{
    return writeWith(m_run, std::move(value), std::move(key), std::move(simulatorUDID), std::move(bundleIdentifier));
}

// Judges only the outermost value. What lies inside an array or a dictionary is left to the
// conversion and to the property list writer, both of which importPayload runs afterwards.
std::expected<void, UserDefaultsError> SimulatorUserDefaultsService::validateWritable(const StructuredValue& value)
{
    if (value.kind() == StructuredValue::Kind::null)
        return std::unexpected(E::UnsupportedValue{});
    // NaN and the infinities are refused here with a message for the user, before the value is
    // converted.
    if (const double* real = value.asReal(); real && !std::isfinite(*real))
        return std::unexpected(E::InvalidValue{QStringLiteral("Enter a finite number.")});
    return {};
}

// Builds a property list that holds just this key and value. The checks run from the key to the
// value to the finished bytes, so an empty key is reported first, even when the value is bad too.
std::expected<QByteArray, UserDefaultsError> SimulatorUserDefaultsService::importPayload(const QString& key,
                                                                                       const StructuredValue& value)
{
    if (key.isEmpty())
        return std::unexpected(E::EmptyKey{});
    if (auto writable = validateWritable(value); !writable)
        return std::unexpected(writable.error());
    const auto object = value.propertyListObject();
    if (!object)
        return std::unexpected(E::UnsupportedValue{});
    PlistDictionary single;
    single.insert(key, *object);
    const auto bytes = writeXmlPropertyList(PlistValue(std::move(single)));
    if (!bytes)
        return std::unexpected(E::UnsupportedValue{});
    // The limit covers the whole XML text, with its header and the key's name, not just the value.
    // A payload of exactly the maximum size is accepted.
    if (bytes->size() > maximumPayloadSize)
        return std::unexpected(E::ValueTooLarge{});
    return *bytes;
}

// Sorts an unsuccessful run by the text on standard error, and the first match wins. The order
// matters because "not found." is a broad phrase: a message about a missing container that also
// holds it must be reported as an app that is not installed. Callers come here only after
// succeeded() was false.
UserDefaultsError SimulatorUserDefaultsService::classifyFailure(const ProcessRunner::Output& output,
                                                               const QString& bundleIdentifier)
{
    const QString text = QString::fromUtf8(output.stderrData);
    if (text.contains(QLatin1String("Could not find container with identifier")))
        return E::AppNotInstalled{bundleIdentifier};
    if (text.contains(QLatin1String("device is not booted"))
        || text.contains(QLatin1String("Unable to lookup in current state: Shutdown")))
        return E::SimulatorNotBooted{};
    // simctl's own status for a device in the wrong state; a signal number is no exit status.
    if (!output.terminatedBySignal && output.terminationStatus == 149)
        return E::SimulatorNotBooted{};
    if (text.contains(QLatin1String("Could not find key")) || text.contains(QLatin1String("not found.")))
        return E::KeyNotFound{};
    if (text.contains(QLatin1String("Could not parse")) || text.contains(QLatin1String("was not a dictionary")))
        return E::UnsupportedValue{};
    // An unrecognised failure is reported in the tool's own words, cut to one line. Only when the
    // tool left no such line is a message made from the way it ended.
    const QString line = firstLine(text);
    if (!line.isEmpty())
        return E::CommandFailed{line};
    // The same field holds the signal number or the exit status, and this flag tells which: 9
    // becomes "defaults terminated by signal 9." or "defaults exited with status 9."
    if (output.terminatedBySignal)
        return E::CommandFailed{QStringLiteral("defaults terminated by signal ")
                                + QString::number(output.terminationStatus) + u'.'};
    return E::CommandFailed{QStringLiteral("defaults exited with status ") + QString::number(output.terminationStatus)
                            + u'.'};
}

// The identifier stands here for the container, and the operation names it again as the domain.
// Deleting the key "theme" gives: spawn <udid> defaults -container com.example.app delete
// com.example.app theme.
QStringList SimulatorUserDefaultsService::arguments(const QString& simulatorUDID, const QString& bundleIdentifier,
                                                    const QStringList& operation)
{
    return QStringList{QStringLiteral("spawn"), simulatorUDID, QStringLiteral("defaults"), QStringLiteral("-container"),
                       bundleIdentifier}
        + operation;
}

bool SimulatorUserDefaultsService::isUUIDText(const QString& text)
{
    // The namespace must be written out: without it the name would find this method itself, which
    // would then call itself without end.
    return quorvel::isUUIDText(text);
}

// Reduces either kind of failure to a UserDefaultsError. A runner error keeps only its message, as
// CommandFailed.
UserDefaultsError UserDefaultsServiceFailure::error() const
{
    if (const auto* own = as<UserDefaultsError>())
        return *own;
    // The pointer is used untested, which relies on a failure being one of just these two kinds; a
    // third kind would need its own branch above.
    return UserDefaultsError::CommandFailed{as<ProcessRunnerError>()->message()};
}

} // namespace quorvel
