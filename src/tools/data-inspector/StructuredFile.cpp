/*
 * Turns property-list and JSON bytes into a value tree and writes a tree back over its file.
 * Loading and saving share one parse function, chosen by Kind, so a save checks its output with
 * the same parser that a load uses. The fingerprint returned by a load has to be handed back to
 * the save, which refuses to write when the file's present bytes hash differently. Failures travel
 * as std::expected values from the parsers and writers up to the caller, with their messages
 * shortened on the way.
 */
#include "tools/data-inspector/StructuredFile.h"

#include "platform/TruncatedErrorMessage.h"
#include "tools/data-inspector/DataInspectorFormat.h"
#include "tools/data-inspector/JSONText.h"

#include "platform/PropertyList.h"

#include <QCryptographicHash>

#include <nlohmann/json.hpp>

#include <cerrno>
#include <functional>

namespace quorvel {

namespace {

// Selects the parser and the error type; the serializer is passed to save separately and must
// match it.
enum class Kind { propertyList, json };

DataInspectorError malformed(Kind kind, const QString& reason)
{
    const QString text = truncatedErrorMessage(reason);
    if (kind == Kind::propertyList)
        return DataInspectorError::MalformedPlist{text};
    return DataInspectorError::MalformedJSON{text};
}

// Takes the parse result whole, so a parser's error passes through with its own message. Parsed
// JSON that has no form as a StructuredValue gets a message here.
std::expected<StructuredValue, QString> treeOfJSON(const std::expected<nlohmann::json, QString>& json)
{
    if (!json)
        return std::unexpected(json.error());
    auto value = StructuredValue::fromJSON(*json);
    if (!value)
        return std::unexpected(QStringLiteral("Unrecognized top-level content."));
    return std::move(*value);
}

std::expected<StructuredValue, QString> parse(Kind kind, const QByteArray& bytes)
{
    if (kind == Kind::propertyList) {
        auto plist = parsePropertyList(bytes);
        if (!plist)
            return std::unexpected(plist.error().message);
        return StructuredValue::fromPropertyList(*plist);
    }
    return treeOfJSON(JSONText::parse(bytes));
}

// Any failed read, one over the size limit included, is reported as ItemNotFound. The fingerprint
// covers the raw bytes and not the tree, so a later change of whitespace alone also counts as a
// change.
std::expected<StructuredFile::Loaded, DataInspectorError> load(Kind kind, const InspectedFile& file)
{
    const auto bytes = file.read(maximumInspectedFileSize);
    if (!bytes)
        return std::unexpected(DataInspectorError::ItemNotFound{});
    auto value = parse(kind, *bytes);
    if (!value)
        return std::unexpected(malformed(kind, value.error()));
    return StructuredFile::Loaded{.value = std::move(*value), .fingerprint = StructuredFile::fingerprint(*bytes)};
}

// The order matters: compare, serialize, note, create, read back, replace. Until the last step the
// file itself is untouched, so each earlier failure leaves its old contents in place.
std::expected<void, DataInspectorError>
save(Kind kind, const InspectedFile& file, const QByteArray& expectedFingerprint,
     const std::function<std::expected<QByteArray, DataInspectorError>()>& serialize,
     const PartialCopyJournal* journal)
{
    const auto current = file.read(maximumInspectedFileSize);
    if (!current) {
        // A file grown past the limit is no longer the one that was loaded.
        if (current.error() == EFBIG)
            return std::unexpected(DataInspectorError::StaleData{});
        return std::unexpected(DataInspectorError::ItemNotFound{});
    }
    if (StructuredFile::fingerprint(*current) != expectedFingerprint)
        return std::unexpected(DataInspectorError::StaleData{});

    // Called only once the fingerprint matches and before anything is created, so a tree that
    // cannot be written leaves no temporary file to remove.
    const auto bytes = serialize();
    if (!bytes)
        return std::unexpected(bytes.error());
    const QByteArray temporary = PartialCopyJournal::newPartialName();
    // The replacement is created with the permissions of the file it replaces: one with mode 0600
    // asks for 0600 again. 0644 serves only when they cannot be read.
    const mode_t mode = file.permissions().value_or(0644);
    // Noted before it exists: the other way round, a crash between the two steps would leave a
    // file that the journal does not know.
    const auto noted = PartialCopyJournal::noteAt(journal, file.folder(), temporary);
    if (!noted)
        return std::unexpected(DataInspectorError::ReplaceFailed{truncatedErrorMessage(noted.error())});
    if (auto created = file.createEntry(temporary, *bytes, mode); !created)
        return std::unexpected(
            DataInspectorError::ReplaceFailed{truncatedErrorMessage(InspectedFile::errorText(created.error()))});

    // What was written must read and parse again before it takes the file's place.
    const auto written = file.readEntry(temporary, maximumInspectedFileSize);
    if (!written || !parse(kind, *written)) {
        file.removeEntry(temporary);
        return std::unexpected(DataInspectorError::ValidationFailed{
            kind == Kind::propertyList ? QStringLiteral("The saved property list failed to re-parse.")
                                       : QStringLiteral("The saved JSON failed to re-parse.")});
    }
    // The temporary name still exists when the replacement fails, so it is removed here as after a
    // failed check.
    if (auto replaced = file.replaceWith(temporary); !replaced) {
        file.removeEntry(temporary);
        return std::unexpected(
            DataInspectorError::ReplaceFailed{truncatedErrorMessage(InspectedFile::errorText(replaced.error()))});
    }
    return {};
}

} // namespace

std::expected<StructuredFile::Loaded, DataInspectorError> StructuredFile::loadPropertyList(const InspectedFile& file)
{
    return load(Kind::propertyList, file);
}

std::expected<StructuredFile::Loaded, DataInspectorError> StructuredFile::loadJSON(const InspectedFile& file)
{
    return load(Kind::json, file);
}

// Pass the bytes with std::move: QByteArray shares its buffer between copies, so a copy kept by
// the caller would hold the memory that is released here after the parse.
std::expected<StructuredFile::Loaded, DataInspectorError> StructuredFile::readJSON(QByteArray bytes,
                                                                                   std::stop_token stop)
{
    // Taken first, as the bytes are gone by the time the result is put together.
    QByteArray taken = fingerprint(bytes);
    const auto json = JSONText::parse(bytes, std::move(stop));
    bytes = QByteArray(); // not needed for the tree, which is as big again
    auto value = treeOfJSON(json);
    if (!value)
        return std::unexpected(malformed(Kind::json, value.error()));
    return Loaded{.value = std::move(*value), .fingerprint = std::move(taken)};
}

std::expected<void, DataInspectorError>
StructuredFile::savePropertyList(const InspectedFile& file, const QByteArray& expectedFingerprint, bool isXML,
                                 const StructuredValue& value, const PartialCopyJournal* journal)
{
    // The lambda holds references to the arguments, which is enough because save calls it before
    // it returns.
    return save(
        Kind::propertyList, file, expectedFingerprint, [&] { return serializePropertyList(value, isXML); }, journal);
}

std::expected<void, DataInspectorError> StructuredFile::saveJSON(const InspectedFile& file,
                                                                 const QByteArray& expectedFingerprint,
                                                                 const StructuredValue& value,
                                                                 const PartialCopyJournal* journal)
{
    return save(Kind::json, file, expectedFingerprint, [&] { return serializeJSON(value); }, journal);
}

// Fails at either of two stages, the conversion of the tree to property-list objects or the
// writer, and both give ValidationFailed. Saving calls this too, so its result is what gets
// written.
std::expected<QByteArray, DataInspectorError> StructuredFile::serializePropertyList(const StructuredValue& value,
                                                                                    bool isXML)
{
    const auto object = value.propertyListObject();
    if (!object)
        return std::unexpected(DataInspectorError::ValidationFailed{truncatedErrorMessage(object.error())});
    auto bytes = isXML ? writeXmlPropertyList(*object) : writeBinaryPropertyList(*object);
    if (!bytes)
        return std::unexpected(DataInspectorError::ValidationFailed{truncatedErrorMessage(bytes.error().message)});
    return std::move(*bytes);
}

// Only the writer can report an error here; the conversion by jsonObject has no failure result.
std::expected<QByteArray, DataInspectorError> StructuredFile::serializeJSON(const StructuredValue& value)
{
    auto bytes = JSONText::write(value.jsonObject());
    if (!bytes)
        return std::unexpected(DataInspectorError::ValidationFailed{truncatedErrorMessage(bytes.error())});
    return std::move(*bytes);
}

// Gives the raw digest, not hex text. Loads and saves must use the same function, or an unchanged
// file would look stale. Empty input has a digest too, so an empty file can be compared like any
// other.
QByteArray StructuredFile::fingerprint(const QByteArray& bytes)
{
    return QCryptographicHash::hash(bytes, QCryptographicHash::Sha256);
}

} // namespace quorvel
