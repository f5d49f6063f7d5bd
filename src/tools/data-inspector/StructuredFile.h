#pragma once

#include "tools/data-inspector/DataInspectorError.h"
#include "tools/data-inspector/InspectedFile.h"
#include "values/StructuredValue.h"

#include "platform/PartialCopyJournal.h"

#include <QByteArray>

#include <expected>
#include <stop_token>

namespace quorvel {

// Reads a property-list or JSON file of an app's container into a value tree, and writes an
// edited tree back without ever overwriting a file that changed behind the inspector's back: a
// load takes the SHA-256 of the exact bytes it read; a save first checks the file still has them,
// then writes a partial beside it (noted in the journal, when there is one, so that a crash leaves
// it only until the next launch), parses that again and only then renames it over the file.
// Synchronous, on the caller's thread.
class StructuredFile {
public:
    StructuredFile() = delete;

    struct Loaded {
        StructuredValue value;
        QByteArray fingerprint; // SHA-256 of the bytes read, 32 bytes
    };

    // itemNotFound when the file cannot be read; malformedPlist with the parser's message (at
    // most 200 characters).
    static std::expected<Loaded, DataInspectorError> loadPropertyList(const InspectedFile& file);
    // The same for JSON (malformedJSON); a lone string, number or literal is a document too.
    static std::expected<Loaded, DataInspectorError> loadJSON(const InspectedFile& file);
    // The same for bytes already read, which it lets go once parsed; a stop request ends the parse
    // early with malformedJSON.
    static std::expected<Loaded, DataInspectorError> readJSON(QByteArray bytes, std::stop_token stop = {});

    // Writes the XML format when `isXML`, else the binary one. itemNotFound when the file cannot
    // be read any more, staleData when its bytes are not the loaded ones (nothing is written),
    // validationFailed when the tree cannot be written or the written file does not parse again,
    // replaceFailed when the temporary file cannot be written or renamed over the file. The
    // temporary file never stays behind.
    static std::expected<void, DataInspectorError>
    savePropertyList(const InspectedFile& file, const QByteArray& expectedFingerprint, bool isXML,
                     const StructuredValue& value, const PartialCopyJournal* journal = nullptr);
    // The same for JSON: pretty-printed, keys sorted, "/" escaped; dates and bytes become text.
    static std::expected<void, DataInspectorError> saveJSON(const InspectedFile& file,
                                                            const QByteArray& expectedFingerprint,
                                                            const StructuredValue& value,
                                                            const PartialCopyJournal* journal = nullptr);

    // The bytes a save writes, or validationFailed with why the tree has no such form.
    static std::expected<QByteArray, DataInspectorError> serializePropertyList(const StructuredValue& value,
                                                                               bool isXML);
    static std::expected<QByteArray, DataInspectorError> serializeJSON(const StructuredValue& value);

    static QByteArray fingerprint(const QByteArray& bytes);
};

} // namespace quorvel
