#pragma once

#include "values/StructuredValue.h"

#include <QSet>
#include <QString>

#include <memory>

namespace quorvel {

// The rules of one row of the inspector's value tree: the type name and one-line text of its
// value, whether the search lets it show, and whether it offers the pencil that hands its value to
// the value editor. StructuredValueTreeModel applies them to every node, and
// StructuredValueRowDelegate draws the rows of a StructuredValueTreeView with them.
class StructuredValueRow {
public:
    StructuredValueRow() = delete;

    // The places (path texts) of collapsed containers, shared by every tree built for one sheet,
    // so a tree built again for a new value keeps what the user folded where the place still
    // exists.
    using CollapsedPlaces = std::shared_ptr<QSet<QString>>;

    static constexpr int indentPerLevel = 14;

    // "String", "Number", "Boolean", "Date", "Data", "Array", "Dictionary", "Null".
    static QString typeName(const StructuredValue& value);
    // The one-line text of a value: counts for containers and data (" items", " keys", " bytes",
    // never singular), the shortest round-trip text of a real, the locale's short date and time.
    static QString valueText(const StructuredValue& value);
    // Whether a row shows under a search: an empty search, its key or value text containing the
    // search (case-insensitively), or a dictionary key below it containing it.
    static bool isVisible(const QString& key, const StructuredValue& value, const QString& searchText);
    // Depth first, stopping at the first dictionary key below `value` that contains the search.
    static bool keyScan(const StructuredValue& value, const QString& searchText);
    // Strings, integers, reals and Booleans, in an editable document.
    static bool offersEdit(const StructuredValue& value, bool editable);
};

} // namespace quorvel
