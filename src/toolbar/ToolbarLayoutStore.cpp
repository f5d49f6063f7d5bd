/*
 * Turns the stored layout document into a usable list of tools and back. A load decodes the bytes,
 * checks the schema version, merges the stored ids with the tools the program has now, and saves
 * again when that changed either list. A save normalizes first, so the stored list has no repeats
 * and includes Settings. What cannot be read gives the full canonical list, and the bad value
 * stays under its key until the next save.
 */
#include "toolbar/ToolbarLayoutStore.h"

#include "platform/UserDefaults.h"

#include <nlohmann/json.hpp>

namespace quorvel {

QList<EdgeTool> allEdgeToolsList()
{
    return QList<EdgeTool>(allEdgeTools.begin(), allEdgeTools.end());
}

QStringList rawValues(const QList<EdgeTool>& tools)
{
    QStringList ids;
    ids.reserve(tools.size());
    for (EdgeTool tool : tools)
        ids << rawValue(tool);
    return ids;
}

namespace {

QList<EdgeTool> withoutRepeats(const QList<EdgeTool>& tools)
{
    QList<EdgeTool> result;
    for (EdgeTool tool : tools) {
        if (!result.contains(tool))
            result << tool;
    }
    return result;
}

// One element that is not a string rejects the whole array, so decode reports the document as
// unreadable instead of silently losing entries.
std::optional<QStringList> stringArray(const nlohmann::json& json)
{
    if (!json.is_array())
        return std::nullopt;
    QStringList result;
    for (const auto& element : json) {
        if (!element.is_string())
            return std::nullopt;
        result << QString::fromStdString(element.get<std::string>());
    }
    return result;
}

} // namespace

QList<EdgeTool> ToolbarLayoutStore::inserting(EdgeTool tool, const QList<EdgeTool>& tools)
{
    if (tools.contains(tool))
        return tools;
    QList<EdgeTool> result = tools;
    // Relies on a tool's enum value being its index in allEdgeTools. Inserting tool 3 into the
    // list 5, 1 looks for 2, which is absent, then finds 1 and gives 5, 1, 3. For tool 0 the
    // signed index starts at -1 and the loop is skipped.
    for (auto index = qsizetype(tool) - 1; index >= 0; --index) {
        const qsizetype anchor = result.indexOf(allEdgeTools[size_t(index)]);
        if (anchor >= 0) {
            result.insert(anchor + 1, tool);
            return result;
        }
    }
    result.prepend(tool);
    return result;
}

QList<EdgeTool> ToolbarLayoutStore::normalized(const QList<EdgeTool>& tools)
{
    const QList<EdgeTool> unique = withoutRepeats(tools);
    if (!unique.contains(EdgeTool::settings))
        return inserting(EdgeTool::settings, unique);
    return unique;
}

QList<EdgeTool> ToolbarLayoutStore::merge(const QStringList& visible, const QStringList& known)
{
    QList<EdgeTool> knownTools;
    for (const QString& id : known) {
        if (auto tool = edgeToolFromRawValue(id))
            knownTools << *tool;
    }
    QList<EdgeTool> list;
    for (const QString& id : visible) {
        if (auto tool = edgeToolFromRawValue(id))
            list << *tool;
    }
    list = withoutRepeats(list);
    // Canonical order lets one new tool anchor on another: with 1, 0 visible and 2, 3 new, the
    // list becomes 1, 2, 0 and then 1, 2, 3, 0. A known tool that is not visible was hidden and
    // stays so, except Settings.
    for (EdgeTool tool : allEdgeTools) {
        // A tool the writer did not know is newer than the document: show it.
        if (!knownTools.contains(tool) && !list.contains(tool))
            list = inserting(tool, list);
    }
    return normalized(list);
}

QByteArray ToolbarLayoutStore::encode(const Document& document)
{
    nlohmann::ordered_json json;
    json["schemaVersion"] = document.schemaVersion;
    auto& visible = json["visible"] = nlohmann::ordered_json::array();
    for (const QString& id : document.visible)
        visible.push_back(id.toStdString());
    auto& known = json["known"] = nlohmann::ordered_json::array();
    for (const QString& id : document.known)
        known.push_back(id.toStdString());
    return QByteArray::fromStdString(json.dump());
}

std::optional<ToolbarLayoutStore::Document> ToolbarLayoutStore::decode(const QByteArray& bytes)
{
    // The last argument turns exceptions off; malformed text then gives a discarded value, tested
    // next.
    const auto json = nlohmann::json::parse(bytes.begin(), bytes.end(), nullptr, false);
    if (json.is_discarded() || !json.is_object())
        return std::nullopt;
    const auto version = json.find("schemaVersion");
    const auto visible = json.find("visible");
    const auto known = json.find("known");
    if (version == json.end() || visible == json.end() || known == json.end())
        return std::nullopt;
    if (!version->is_number_integer())
        return std::nullopt;
    auto visibleIds = stringArray(*visible);
    auto knownIds = stringArray(*known);
    if (!visibleIds || !knownIds)
        return std::nullopt;
    return Document{version->get<std::int64_t>(), std::move(*visibleIds), std::move(*knownIds)};
}

QList<EdgeTool> ToolbarLayoutStore::load() const
{
    const std::optional<PlistValue> stored = m_defaults->object(key);
    if (!stored)
        return allEdgeToolsList();

    std::optional<Document> document;
    // A stored value of another type leaves the document empty and is handled like malformed JSON.
    if (const QByteArray* bytes = stored->data())
        document = decode(*bytes);
    if (!document || document->schemaVersion != schemaVersion) {
        // Keep the first unreadable value for diagnosis; later ones are not copied over it.
        if (!m_defaults->contains(unreadableKey))
            (void)m_defaults->setObject(unreadableKey, *stored);
        return allEdgeToolsList();
    }

    const QList<EdgeTool> tools = merge(document->visible, document->known);
    // Order counts in both comparisons. Once the write succeeds they hold, so the next load does
    // not write again.
    if (rawValues(tools) != document->visible || document->known != rawValues(allEdgeToolsList()))
        save(tools);
    return tools;
}

void ToolbarLayoutStore::save(const QList<EdgeTool>& tools) const
{
    // Known is the full tool list, not just the visible ones, so a hidden tool is not taken for a
    // new one at the next load.
    const Document document{schemaVersion, rawValues(normalized(tools)), rawValues(allEdgeToolsList())};
    (void)m_defaults->setData(key, encode(document));
}

void ToolbarLayoutStore::removeStored() const
{
    (void)m_defaults->remove(key);
}

} // namespace quorvel
