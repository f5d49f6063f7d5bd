#pragma once

#include <QString>

#include <optional>

namespace quorvel {

class UserDefaults;

// A consent in the user defaults: the Boolean under one key, with what goes with it under others.
// Failed writes are logged; the callers go on with what they asked for.
class ConsentSettingsStore {
public:
    ConsentSettingsStore(UserDefaults& defaults, QString enabledKey)
        : m_defaults(&defaults), m_enabledKey(std::move(enabledKey))
    { }

    UserDefaults& defaults() const { return *m_defaults; }

    // The key holds the Boolean true.
    bool isEnabled() const;
    // The key holds a Boolean of either value: the user has answered.
    bool hasStoredChoice() const;

protected:
    void storeChoice(bool enabled) const;
    std::optional<QString> storedString(const QString& key) const;
    std::optional<double> storedReal(const QString& key) const;
    void storeString(const QString& key, const QString& value) const;
    void storeReal(const QString& key, double value) const;
    void remove(const QString& key) const;

private:
    UserDefaults* m_defaults;
    QString m_enabledKey;
};

} // namespace quorvel
