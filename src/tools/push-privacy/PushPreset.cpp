/*
 * Holds the title and the fixed payload text of each built-in preset. pushPresetFromRawValue()
 * finds its way back from a title by comparing it with rawValue() of each preset in turn, so a
 * reworded title needs no second change here, but the titles must stay distinct.
 */
#include "tools/push-privacy/PushPreset.h"

namespace quorvel {

QString rawValue(PushPreset preset)
{
    switch (preset) {
    case PushPreset::basicAlert:
        return QStringLiteral("Basic Alert");
    case PushPreset::badge:
        return QStringLiteral("Badge");
    case PushPreset::silent:
        return QStringLiteral("Silent / Background");
    }
    // Reached only by a value outside the enumeration.
    return {};
}

std::optional<PushPreset> pushPresetFromRawValue(const QString& text)
{
    // "Badge" matches on the second pass; "badge" matches on none and gives nothing.
    for (PushPreset preset : allPushPresets)
        if (rawValue(preset) == text)
            return preset;
    return std::nullopt;
}

QString payloadTemplate(PushPreset preset)
{
    switch (preset) {
    case PushPreset::basicAlert:
        // The line breaks and two-space indents are part of the text that the editor shows and a
        // send delivers.
        return QStringLiteral("{\n"
                              "  \"aps\": {\n"
                              "    \"alert\": {\n"
                              "      \"title\": \"Quorvel\",\n"
                              "      \"body\": \"Test notification\"\n"
                              "    },\n"
                              "    \"sound\": \"default\"\n"
                              "  }\n"
                              "}");
    case PushPreset::badge:
        return QStringLiteral("{\n"
                              "  \"aps\": {\n"
                              "    \"badge\": 1\n"
                              "  }\n"
                              "}");
    case PushPreset::silent:
        return QStringLiteral("{\n"
                              "  \"aps\": {\n"
                              "    \"content-available\": 1\n"
                              "  }\n"
                              "}");
    }
    return {};
}

} // namespace quorvel
