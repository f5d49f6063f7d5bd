#pragma once

// The shared services every tool's registration function receives. The environment builds them
// once and keeps them for its life, so registrations may hold them by reference.

#include "simulator/SimctlRunner.h"
#include "selection/TargetContext.h"

#include <QString>

#include <functional>
#include <memory>
#include <type_traits>
#include <utility>
#include <vector>

namespace quorvel {

class MacPasteboardAccessing;
class SharedTargetSelection;
class SimulatorAppDiscoveryService;
class SimulatorAppIconCache;
class SimulatorDiscoveryService;
class SimulatorMutationGate;
class UserDefaults;

// What only the environment can make for one tool, one value per type: the data inspector the
// Sandbox opens, Quick Input's secret store, a recording service a test gives, the Screenshots
// tool's Session mode, the Workspaces tool's environment and palette. The environment puts them
// before any tool registers; a tool takes its own by type, and finds null where none was put.
// Keyed by type rather than named here, so that this header names no tool.
class ToolExtras {
public:
    // Shares a value with the tools.
    template <class T>
    void put(std::shared_ptr<std::type_identity_t<T>> value)
    {
        set(key<T>(), std::move(value));
    }
    // Lends an object that outlives the tools.
    template <class T>
    void lend(std::type_identity_t<T>& object)
    {
        set(key<T>(), std::shared_ptr<void>(std::shared_ptr<void>(), &object));
    }
    template <class T>
    std::shared_ptr<T> get() const
    {
        for (const auto& [type, value] : m_values)
            if (type == key<T>())
                return std::static_pointer_cast<T>(value);
        return nullptr;
    }

private:
    // One address per type; unlike typeid, usable where the type is only declared.
    template <class T>
    static const void* key()
    {
        static const char key = 0;
        return &key;
    }
    void set(const void* type, std::shared_ptr<void> value)
    {
        for (auto& [existing, held] : m_values)
            if (existing == type) {
                held = std::move(value);
                return;
            }
        m_values.emplace_back(type, std::move(value));
    }

    std::vector<std::pair<const void*, std::shared_ptr<void>>> m_values;
};

struct ToolServices {
    SharedTargetSelection& selection;
    SimulatorDiscoveryService& discovery;
    SimulatorAppDiscoveryService& appDiscovery;
    SimulatorAppIconCache& appIcons;
    // Held by every operation that changes a simulator's apps or data.
    SimulatorMutationGate& mutationGate;
    // The simctl runner with its default time-out.
    SimctlRunner run;
    std::shared_ptr<UserDefaults> defaults;
    // Application Support/Quorvel.
    QString supportDirectory;
    std::shared_ptr<MacPasteboardAccessing> pasteboard;
    // The Apps tool's picker over the shared selection.
    AppPickerFactory makeAppPicker;
    // Opens the Sandbox browser on the app.
    std::function<void(const QString& bundleIdentifier)> openInSandbox;
    ToolExtras extras{};
};

} // namespace quorvel
