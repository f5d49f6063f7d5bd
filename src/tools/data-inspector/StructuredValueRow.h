#pragma once

#include "tools/data-inspector/StructuredValue.h"

#include <QSet>
#include <QString>
#include <QWidget>

#include <functional>
#include <memory>

class QLabel;
class QToolButton;

namespace quorvel {

// One node of a value tree in the inspector: its key or index, a type name, a one-line text of
// the value, a disclosure button for arrays and dictionaries and, for editable scalars, a pencil
// button that hands the node to the value editor. A row builds the rows of its children, so the
// whole tree comes from one root row, and it applies the inspector's search: a row that does not
// match hides itself and everything below it.
class StructuredValueRow : public QWidget {
    Q_OBJECT
public:
    using EditAction = std::function<void(const StructuredValue::Path& path, const StructuredValue& value)>;
    // The places (path texts) of collapsed containers, shared by every row of one tree, so a tree
    // built again for a new value keeps what the user folded where the place still exists.
    using CollapsedPlaces = std::shared_ptr<QSet<QString>>;

    struct Options {
        QString key{};
        StructuredValue value{};
        int depth = 0;
        StructuredValue::Path path{};
        QString searchText{};
        bool editable = false;
        EditAction onEdit{};
        CollapsedPlaces collapsed{};
    };

    static constexpr int indentPerLevel = 14;

    explicit StructuredValueRow(Options options, QWidget* parent = nullptr);

    const QString& key() const { return m_options.key; }
    const StructuredValue& value() const { return m_options.value; }
    int depth() const { return m_options.depth; }
    const StructuredValue::Path& path() const { return m_options.path; }
    bool isExpanded() const { return m_expanded; }
    // Whether the search lets this row show; its parent's decides whether it is seen.
    bool matchesSearch() const { return m_matches; }
    const QList<StructuredValueRow*>& childRows() const { return m_children; }

    // Applies a new search text to this row and its subtree without building anything again.
    void setSearchText(const QString& searchText);
    // Flips the disclosure of an array or a dictionary.
    void toggleExpanded();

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

private:
    void applyExpansion();

    Options m_options;
    bool m_expanded = true;
    bool m_matches = true;
    QToolButton* m_disclosure = nullptr;
    QWidget* m_childArea = nullptr;
    QList<StructuredValueRow*> m_children;
};

} // namespace quorvel
