#pragma once

#include "platform/CaseValue.h"
#include "tools/deep-links/DeepLinkError.h"

#include "process/ProcessRunner.h"
#include "simulator/SimctlClient.h"

#include <QString>

#include <QCoroTask>

#include <expected>
#include <stop_token>
#include <variant>

namespace quorvel {

// The cases of DeepLinkKind.
struct DeepLinkKindCases {
    struct Custom {
        QString scheme; // letter case kept
        bool operator==(const Custom&) const = default;
    };
    struct Http {
        bool operator==(const Http&) const = default;
    };
    struct Https {
        bool operator==(const Https&) const = default;
    };

    using Case = std::variant<Custom, Http, Https>;
};

// What kind of URL was typed: a web scheme, or any other scheme exactly as typed.
class DeepLinkKind : public CaseValue<DeepLinkKindCases> {
public:
    using CaseValue::CaseValue;
};

// A typed URL that passed validation: the text without its surrounding white space, otherwise as
// typed (no encoding, no normalisation, letter case kept).
struct ValidatedDeepLink {
    QString urlString;
    DeepLinkKind kind;
    bool operator==(const ValidatedDeepLink&) const = default;
};

struct DeepLinkLaunchResult {
    QString urlString;
    QString simulatorUDID;
    bool operator==(const DeepLinkLaunchResult&) const = default;
};

// Validates typed URLs and asks a booted simulator to open one with `simctl openurl`, which hands
// it to the app registered for its scheme. Holds nothing but its runner; the model and the
// scenario runner each keep a copy.
class DeepLinkLauncherService {
public:
    using OpenResult = std::expected<DeepLinkLaunchResult, DeepLinkError>;

    explicit DeepLinkLauncherService(SimctlRunner run) : m_simctl(std::move(run)) { }

    // Trims white space and newlines, then refuses an empty text (emptyURL), white space left
    // inside or text outside RFC 3986's generic syntax (malformedURL), and a missing scheme
    // (missingScheme). No side effects.
    static std::expected<ValidatedDeepLink, DeepLinkError> validate(const QString& text);

    // Runs `simctl openurl <udid> <url>`; refuses at once, running nothing, when the caller found
    // the simulator not booted. Exit 115 is noHandler; any other failure is simctlFailed with the
    // diagnostic, whose repetitions of the URL have their query values removed.
    QCoro::Task<OpenResult> open(ValidatedDeepLink link, QString simulatorUDID, bool simulatorIsBooted,
                                 std::stop_token stop = {}) const;

    // The URL with every query value removed ("a?x=1&y" -> "a?x=&y"), the fragment kept.
    static QString redactQueryValues(const QString& url);

    // The exit status `simctl openurl` gives when no app declares the URL's scheme.
    static constexpr std::int32_t noHandlerStatus = 115;

private:
    SimctlClient m_simctl;
};

} // namespace quorvel
