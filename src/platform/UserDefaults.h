#pragma once

#include "platform/PropertyList.h"

#include <QByteArray>
#include <QDateTime>
#include <QObject>
#include <QString>
#include <QStringList>

#include <cstdint>
#include <expected>
#include <optional>

namespace quorvel {

// The program's settings: a dictionary of typed values kept in a property-list file.
//
// Reads tell three outcomes apart:
//     auto style = defaults.string("Quorvel.Toolbar.style");
//     if (!style)          -> present with another type: style.error() says which
//     else if (!*style)    -> absent
//     else                 -> **style is the value
// The only loose conversion is an integer read as a double. Strings are never parsed into
// numbers or booleans.
//
// The file is read once, in the constructor: XML or binary. A file that cannot be read as a
// dictionary, or anything else than a regular file in its place (a pipe, a folder), is set aside
// as "<name>.corrupt" (or "<name>.corrupt-2", -3, …: an earlier copy is never replaced) and the
// store starts empty. A file that is there but cannot be read is left alone and never replaced:
// every write then fails. Temporary files of a save that was killed are removed. Every write
// saves the whole file at once (XML, atomically, mode 0600); when saving fails the new value is
// kept in memory, the error is returned and held as `unsavedError()` for the panels to show, and
// the next write (or `saveAgain()`) saves again. A value that a property list
// cannot hold (a string with U+0000, a date outside 1933-2069) is refused and nothing changes.
//
// Main thread only.
class UserDefaults : public QObject {
    Q_OBJECT

public:
    struct TypeMismatch {
        QString key;
        PlistValue::Kind expected; // the kind the caller asked for
        PlistValue::Kind actual; // the kind stored
        bool operator==(const TypeMismatch&) const = default;
        QString message() const;
    };

    template <typename T>
    using Read = std::expected<std::optional<T>, TypeMismatch>;

    struct WriteError {
        QString reason; // a full sentence
        bool operator==(const WriteError&) const = default;
        QString message() const { return QStringLiteral("The settings could not be saved: ") + reason; }
    };
    using Written = std::expected<void, WriteError>;

    // ~/.config/Quorvel/Quorvel.plist (QStandardPaths::GenericConfigLocation).
    static QString defaultFilePath();

    explicit UserDefaults(const QString& filePath = defaultFilePath(), QObject* parent = nullptr);

    QString filePath() const { return m_filePath; }

    bool contains(const QString& key) const;
    std::optional<PlistValue> object(const QString& key) const;
    Read<QString> string(const QString& key) const;
    Read<bool> boolean(const QString& key) const;
    Read<std::int64_t> integer(const QString& key) const;
    Read<double> real(const QString& key) const; // an integer reads as a double too
    Read<QByteArray> data(const QString& key) const;
    Read<QDateTime> date(const QString& key) const;
    Read<PlistArray> array(const QString& key) const;
    Read<QStringList> stringArray(const QString& key) const; // an array holding anything else is a mismatch
    Read<PlistDictionary> dictionary(const QString& key) const;

    // Named setters rather than overloads: set(key, "text") would pick bool.
    Written setObject(const QString& key, PlistValue value);
    Written setString(const QString& key, const QString& value);
    Written setBoolean(const QString& key, bool value);
    Written setInteger(const QString& key, std::int64_t value);
    Written setReal(const QString& key, double value);
    Written setData(const QString& key, const QByteArray& value);
    Written setDate(const QString& key, const QDateTime& value);
    Written setStringArray(const QString& key, const QStringList& value);
    Written setDictionary(const QString& key, PlistDictionary value);
    Written remove(const QString& key);

    // Why the values in memory are not all on disk, while the last save failed.
    const std::optional<WriteError>& unsavedError() const { return m_unsavedError; }
    // Saves the values held since a failed save; nothing to do when none is held.
    Written saveAgain();

signals:
    // After a set or remove that changed the stored value.
    void valueChanged(const QString& key);
    void unsavedErrorChanged();

private:
    template <typename T, typename Extract>
    Read<T> read(const QString& key, PlistValue::Kind expected, Extract extract) const;
    void load();
    void setAside(const QString& why);
    void leaveUnreadable(QString what); // `what` completes "The settings file <path> …"
    void removeLeftoverTemporaryFiles();
    Written save();
    void setUnsavedError(std::optional<WriteError> error);

    QString m_filePath;
    PlistDictionary m_values;
    std::optional<WriteError> m_unsavedError; // set while the last save failed
    bool m_unreadable = false; // the file is there but could not be read: it is never replaced
};

} // namespace quorvel
