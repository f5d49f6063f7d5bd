/*
 * Wraps libplist so that a tree is freed exactly once and its nodes can be read without type
 * checks at the call site. Bytes or files are parsed into an owning object, which goes back out as
 * XML or binary. The static readers borrow nodes from a tree, while the static makers build loose
 * nodes that must end up in a container or in an owning object.
 */
#include "PropertyList.h"

#include "FileSystem.h"

#include <cstdlib>

namespace quorvel::standin {

namespace {

// Seconds between 1970-01-01 and 2001-01-01, the property-list epoch.
constexpr std::int64_t kPlistEpochOffset = 978307200;

} // namespace

// The old tree is freed before the new one is taken. Without the self check, moving an object onto
// itself would keep a pointer to the freed tree.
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

PropertyList PropertyList::parse(const std::string& bytes)
{
    // Stays null for empty input or bytes that libplist cannot parse, so failure shows as an
    // object without a root, for which isDictionary is false.
    plist_t root = nullptr;
    if (!bytes.empty())
        plist_from_memory(bytes.data(), static_cast<uint32_t>(bytes.size()), &root);
    return PropertyList(root);
}

PropertyList PropertyList::readFile(const std::string& path)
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

std::string PropertyList::toXml() const
{
    char* data = nullptr;
    uint32_t length = 0;
    plist_to_xml(m_root, &data, &length);
    // The bytes are copied by length before libplist's buffer is released; binary output may
    // contain zero bytes, so a copy up to the first zero would cut it short.
    std::string bytes(data, length);
    plist_to_xml_free(data);
    return bytes;
}

std::string PropertyList::toBinary() const
{
    char* data = nullptr;
    uint32_t length = 0;
    plist_to_bin(m_root, &data, &length);
    std::string bytes(data, length);
    plist_to_bin_free(data);
    return bytes;
}

// An object without a root returns false before any file is touched.
bool PropertyList::writeFile(const std::string& path, bool binary) const
{
    return m_root && FileSystem::writeAtomically(path, binary ? toBinary() : toXml());
}

std::optional<std::string> PropertyList::stringValue(plist_t node)
{
    if (!node || plist_get_node_type(node) != PLIST_STRING)
        return std::nullopt;
    // libplist hands out an allocated copy of the text, which has to be freed here once it has
    // been converted.
    char* value = nullptr;
    plist_get_string_val(node, &value);
    std::string text = Text::validUtf8(value ? value : "");
    std::free(value);
    return text;
}

// The node still belongs to its dictionary: the caller must not free it, nor use it after the tree
// is gone.
plist_t PropertyList::item(plist_t dictionary, const char* key)
{
    if (!dictionary || plist_get_node_type(dictionary) != PLIST_DICT)
        return nullptr;
    return plist_dict_get_item(dictionary, key);
}

std::optional<std::string> PropertyList::string(plist_t dictionary, const char* key)
{
    return stringValue(item(dictionary, key));
}

// Items of other types are skipped, so positions can shift: ["a", 5, "b"] gives "a" and "b".
Strings PropertyList::strings(plist_t array)
{
    Strings values;
    if (!array || plist_get_node_type(array) != PLIST_ARRAY)
        return values;
    for (uint32_t i = 0; i < plist_array_get_size(array); ++i) {
        if (auto value = stringValue(plist_array_get_item(array, i)))
            values.push_back(std::move(*value));
    }
    return values;
}

plist_t PropertyList::makeString(const std::string& value) { return plist_new_string(value.c_str()); }
plist_t PropertyList::makeBool(bool value) { return plist_new_bool(value ? 1 : 0); }
plist_t PropertyList::makeInteger(std::int64_t value) { return plist_new_uint(static_cast<uint64_t>(value)); }
plist_t PropertyList::makeReal(double value) { return plist_new_real(value); }

// libplist counts from 2001, so the Unix time 978307260 is stored as 60, and earlier dates become
// negative. The difference must fit in 32 bits.
plist_t PropertyList::makeDate(std::int64_t secondsSinceUnixEpoch)
{
    const std::int64_t seconds = secondsSinceUnixEpoch - kPlistEpochOffset;
    return plist_new_date(static_cast<int32_t>(seconds), 0);
}

plist_t PropertyList::makeData(const std::string& value)
{
    return plist_new_data(value.data(), static_cast<uint64_t>(value.size()));
}

plist_t PropertyList::makeStrings(const Strings& values)
{
    plist_t array = plist_new_array();
    for (const std::string& value : values)
        plist_array_append_item(array, makeString(value));
    return array;
}

// The array takes over each node passed in, so a node may be given to one container only and must
// not be freed separately.
plist_t PropertyList::makeArray(std::initializer_list<plist_t> items)
{
    plist_t array = plist_new_array();
    for (plist_t item : items)
        plist_array_append_item(array, item);
    return array;
}

// Values pass to the dictionary. When a key occurs twice, the later value replaces the earlier
// one.
plist_t PropertyList::makeDictionary(std::initializer_list<std::pair<const char*, plist_t>> items)
{
    plist_t dictionary = plist_new_dict();
    for (const auto& [key, value] : items)
        plist_dict_set_item(dictionary, key, value);
    return dictionary;
}

} // namespace quorvel::standin
