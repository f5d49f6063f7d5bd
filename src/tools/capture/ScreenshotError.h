#pragma once

#include <QString>

#include <concepts>
#include <variant>

namespace quorvel {

// Every failure of the screenshot side, with the sentence the user reads. simctlFailed carries
// the diagnostic text, which its message leaves out.
class ScreenshotError {
public:
    struct SimctlFailed {
        QString reason;
        bool operator==(const SimctlFailed&) const = default;
    };
    struct SaveFailed {
        QString reason;
        bool operator==(const SaveFailed&) const = default;
    };
    struct NoSimulatorSelected {
        bool operator==(const NoSimulatorSelected&) const = default;
    };
    struct SimulatorNotBooted {
        bool operator==(const SimulatorNotBooted&) const = default;
    };
    struct CaptureAlreadyInProgress {
        bool operator==(const CaptureAlreadyInProgress&) const = default;
    };
    struct TemporaryLocationUnavailable {
        bool operator==(const TemporaryLocationUnavailable&) const = default;
    };
    struct OutputMissing {
        bool operator==(const OutputMissing&) const = default;
    };
    struct InvalidImage {
        bool operator==(const InvalidImage&) const = default;
    };
    struct ClipboardFailed {
        bool operator==(const ClipboardFailed&) const = default;
    };
    struct DestinationUnavailable {
        bool operator==(const DestinationUnavailable&) const = default;
    };
    struct RevealUnavailable {
        bool operator==(const RevealUnavailable&) const = default;
    };

    using Case = std::variant<SimctlFailed, SaveFailed, NoSimulatorSelected, SimulatorNotBooted,
                              CaptureAlreadyInProgress, TemporaryLocationUnavailable, OutputMissing, InvalidImage,
                              ClipboardFailed, DestinationUnavailable, RevealUnavailable>;

    template <typename T>
    requires std::constructible_from<Case, T> ScreenshotError(T c) : value(std::move(c)) { }
    template <typename T>
    const T* as() const
    {
        return std::get_if<T>(&value);
    }
    template <typename T>
    bool is() const
    {
        return std::holds_alternative<T>(value);
    }

    // The user message, exactly; never empty.
    QString message() const;

    bool operator==(const ScreenshotError&) const = default;

    Case value;
};

} // namespace quorvel
