#pragma once

#include "platform/DesktopSettings.h"

#include <QAbstractNativeEventFilter>
#include <QDBusVariant>
#include <QString>

#include <memory>

class QFileSystemWatcher;

namespace quorvel {

// The desktop's settings as the settings portal on the session bus gives them, else GSettings where
// the user set the key, else the XSETTINGS manager, else KDE's kdeglobals, else GSettings' default;
// each followed as it changes (the portal's SettingChanged, GSettings' changed signal, the manager's
// property, the file being written).
class SystemDesktopSettings : public DesktopSettings, public QAbstractNativeEventFilter {
    Q_OBJECT
public:
    explicit SystemDesktopSettings(QObject* parent = nullptr);
    ~SystemDesktopSettings() override;

    bool reducesMotion() const override;
    DesktopColorScheme colorScheme() const override;
    const MotionSettingSources& sources() const { return m_sources; }

    bool nativeEventFilter(const QByteArray& eventType, void* message, qintptr* result) override;

private slots:
    void portalSettingChanged(const QString& nameSpace, const QString& key, const QDBusVariant& value);

private:
    struct GSettingsReader;

    void setSources(const MotionSettingSources& sources);
    void setColorScheme(DesktopColorScheme scheme);
    void takePortalValue(const QString& nameSpace, const QString& key, const QVariant& value);
    void followPortal();
    void readPortal(const QString& nameSpace, const QString& key, bool legacy = false);
    void followGSettings();
    void readGSettings();
    void followXSettings();
    void readXSettings();
    void followKdeglobals();
    void readKdeglobalsInBackground();

    MotionSettingSources m_sources;
    bool m_reducesMotion = false;
    DesktopColorScheme m_colorScheme = DesktopColorScheme::noPreference;
    std::unique_ptr<GSettingsReader> m_gsettings;
    void* m_xcb = nullptr; // Qt's own connection to the X server
    std::uint32_t m_xsettingsOwner = 0;
    std::uint32_t m_xsettingsAtom = 0;
    bool m_filtering = false;
    QString m_kdeglobals;
    QFileSystemWatcher* m_kdeWatcher = nullptr;
};

} // namespace quorvel
