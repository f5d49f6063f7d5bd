#pragma once

#include "platform/CaseValue.h"
#include "tools/data-inspector/SQLiteInspector.h"
#include "values/StructuredValue.h"

#include <variant>

namespace quorvel {

// The cases of DataInspectorContent.
struct DataInspectorContentCases {
    // A property list's tree, and whether it was read from the XML (or text) format; a save
    // writes the same format back.
    struct Plist {
        StructuredValue value;
        bool isXML = true;
        bool operator==(const Plist&) const = default;
    };
    struct JSON {
        StructuredValue value;
        bool operator==(const JSON&) const = default;
    };
    struct SQLite {
        SQLiteInspector::Database database;
        bool operator==(const SQLite&) const = default;
    };

    using Case = std::variant<Plist, JSON, SQLite>;
};

// What a successful load produced.
class DataInspectorContent : public CaseValue<DataInspectorContentCases> {
public:
    using CaseValue::CaseValue;

    // The tree of a property list or JSON document; null for a database.
    const StructuredValue* tree() const;
};

inline const StructuredValue* DataInspectorContent::tree() const
{
    if (const Plist* plist = as<Plist>())
        return &plist->value;
    if (const JSON* json = as<JSON>())
        return &json->value;
    return nullptr;
}

} // namespace quorvel
