/*
 * Runs simctl commands for one simulator and translates their exit statuses. Each operation checks
 * its arguments first, so a bad UDID or identifier starts no child. It then awaits
 * runOnBootedSimulator, which settles the failures common to the commands, and reads the remaining
 * statuses by its own table: 3 means "not installed" after appinfo but "nothing to terminate"
 * after terminate. The operations are coroutines that may outlive the service, so after their
 * first suspension they use only parameters, locals and static functions.
 */
#include "simulator/SimulatorAppService.h"

#include "platform/FileHelpers.h"
#include "platform/PropertyList.h"
#include "simulator/SimulatorContainerService.h"

#include <QDir>
#include <QFileInfo>

#include <limits>

namespace quorvel {

namespace {

// An app's information list: far below this.
constexpr qint64 maximumInfoPlistSize = qint64(4) << 20;

using Output = ProcessRunner::Output;
template <typename T>
using Result = SimulatorAppService::Result<T>;
using E = SimulatorAppError;

// Cancellation is tested first and wins over any other failure: a run that times out while a stop
// is requested is reported as Cancelled, not as NotAnswering.
SimulatorAppError fromRunError(const ProcessRunnerError& error, const std::stop_token& stop)
{
    if (error.is<ProcessRunnerError::Cancelled>() || stop.stop_requested())
        return E::Cancelled{};
    if (const auto* timedOut = error.as<ProcessRunnerError::TimedOut>())
        return E::NotAnswering{timedOut->after};
    return E::CouldNotRun{error.message()};
}

// Both statuses end as SimulatorNotBooted before a command's own table is read, so no operation
// can give 148 or 149 a meaning of its own.
bool isNotBooted(std::int32_t status)
{
    return status == 148 || status == 149;
}

// Runs `xcrun simctl <arguments>` and answers the finished child's output for the command's own status
// table, after the failures every command shares: failing to run at all, a child a signal ended, and
// a simulator that is not booted. The client is taken by value: the service that called may be gone
// by the time the child ends.
QCoro::Task<Result<Output>> runOnBootedSimulator(SimctlClient simctl, QStringList arguments, std::stop_token stop)
{
    auto running = simctl.run(std::move(arguments), stop);
    auto output = co_await running;
    if (!output)
        co_return std::unexpected(fromRunError(output.error(), stop));
    // Tested before the status, because a child ended by a signal did not choose an exit status
    // that a command's table could explain.
    if (output->terminatedBySignal)
        co_return std::unexpected(E::CouldNotRun{QStringLiteral("terminated by ") + output->terminationText()});
    if (isNotBooted(output->terminationStatus))
        co_return std::unexpected(E::SimulatorNotBooted{});
    // A nonzero status still counts as success here; the operation that asked decides what it
    // means.
    co_return std::move(*output);
}

// The UDID, once both the simulator and the bundle identifier pass their checks, in that order.
Result<QString> checkedTarget(const std::optional<QString>& udid, const QString& bundleIdentifier)
{
    // The order decides the error: with no simulator selected and a bad identifier, the caller
    // gets NoSimulatorSelected.
    const auto checked = SimulatorAppService::validatedUDID(udid);
    if (!checked)
        return checked;
    if (const auto valid = SimulatorAppService::validateBundleIdentifier(bundleIdentifier); !valid)
        return std::unexpected(valid.error());
    return checked;
}

// `simctl <verb> <udid> <bundle identifier>` for the commands that need nothing else checked.
QCoro::Task<Result<Output>> runAppCommand(SimctlClient simctl, QString verb, std::optional<QString> udid,
                                          QString bundleIdentifier, std::stop_token stop)
{
    // Both checks finish before the command line is built, so text that fails them never reaches
    // simctl.
    const auto target = checkedTarget(udid, bundleIdentifier);
    if (!target)
        co_return std::unexpected(target.error());
    auto running = runOnBootedSimulator(std::move(simctl), {verb, *target, bundleIdentifier}, stop);
    co_return co_await running;
}

bool isHexDigit(char16_t c)
{
    // Compares with ASCII ranges only, so digits of other scripts are refused.
    return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
}

bool isUuid(const QString& text)
{
    // The groups hold 32 digits, and the four hyphens between them make the 36 characters required
    // below.
    static constexpr int groups[] = {8, 4, 4, 4, 12};
    // The loops index without a bounds test of their own and rely on this length check.
    if (text.size() != 36)
        return false;
    qsizetype i = 0;
    for (int g = 0; g < 5; ++g) {
        // Each group after the first must follow a hyphen, at index 8, 13, 18 and 23; i++ steps
        // over it.
        if (g > 0 && text.at(i++) != QLatin1Char('-'))
            return false;
        for (int k = 0; k < groups[g]; ++k, ++i)
            if (!isHexDigit(text.at(i).unicode()))
                return false;
    }
    return true;
}

// Whitespace, newlines and control or format characters have no place in a bundle identifier
// (nor in a command-line argument that simctl parses).
bool isForbiddenInBundleIdentifier(char32_t c)
{
    if (c == '\t' || (c >= 0x0A && c <= 0x0D) || c == 0x85)
        return true;
    switch (QChar::category(c)) {
    case QChar::Separator_Space:
    case QChar::Separator_Line:
    case QChar::Separator_Paragraph:
    case QChar::Other_Control:
    // Format characters are mostly invisible, such as the zero-width space U+200B or the
    // right-to-left override U+202E, and would make two identifiers look alike.
    case QChar::Other_Format:
        return true;
    default:
        return false;
    }
}

} // namespace

SimulatorAppService::Result<QString> SimulatorAppService::validatedUDID(const std::optional<QString>& udid)
{
    // An absent UDID and a malformed one give the same error. The alias "booted", which simctl
    // itself accepts, is refused too, so a command always names one definite simulator.
    if (!udid || !isUuid(*udid))
        return std::unexpected(E::NoSimulatorSelected{});
    return *udid;
}

SimulatorAppService::Result<void> SimulatorAppService::validateBundleIdentifier(const QString& bundleIdentifier)
{
    const auto invalid = std::unexpected(E(E::InvalidBundleIdentifier{}));
    // The limit counts UTF-8 bytes, not characters: 128 letters of two bytes each make 256 and are
    // refused. A leading hyphen could be read by simctl as an option.
    if (bundleIdentifier.isEmpty() || bundleIdentifier.toUtf8().size() > 255
        || bundleIdentifier.startsWith(QLatin1Char('-')))
        return invalid;
    for (qsizetype i = 0; i < bundleIdentifier.size(); ++i) {
        const QChar c = bundleIdentifier.at(i);
        char32_t codePoint = c.unicode();
        // A surrogate pair is joined so that the category is that of the real character. The
        // format character U+E0001, for example, takes two code units, and neither half alone has
        // the format category. The ++i consumes the second half.
        if (c.isHighSurrogate() && i + 1 < bundleIdentifier.size() && bundleIdentifier.at(i + 1).isLowSurrogate())
            codePoint = QChar::surrogateToUcs4(c, bundleIdentifier.at(++i));
        if (isForbiddenInBundleIdentifier(codePoint))
            return invalid;
    }
    return {};
}

SimulatorAppService::Result<QString> SimulatorAppService::bundleIdentifier(const QString& appPath)
{
    // With a trailing slash QFileInfo sees an empty file name and no suffix, so "/x/Demo.app/"
    // would be refused. The size test leaves "/" itself intact.
    QString path = appPath;
    while (path.size() > 1 && path.endsWith(QLatin1Char('/')))
        path.chop(1);
    const QFileInfo folder(path);
    // The suffix is compared in lower case, so "Demo.APP" passes, but it must be a folder and not
    // a file of that name.
    if (folder.suffix().toLower() != QLatin1String("app") || !folder.isDir())
        return std::unexpected(E::InstallSourceInvalid{});

    const auto notAnApp = std::unexpected(E(E::InstallNotAnAppBundle{}));
    // The bundle is the user's choice: a pipe or a device as its information list is refused
    // without blocking.
    const auto infoPlist =
        FileHelpers::readStoreFile(QDir(path).filePath(QStringLiteral("Info.plist")), maximumInfoPlistSize);
    // The read answers in two layers, and both must hold a value before the bytes can be used.
    if (!infoPlist || !*infoPlist)
        return notAnApp;
    const auto plist = parseXmlOrBinaryPropertyList(**infoPlist);
    if (!plist || !plist->dictionary())
        return notAnApp;
    const PlistValue* identifier = plist->dictionary()->find(QStringLiteral("CFBundleIdentifier"));
    // A missing identifier, one that is not a string and an empty one all give the same error. The
    // text is returned as read, without the checks of validateBundleIdentifier.
    if (!identifier || !identifier->string() || identifier->string()->isEmpty())
        return notAnApp;
    return *identifier->string();
}

std::optional<std::int32_t> SimulatorAppService::processIdentifier(const QByteArray& launchOutput)
{
    // Reads the number after the last ": ". Output of "com.example.demo: 4321" and a newline is
    // trimmed, split there and gives 4321. Anything that does not parse gives no value, not an
    // error.
    const QString text = QString::fromUtf8(launchOutput).trimmed();
    const qsizetype separator = text.lastIndexOf(QLatin1String(": "));
    if (separator < 0)
        return std::nullopt;
    const QString number = text.mid(separator + 2);
    qsizetype i = 0;
    bool negative = false;
    if (i < number.size() && (number.at(i) == QLatin1Char('+') || number.at(i) == QLatin1Char('-')))
        negative = number.at(i++) == QLatin1Char('-');
    // A sign with no digits after it is not a number.
    if (i == number.size())
        return std::nullopt;
    std::int64_t value = 0;
    for (; i < number.size(); ++i) {
        const char16_t c = number.at(i).unicode();
        if (c < '0' || c > '9')
            return std::nullopt;
        value = value * 10 + (c - '0');
        // Stopping inside the loop keeps the 64-bit value from overflowing, however many digits
        // follow. The bound is one above the 32-bit maximum, 2147483648, so that -2147483648 still
        // gets through; the same number without the minus is refused by the range test below.
        if (value > std::int64_t(std::numeric_limits<std::int32_t>::max()) + 1)
            return std::nullopt;
    }
    if (negative)
        value = -value;
    if (value < std::numeric_limits<std::int32_t>::min() || value > std::numeric_limits<std::int32_t>::max())
        return std::nullopt;
    return std::int32_t(value);
}

QCoro::Task<Result<ListAppsParseResult>> SimulatorAppService::listApps(std::optional<QString> udid,
                                                                       std::stop_token stop) const
{
    const auto checked = validatedUDID(udid);
    if (!checked)
        co_return std::unexpected(checked.error());
    auto running = runOnBootedSimulator(m_simctl, {QStringLiteral("listapps"), *checked}, stop);
    const auto output = co_await running;
    if (!output)
        co_return std::unexpected(output.error());
    const std::int32_t status = output->terminationStatus;
    if (status != 0)
        co_return std::unexpected(E::SimctlFailed{status, cleanedDiagnostic(output->stderrData)});
    struct Parsed {
        std::expected<ListAppsParseResult, ProcessRunnerError> listing;
    };
    // The job holds its own copy of the bytes, so it does not depend on this coroutine's locals.
    auto parsing = workOnListing<Parsed>(isLongListing(output->stdoutData),
                                         [bytes = output->stdoutData] { return Parsed{parseListAppsOutput(bytes)}; });
    Parsed parsed = co_await parsing;
    if (!parsed.listing)
        co_return std::unexpected(E::MalformedAppList{parsed.listing.error().message()});
    co_return std::move(*parsed.listing);
}

QCoro::Task<Result<bool>> SimulatorAppService::isInstalled(QString bundleIdentifier, std::optional<QString> udid,
                                                           std::stop_token stop) const
{
    auto running = runAppCommand(m_simctl, QStringLiteral("appinfo"), udid, bundleIdentifier, stop);
    const auto output = co_await running;
    if (!output)
        co_return std::unexpected(output.error());
    const std::int32_t status = output->terminationStatus;
    if (status == 0)
        co_return true;
    // Only 3 answers "not installed". Other statuses stay errors, so a failed query is not taken
    // for a missing app.
    if (status == 3)
        co_return false;
    co_return std::unexpected(E::SimctlFailed{status, cleanedDiagnostic(output->stderrData)});
}

QCoro::Task<Result<QString>> SimulatorAppService::containerURL(QString bundleIdentifier, std::optional<QString> udid,
                                                               bool dataContainer, std::stop_token stop) const
{
    const auto target = checkedTarget(udid, bundleIdentifier);
    if (!target)
        co_return std::unexpected(target.error());
    auto running = runOnBootedSimulator(
        m_simctl, SimctlClient::containerArguments(*target, bundleIdentifier, dataContainer), stop);
    const auto output = co_await running;
    if (!output)
        co_return std::unexpected(output.error());
    const std::int32_t status = output->terminationStatus;
    if (status == 0) {
        // Status 0 alone is not enough. The output may be "(null)" or otherwise not a path, and
        // containerURL judges only the text, so the folder is looked up on disk here.
        const std::optional<QString> path = SimulatorContainerService::containerURL(output->stdoutData);
        if (!path || !QFileInfo(*path).isDir())
            co_return std::unexpected(E::ContainerUnavailable{bundleIdentifier});
        co_return *path;
    }
    if (status == 2)
        co_return std::unexpected(E::AppNotInstalled{bundleIdentifier});
    co_return std::unexpected(E::SimctlFailed{status, cleanedDiagnostic(output->stderrData)});
}

QCoro::Task<Result<QString>> SimulatorAppService::install(QString appPath, std::optional<QString> udid,
                                                          std::stop_token stop) const
{
    const auto checked = validatedUDID(udid);
    if (!checked)
        co_return std::unexpected(checked.error());
    // Read before the run: a folder that is not an app starts no child, and this identifier is the
    // answer when the install succeeds.
    const auto identifier = bundleIdentifier(appPath);
    if (!identifier)
        co_return std::unexpected(identifier.error());
    // The path goes to simctl as the caller gave it; trailing slashes were removed only from the
    // copy inside bundleIdentifier.
    auto running = runOnBootedSimulator(m_simctl, {QStringLiteral("install"), *checked, appPath}, stop);
    const auto output = co_await running;
    if (!output)
        co_return std::unexpected(output.error());
    const std::int32_t status = output->terminationStatus;
    if (status == 0)
        co_return *identifier;
    // Gives the same error as the local check above, so callers handle one case whichever side
    // refuses the bundle.
    if (status == 13)
        co_return std::unexpected(E::InstallNotAnAppBundle{});
    co_return std::unexpected(E::InstallFailed{cleanedDiagnostic(output->stderrData)});
}

QCoro::Task<Result<void>> SimulatorAppService::uninstallCommand(SimulatorApp app, std::optional<QString> udid,
                                                                std::stop_token stop) const
{
    const QString bundleIdentifier = app.bundleIdentifier;
    const auto target = checkedTarget(udid, bundleIdentifier);
    if (!target)
        co_return std::unexpected(target.error());
    // Refused before any child runs. Status 22 below leads to the same error when simctl is the
    // one to refuse.
    if (app.kind != SimulatorAppKind::user || app.isRemovable == false)
        co_return std::unexpected(E::UninstallNotAllowed{bundleIdentifier});
    auto running = runOnBootedSimulator(m_simctl, {QStringLiteral("uninstall"), *target, bundleIdentifier}, stop);
    const auto output = co_await running;
    if (!output)
        co_return std::unexpected(output.error());
    const std::int32_t status = output->terminationStatus;
    if (status == 0)
        co_return Result<void>{};
    if (status == 22)
        co_return std::unexpected(E::UninstallNotAllowed{bundleIdentifier});
    co_return std::unexpected(E::UninstallFailed{bundleIdentifier, cleanedDiagnostic(output->stderrData)});
}

QCoro::Task<Result<void>> SimulatorAppService::uninstall(SimulatorApp app, std::optional<QString> udid,
                                                         std::stop_token stop) const
{
    // Two runs, so a copy of our own: this service may be gone once the first one suspends.
    const SimulatorAppService service = *this;
    // Copied first, because app is moved away on the next line and the identifier is still needed
    // for the check and its error.
    const QString bundleIdentifier = app.bundleIdentifier;
    auto removing = service.uninstallCommand(std::move(app), udid, stop);
    // Success here implies that udid holds a valid UDID, since uninstallCommand checked it; the
    // second command relies on that when it reads *udid.
    const auto removed = co_await removing;
    if (!removed)
        co_return std::unexpected(removed.error());
    // One check, no retry: a simulator that still reports the app has not removed it.
    auto checking = runOnBootedSimulator(service.m_simctl, {QStringLiteral("appinfo"), *udid, bundleIdentifier}, stop);
    const auto output = co_await checking;
    if (!output)
        co_return std::unexpected(output.error());
    // Only "not installed" confirms the removal. Status 0 means the app is still reported, and any
    // other status proves nothing, so both end as UninstallNotConfirmed.
    if (output->terminationStatus == 3)
        co_return Result<void>{};
    co_return std::unexpected(E::UninstallNotConfirmed{bundleIdentifier});
}

QCoro::Task<Result<SimulatorAppLaunchResult>>
SimulatorAppService::launch(QString bundleIdentifier, std::optional<QString> udid, std::stop_token stop) const
{
    auto running = runAppCommand(m_simctl, QStringLiteral("launch"), udid, bundleIdentifier, stop);
    const auto output = co_await running;
    if (!output)
        co_return std::unexpected(output.error());
    const std::int32_t status = output->terminationStatus;
    // The launch succeeded even if no process identifier can be read from the output; the result
    // then carries none.
    if (status == 0)
        co_return SimulatorAppLaunchResult{processIdentifier(output->stdoutData)};
    if (status == 4)
        co_return std::unexpected(E::LaunchFailed{bundleIdentifier});
    co_return std::unexpected(E::SimctlFailed{status, cleanedDiagnostic(output->stderrData)});
}

QCoro::Task<Result<void>> SimulatorAppService::terminate(QString bundleIdentifier, std::optional<QString> udid,
                                                         std::stop_token stop) const
{
    auto running = runAppCommand(m_simctl, QStringLiteral("terminate"), udid, bundleIdentifier, stop);
    const auto output = co_await running;
    if (!output)
        co_return std::unexpected(output.error());
    const std::int32_t status = output->terminationStatus;
    if (status == 0)
        co_return Result<void>{};
    // Kept apart from TerminateFailed, so a caller can treat an app that was not running
    // differently from a real failure.
    if (status == 3)
        co_return std::unexpected(E::NothingToTerminate{bundleIdentifier});
    co_return std::unexpected(E::TerminateFailed{bundleIdentifier, cleanedDiagnostic(output->stderrData)});
}

} // namespace quorvel
