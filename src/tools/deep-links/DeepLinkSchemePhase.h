#pragma once

#include "platform/CaseValue.h"
#include "tools/deep-links/AppURLSchemeError.h"
#include "tools/deep-links/DeclaredURLScheme.h"

#include <QList>
#include <QString>

#include <optional>
#include <variant>

namespace quorvel {

// Whose URL schemes are meant: a simulator and an app on it.
struct DeepLinkSchemeTarget {
    QString simulatorUDID;
    QString bundleIdentifier;
    bool operator==(const DeepLinkSchemeTarget&) const = default;
};

// When the schemes must be read again: another target, the app reinstalled elsewhere, or a new
// listing of the installed apps.
struct DeepLinkSchemeRequestKey {
    DeepLinkSchemeTarget target;
    std::optional<QString> bundlePath;
    int appListingRevision = 0;
    bool operator==(const DeepLinkSchemeRequestKey&) const = default;
};

// The cases of DeepLinkSchemePhase.
struct DeepLinkSchemePhaseCases {
    struct NoApp {
        bool operator==(const NoApp&) const = default;
    };
    struct Loading {
        bool operator==(const Loading&) const = default;
    };
    struct Loaded {
        QList<DeclaredURLScheme> schemes;
        bool operator==(const Loaded&) const = default;
    };
    struct Failed {
        AppURLSchemeError error;
        bool operator==(const Failed&) const = default;
    };

    using Case = std::variant<NoApp, Loading, Loaded, Failed>;
};

// What the panel shows about the selected app's schemes.
class DeepLinkSchemePhase : public CaseValue<DeepLinkSchemePhaseCases> {
public:
    using CaseValue::CaseValue;
};

} // namespace quorvel
