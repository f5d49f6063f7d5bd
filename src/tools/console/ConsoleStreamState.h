#pragma once

#include "platform/CaseValue.h"
#include "tools/console/ConsoleError.h"

#include <QString>

#include <type_traits>
#include <variant>

namespace quorvel {

// The cases of ConsoleStreamState.
struct ConsoleStreamStateCases {
    // The last start or stream failed; the panel shows the error.
    struct Failed {
        ConsoleError error;
        bool operator==(const Failed&) const = default;
    };
    struct Idle {
        bool operator==(const Idle&) const = default;
    };
    struct Starting {
        bool operator==(const Starting&) const = default;
    };
    struct Streaming {
        bool operator==(const Streaming&) const = default;
    };
    // The stream runs, but what arrives is dropped.
    struct Paused {
        bool operator==(const Paused&) const = default;
    };
    // Shown by the panel; nothing enters it.
    struct Stopping {
        bool operator==(const Stopping&) const = default;
    };
    struct Stopped {
        bool operator==(const Stopped&) const = default;
    };
    using Case = std::variant<Failed, Idle, Starting, Streaming, Paused, Stopping, Stopped>;
};

// Where the Console's stream stands, as the panel shows it.
struct ConsoleStreamState : public CaseValue<ConsoleStreamStateCases> {
    using CaseValue::CaseValue;
    ConsoleStreamState() : CaseValue(Idle{}) { }

    // Idle, stopped or failed: Start may run.
    bool isInactive() const { return is<Idle>() || is<Stopped>() || is<Failed>(); }
    // Starting, streaming or paused: Stop is offered.
    bool isRunning() const { return is<Starting>() || is<Streaming>() || is<Paused>(); }
    // Running or stopping: the simulator picker is locked and the streamed device is watched.
    bool isActive() const { return isRunning() || is<Stopping>(); }
    // For the log.
    QString name() const;
};

} // namespace quorvel
