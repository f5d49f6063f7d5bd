#include "platform/UserDefaults.h"

#include "platform/FileHelpers.h"
#include "platform/PlatformLog.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>

#include <cstdio>

namespace quorvel {

namespace {

QString withArticle(PlistValue::Kind kind)
{
    const QString name = plistKindName(kind);
    const bool vowel = kind == PlistValue::Kind::Integer || kind == PlistValue::Kind::Array;
    return (vowel ? QStringLiteral("an ") : QStringLiteral("a ")) + name;
}

} // namespace

QString UserDefaults::TypeMismatch::message() const
{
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

void UserDefaults::load()
{
    QFile file(m_filePath);
    if (!file.exists())
        return;
    if (!file.open(QIODevice::ReadOnly))
        return; // unreadable, not damaged: leave it for the user to fix
    const QByteArray bytes = file.readAll();
    file.close();
    auto parsed = parseXmlOrBinaryPropertyList(bytes);
    if (parsed && parsed->dictionary()) {
        m_values = std::move(*parsed->dictionary());
        return;
    }
    // Keep the damaged file for inspection; the next write starts a fresh one.
    const QByteArray from = QFile::encodeName(m_filePath);
    const QByteArray to = QFile::encodeName(m_filePath + QStringLiteral(".corrupt"));
    std::rename(from.constData(), to.constData());
}

UserDefaults::Written UserDefaults::save()
{
    auto bytes = writeXmlPropertyList(PlistValue(m_values));
    if (!bytes) {
        m_unsaved = true;
        qCWarning(platformLog) << "The settings could not be encoded:" << bytes.error().message;
        return std::unexpected(WriteError{bytes.error().message});
    }
    QDir().mkpath(QFileInfo(m_filePath).absolutePath());
    auto written = FileHelpers::writeAtomically(m_filePath, *bytes, 0600);
    m_unsaved = !written.has_value();
    if (!written) {
        qCWarning(platformLog) << "The settings could not be saved to" << m_filePath << ":"
                               << written.error().message();
        return std::unexpected(WriteError{written.error().message()});
    }
    return {};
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
        return m_unsaved ? save() : Written();
    // Refuse what the file cannot hold, or every later save would fail too.
    if (auto check = writeBinaryPropertyList(value); !check)
        return std::unexpected(WriteError{check.error().message});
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
    return setObject(key, PlistValue(PlistDate{value.toUTC()}));
}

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
    if (!m_values.remove(key))
        return m_unsaved ? save() : Written();
    auto saved = save();
    emit valueChanged(key);
    return saved;
}

} // namespace quorvel
