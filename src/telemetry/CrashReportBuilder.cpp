/*
 * Reduces a raw crash diagnostic to a small payload drawn from fixed vocabularies, so that free
 * text from the system does not pass through as it came. build() first refuses foreign or badly
 * versioned input, then lets rawFrames() flatten the JSON call stack and swaps frames the catalog
 * does not know for a placeholder. Numbers become names from tables, and the exception name and
 * termination reason are redacted and then matched against strict patterns. The signature comes
 * last because it hashes the cleaned values. The catalog must therefore be filled in before
 * build() runs, while the static helpers depend on nothing but their arguments.
 */
#include "telemetry/CrashReportBuilder.h"

#include "telemetry/AnalyticsAppInfo.h"

#include <QRegularExpression>

#include <nlohmann/json.hpp>

#include <array>
#include <cmath>

namespace quorvel {
namespace {

constexpr int maxFrames = 32;
// Inclusive upper limit for a frame offset, 1,099,511,627,776; build() turns anything larger into
// the placeholder frame.
constexpr qint64 maxOffset = qint64(1) << 40;
// 14 November 2023, 23:00:00 UTC: nothing earlier is reported.
constexpr qint64 earliestCrashHour = 1700000000;

struct RedactionRule {
    QRegularExpression pattern;
    QString replacement;
};

QRegularExpression unicodePattern(const QString& pattern)
{
    // Unicode \w, \b and \s, as the rules were written for.
    return QRegularExpression(pattern, QRegularExpression::UseUnicodePropertiesOption);
}

const std::vector<RedactionRule>& redactionRules()
{
    // Order matters, since each rule works on the text the previous one left. The home rule, for
    // example, must precede the general path rule, which would turn "~/a/b" into
    // "~<redacted-path>". The \1 keeps the keyword, so "token: abc" becomes "token=<redacted>". In
    // the flag rule, (?!-) stops one flag from taking the next as its value: "-v --out x" gives
    // two placeholders. The words inside the placeholders stay under the 20 characters of the last
    // rule, which would otherwise replace them again.
    static const std::vector<RedactionRule> rules = [] {
        const std::array<std::pair<const char*, const char*>, 12> table{{
            {R"(\b[A-Za-z][A-Za-z0-9+.-]*://\S+)", "<redacted-url>"},
            {R"([A-Za-z0-9._%+-]+@[A-Za-z0-9.-]+\.[A-Za-z]{2,})", "<redacted-email>"},
            {R"((?i)\b(token|secret|password|passwd|pwd|api[_-]?key|access[_-]?key|auth|authorization|bearer|session|cookie|key)\b\s*[=:]\s*\S+)",
             R"(\1=<redacted>)"},
            {R"((?i)\bbearer\s+\S+)", "bearer <redacted>"},
            {R"((?<![\w<])--?[A-Za-z][\w-]*(?:=\S+|\s+(?!-)\S+)?)", "<redacted>"},
            {R"((?:/System/Volumes/Data)?/Users/[^\s/]+(?:/\S*)?)", "<redacted-path>"},
            {R"(~/\S*)", "<redacted-path>"},
            {R"((?:/private)?/(?:var/folders|var/tmp|tmp)(?:/\S*)?)", "<redacted-path>"},
            {R"(/Volumes/\S*)", "<redacted-path>"},
            {R"((?<![\w<>])/[^\s/<>]+(?:/[^\s<>]*)+)", "<redacted-path>"},
            {R"(\b[0-9A-Fa-f]{8}-[0-9A-Fa-f]{4}-[0-9A-Fa-f]{4}-[0-9A-Fa-f]{4}-[0-9A-Fa-f]{12}\b)", "<redacted-token>"},
            {R"(\b[A-Za-z0-9+/_=-]{20,})", "<redacted-token>"},
        }};
        std::vector<RedactionRule> built;
        for (const auto& [pattern, replacement] : table)
            built.push_back({unicodePattern(QString::fromUtf8(pattern)), QString::fromUtf8(replacement)});
        return built;
    }();
    return rules;
}

const QRegularExpression& exceptionNamePattern()
{
    // Anchored at both ends, so the whole name must match. At least one letter has to stand before
    // "Exception", and a redaction placeholder fails because of its angle brackets.
    static const QRegularExpression pattern =
        unicodePattern(QRegularExpression::anchoredPattern(QStringLiteral("[A-Za-z][A-Za-z0-9_]{0,62}Exception")));
    return pattern;
}

const QRegularExpression& terminationPattern()
{
    // Anchored at the start only: "Namespace SIGNAL, Code 11" captures "SIGNAL", and the rest of
    // the reason is ignored.
    static const QRegularExpression pattern = unicodePattern(QStringLiteral(R"(^Namespace ([A-Z][A-Z_]{0,23})\b)"));
    return pattern;
}

const QRegularExpression& osVersionPattern()
{
    // Finds the first pair of numbers anywhere in the text: "macOS 14.2.1" gives 14 and 2. With
    // Unicode properties \d also matches digits of other scripts, which is why osVersion() checks
    // both conversions.
    static const QRegularExpression pattern = unicodePattern(QStringLiteral(R"((\d{1,3})\.(\d{1,3}))"));
    return pattern;
}

std::optional<qint64> integerOffset(const nlohmann::json& frame)
{
    const auto it = frame.find("offsetIntoBinaryTextSegment");
    if (it == frame.end())
        return std::nullopt;
    // The unsigned case must come first, because is_number_integer() is also true for unsigned
    // values and the signed read would wrap those above the qint64 maximum.
    if (it->is_number_unsigned()) {
        const auto value = it->get<std::uint64_t>();
        return value > static_cast<std::uint64_t>(std::numeric_limits<qint64>::max()) ? std::nullopt
                                                                                       : std::optional<qint64>(value);
    }
    if (it->is_number_integer())
        return it->get<std::int64_t>();
    if (it->is_number_float()) {
        // Only a whole number in range reads as an integer.
        const double value = it->get<double>();
        // 4096.0 reads as 4096, while 4096.5 gives nothing. The limit of 9.0e18 lies below 2^63,
        // so the cast cannot overflow.
        if (std::isfinite(value) && std::trunc(value) == value && std::fabs(value) < 9.0e18)
            return static_cast<qint64>(value);
    }
    return std::nullopt;
}

// Returns the first element, but only when the whole array consists of objects; one stray element
// rejects it all. Callers may thus call find() on any element. The pointer refers into the parsed
// tree and is valid only as long as that tree.
const nlohmann::json* firstObject(const nlohmann::json& object, const char* key)
{
    const auto it = object.find(key);
    if (it == object.end() || !it->is_array() || it->empty())
        return nullptr;
    for (const nlohmann::json& element : *it)
        if (!element.is_object())
            return nullptr;
    return &it->front();
}

std::optional<QString> sanitizedExceptionName(const std::optional<QString>& name)
{
    if (!name)
        return std::nullopt;
    // Redaction runs before the match, so a name in which a rule found something ends as
    // "<other>". A missing name stays missing, which signature() tells apart by writing "-".
    const QString trimmed = CrashReportBuilder::redacted(*name).trimmed();
    if (exceptionNamePattern().match(trimmed).hasMatch())
        return trimmed;
    return QStringLiteral("<other>");
}

QString termination(const std::optional<QString>& reason)
{
    if (!reason)
        return QStringLiteral("NONE");
    const QRegularExpressionMatch match = terminationPattern().match(CrashReportBuilder::redacted(*reason));
    return match.hasMatch() ? match.captured(1) : QStringLiteral("OTHER");
}

std::pair<int, int> osVersion(const std::optional<QString>& text, const OperatingSystemVersion& fallback)
{
    if (text) {
        const QRegularExpressionMatch match = osVersionPattern().match(*text);
        if (match.hasMatch()) {
            bool majorOK = false;
            bool minorOK = false;
            const int major = match.captured(1).toInt(&majorOK);
            const int minor = match.captured(2).toInt(&minorOK);
            if (majorOK && minorOK)
                return {major, minor};
        }
    }
    return {fallback.major, fallback.minor};
}

CrashReportPayload::Frame otherFrame()
{
    return {.image = QStringLiteral("<other>"), .offset = 0, .inApp = false};
}

} // namespace

std::vector<CrashReportBuilder::RawFrame> CrashReportBuilder::rawFrames(const QByteArray& callStackTree)
{
    std::vector<RawFrame> frames;
    // The last argument turns exceptions off: malformed JSON gives a discarded value, hence an
    // empty result, which build() treats as a refusal.
    const nlohmann::json tree = nlohmann::json::parse(callStackTree.constBegin(), callStackTree.constEnd(), nullptr, false);
    if (tree.is_discarded() || !tree.is_object())
        return frames;
    const nlohmann::json* firstStack = firstObject(tree, "callStacks");
    if (!firstStack)
        return frames;
    const nlohmann::json* stack = firstStack;
    // The const operator[] needs an existing key; firstObject() has just proved that "callStacks"
    // is there and holds objects only.
    for (const nlohmann::json& candidate : tree["callStacks"]) {
        const auto attributed = candidate.find("threadAttributed");
        if (attributed != candidate.end() && attributed->is_boolean() && attributed->get<bool>()) {
            stack = &candidate;
            break;
        }
    }
    // Follows the first child at each level and ignores siblings. The chain ends at a missing,
    // empty or mixed "subFrames" array or at the frame limit, which also bounds the work on very
    // deep trees.
    const nlohmann::json* frame = firstObject(*stack, "callStackRootFrames");
    while (frame && frames.size() < maxFrames) {
        RawFrame raw;
        raw.offset = integerOffset(*frame).value_or(-1);
        const auto name = frame->find("binaryName");
        if (name != frame->end() && name->is_string())
            raw.binaryName = QString::fromStdString(name->get<std::string>());
        frames.push_back(std::move(raw));
        frame = firstObject(*frame, "subFrames");
    }
    return frames;
}

QString CrashReportBuilder::redacted(QString text)
{
    for (const RedactionRule& rule : redactionRules())
        text.replace(rule.pattern, rule.replacement);
    return text;
}

QString CrashReportBuilder::signature(const QString& exceptionType, const QString& signal,
                                      const std::optional<QString>& exceptionName,
                                      const std::vector<CrashReportPayload::Frame>& frames)
{
    // Frames of the application decide the grouping, so differing system frames between them do
    // not split a group. Without any such frame all frames are candidates, placeholders included.
    // The first five in stack order are kept, as pointers into the caller's vector.
    std::vector<const CrashReportPayload::Frame*> selected;
    for (const auto& frame : frames)
        if (frame.inApp)
            selected.push_back(&frame);
    if (selected.empty())
        for (const auto& frame : frames)
            selected.push_back(&frame);
    if (selected.size() > 5)
        selected.resize(5);

    // Each part takes one line, and a frame reads like "Name+4096". Changing the order, the
    // separator or the leading tag changes every signature, and with it the grouping and the keys
    // the controller derives from signatures.
    QStringList lines{QStringLiteral("quorvel-crash-signature-v1"), exceptionType, signal,
                      exceptionName.value_or(QStringLiteral("-"))};
    for (const auto* frame : selected)
        lines << frame->image + QLatin1Char('+') + QString::number(frame->offset);
    return sha256HexString(lines.join(QLatin1Char('\n')).toUtf8());
}

QString CrashReportBuilder::exceptionTypeName(std::optional<qint64> number)
{
    static const std::array<const char*, 13> names{
        "EXC_BAD_ACCESS", "EXC_BAD_INSTRUCTION", "EXC_ARITHMETIC", "EXC_EMULATION",    "EXC_SOFTWARE",
        "EXC_BREAKPOINT", "EXC_SYSCALL",         "EXC_MACH_SYSCALL", "EXC_RPC_ALERT",  "EXC_CRASH",
        "EXC_RESOURCE",   "EXC_GUARD",           "EXC_CORPSE_NOTIFY",
    };
    if (!number)
        return QStringLiteral("EXC_NONE");
    // The table starts at number 1, so 1 is EXC_BAD_ACCESS and 10 is EXC_CRASH.
    if (*number >= 1 && *number <= 13)
        return QString::fromLatin1(names[static_cast<size_t>(*number - 1)]);
    return QStringLiteral("EXC_OTHER");
}

QString CrashReportBuilder::signalName(std::optional<qint64> number)
{
    // Indexed by signal number minus one, in macOS numbering: 11 gives SIGSEGV. The null entries
    // hold the places of 16 to 23, which report as SIGOTHER; removing them would shift SIGXCPU and
    // SIGXFSZ.
    static const std::array<const char*, 25> names{
        "SIGHUP",  "SIGINT",  "SIGQUIT", "SIGILL",  "SIGTRAP", "SIGABRT", "SIGEMT",  "SIGFPE",  "SIGKILL",
        "SIGBUS",  "SIGSEGV", "SIGSYS",  "SIGPIPE", "SIGALRM", "SIGTERM", nullptr,   nullptr,   nullptr,
        nullptr,   nullptr,   nullptr,   nullptr,   nullptr,   "SIGXCPU", "SIGXFSZ",
    };
    if (!number)
        return QStringLiteral("SIGNONE");
    if (*number >= 1 && *number <= 25 && names[static_cast<size_t>(*number - 1)])
        return QString::fromLatin1(names[static_cast<size_t>(*number - 1)]);
    return QStringLiteral("SIGOTHER");
}

QString CrashReportBuilder::architecture(const std::optional<QString>& text)
{
    if (!text)
        return QStringLiteral("other");
    const QString lower = text->toLower();
    if (lower == QLatin1String("arm64") || lower == QLatin1String("arm64e"))
        return QStringLiteral("arm64");
    if (lower == QLatin1String("x86_64") || lower == QLatin1String("x86_64h"))
        return QStringLiteral("x86_64");
    return QStringLiteral("other");
}

std::optional<CrashReportPayload> CrashReportBuilder::build(const CrashDiagnosticInput& input) const
{
    if (!input.bundleIdentifier || *input.bundleIdentifier != bundleIdentifier)
        return std::nullopt;
    if (!input.appVersion || !isValidVersionText(*input.appVersion, 3) || !input.appBuild
        || !isValidVersionText(*input.appBuild, 2))
        return std::nullopt;

    // Whole seconds toward zero, then the hour toward zero.
    const qint64 seconds = input.date.toMSecsSinceEpoch() / 1000;
    // Integer division drops minutes and seconds, so the report carries just the hour. A crash at
    // 1700002799 becomes 1699999200 and is refused, while 1700002800 is the first value that
    // passes.
    const qint64 occurredAt = seconds / 3600 * 3600;
    if (!input.date.isValid() || occurredAt < earliestCrashHour)
        return std::nullopt;

    std::vector<CrashReportPayload::Frame> frames;
    for (const RawFrame& raw : rawFrames(input.callStackTree)) {
        if (!raw.binaryName || !isCrashImageName(*raw.binaryName)) {
            frames.push_back(otherFrame());
            continue;
        }
        const QString& name = *raw.binaryName;
        const bool inApp = catalog.appImages.contains(name);
        // Unknown images and unusable offsets, including the -1 for a missing one, are replaced
        // and not dropped, so the other frames keep their depth in the stack. A name in both
        // catalog sets counts as part of the application.
        if ((!inApp && !catalog.systemImages.contains(name)) || raw.offset < 0 || raw.offset > maxOffset) {
            frames.push_back(otherFrame());
            continue;
        }
        frames.push_back({.image = name, .offset = raw.offset, .inApp = inApp});
    }
    // Only a stack that yielded no frames at all is refused; one made up entirely of placeholders
    // is still reported.
    if (frames.empty())
        return std::nullopt;

    CrashReportPayload payload;
    payload.appVersion = *input.appVersion;
    payload.appBuild = *input.appBuild;
    payload.occurredAt = occurredAt;
    payload.frames = std::move(frames);
    payload.exceptionType = exceptionTypeName(input.exceptionType);
    payload.signal = signalName(input.signal);
    payload.exceptionName = sanitizedExceptionName(input.exceptionName);
    std::tie(payload.osMajor, payload.osMinor) = osVersion(input.osVersion, fallbackOS);
    payload.arch = architecture(input.platformArchitecture);
    payload.termination = termination(input.terminationReason);
    // Must follow the assignments above: it reads the cleaned fields, and the local frames vector
    // has already been moved from.
    payload.signature = signature(payload.exceptionType, payload.signal, payload.exceptionName, payload.frames);
    return payload;
}

} // namespace quorvel
