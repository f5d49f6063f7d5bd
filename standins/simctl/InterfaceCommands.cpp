#include "InterfaceCommands.h"

#include "AppInstaller.h"
#include "FileSystem.h"
#include "InterfaceSettings.h"
#include "StatusBarOverrides.h"

#include <algorithm>

namespace quorvel::standin::InterfaceCommands {

namespace {

const QString kUiUsage = QStringLiteral(
    "Usage: simctl ui <device> appearance [light | dark]\n"
    "       simctl ui <device> increase_contrast [enabled | disabled]\n"
    "       simctl ui <device> content_size [<size> | increment | decrement]");
const QString kStatusBarUsage = QStringLiteral(
    "Usage: simctl status_bar <device> override <flag> <value> [<flag> <value>…]\n"
    "       simctl status_bar <device> list\n"
    "       simctl status_bar <device> clear\n"
    "Flags: --time <text>, --dataNetwork <hide | wifi | 3g | 4g | lte | lte-a | lte+ | 5g | 5g+ | 5g-uwb | 5g-uc>,\n"
    "       --wifiMode <searching | failed | active>, --wifiBars <0-3>,\n"
    "       --cellularMode <notSupported | searching | failed | active>, --cellularBars <0-4>,\n"
    "       --operatorName <text>, --batteryState <charging | charged | discharging>, --batteryLevel <0-100>");

// One flag of status_bar override, in the order the list shows them.
struct StatusBarFlag {
    QString name; // without "--"
    QString title;
    QStringList values; // empty: any text, or a number when maximum is set
    int maximum = -1;
};

const std::vector<StatusBarFlag>& statusBarFlags()
{
    static const std::vector<StatusBarFlag> flags {
        {"time", "Time", {}},
        {"dataNetwork", "Data Network", {"hide", "wifi", "3g", "4g", "lte", "lte-a", "lte+", "5g", "5g+", "5g-uwb", "5g-uc"}},
        {"wifiMode", "Wi-Fi Mode", {"searching", "failed", "active"}},
        {"wifiBars", "Wi-Fi Bars", {}, 3},
        {"cellularMode", "Cellular Mode", {"notSupported", "searching", "failed", "active"}},
        {"cellularBars", "Cellular Bars", {}, 4},
        {"operatorName", "Operator Name", {}},
        {"batteryState", "Battery State", {"charging", "charged", "discharging"}},
        {"batteryLevel", "Battery Level", {}, 100},
    };
    return flags;
}

const StatusBarFlag* findFlag(const QString& argument)
{
    if (!argument.startsWith(QLatin1String("--")))
        return nullptr;
    for (const StatusBarFlag& flag : statusBarFlags()) {
        if (argument.mid(2) == flag.name)
            return &flag;
    }
    return nullptr;
}

// The value as stored, or nothing when the flag does not take it.
std::optional<QString> acceptedValue(const StatusBarFlag& flag, const QString& value)
{
    if (!flag.values.isEmpty())
        return flag.values.contains(value) ? std::optional(value) : std::nullopt;
    if (flag.maximum < 0)
        return value;
    if (value.isEmpty() || value.size() > 3 || !std::all_of(value.begin(), value.end(), [](QChar c) { return c.isDigit() && c.unicode() < 128; }))
        return std::nullopt;
    const int number = value.toInt();
    return number <= flag.maximum ? std::optional(QString::number(number)) : std::nullopt;
}

int flagIndex(const QString& name)
{
    const auto& flags = statusBarFlags();
    const auto found = std::find_if(flags.begin(), flags.end(), [&](const StatusBarFlag& flag) { return flag.name == name; });
    return int(found - flags.begin());
}

SimctlFailure uiUsage(const QString& message) { return Diagnostics::usage(message, kUiUsage); }
SimctlFailure statusBarUsage(const QString& message) { return Diagnostics::usage(message, kStatusBarUsage); }

CommandResult saveSettings(const StandinState& state, const DeviceRecord& device, const InterfaceSettings& settings)
{
    if (!FileSystem::writeJson(InterfaceSettings::path(state.servicesFolder(device)), settings.toJson()))
        return std::unexpected(AppInstaller::stateWriteFailure());
    return QByteArray();
}

CommandResult saveOverrides(const StandinState& state, const DeviceRecord& device, const StatusBarOverrides& overrides)
{
    if (!FileSystem::writeJson(StatusBarOverrides::path(state.servicesFolder(device)), overrides.toJson()))
        return std::unexpected(AppInstaller::stateWriteFailure());
    return QByteArray();
}

QByteArray listing(const StatusBarOverrides& overrides)
{
    QString text = QStringLiteral("Current Status Bar Overrides:\n");
    for (const StatusBarFlag& flag : statusBarFlags()) {
        if (const auto value = overrides.value(flag.name))
            text += QStringLiteral("%1: %2\n").arg(flag.title, *value);
    }
    return text.toUtf8();
}

} // namespace

const QStringList& contentSizes()
{
    static const QStringList sizes {
        "extra-small", "small", "medium", "large", "extra-large", "extra-extra-large", "extra-extra-extra-large",
        "accessibility-medium", "accessibility-large", "accessibility-extra-large",
        "accessibility-extra-extra-large", "accessibility-extra-extra-extra-large",
    };
    return sizes;
}

CommandResult ui(const StandinState& state, const QStringList& arguments)
{
    const QString option = arguments[1];
    const std::optional<QString> value = arguments.size() > 2 ? std::optional(arguments[2]) : std::nullopt;
    QStringList accepted;
    if (option == QLatin1String("appearance"))
        accepted = {"light", "dark"};
    else if (option == QLatin1String("increase_contrast"))
        accepted = {"enabled", "disabled"};
    else if (option == QLatin1String("content_size"))
        accepted = contentSizes() + QStringList {"increment", "decrement"};
    else
        return std::unexpected(uiUsage(QStringLiteral("Unknown ui option: %1").arg(option)));
    if (value && !accepted.contains(*value))
        return std::unexpected(uiUsage(QStringLiteral("Invalid %1: %2").arg(option, *value)));

    const auto device = state.resolveBootedDevice(arguments[0]);
    if (!device)
        return std::unexpected(device.error());
    InterfaceSettings settings = InterfaceSettings::read(state.servicesFolder(*device));
    QString& current = option == QLatin1String("appearance")          ? settings.appearance
                       : option == QLatin1String("increase_contrast") ? settings.increaseContrast
                                                                      : settings.contentSize;
    if (!value)
        return (current + "\n").toUtf8();
    if (*value == QLatin1String("increment") || *value == QLatin1String("decrement")) {
        // One step towards either end, staying there once reached.
        const qsizetype index = std::max<qsizetype>(0, contentSizes().indexOf(current));
        const qsizetype step = *value == QLatin1String("increment") ? 1 : -1;
        current = contentSizes().at(std::clamp<qsizetype>(index + step, 0, contentSizes().size() - 1));
    } else {
        current = *value;
    }
    return saveSettings(state, *device, settings);
}

CommandResult statusBar(const StandinState& state, const QStringList& arguments)
{
    const QString operation = arguments[1];
    const QStringList rest = arguments.mid(2);
    StatusBarOverrides changes;
    if (operation == QLatin1String("override")) {
        // Flags and values go by position: a value may be empty or look like a flag itself.
        if (rest.isEmpty() || rest.size() % 2 != 0)
            return std::unexpected(statusBarUsage(QStringLiteral("override takes pairs of a flag and a value.")));
        for (qsizetype i = 0; i < rest.size(); i += 2) {
            const StatusBarFlag* flag = findFlag(rest[i]);
            if (!flag)
                return std::unexpected(statusBarUsage(QStringLiteral("Unknown status bar flag: %1").arg(rest[i])));
            const auto value = acceptedValue(*flag, rest[i + 1]);
            if (!value) {
                return std::unexpected(
                    statusBarUsage(QStringLiteral("Invalid value for %1: %2").arg(rest[i], rest[i + 1])));
            }
            changes.set(flag->name, *value);
        }
    } else if (operation != QLatin1String("list") && operation != QLatin1String("clear")) {
        return std::unexpected(statusBarUsage(QStringLiteral("Unknown status_bar operation: %1").arg(operation)));
    } else if (!rest.isEmpty()) {
        return std::unexpected(statusBarUsage(QStringLiteral("Incorrect number of arguments.")));
    }

    const auto device = state.resolveBootedDevice(arguments[0]);
    if (!device)
        return std::unexpected(device.error());
    StatusBarOverrides overrides = StatusBarOverrides::read(state.servicesFolder(*device));
    if (operation == QLatin1String("list"))
        return listing(overrides);
    if (operation == QLatin1String("clear"))
        return saveOverrides(state, *device, {});
    // Overrides add up until they are cleared; the file keeps the list's order.
    for (const auto& [flag, value] : changes.values)
        overrides.set(flag, value);
    std::stable_sort(overrides.values.begin(), overrides.values.end(),
                     [](const auto& a, const auto& b) { return flagIndex(a.first) < flagIndex(b.first); });
    return saveOverrides(state, *device, overrides);
}

} // namespace quorvel::standin::InterfaceCommands
