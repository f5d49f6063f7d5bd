/*
 * Builds, copies, stores and reads back a single Quick Input field. The public constructor is
 * where the field's rules are enforced, so the flag and value copies, the default fields and the
 * JSON reader all pass their members through it rather than assigning to a finished field. The
 * edited-label copy is the exception and bypasses it. Reading JSON first checks the type of each
 * known member, then lets the constructor settle combinations that contradict each other.
 */
#include "tools/quick-input/QuickInputField.h"

#include "platform/UUIDText.h"

#include <nlohmann/json.hpp>

namespace quorvel {
namespace {

std::string utf8(const QString& text)
{
    return text.toStdString();
}

QString fromUtf8(const std::string& text)
{
    // Passing the length keeps text after an embedded NUL, which a plain C string conversion would
    // cut off.
    return QString::fromUtf8(text.data(), qsizetype(text.size()));
}

// A member that may be absent (or null); present with another type is unreadable.
template <typename T, typename Check>
bool optionalMember(const nlohmann::json& object, const char* key, Check isType, std::optional<T>& out)
{
    // Returns false only for a member of the wrong type. When the member is absent or null the
    // result is true and out stays untouched, so the caller can tell "not stored" from a stored
    // value and choose its own default.
    const auto found = object.find(key);
    if (found == object.end() || found->is_null())
        return true;
    // isType is a pointer to one of the json type checks, such as is_string; testing it first
    // keeps get below from throwing on a mismatched type.
    if (!((*found).*isType)())
        return false;
    out = found->get<T>();
    return true;
}

} // namespace

QuickInputField::QuickInputField(Members members) : m(std::move(members))
{
    const QString trimmed = m.label.trimmed();
    m.label = trimmed.isEmpty() ? title(m.kind) : trimmed;
    // This must come before the two resets, which depend on the final isSecret. A password given
    // with isSecret false and a plain value "abc" becomes secret here, and the next step then
    // drops "abc".
    if (m.kind == QuickInputFieldKind::password)
        m.isSecret = true;
    if (m.isSecret || !m.savesValue)
        m.plainValue.reset();
    // The mirror of the reset above: together they leave at most one of the two values, and none
    // when savesValue is false.
    if (!m.isSecret || !m.savesValue)
        m.secretAccount.reset();
}

QuickInputField QuickInputField::updating(bool isSecret, bool savesValue) const
{
    // Going through the constructor is what discards a value the new flags no longer allow;
    // setting the flags on a copied field would leave it behind.
    Members changed = m;
    changed.isSecret = isSecret;
    changed.savesValue = savesValue;
    return QuickInputField(std::move(changed));
}

QuickInputField QuickInputField::updatingPlainValue(const std::optional<QString>& plainValue) const
{
    Members changed = m;
    // Empty text becomes no value, but a single space is kept as typed. The constructor still
    // drops the result if the field is secret or not saved.
    changed.plainValue = plainValue && !plainValue->isEmpty() ? plainValue : std::nullopt;
    return QuickInputField(std::move(changed));
}

QuickInputField QuickInputField::updatingSecretAccount(const std::optional<QString>& secretAccount) const
{
    // The account survives only if this field is already a saved secret one, so the flags must be
    // set before the account.
    Members changed = m;
    changed.secretAccount = secretAccount;
    return QuickInputField(std::move(changed));
}

QuickInputField QuickInputField::withEditedLabel(const QString& label) const
{
    // Copies the finished field and writes the label directly, because the constructor would trim
    // a trailing space while the user is still typing and replace a cleared label with the title.
    QuickInputField edited = *this;
    edited.m.label = label;
    return edited;
}

QList<QuickInputField> QuickInputField::defaultFields()
{
    const auto field = [](QuickInputFieldKind kind, bool isSecret, bool savesValue) {
        return QuickInputField({.id = QUuid::createUuid(),
                                .kind = kind,
                                .label = title(kind),
                                .isSecret = isSecret,
                                .savesValue = savesValue});
    };
    return {
        field(QuickInputFieldKind::email, false, true),    field(QuickInputFieldKind::username, false, true),
        field(QuickInputFieldKind::password, true, true),  field(QuickInputFieldKind::phone, false, true),
        field(QuickInputFieldKind::otp, false, false),
    };
}

nlohmann::ordered_json QuickInputField::toJSON() const
{
    nlohmann::ordered_json object = nlohmann::ordered_json::object();
    // ordered_json keeps insertion order, so the members are written in the order of these
    // assignments.
    object["id"] = utf8(uuidText(m.id));
    object["kind"] = utf8(rawValue(m.kind));
    object["label"] = utf8(m.label);
    object["isSecret"] = m.isSecret;
    object["savesValue"] = m.savesValue;
    if (m.plainValue)
        object["plainValue"] = utf8(*m.plainValue);
    if (m.secretAccount)
        object["secretAccount"] = utf8(*m.secretAccount);
    return object;
}

std::optional<QuickInputField> QuickInputField::fromJSON(const nlohmann::json& object)
{
    if (!object.is_object())
        return std::nullopt;
    const auto id = object.find("id");
    const auto kind = object.find("kind");
    // The string checks come before get_ref below, which throws when the element has another type.
    if (id == object.end() || !id->is_string() || kind == object.end() || !kind->is_string())
        return std::nullopt;
    const std::optional<QUuid> parsedID = parseUUIDText(fromUtf8(id->get_ref<const std::string&>()));
    const std::optional<QuickInputFieldKind> parsedKind =
        quickInputFieldKindFromRawValue(fromUtf8(kind->get_ref<const std::string&>()));
    if (!parsedID || !parsedKind)
        return std::nullopt;

    using J = nlohmann::json;
    std::optional<std::string> label, plainValue, secretAccount;
    std::optional<bool> isSecret, savesValue;
    // One member of the wrong type rejects the whole field, while members with other names are
    // ignored.
    if (!optionalMember(object, "label", &J::is_string, label) || !optionalMember(object, "isSecret", &J::is_boolean, isSecret)
        || !optionalMember(object, "savesValue", &J::is_boolean, savesValue)
        || !optionalMember(object, "plainValue", &J::is_string, plainValue)
        || !optionalMember(object, "secretAccount", &J::is_string, secretAccount))
        return std::nullopt;

    const auto text = [](const std::optional<std::string>& value) -> std::optional<QString> {
        return value ? std::optional<QString>(fromUtf8(*value)) : std::nullopt;
    };
    // Defaults are filled in here and the constructor does the rest: an absent label becomes an
    // empty string and then the kind's title, and an absent savesValue is false for otp and true
    // for the other kinds.
    return QuickInputField({.id = *parsedID,
                            .kind = *parsedKind,
                            .label = text(label).value_or(QString()),
                            .isSecret = isSecret.value_or(false),
                            .savesValue = savesValue.value_or(*parsedKind != QuickInputFieldKind::otp),
                            .plainValue = text(plainValue),
                            .secretAccount = text(secretAccount)});
}

bool QuickInputField::operator==(const QuickInputField& other) const
{
    return m.id == other.m.id && m.kind == other.m.kind && m.label == other.m.label
        && m.isSecret == other.m.isSecret && m.savesValue == other.m.savesValue && m.plainValue == other.m.plainValue
        && m.secretAccount == other.m.secretAccount;
}

} // namespace quorvel
