#include "PropertyList.h"

#include "FileSystem.h"

#include <cstdlib>

namespace quorvel::standin {

namespace {

// Seconds between 1970-01-01 and 2001-01-01, the property-list epoch.
constexpr qint64 kPlistEpochOffset = 978307200;

} // namespace

PropertyList& PropertyList::operator=(PropertyList&& other) noexcept
{
    if (this != &other) {
        if (m_root)
            plist_free(m_root);
        m_root = std::exchange(other.m_root, nullptr);
    }
    return *this;
}

PropertyList::~PropertyList()
{
    if (m_root)
        plist_free(m_root);
}

PropertyList PropertyList::parse(const QByteArray& bytes)
{
    plist_t root = nullptr;
    if (!bytes.isEmpty())
        plist_from_memory(bytes.constData(), static_cast<uint32_t>(bytes.size()), &root);
    return PropertyList(root);
}

PropertyList PropertyList::readFile(const QString& path)
{
    const auto bytes = FileSystem::read(path);
    return bytes ? parse(*bytes) : PropertyList();
}

PropertyList PropertyList::dictionary(std::initializer_list<std::pair<const char*, plist_t>> items)
{
    return PropertyList(makeDictionary(items));
}

bool PropertyList::isDictionary() const
{
    return m_root && plist_get_node_type(m_root) == PLIST_DICT;
}

QByteArray PropertyList::toXml() const
{
    char* data = nullptr;
    uint32_t length = 0;
    plist_to_xml(m_root, &data, &length);
    QByteArray bytes(data, static_cast<qsizetype>(length));
    plist_to_xml_free(data);
    return bytes;
}

QByteArray PropertyList::toBinary() const
{
    char* data = nullptr;
    uint32_t length = 0;
    plist_to_bin(m_root, &data, &length);
    QByteArray bytes(data, static_cast<qsizetype>(length));
    plist_to_bin_free(data);
    return bytes;
}

bool PropertyList::writeFile(const QString& path, bool binary) const
{
    return m_root && FileSystem::writeAtomically(path, binary ? toBinary() : toXml());
}

std::optional<QString> PropertyList::stringValue(plist_t node)
{
    if (!node || plist_get_node_type(node) != PLIST_STRING)
        return std::nullopt;
    char* value = nullptr;
    plist_get_string_val(node, &value);
    QString text = QString::fromUtf8(value);
    std::free(value);
    return text;
}

plist_t PropertyList::item(plist_t dictionary, const char* key)
{
    if (!dictionary || plist_get_node_type(dictionary) != PLIST_DICT)
        return nullptr;
    return plist_dict_get_item(dictionary, key);
}

std::optional<QString> PropertyList::string(plist_t dictionary, const char* key)
{
    return stringValue(item(dictionary, key));
}

QStringList PropertyList::strings(plist_t array)
{
    QStringList values;
    if (!array || plist_get_node_type(array) != PLIST_ARRAY)
        return values;
    for (uint32_t i = 0; i < plist_array_get_size(array); ++i) {
        if (auto value = stringValue(plist_array_get_item(array, i)))
            values << *value;
    }
    return values;
}

plist_t PropertyList::makeString(const QString& value) { return plist_new_string(value.toUtf8().constData()); }
plist_t PropertyList::makeBool(bool value) { return plist_new_bool(value ? 1 : 0); }
plist_t PropertyList::makeInteger(qint64 value) { return plist_new_uint(static_cast<uint64_t>(value)); }
plist_t PropertyList::makeReal(double value) { return plist_new_real(value); }

plist_t PropertyList::makeDate(const QDateTime& value)
{
    const qint64 seconds = value.toSecsSinceEpoch() - kPlistEpochOffset;
    return plist_new_date(static_cast<int32_t>(seconds), 0);
}

plist_t PropertyList::makeData(const QByteArray& value)
{
    return plist_new_data(value.constData(), static_cast<uint64_t>(value.size()));
}

plist_t PropertyList::makeStrings(const QStringList& values)
{
    plist_t array = plist_new_array();
    for (const QString& value : values)
        plist_array_append_item(array, makeString(value));
    return array;
}

plist_t PropertyList::makeArray(std::initializer_list<plist_t> items)
{
    plist_t array = plist_new_array();
    for (plist_t item : items)
        plist_array_append_item(array, item);
    return array;
}

plist_t PropertyList::makeDictionary(std::initializer_list<std::pair<const char*, plist_t>> items)
{
    plist_t dictionary = plist_new_dict();
    for (const auto& [key, value] : items)
        plist_dict_set_item(dictionary, key, value);
    return dictionary;
}

} // namespace quorvel::standin
