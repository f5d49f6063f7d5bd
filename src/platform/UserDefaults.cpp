/*
 * Keeps the settings as one dictionary in memory, read from a property list file when the object
 * is made and written back whole after a change. The typed getters look only at memory and tell a
 * missing key from a value of the wrong kind; the typed setters go through setObject(), which
 * stores, saves and then emits valueChanged. A file that cannot be settings is renamed out of the
 * way, while one that cannot be read or moved stays and blocks saving. A failed save keeps the new
 * value in memory and is remembered for another try.
 */
#include "platform/UserDefaults.h"

#include "platform/FileHelpers.h"
#include "platform/PlatformLog.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QStandardPaths>

#include <cerrno>
#include <cstring>

#include <sys/stat.h>
#include <unistd.h>

namespace quorvel {

namespace {

// Settings are a few lists and values; a file far past this is not theirs, and reading it would
// hold up the launch. Such a file is set aside like a damaged one.
constexpr qint64 maximumFileSize = qint64(8) << 20;

QString withArticle(PlistValue::Kind kind)
{
    const QString name = plistKindName(kind);
    // The kinds that take "an" are listed by hand, so a new kind whose name starts with a vowel
    // has to be added here.
    const bool vowel = kind == PlistValue::Kind::Integer || kind == PlistValue::Kind::Array;
    return (vowel ? QStringLiteral("an ") : QStringLiteral("a ")) + name;
}

QString systemText(int errorNumber)
{
    return QString::fromLocal8Bit(std::strerror(errorNumber));
}

} // namespace

QString UserDefaults::TypeMismatch::message() const
{
    // All three texts go in with one arg() call, so a key that itself contains "%2" is not taken
    // for a placeholder.
    return QStringLiteral("The setting “%1” holds %2, not %3.").arg(key, withArticle(actual), withArticle(expected));
}

QString UserDefaults::defaultFilePath()
{
    return QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation)
        + QStringLiteral("/Quorvel/Quorvel.plist");
}

UserDefaults::UserDefaults(const QString& filePath, QObject* parent) : QObject(parent), m_filePath(filePath)
{
    load();
}

// Leaves m_values empty unless the file holds a dictionary. Problems go to the log, and to
// m_unreadable when they must stop saving.
void UserDefaults::load()
{
    removeLeftoverTemporaryFiles();
    // Non-blocking and bounded, so that a named pipe, a device or a huge file in the settings'
    // place cannot hold up the launch.
    const auto read = FileHelpers::readStoreFile(m_filePath, maximumFileSize);
    if (!read) {
        // What cannot be settings is moved away, so that a fresh file can take its name. Another
        // failure, such as a denied permission, says nothing about the content: the file may be
        // good and must not be replaced.
        const FileError& error = read.error();
        if (error.code == FileError::Code::NotRegularFile)
            setAside(QStringLiteral("is not a regular file"));
        else if (error.errorNumber == EFBIG)
            setAside(QStringLiteral("is larger than %1 MiB").arg(maximumFileSize >> 20));
        else if (error.errorNumber == ENOENT || error.errorNumber == ENOTDIR)
            return; // a link to nothing: no settings yet
        else
            leaveUnreadable(QStringLiteral("could not be read: ") + systemText(error.errorNumber));
        return;
    }
    if (!*read)
        return; // no settings yet
    auto parsed = parseXmlOrBinaryPropertyList(**read);
    // Both conditions matter: a list whose top level is an array, say, parses well but has no keys
    // to look up.
    if (parsed && parsed->dictionary()) {
        m_values = std::move(*parsed->dictionary());
        return;
    }
    setAside(parsed ? QStringLiteral("does not hold a dictionary")
                    : QStringLiteral("is damaged (%1)").arg(parsed.error().message));
}

// Sets the flag that makes save() refuse; values can still be set and read in memory. A final full
// stop is dropped because the sentence below adds its own.
void UserDefaults::leaveUnreadable(QString what)
{
    if (what.endsWith(u'.'))
        what.chop(1);
    m_unreadable = true;
    qCWarning(platformLog).noquote()
        << QStringLiteral("The settings file %1 %2. It is left as it is, and changed settings are not saved.")
               .arg(m_filePath, what);
}

void UserDefaults::setAside(const QString& why)
{
    // Kept for inspection under the first free name: an earlier copy is never replaced. The next
    // write starts a fresh file.
    for (int n = 1; n < 10000; ++n) {
        // Gives ".corrupt" for 1, ".corrupt-2" for 2 and so on up to ".corrupt-9999".
        const QString target =
            m_filePath + QStringLiteral(".corrupt") + (n == 1 ? QString() : QStringLiteral("-") + QString::number(n));
        const auto moved = FileHelpers::moveWithoutReplacing(m_filePath, target);
        if (moved) {
            qCWarning(platformLog).noquote()
                << QStringLiteral("The settings file %1 %2; it was set aside as %3, and the settings start empty.")
                       .arg(m_filePath, why, target);
            return;
        }
        // Only a taken name leads to the next number. Any other failure ends the search and blocks
        // saving, because the file still holds its place.
        if (moved.error().code != FileError::Code::AlreadyExists) {
            leaveUnreadable(why + QStringLiteral(" and could not be set aside: ") + moved.error().message());
            return;
        }
    }
    leaveUnreadable(why + QStringLiteral(" and every name to set it aside is taken"));
}

void UserDefaults::removeLeftoverTemporaryFiles()
{
    // A save that was killed mid-write leaves its temporary file ("Quorvel.plist.AbC123") beside
    // the settings.
    const QFileInfo file(m_filePath);
    const QDir folder = file.absoluteDir();
    // The name is escaped so that its dot matches only a dot, and the pattern must cover the whole
    // entry. Copies made by setAside() are spared: "corrupt" has seven letters, not six, and
    // "corrupt-2" has a hyphen besides.
    const QRegularExpression leftover(QRegularExpression::anchoredPattern(QRegularExpression::escape(file.fileName())
                                                                          + QStringLiteral("\\.[A-Za-z0-9]{6}")));
    for (const QString& entry : folder.entryList(QDir::Files | QDir::Hidden | QDir::System)) {
        if (!leftover.match(entry).hasMatch())
            continue;
        const QByteArray path = QFile::encodeName(folder.filePath(entry));
        struct stat info { };
        // lstat() judges a link as a link, so a link that bears such a name is kept, as is another
        // user's file.
        if (::lstat(path.constData(), &info) == 0 && S_ISREG(info.st_mode) && info.st_uid == ::getuid())
            ::unlink(path.constData());
    }
}

UserDefaults::Written UserDefaults::save()
{
    // Comes before any writing: the file may hold good settings that never reached m_values, and a
    // save would replace them with the few values set since.
    if (m_unreadable) {
        WriteError error{QStringLiteral("The settings file %1 could not be read when the program "
                                        "started, so it is not replaced.")
                             .arg(m_filePath)};
        setUnsavedError(error);
        return std::unexpected(error);
    }
    auto bytes = writeXmlPropertyList(PlistValue(m_values));
    if (!bytes) {
        qCWarning(platformLog) << "The settings could not be encoded:" << bytes.error().message;
        setUnsavedError(WriteError{bytes.error().message});
        return std::unexpected(WriteError{bytes.error().message});
    }
    // A folder that cannot be made shows up as the failure of the write below.
    QDir().mkpath(QFileInfo(m_filePath).absolutePath());
    auto written = FileHelpers::writeAtomically(m_filePath, *bytes, 0600);
    if (!written) {
        qCWarning(platformLog) << "The settings could not be saved to" << m_filePath << ":"
                               << written.error().message();
        setUnsavedError(WriteError{written.error().message()});
        return std::unexpected(WriteError{written.error().message()});
    }
    setUnsavedError(std::nullopt);
    return {};
}

// Emits only on a real change, so the same failure repeated by later saves is announced once. The
// member is set first, so that a slot reading it sees the new state.
void UserDefaults::setUnsavedError(std::optional<WriteError> error)
{
    if (m_unsavedError == error)
        return;
    m_unsavedError = std::move(error);
    emit unsavedErrorChanged();
}

// For calls that change nothing. After a failed save, memory is ahead of the file: setting the
// same value again then retries the write, although setObject() sees no difference. With no
// unsaved error this answers success and touches no file.
UserDefaults::Written UserDefaults::saveAgain()
{
    return m_unsavedError ? save() : Written();
}

bool UserDefaults::contains(const QString& key) const
{
    return m_values.contains(key);
}

std::optional<PlistValue> UserDefaults::object(const QString& key) const
{
    if (const PlistValue* value = m_values.find(key))
        return *value;
    return std::nullopt;
}

// Has three outcomes: an empty optional for a missing key, TypeMismatch when `extract` finds no
// value of its kind, else the value. `expected` only fills in the error; which kinds are accepted
// is up to `extract`.
template <typename T, typename Extract>
UserDefaults::Read<T> UserDefaults::read(const QString& key, PlistValue::Kind expected, Extract extract) const
{
    const PlistValue* value = m_values.find(key);
    if (!value)
        return std::optional<T>();
    std::optional<T> result = extract(*value);
    if (!result)
        return std::unexpected(TypeMismatch{key, expected, value->kind()});
    return result;
}

UserDefaults::Read<QString> UserDefaults::string(const QString& key) const
{
    return read<QString>(key, PlistValue::Kind::String, [](const PlistValue& value) -> std::optional<QString> {
        if (const QString* text = value.string())
            return *text;
        return std::nullopt;
    });
}

// An integer 0 or 1 is not taken for a boolean but gives TypeMismatch.
UserDefaults::Read<bool> UserDefaults::boolean(const QString& key) const
{
    return read<bool>(key, PlistValue::Kind::Boolean, [](const PlistValue& value) -> std::optional<bool> {
        if (const bool* flag = value.boolean())
            return *flag;
        return std::nullopt;
    });
}

UserDefaults::Read<std::int64_t> UserDefaults::integer(const QString& key) const
{
    return read<std::int64_t>(key, PlistValue::Kind::Integer,
                              [](const PlistValue& value) -> std::optional<std::int64_t> {
                                  if (const std::int64_t* number = value.integer())
                                      return *number;
                                  return std::nullopt;
                              });
}

// Accepts two kinds: an integer 3 is read as 3.0. Above 2^53 the result can be rounded, so
// 9007199254740993 comes back as 9007199254740992. integer() does not accept a real in return.
UserDefaults::Read<double> UserDefaults::real(const QString& key) const
{
    return read<double>(key, PlistValue::Kind::Real, [](const PlistValue& value) -> std::optional<double> {
        if (const double* number = value.real())
            return *number;
        if (const std::int64_t* number = value.integer())
            return double(*number);
        return std::nullopt;
    });
}

UserDefaults::Read<QByteArray> UserDefaults::data(const QString& key) const
{
    return read<QByteArray>(key, PlistValue::Kind::Data, [](const PlistValue& value) -> std::optional<QByteArray> {
        if (const QByteArray* bytes = value.data())
            return *bytes;
        return std::nullopt;
    });
}

UserDefaults::Read<QDateTime> UserDefaults::date(const QString& key) const
{
    return read<QDateTime>(key, PlistValue::Kind::Date, [](const PlistValue& value) -> std::optional<QDateTime> {
        if (const PlistDate* date = value.date())
            return date->value;
        return std::nullopt;
    });
}

UserDefaults::Read<PlistArray> UserDefaults::array(const QString& key) const
{
    return read<PlistArray>(key, PlistValue::Kind::Array, [](const PlistValue& value) -> std::optional<PlistArray> {
        if (const PlistArray* items = value.array())
            return *items;
        return std::nullopt;
    });
}

// Does not go through read(), because a mismatch can concern the list or a single item. One wrong
// item refuses the whole list: with "a" and 3 the error names String as expected and Integer as
// found. An empty array gives an empty list, unlike the empty optional of a missing key.
UserDefaults::Read<QStringList> UserDefaults::stringArray(const QString& key) const
{
    const PlistValue* value = m_values.find(key);
    if (!value)
        return std::optional<QStringList>();
    const PlistArray* items = value->array();
    if (!items)
        return std::unexpected(TypeMismatch{key, PlistValue::Kind::Array, value->kind()});
    QStringList result;
    result.reserve(qsizetype(items->size()));
    for (const PlistValue& item : *items) {
        if (!item.string())
            return std::unexpected(TypeMismatch{key, PlistValue::Kind::String, item.kind()});
        result.append(*item.string());
    }
    return result;
}

UserDefaults::Read<PlistDictionary> UserDefaults::dictionary(const QString& key) const
{
    return read<PlistDictionary>(key, PlistValue::Kind::Dictionary,
                                 [](const PlistValue& value) -> std::optional<PlistDictionary> {
                                     if (const PlistDictionary* entries = value.dictionary())
                                         return *entries;
                                     return std::nullopt;
                                 });
}

UserDefaults::Written UserDefaults::setObject(const QString& key, PlistValue value)
{
    const PlistValue* current = m_values.find(key);
    if (current && *current == value)
        return saveAgain();
    // Refuse what the file cannot hold, or every later save would fail too.
    if (auto check = writeBinaryPropertyList(value); !check)
        return std::unexpected(WriteError{check.error().message});
    // Memory changes before the save and keeps the value if the save fails. valueChanged follows
    // in either case, because the getters already answer the new value; the result tells whether
    // it was saved.
    m_values.insert(key, std::move(value));
    auto saved = save();
    emit valueChanged(key);
    return saved;
}

UserDefaults::Written UserDefaults::setString(const QString& key, const QString& value)
{
    return setObject(key, PlistValue(value));
}

UserDefaults::Written UserDefaults::setBoolean(const QString& key, bool value)
{
    return setObject(key, PlistValue(value));
}

UserDefaults::Written UserDefaults::setInteger(const QString& key, std::int64_t value)
{
    return setObject(key, PlistValue(value));
}

UserDefaults::Written UserDefaults::setReal(const QString& key, double value)
{
    return setObject(key, PlistValue(value));
}

UserDefaults::Written UserDefaults::setData(const QString& key, const QByteArray& value)
{
    return setObject(key, PlistValue(value));
}

UserDefaults::Written UserDefaults::setDate(const QString& key, const QDateTime& value)
{
    // A local 14:00 at UTC+2 is stored as 12:00 UTC: the moment is kept, the original zone is not.
    return setObject(key, PlistValue(PlistDate{value.toUTC()}));
}

// An empty list is stored as an empty array; it does not take the key away as remove() does.
UserDefaults::Written UserDefaults::setStringArray(const QString& key, const QStringList& value)
{
    PlistArray items;
    items.reserve(std::size_t(value.size()));
    for (const QString& item : value)
        items.emplace_back(item);
    return setObject(key, PlistValue(std::move(items)));
}

UserDefaults::Written UserDefaults::setDictionary(const QString& key, PlistDictionary value)
{
    return setObject(key, PlistValue(std::move(value)));
}

UserDefaults::Written UserDefaults::remove(const QString& key)
{
    // A missing key is no change, so valueChanged is not emitted and only an earlier failed save
    // is tried again.
    if (!m_values.remove(key))
        return saveAgain();
    auto saved = save();
    emit valueChanged(key);
    return saved;
}

} // namespace quorvel

#include "moc_UserDefaults.cpp"
