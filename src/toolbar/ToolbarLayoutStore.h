#pragma once

#include "toolbar/EdgeTool.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <cstdint>

namespace quorvel {

class UserDefaults;

// The user's tool layout: which tools the toolbar shows, in which order. Stored as the UTF-8 bytes
// of a small JSON document under "Quorvel.Toolbar.layout"; what is read is cleaned (unknown ids and
// repeats dropped, Settings always present, tools newer than the document shown at their natural
// place) and written back when cleaning changed it.
class ToolbarLayoutStore {
public:
    static inline const QString key = QStringLiteral("Quorvel.Toolbar.layout");
    // The first unreadable stored value, copied once and never read back.
    static inline const QString unreadableKey = QStringLiteral("Quorvel.Toolbar.layout.unreadable");
    static constexpr std::int64_t schemaVersion = 1;

    struct Document {
        std::int64_t schemaVersion = 0;
        QStringList visible;
        QStringList known;
        bool operator==(const Document&) const = default;
    };

    explicit ToolbarLayoutStore(UserDefaults& defaults) : m_defaults(&defaults) { }

    UserDefaults& defaults() const { return *m_defaults; }

    // The visible tools; may write the cleaned document back. Never fails.
    QList<EdgeTool> load() const;
    void save(const QList<EdgeTool>& tools) const;
    // Forgets the stored layout; the next change stores one again.
    void removeStored() const;

    // Later repeats dropped and Settings present.
    static QList<EdgeTool> normalized(const QList<EdgeTool>& tools);
    static QList<EdgeTool> merge(const QStringList& visible, const QStringList& known);
    // Inserts the tool after its nearest canonical predecessor in the list, or at the front.
    static QList<EdgeTool> inserting(EdgeTool tool, const QList<EdgeTool>& tools);

    // The document's JSON form, and its strict reading: all three keys with their types.
    static QByteArray encode(const Document& document);
    static std::optional<Document> decode(const QByteArray& bytes);

private:
    UserDefaults* m_defaults;
};

QList<EdgeTool> allEdgeToolsList();
QStringList rawValues(const QList<EdgeTool>& tools);

} // namespace quorvel
