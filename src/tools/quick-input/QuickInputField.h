#pragma once

#include "tools/quick-input/QuickInputFieldKind.h"

#include <QList>
#include <QString>
#include <QUuid>

#include <nlohmann/json_fwd.hpp>

#include <optional>

namespace quorvel {

// One value of a Quick Input profile. A secret value never lives here: a secret field names only
// the Keychain account that holds it.
//
// Every field keeps four rules, applied by the constructor and by each `updating…` copy:
// the label is trimmed, and the kind's title when that leaves nothing; a password is always
// secret; a plain value is kept only by a saved field that is not secret; an account only by a
// saved secret field. So a field holds at most one of the two, and an unsaved field neither.
class QuickInputField {
public:
    struct Members {
        QUuid id{};
        QuickInputFieldKind kind = QuickInputFieldKind::custom;
        QString label{};
        bool isSecret = false;
        bool savesValue = true;
        std::optional<QString> plainValue{};
        std::optional<QString> secretAccount{};
    };

    explicit QuickInputField(Members members);

    const QUuid& id() const { return m.id; }
    QuickInputFieldKind kind() const { return m.kind; }
    const QString& label() const { return m.label; }
    bool isSecret() const { return m.isSecret; }
    // The value survives a restart (in the document or the Keychain); otherwise it is kept in
    // memory for the session only.
    bool savesValue() const { return m.savesValue; }
    const std::optional<QString>& plainValue() const { return m.plainValue; }
    const std::optional<QString>& secretAccount() const { return m.secretAccount; }

    // A value dropped by a flag does not come back when the flag is turned back.
    QuickInputField updating(bool isSecret, bool savesValue) const;
    // An absent or empty text is no value; nothing is trimmed.
    QuickInputField updatingPlainValue(const std::optional<QString>& plainValue) const;
    QuickInputField updatingSecretAccount(const std::optional<QString>& secretAccount) const;
    // The label exactly as typed, for a profile being edited: the rules apply again at the next
    // `updating…` copy, which saving the profile makes of every field.
    QuickInputField withEditedLabel(const QString& label) const;

    // The fields of a new profile: Email, Username, Password (secret), Phone, OTP (not saved),
    // each with a new id and no value.
    static QList<QuickInputField> defaultFields();

    // The document form: "plainValue" and "secretAccount" only when present.
    nlohmann::ordered_json toJSON() const;
    // Nothing when "id" or "kind" is missing or unreadable or a member has the wrong type. Missing
    // members take their defaults (label: the title; isSecret: false; savesValue: true except for
    // OTP) and the rules then apply to whatever was stored.
    static std::optional<QuickInputField> fromJSON(const nlohmann::json& object);

    bool operator==(const QuickInputField&) const;

private:
    Members m;
};

} // namespace quorvel
