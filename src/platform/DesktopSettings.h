#pragma once

#include <QByteArray>
#include <QObject>
#include <QVariant>

#include <cstdint>
#include <memory>
#include <optional>

namespace quorvel {

// The settings portal's colour scheme (org.freedesktop.appearance color-scheme).
enum class DesktopColorScheme { noPreference = 0, dark = 1, light = 2 };

// What the desktop's settings say of animations and of its colour scheme, followed as they change.
// Main thread only.
class DesktopSettings : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;

    // Animations are turned off on the desktop: springs and eases are dropped.
    virtual bool reducesMotion() const = 0;
    virtual DesktopColorScheme colorScheme() const = 0;

    // The desktop's own settings, shared while anyone holds them.
    static std::shared_ptr<DesktopSettings> system();

signals:
    void reducesMotionChanged();
    void colorSchemeChanged();
};

// What each place that may hold the animation setting says; nothing where it says nothing.
struct MotionSettingSources {
    std::optional<bool> portalEnableAnimations; // the settings portal, org.gnome.desktop.interface
    std::optional<bool> gsettingsEnableAnimations; // GSettings, the same key
    std::optional<bool> xsettingsEnableAnimations; // XSETTINGS Gtk/EnableAnimations
    std::optional<double> kdeAnimationDurationFactor; // kdeglobals [KDE] AnimationDurationFactor
    // GSettings' value is its schema's default: nobody set the key.
    bool gsettingsIsDefault = false;

    bool operator==(const MotionSettingSources&) const = default;
};

// The first place that says anything decides: animations off, or KDE's duration factor 0. A
// GSettings key at its default says nothing of the user's choice (the GNOME schema is installed on
// desktops that keep theirs elsewhere), so it counts only after every other place.
bool reducesMotion(const MotionSettingSources& sources);

// A value the settings portal answered, unwrapped from its variants (Read wraps it twice, ReadOne
// once); nothing for another type.
std::optional<bool> portalBoolean(const QVariant& value);
std::optional<DesktopColorScheme> portalColorScheme(const QVariant& value);

// An integer setting of an XSETTINGS manager's _XSETTINGS_SETTINGS property; nothing when the data
// lacks it, holds it with another type, or is cut short.
std::optional<std::int32_t> xsettingsInteger(const QByteArray& settings, const QByteArray& name);

// [KDE] AnimationDurationFactor of a kdeglobals file; nothing when absent or not a number.
std::optional<double> kdeAnimationDurationFactor(const QByteArray& kdeglobals);

} // namespace quorvel
