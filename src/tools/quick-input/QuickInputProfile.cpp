/*
 * Finds fields within a profile and converts the profile to and from JSON. Each field writes and
 * reads its own part, while this code handles the id, the name and the order of the list. Lookups
 * return pointers into the profile's own list, valid only while that list is unchanged, or null
 * when nothing matches.
 */
#include "tools/quick-input/QuickInputProfile.h"

#include "platform/UUIDText.h"

#include <nlohmann/json.hpp>

namespace quorvel {

const QuickInputField* QuickInputProfile::fieldOfKind(QuickInputFieldKind kind) const
{
    // A profile may hold several fields of one kind, custom ones for example; list order decides
    // which is found.
    for (const QuickInputField& field : fields)
        if (field.kind() == kind)
            return &field;
    return nullptr;
}

const QuickInputField* QuickInputProfile::fieldWithID(const QUuid& fieldID) const
{
    for (const QuickInputField& field : fields)
        if (field.id() == fieldID)
            return &field;
    return nullptr;
}

nlohmann::ordered_json QuickInputProfile::toJSON() const
{
    nlohmann::ordered_json object = nlohmann::ordered_json::object();
    object["id"] = uuidText(id).toStdString();
    object["name"] = name.toStdString();
    nlohmann::ordered_json list = nlohmann::ordered_json::array();
    for (const QuickInputField& field : fields)
        list.push_back(field.toJSON());
    object["fields"] = std::move(list);
    return object;
}

std::optional<QuickInputProfile> QuickInputProfile::fromJSON(const nlohmann::json& object)
{
    if (!object.is_object())
        return std::nullopt;
    const auto id = object.find("id");
    const auto name = object.find("name");
    const auto fields = object.find("fields");
    // Checking presence and type first lets the reads below use get_ref, which would throw on
    // another type.
    if (id == object.end() || !id->is_string() || name == object.end() || !name->is_string()
        || fields == object.end() || !fields->is_array())
        return std::nullopt;
    // A reference into the parsed object, not a copy, so it relies on the object outliving this
    // call.
    const std::string& idText = id->get_ref<const std::string&>();
    const std::optional<QUuid> parsedID = parseUUIDText(QString::fromUtf8(idText.data(), qsizetype(idText.size())));
    if (!parsedID)
        return std::nullopt;
    const std::string& nameText = name->get_ref<const std::string&>();
    QuickInputProfile profile{*parsedID, QString::fromUtf8(nameText.data(), qsizetype(nameText.size())), {}};
    // Appending in array order preserves the display order. An empty array is valid and gives a
    // profile without fields.
    for (const nlohmann::json& element : *fields) {
        std::optional<QuickInputField> field = QuickInputField::fromJSON(element);
        if (!field)
            return std::nullopt;
        profile.fields.append(std::move(*field));
    }
    return profile;
}

} // namespace quorvel
