#pragma once

#include "platform/FileDescriptors.h"

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <expected>
#include <optional>

namespace quorvel {

// Files being written into folders that are not the program's own (an app's container, a folder of
// the user's). Each lands first in a hidden partial beside its destination, ".quorvel-tmp-<UUID>",
// which a crash would leave there. Before the partial is made, the copy writes an entry naming the partial's folder and
// name into this journal (one small file per copy, in the program's data folder) and holds it with
// a lock that the kernel drops when the process ends, however it ends; the entry goes when the copy
// has ended. At start-up `removeAbandoned` removes the partial of every entry that nobody holds.
class PartialCopyJournal {
public:
    // The journal's folder, made (mode 0700) when the first entry is written.
    explicit PartialCopyJournal(QString folder) : m_folder(std::move(folder)) { }

    // The program's journal in its data folder (Application Support/Quorvel).
    static PartialCopyJournal inSupportFolder(const QString& supportDirectory)
    {
        return PartialCopyJournal(supportDirectory + QStringLiteral("/CopiesInProgress"));
    }

    const QString& folder() const { return m_folder; }

    // One copy under way: its entry, held while the object lives and removed with it.
    class Entry {
    public:
        Entry(Entry&&) noexcept = default;
        Entry& operator=(Entry&&) noexcept = default;
        ~Entry();

    private:
        friend class PartialCopyJournal;
        Entry(FileDescriptor journal, QByteArray name, FileDescriptor entry)
            : m_journal(std::move(journal)), m_name(std::move(name)), m_entry(std::move(entry))
        { }

        FileDescriptor m_journal;
        QByteArray m_name;
        FileDescriptor m_entry; // carries the lock
    };

    // Writes and holds the entry of a partial `partialName` (isPartialName) in `folder`, an
    // absolute path. Fails with the reason; then the copy must not start.
    std::expected<Entry, QString> begin(const QString& folder, const QByteArray& partialName) const;
    // The same for the folder open as `folderDescriptor`, named by where it is now.
    std::expected<Entry, QString> beginAt(int folderDescriptor, const QByteArray& partialName) const;

    // `begin` and `beginAt` on a journal that may be absent (a program or test that keeps none):
    // without one there is nothing to hold.
    using Noted = std::expected<std::optional<Entry>, QString>;
    static Noted note(const PartialCopyJournal* journal, const QString& folder, const QByteArray& partialName);
    static Noted noteAt(const PartialCopyJournal* journal, int folderDescriptor, const QByteArray& partialName);

    // Every entry that nobody holds: its partial, when it is still there as a file or folder of this
    // user, is removed without following a link, then the entry. Blocking. Answers the partials'
    // paths that were removed.
    QStringList removeAbandoned() const;

    // A new partial's name: ".quorvel-tmp-" and a new UUID.
    static QByteArray newPartialName();
    static bool isPartialName(const QByteArray& name);

private:
    QString m_folder;
};

} // namespace quorvel
