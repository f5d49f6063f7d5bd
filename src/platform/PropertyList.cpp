/*
 * Converts property lists between bytes and PlistValue trees, and implements the ordered
 * dictionary in those trees. The leading bytes decide how input is read: text and XML go to
 * parsers of their own, while binary input must pass `checkBinaryStructure` before libplist builds
 * a tree that `fromNode` copies into values. XML output goes the other way through `toNode` and
 * libplist; binary output comes from `BinaryWriter`, which does without libplist. The recursive
 * walks here count their depth against kMaxPlistDepth, and a failure at any level ends the whole
 * conversion with a PlistError.
 */
#include "PropertyList.h"
#include "XMLPropertyListParser.h"

#include "Overloaded.h"
#include "ReferenceDate.h"

#include <plist/plist.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <memory>
#include <optional>
#include <variant>
#include <vector>

namespace quorvel {

// ---------------------------------------------------------------------------------------------
// PlistDictionary

std::size_t PlistDictionary::positionOf(const QString& key) const
{
    // An empty index means that the entries are searched one by one. Both ways answer the number
    // of entries for an absent key, and the callers test for that.
    if (m_index.isEmpty()) {
        const auto found =
            std::find_if(m_entries.begin(), m_entries.end(), [&](const Entry& entry) { return entry.first == key; });
        return std::size_t(found - m_entries.begin());
    }
    const auto it = m_index.constFind(key);
    return it == m_index.cend() ? m_entries.size() : *it;
}

const PlistValue* PlistDictionary::find(const QString& key) const
{
    const std::size_t position = positionOf(key);
    return position < m_entries.size() ? &m_entries[position].second : nullptr;
}

PlistValue* PlistDictionary::find(const QString& key)
{
    const std::size_t position = positionOf(key);
    return position < m_entries.size() ? &m_entries[position].second : nullptr;
}

void PlistDictionary::insert(const QString& key, PlistValue value)
{
    // A key that is already there keeps its place and gets the new value, so the order is that of
    // first insertion.
    if (PlistValue* existing = find(key)) {
        *existing = std::move(value);
        return;
    }
    m_entries.emplace_back(key, std::move(value));
    if (!m_index.isEmpty()) {
        // The entry has just been appended, so its position is the last one.
        m_index.insert(key, m_entries.size() - 1);
    } else if (m_entries.size() > unindexedSize) {
        // The dictionary has just outgrown `unindexedSize`: all entries so far are indexed in one
        // go, and from now on each insertion adds its own.
        for (std::size_t i = 0; i < m_entries.size(); ++i)
            m_index.insert(m_entries[i].first, i);
    }
}

bool PlistDictionary::remove(const QString& key)
{
    const std::size_t position = positionOf(key);
    if (position >= m_entries.size())
        return false;
    // The index comes first because `key` may refer to the entry's own key, which the erase below
    // overwrites or destroys.
    m_index.remove(key);
    m_entries.erase(m_entries.begin() + std::ptrdiff_t(position));
    // Erasing moves the later entries down by one, so their positions are written anew: after
    // removing position 2 of five entries, the old 3 and 4 become 2 and 3. Removal therefore takes
    // time in proportion to the entries.
    if (!m_index.isEmpty())
        for (std::size_t i = position; i < m_entries.size(); ++i)
            m_index[m_entries[i].first] = i;
    return true;
}

QStringList PlistDictionary::keys() const
{
    QStringList result;
    result.reserve(qsizetype(m_entries.size()));
    for (const auto& entry : m_entries)
        result.append(entry.first);
    return result;
}

bool PlistDictionary::operator==(const PlistDictionary& other) const
{
    // The order counts: the same keys and values in another order are not equal. The index is
    // derived from the entries and need not be compared.
    return m_entries == other.m_entries;
}

QString plistKindName(PlistValue::Kind kind)
{
    switch (kind) {
    case PlistValue::Kind::String:
        return QStringLiteral("string");
    case PlistValue::Kind::Integer:
        return QStringLiteral("integer");
    case PlistValue::Kind::Real:
        return QStringLiteral("real");
    case PlistValue::Kind::Boolean:
        return QStringLiteral("boolean");
    case PlistValue::Kind::Date:
        return QStringLiteral("date");
    case PlistValue::Kind::Data:
        return QStringLiteral("data");
    case PlistValue::Kind::Array:
        return QStringLiteral("array");
    case PlistValue::Kind::Dictionary:
        return QStringLiteral("dictionary");
    }
    return QStringLiteral("value");
}

namespace {

PlistError error(const QString& detail)
{
    return PlistError{detail};
}

PlistError tooDeep()
{
    return error(QStringLiteral("The property list is nested more than %1 levels deep.").arg(kMaxPlistDepth));
}

// plist_free releases the whole tree below a node. A PlistPtr must therefore hold a root, and a
// node given to a parent has to be released from its pointer.
struct PlistDeleter {
    void operator()(void* node) const { plist_free(node); }
};
using PlistPtr = std::unique_ptr<void, PlistDeleter>;

// ---------------------------------------------------------------------------------------------
// Guards run before libplist sees the bytes: libplist 2.2 recurses once per level of a binary
// property list and expands shared references into copies, so hostile input could exhaust the
// stack or the memory.

std::uint64_t readBigEndian(const unsigned char* p, int size)
{
    // `size` is at most 8, and the caller makes sure that many bytes are there. The bytes 01 2C
    // give 1 * 256 + 44 = 300.
    std::uint64_t value = 0;
    for (int i = 0; i < size; ++i)
        value = (value << 8) | p[i];
    return value;
}

// Walks the object graph of a binary property list without recursion: refuses cycles, nesting
// deeper than kMaxPlistDepth and graphs whose expansion into a tree would dwarf the file.
std::optional<PlistError> checkBinaryStructure(const QByteArray& bytes)
{
    const PlistError damaged = error(QStringLiteral("The binary property list is damaged."));
    const auto* data = reinterpret_cast<const unsigned char*>(bytes.constData());
    const std::uint64_t size = std::uint64_t(bytes.size());
    // Header and trailer alone take 40 bytes; testing this first keeps `size - 32` below from
    // wrapping round.
    if (size < 8 + 32)
        return damaged;
    const unsigned char* trailer = data + size - 32;
    const int offsetSize = trailer[6];
    const int refSize = trailer[7];
    const std::uint64_t objectCount = readBigEndian(trailer + 8, 8);
    const std::uint64_t topObject = readBigEndian(trailer + 16, 8);
    const std::uint64_t offsetTable = readBigEndian(trailer + 24, 8);
    const std::uint64_t tableEnd = size - 32;
    // The order within the condition matters: offsetTable is known not to exceed tableEnd before
    // the two are subtracted. The count is compared by division because objectCount * offsetSize
    // could overflow; a table of 100 bytes with 2-byte offsets allows 50 objects.
    if (offsetSize < 1 || offsetSize > 8 || refSize < 1 || refSize > 8 || objectCount == 0 || topObject >= objectCount
        || offsetTable < 8 || offsetTable > tableEnd
        || objectCount > (tableEnd - offsetTable) / std::uint64_t(offsetSize))
        return damaged;

    struct Children {
        std::uint64_t first = 0; // byte position of the first reference
        std::uint64_t count = 0; // number of references
    };
    // Containers' child references; nullopt when the object is damaged.
    auto childrenOf = [&](std::uint64_t object) -> std::optional<Children> {
        // The object's number selects its row in the offset table, so it must be below
        // objectCount; the callers check that before they ask.
        const std::uint64_t offset = readBigEndian(data + offsetTable + object * std::uint64_t(offsetSize), offsetSize);
        // Objects lie between the 8-byte header and the offset table; an offset pointing elsewhere
        // is damage.
        if (offset < 8 || offset >= offsetTable)
            return std::nullopt;
        const unsigned char marker = data[offset];
        const int type = marker >> 4;
        // Arrays (0xA), sets (0xC) and dictionaries (0xD) are followed; every other type counts as
        // a leaf without children.
        if (type != 0xA && type != 0xC && type != 0xD)
            return Children{};
        std::uint64_t count = marker & 0x0F;
        std::uint64_t position = offset + 1;
        // A low half of 15 says that the count follows as an integer, whose own low half n gives
        // its size as 2^n bytes. With the bytes DF 10 14, lengthSize is 1, the count is 20 and the
        // references start at offset + 3.
        if (count == 0x0F) {
            if (position >= offsetTable || (data[position] >> 4) != 0x1)
                return std::nullopt;
            const int lengthSize = 1 << (data[position] & 0x0F);
            if (lengthSize > 8 || position + 1 + std::uint64_t(lengthSize) > offsetTable)
                return std::nullopt;
            count = readBigEndian(data + position + 1, lengthSize);
            position += 1 + std::uint64_t(lengthSize);
        }
        if (type == 0xD) {
            // Each dictionary entry has two references, one for the key and one for the value; the
            // test keeps the doubling from overflowing.
            if (count > std::numeric_limits<std::uint64_t>::max() / 2)
                return std::nullopt;
            count *= 2;
        }
        // `position` is at most offsetTable on every way here, so the subtraction cannot wrap, and
        // the division avoids overflow with a huge count.
        if (count > (offsetTable - position) / std::uint64_t(refSize))
            return std::nullopt;
        return Children{position, count};
    };

    // libplist 2.2 aborts on a dictionary key holding U+0000, so keys are checked here.
    auto isValidKey = [&](std::uint64_t object) {
        const std::uint64_t offset = readBigEndian(data + offsetTable + object * std::uint64_t(offsetSize), offsetSize);
        if (offset < 8 || offset >= offsetTable)
            return false;
        const unsigned char marker = data[offset];
        const int type = marker >> 4;
        // A key has to be an ASCII (0x5) or a UTF-16 (0x6) string.
        if (type != 0x5 && type != 0x6)
            return false;
        std::uint64_t count = marker & 0x0F;
        std::uint64_t position = offset + 1;
        if (count == 0x0F) {
            if (position >= offsetTable || (data[position] >> 4) != 0x1)
                return false;
            const int lengthSize = 1 << (data[position] & 0x0F);
            if (lengthSize > 8 || position + 1 + std::uint64_t(lengthSize) > offsetTable)
                return false;
            count = readBigEndian(data + position + 1, lengthSize);
            position += 1 + std::uint64_t(lengthSize);
        }
        // The count is in characters for ASCII and in 2-byte units for UTF-16, so the space left
        // is divided by the unit.
        const std::uint64_t unit = type == 0x5 ? 1 : 2;
        if (count > (offsetTable - position) / unit)
            return false;
        for (std::uint64_t i = 0; i < count; ++i) {
            const unsigned char* character = data + position + i * unit;
            // A single zero byte is normal in UTF-16, as in 00 41 for "A"; only both bytes of a
            // unit being zero make U+0000.
            if (character[0] == 0 && (unit == 1 || character[1] == 0))
                return false;
        }
        return true;
    };

    // Open objects are on the path from the top object to the present one, so meeting one again is
    // a cycle. Done objects have their final height and expanded size, which further references
    // reuse without another walk; this keeps the work in proportion to the file.
    enum : unsigned char { Unvisited, Open, Done };
    // objectCount was checked against the size of the offset table, so these three vectors cannot
    // grow out of proportion to the input.
    std::vector<unsigned char> state(objectCount, Unvisited);
    std::vector<std::uint32_t> height(objectCount, 0); // levels below and including the object
    std::vector<std::uint64_t> expanded(objectCount, 0); // nodes once shared references are copied
    // A file of 1000 bytes may expand to 3024 nodes. The sums are tested after each addition and
    // no summand exceeds the limit itself, so they cannot overflow.
    const std::uint64_t expansionLimit = size * 2 + 1024;

    // An object whose references are being followed; `next` is the reference to take next. The
    // height and the expanded size start at 1 for the object itself and grow as its children
    // finish.
    struct Frame {
        std::uint64_t object;
        Children children;
        std::uint64_t next = 0;
        std::uint32_t height = 1;
        std::uint64_t expanded = 1;
    };
    std::vector<Frame> stack;
    // Starts on an object that has not been visited: checks its references and, for a dictionary,
    // its keys, then puts it on the stack. Leaves are put there too and finish at the next turn of
    // the loop.
    auto open = [&](std::uint64_t object) -> std::optional<PlistError> {
        const auto children = childrenOf(object);
        if (!children)
            return damaged;
        const std::uint64_t offset = readBigEndian(data + offsetTable + object * std::uint64_t(offsetSize), offsetSize);
        if ((data[offset] >> 4) == 0xD) {
            // The first half of a dictionary's references are its keys. An object is opened once
            // at most, so the keys of a shared dictionary are not checked again.
            for (std::uint64_t i = 0; i < children->count / 2; ++i) {
                const std::uint64_t key = readBigEndian(data + children->first + i * std::uint64_t(refSize), refSize);
                if (key >= objectCount || !isValidKey(key))
                    return error(QStringLiteral("The binary property list holds a dictionary key that is not valid."));
            }
        }
        // The stack holds the present path, so its size is the number of levels above the new
        // object.
        if (stack.size() >= std::size_t(kMaxPlistDepth))
            return tooDeep();
        state[object] = Open;
        stack.push_back(Frame{object, *children});
        return std::nullopt;
    };
    if (auto failure = open(topObject))
        return failure;
    while (!stack.empty()) {
        Frame& frame = stack.back();
        if (frame.next == frame.children.count) {
            state[frame.object] = Done;
            height[frame.object] = frame.height;
            expanded[frame.object] = frame.expanded;
            // A copy, because pop_back ends the life of the element behind `frame` while its
            // figures are still needed for the parent.
            const Frame finished = frame;
            stack.pop_back();
            if (!stack.empty()) {
                Frame& parent = stack.back();
                parent.height = std::max(parent.height, finished.height + 1);
                parent.expanded += finished.expanded;
                if (parent.expanded > expansionLimit)
                    return error(QStringLiteral("The binary property list repeats its contents too often."));
            }
            continue;
        }
        const std::uint64_t child =
            readBigEndian(data + frame.children.first + frame.next * std::uint64_t(refSize), refSize);
        // Advanced before `open`, whose push may move the stack's elements and leave `frame`
        // dangling.
        ++frame.next;
        if (child >= objectCount)
            return damaged;
        if (state[child] == Open)
            return error(QStringLiteral("The binary property list refers to itself."));
        if (state[child] == Unvisited) {
            if (auto failure = open(child)) // `frame` may dangle from here on
                return failure;
            continue;
        }
        // A finished object is not walked again, but its levels count from this place as well: 3
        // open frames and a child of height 4 make a path of 7.
        if (stack.size() + height[child] > std::size_t(kMaxPlistDepth))
            return tooDeep();
        frame.height = std::max(frame.height, height[child] + 1);
        // Each further reference adds the child's full size, as libplist would copy it each time.
        // Ten nested arrays that each name the next one twice, with a single leaf at the bottom,
        // come to 2047 nodes although the file holds 11 objects.
        frame.expanded += expanded[child];
        if (frame.expanded > expansionLimit)
            return error(QStringLiteral("The binary property list repeats its contents too often."));
    }
    return std::nullopt;
}

// ---------------------------------------------------------------------------------------------
// libplist tree -> PlistValue

std::expected<PlistValue, PlistError> fromNode(plist_t node, int depth);

std::expected<std::int64_t, PlistError> integerOf(plist_t node)
{
    std::uint64_t raw = 0;
    plist_get_uint_val(node, &raw);
    // Up to 2^63 - 1 the signed and the unsigned reading agree, so the detour through XML is
    // needed only for larger values.
    if (raw <= std::uint64_t(std::numeric_limits<std::int64_t>::max()))
        return std::int64_t(raw);
    // libplist keeps negatives as two's complement and marks true unsigned values only in its
    // private node data; its XML writer shows which one this is.
    char* xml = nullptr;
    std::uint32_t length = 0;
    plist_to_xml(node, &xml, &length);
    // A raw value of 2^64 - 5 may mean -5 or 18446744073709551611; the minus sign in the XML text
    // decides. Only the negative one fits the signed result.
    const bool negative = xml && QByteArrayView(xml, length).contains("<integer>-");
    if (xml)
        plist_to_xml_free(xml);
    if (!negative)
        return std::unexpected(error(QStringLiteral("The property list holds an integer too large to read.")));
    return std::int64_t(raw);
}

std::expected<QDateTime, PlistError> dateOf(plist_t node)
{
    std::int32_t seconds = 0;
    std::int32_t microseconds = 0;
    plist_get_date_val(node, &seconds, &microseconds);
    // libplist 2.2 keeps a date as a double and converts it to 32-bit seconds without a check: a
    // date out of that range (or not a number) comes out as the smallest or largest value. Those
    // are refused rather than read as some other date; the writer cannot encode them either.
    constexpr auto lowest = std::numeric_limits<std::int32_t>::min();
    constexpr auto highest = std::numeric_limits<std::int32_t>::max();
    if (seconds == lowest || seconds == highest || microseconds == lowest)
        return std::unexpected(error(QStringLiteral("The property list holds a date outside the range it can hold.")));
    // libplist 2.2 hands out the fraction of a date before 2001 without its sign.
    const std::int64_t fraction = std::int64_t(microseconds < 0 ? -std::int64_t(microseconds) : microseconds) / 1000;
    // The fraction counts in the same direction as the seconds: -10 seconds and 250000
    // microseconds give -10000 - 250 = -10250 milliseconds. Anything finer than a millisecond is
    // dropped.
    const std::int64_t milliseconds = std::int64_t(seconds) * 1000 + (seconds < 0 ? -fraction : fraction);
    return ReferenceDate::date().addMSecs(milliseconds);
}

// Copies a node and everything below it into values of our own; the node stays the property of its
// tree. The first failure further down is handed up unchanged and drops what was built so far.
std::expected<PlistValue, PlistError> fromNode(plist_t node, int depth)
{
    if (depth > kMaxPlistDepth)
        return std::unexpected(tooDeep());
    switch (plist_get_node_type(node)) {
    case PLIST_BOOLEAN: {
        std::uint8_t value = 0;
        plist_get_bool_val(node, &value);
        return PlistValue(value != 0);
    }
    case PLIST_UINT: {
        auto value = integerOf(node);
        if (!value)
            return std::unexpected(value.error());
        return PlistValue(*value);
    }
    case PLIST_REAL: {
        double value = 0;
        plist_get_real_val(node, &value);
        return PlistValue(value);
    }
    case PLIST_STRING:
    case PLIST_KEY: {
        std::uint64_t length = 0;
        const char* text = plist_get_string_ptr(node, &length);
        return PlistValue(QString::fromUtf8(text, qsizetype(length)));
    }
    case PLIST_DATE: {
        auto date = dateOf(node);
        if (!date)
            return std::unexpected(date.error());
        return PlistValue(PlistDate{*date});
    }
    case PLIST_DATA: {
        std::uint64_t length = 0;
        const char* bytes = plist_get_data_ptr(node, &length);
        return PlistValue(QByteArray(bytes, qsizetype(length)));
    }
    // PlistValue has no kind for a UID, so it becomes a dictionary with the single key "CF$UID",
    // the form that XML property lists use for it. Written again, it is an ordinary dictionary. A
    // number above the signed 64-bit range is lowered to its maximum.
    case PLIST_UID: {
        std::uint64_t value = 0;
        plist_get_uid_val(node, &value);
        PlistDictionary uid;
        const auto maximum = std::uint64_t(std::numeric_limits<std::int64_t>::max());
        uid.insert(QStringLiteral("CF$UID"), PlistValue(std::int64_t(std::min(value, maximum))));
        return PlistValue(std::move(uid));
    }
    case PLIST_ARRAY: {
        PlistArray array;
        array.reserve(plist_array_get_size(node));
        // Walked with an iterator: libplist 2.2 finds an element by its index by walking the list
        // from the start, unless the array was built by appending, which its readers don't.
        plist_array_iter iterator = nullptr;
        plist_array_new_iter(node, &iterator);
        // The iterator is allocated by libplist but left to the caller; the guard also frees it
        // when a failing element returns early.
        std::unique_ptr<void, decltype(&std::free)> iteratorGuard(iterator, &std::free);
        for (;;) {
            plist_t element = nullptr;
            plist_array_next_item(node, iterator, &element);
            if (!element)
                break;
            auto item = fromNode(element, depth + 1);
            if (!item)
                return item;
            array.push_back(std::move(*item));
        }
        return PlistValue(std::move(array));
    }
    case PLIST_DICT: {
        PlistDictionary dictionary;
        plist_dict_iter iterator = nullptr;
        plist_dict_new_iter(node, &iterator);
        std::unique_ptr<void, decltype(&std::free)> iteratorGuard(iterator, &std::free);
        for (;;) {
            char* key = nullptr;
            plist_t value = nullptr;
            plist_dict_next_item(node, iterator, &key, &value);
            // libplist hands out a copy of the key each time, so it is freed in every round. In
            // the last round there is no value and the guard holds null, which it does not free.
            std::unique_ptr<char, decltype(&std::free)> keyGuard(key, &std::free);
            if (!value)
                break;
            auto item = fromNode(value, depth + 1);
            if (!item)
                return item;
            // Should a key come twice, `insert` keeps its first place and the last value.
            dictionary.insert(QString::fromUtf8(key ? key : ""), std::move(*item));
        }
        return PlistValue(std::move(dictionary));
    }
    case PLIST_NONE:
        break;
    }
    return std::unexpected(error(QStringLiteral("The property list holds a value of an unknown type.")));
}

// ---------------------------------------------------------------------------------------------
// PlistValue -> libplist tree

PlistError nulCharacter()
{
    return error(QStringLiteral("A string holding the character U+0000 cannot be written to a property list."));
}

// A date as milliseconds from the reference date, within the range that every writer can hold.
std::expected<std::int64_t, PlistError> referenceMilliseconds(const QDateTime& date)
{
    if (!date.isValid())
        return std::unexpected(error(QStringLiteral("An invalid date cannot be written to a property list.")));
    const std::int64_t milliseconds = ReferenceDate::date().msecsTo(date);
    const std::int64_t seconds = milliseconds / 1000; // the fraction keeps the sign of the whole
    // The seconds must fit the 32 bits in which `toNode` hands them to libplist. The binary writer
    // applies the same limit, so both formats accept the same dates.
    if (seconds < std::numeric_limits<std::int32_t>::min() || seconds > std::numeric_limits<std::int32_t>::max())
        return std::unexpected(error(QStringLiteral("The date %1 is outside the range a property list can hold.")
                                         .arg(date.toUTC().toString(Qt::ISODate))));
    return milliseconds;
}

// Builds the libplist counterpart of a value, children before they are attached. Each PlistPtr
// owns its part until then, so a failure anywhere frees the half-built tree.
std::expected<PlistPtr, PlistError> toNode(const PlistValue& value, int depth)
{
    if (depth > kMaxPlistDepth)
        return std::unexpected(tooDeep());
    // libplist takes these strings as zero-terminated and would silently lose whatever follows a
    // U+0000, so such a text gives nothing and the callers turn that into an error.
    const auto utf8 = [](const QString& text) -> std::optional<QByteArray> {
        if (text.contains(QChar(0)))
            return std::nullopt;
        return text.toUtf8();
    };
    switch (value.kind()) {
    case PlistValue::Kind::String: {
        const auto text = utf8(*value.string());
        if (!text)
            return std::unexpected(nulCharacter());
        return PlistPtr(plist_new_string(text->constData()));
    }
    case PlistValue::Kind::Integer:
        // A negative number goes in as two's complement, the form in which `integerOf` gets it
        // back.
        return PlistPtr(plist_new_uint(std::uint64_t(*value.integer())));
    case PlistValue::Kind::Real:
        return PlistPtr(plist_new_real(*value.real()));
    case PlistValue::Kind::Boolean:
        return PlistPtr(plist_new_bool(*value.boolean() ? 1 : 0));
    case PlistValue::Kind::Date: {
        const auto milliseconds = referenceMilliseconds(value.date()->value);
        if (!milliseconds)
            return std::unexpected(milliseconds.error());
        // Quotient and remainder both round towards zero and so share their sign: -1500
        // milliseconds become -1 second and -500000 microseconds.
        return PlistPtr(
            plist_new_date(std::int32_t(*milliseconds / 1000), std::int32_t((*milliseconds % 1000) * 1000)));
    }
    case PlistValue::Kind::Data: {
        const QByteArray& bytes = *value.data();
        return PlistPtr(plist_new_data(bytes.constData(), std::uint64_t(bytes.size())));
    }
    case PlistValue::Kind::Array: {
        PlistPtr array(plist_new_array());
        for (const PlistValue& item : *value.array()) {
            auto child = toNode(item, depth + 1);
            if (!child)
                return child;
            // The array owns the child from here on; without the release it would be freed twice.
            plist_array_append_item(array.get(), child->release());
        }
        return array;
    }
    case PlistValue::Kind::Dictionary: {
        PlistPtr dictionary(plist_new_dict());
        for (const auto& [key, item] : value.dictionary()->entries()) {
            const auto keyText = utf8(key);
            if (!keyText)
                return std::unexpected(nulCharacter());
            auto child = toNode(item, depth + 1);
            if (!child)
                return child;
            plist_dict_set_item(dictionary.get(), keyText->constData(), child->release());
        }
        return dictionary;
    }
    }
    return std::unexpected(error(QStringLiteral("The value cannot be written to a property list.")));
}

// ---------------------------------------------------------------------------------------------
// PlistValue -> bplist00
//
// Written here rather than by libplist 2.2, whose writer looks every object up in a hash table of
// a fixed size to share equal ones: its time grew with the square of the number of objects (a 4 MB
// document took seconds, a million strings minutes). Equal strings, keys above all, are shared
// here too, through a hash that grows.

class BinaryWriter {
public:
    // Works in two passes: `add` numbers all objects and collects their references, and only then,
    // with the number of objects known, can the width of a reference be fixed and the bytes be
    // written. The output is moved out and the tables stay filled, so a writer serves for one
    // document.
    std::expected<QByteArray, PlistError> write(const PlistValue& root)
    {
        if (auto top = add(root, 0); !top)
            return std::unexpected(top.error());
        // The highest number is one below the count, so 256 objects still get by with 1-byte
        // references.
        m_refSize = bytesFor(m_objects.size() - 1);
        m_out = QByteArray("bplist00");
        std::vector<std::uint64_t> offsets;
        offsets.reserve(m_objects.size());
        for (const Object& object : m_objects) {
            offsets.push_back(std::uint64_t(m_out.size()));
            writeObject(object);
        }
        const std::uint64_t tableOffset = std::uint64_t(m_out.size());
        // All objects lie before the table, so its position bounds every offset: a table at 70000
        // needs 4 bytes per offset.
        const int offsetSize = bytesFor(tableOffset);
        for (const std::uint64_t offset : offsets)
            appendBigEndian(offset, offsetSize);
        m_out.append(6, '\0'); // unused, and the sort version
        m_out.append(char(offsetSize));
        m_out.append(char(m_refSize));
        appendBigEndian(m_objects.size(), 8);
        // `add` numbers the root before anything else, which makes it 0.
        appendBigEndian(0, 8); // the top object
        appendBigEndian(tableOffset, 8);
        return std::move(m_out);
    }

private:
    // An object of the file: a value, or a string that keys or values share. A container's
    // references are `count` entries of m_refs from `firstRef`; a dictionary's keys come first.
    struct Object {
        // One of the two pointers is set, the other null. They point into the tree being written,
        // which must stay unchanged until `write` returns. For a dictionary `count` is the number
        // of pairs, and it has twice as many references.
        const PlistValue* value = nullptr;
        const QString* string = nullptr;
        std::size_t firstRef = 0;
        std::size_t count = 0;
    };

    // Numbers the value and everything in it, parents before children; answers its number.
    std::expected<std::uint64_t, PlistError> add(const PlistValue& value, int depth)
    {
        if (depth > kMaxPlistDepth)
            return std::unexpected(tooDeep());
        // Strings come before a number is taken, since a string seen earlier already has one.
        if (const QString* text = value.string())
            return addString(*text);
        // Checked in this pass because `writeObject` cannot report a failure and uses the result
        // without a test.
        if (const PlistDate* date = value.date())
            if (auto milliseconds = referenceMilliseconds(date->value); !milliseconds)
                return std::unexpected(milliseconds.error());
        const std::uint64_t number = m_objects.size();
        m_objects.push_back(Object{.value = &value});
        if (const PlistArray* items = value.array()) {
            // A container's references must lie in one run, yet its children add runs of their own
            // during the recursion, so the space is taken first and filled by index. An array of
            // two arrays with three items each gets slots 0 to 1, the inner ones 2 to 4 and 5 to
            // 7.
            const std::size_t first = m_refs.size();
            m_refs.resize(first + items->size());
            for (std::size_t i = 0; i < items->size(); ++i) {
                auto child = add((*items)[i], depth + 1);
                if (!child)
                    return child;
                m_refs[first + i] = *child;
            }
            // Reached by index because the recursion may have moved the elements of m_objects; a
            // reference taken at the push could dangle.
            m_objects[number].firstRef = first;
            m_objects[number].count = items->size();
        } else if (const PlistDictionary* dictionary = value.dictionary()) {
            const auto& entries = dictionary->entries();
            const std::size_t first = m_refs.size();
            m_refs.resize(first + 2 * entries.size());
            for (std::size_t i = 0; i < entries.size(); ++i) {
                auto key = addString(entries[i].first);
                if (!key)
                    return key;
                // Keys fill the first half of the run and values the second: with 3 pairs, key 0
                // is in slot 0 and its value in slot 3.
                m_refs[first + i] = *key;
                auto child = add(entries[i].second, depth + 1);
                if (!child)
                    return child;
                m_refs[first + entries.size() + i] = *child;
            }
            m_objects[number].firstRef = first;
            m_objects[number].count = entries.size();
        }
        return number;
    }

    std::expected<std::uint64_t, PlistError> addString(const QString& text)
    {
        // A key used in a thousand dictionaries is written once and referred to a thousand times.
        // Whatever is in the hash has passed the test for U+0000, so that test is needed for new
        // strings only.
        if (const auto found = m_strings.constFind(text); found != m_strings.cend())
            return *found;
        if (text.contains(QChar(0)))
            return std::unexpected(nulCharacter());
        const std::uint64_t number = m_objects.size();
        m_objects.push_back(Object{.string = &text});
        m_strings.insert(text, number);
        return number;
    }

    void writeObject(const Object& object)
    {
        if (object.string)
            return writeString(*object.string);
        // std::visit needs a function for every alternative, hence the one for QString, although
        // `add` sends strings through `object.string`. Dates are written as seconds from the
        // reference date in a double, with the milliseconds as the fraction.
        std::visit(
            Overloaded{
                [&](const QString& text) { writeString(text); },
                [&](std::int64_t number) { writeInteger(number); },
                [&](double number) { writeReal(0x23, number); },
                [&](bool flag) { m_out.append(char(flag ? 0x09 : 0x08)); },
                [&](const PlistDate& date) { writeReal(0x33, double(*referenceMilliseconds(date.value)) / 1000.0); },
                [&](const QByteArray& bytes) {
                    writeMarker(0x4, std::uint64_t(bytes.size()));
                    m_out.append(bytes);
                },
                [&](const PlistArray&) { writeRefs(0xA, object.firstRef, object.count, object.count); },
                [&](const PlistDictionary&) { writeRefs(0xD, object.firstRef, object.count, 2 * object.count); },
            },
            object.value->storage());
    }

    void writeString(const QString& text)
    {
        // One character outside ASCII puts the whole string into UTF-16: "cafe" takes 4 bytes of
        // text, "café" 8, and both have the count 4.
        const bool ascii = std::all_of(text.cbegin(), text.cend(), [](QChar c) { return c.unicode() < 0x80; });
        if (ascii) {
            writeMarker(0x5, std::uint64_t(text.size()));
            m_out.append(text.toLatin1());
            return;
        }
        writeMarker(0x6, std::uint64_t(text.size())); // UTF-16 code units, big-endian
        for (const QChar c : text)
            appendBigEndian(c.unicode(), 2);
    }

    void writeInteger(std::int64_t number)
    {
        // A negative number takes all 8 bytes, as two's complement.
        const auto bits = std::uint64_t(number);
        // Sizes below 8 bytes are read as unsigned, so no room for a sign is needed: 200 is
        // written as 10 C8 and 300 as 11 01 2C. The marker's low half is the exponent of the size,
        // 0 to 3.
        const int size = number < 0 ? 8 : bytesFor(bits);
        m_out.append(char(0x10 | (size == 1 ? 0 : size == 2 ? 1 : size == 4 ? 2 : 3)));
        appendBigEndian(bits, size);
    }

    void writeReal(int marker, double number)
    {
        // memcpy takes over the bit pattern of the double, which a cast of the number would
        // convert instead. Shifting it out afterwards gives big-endian bytes on any machine.
        std::uint64_t bits = 0;
        std::memcpy(&bits, &number, sizeof bits);
        m_out.append(char(marker));
        appendBigEndian(bits, 8);
    }

    // A type and a count: in the marker's low half below 15, else as an integer after it.
    void writeMarker(int type, std::uint64_t count)
    {
        // An ASCII string of 5 characters starts with 55, one of 20 with 5F 10 14: the mark for a
        // longer count, then 20 as an integer.
        if (count < 15) {
            m_out.append(char((type << 4) | int(count)));
            return;
        }
        m_out.append(char((type << 4) | 0xF));
        writeInteger(std::int64_t(count));
    }

    void writeRefs(int type, std::size_t first, std::size_t count, std::size_t refs)
    {
        // The marker carries `count` while `refs` numbers are written: for a dictionary of 3 pairs
        // the count is 3 and 6 references follow.
        writeMarker(type, count);
        for (std::size_t i = first; i < first + refs; ++i)
            appendBigEndian(m_refs[i], m_refSize);
    }

    // 1, 2, 4 or 8: the fewest bytes of those that hold the number.
    static int bytesFor(std::uint64_t number)
    {
        return number <= 0xFF ? 1 : number <= 0xFFFF ? 2 : number <= 0xFFFFFFFF ? 4 : 8;
    }

    void appendBigEndian(std::uint64_t number, int size)
    {
        // Starts with the highest byte: 300 in 2 bytes is shifted by 8 and then by 0, giving 01
        // and 2C.
        for (int shift = 8 * (size - 1); shift >= 0; shift -= 8)
            m_out.append(char((number >> shift) & 0xFF));
    }

    // An object's position here is its number, and the file holds the objects in the same order.
    std::vector<Object> m_objects;
    std::vector<std::uint64_t> m_refs;
    // The number given to each string so far, used by `addString` to share equal ones.
    QHash<QString, std::uint64_t> m_strings;
    // Takes its real value between the two passes; `writeRefs` must not run before that.
    int m_refSize = 1;
    QByteArray m_out;
};

// ---------------------------------------------------------------------------------------------
// Format detection

qsizetype skipBomAndSpace(const QByteArray& bytes)
{
    // Input that is empty or blank gives its full size, which leaves `looksLikeXml` an empty rest
    // to look at.
    qsizetype i = bytes.startsWith("\xEF\xBB\xBF") ? 3 : 0;
    while (i < bytes.size() && (bytes[i] == ' ' || bytes[i] == '\t' || bytes[i] == '\n' || bytes[i] == '\r'))
        ++i;
    return i;
}

bool isBinary(const QByteArray& bytes)
{
    // The version digits are left out on purpose of the test: a binary list of another version is
    // then still taken as binary and refused with a message of its own, not parsed as text.
    return bytes.startsWith("bplist");
}

bool looksLikeXml(const QByteArray& bytes, qsizetype start)
{
    const QByteArrayView rest = QByteArrayView(bytes).sliced(start);
    return rest.startsWith("<?xml") || rest.startsWith("<plist") || rest.startsWith("<!DOCTYPE");
}

} // namespace

// -------------------------------------------------------------------------------------------------
// Reading and writing

std::expected<PlistValue, PlistError> parseXmlOrBinaryPropertyList(const QByteArray& bytes)
{
    // libplist takes the length as a 32-bit number, and a longer input would be cut by the
    // conversion below. The XML parser is given the same limit.
    const auto largest = qsizetype(std::numeric_limits<std::uint32_t>::max());
    // Not libplist's XML reader: its time grows with the square of the entities ("&lt;") in a
    // text, a minute for a few megabytes of settings.
    if (!isBinary(bytes))
        return parseXmlPropertyList(bytes, largest);
    if (bytes.size() > largest)
        return std::unexpected(error(QStringLiteral("The property list is too large to read.")));
    if (!bytes.startsWith("bplist00"))
        return std::unexpected(
            error(QStringLiteral("This version of the binary property list format is not supported.")));
    if (auto failure = checkBinaryStructure(bytes))
        return std::unexpected(*failure);
    plist_t root = nullptr;
    plist_from_bin(bytes.constData(), std::uint32_t(bytes.size()), &root);
    // The null root is the sign of failure that is tested here; the function's own result is not
    // used.
    if (!root)
        return std::unexpected(error(QStringLiteral("The binary property list is damaged.")));
    // `fromNode` copies what it reads, so the libplist tree can go as soon as the conversion is
    // done.
    PlistPtr guard(root);
    return fromNode(root, 0);
}

std::expected<PlistValue, PlistError> parsePropertyList(const QByteArray& bytes, PlistFormat* detected)
{
    // Text is what remains: input that starts neither as binary nor as XML goes to the text
    // parser, and any error then comes from there.
    PlistFormat format = PlistFormat::Text;
    if (isBinary(bytes))
        format = PlistFormat::Binary;
    else if (looksLikeXml(bytes, skipBomAndSpace(bytes)))
        format = PlistFormat::Xml;
    // Set before parsing, so the caller learns the format even when the parse fails. The pointer
    // may be null.
    if (detected)
        *detected = format;
    return format == PlistFormat::Text ? parseTextPropertyList(bytes) : parseXmlOrBinaryPropertyList(bytes);
}

std::expected<QByteArray, PlistError> writeXmlPropertyList(const PlistValue& value)
{
    auto root = toNode(value, 0);
    if (!root)
        return std::unexpected(root.error());
    char* xml = nullptr;
    std::uint32_t length = 0;
    plist_to_xml(root->get(), &xml, &length);
    if (!xml)
        return std::unexpected(error(QStringLiteral("The property list could not be written.")));
    // The text is copied because libplist's buffer has to be given back through its own function.
    QByteArray result(xml, qsizetype(length));
    plist_to_xml_free(xml);
    return result;
}

std::expected<QByteArray, PlistError> writeBinaryPropertyList(const PlistValue& value)
{
    // Each document gets a new writer, since numbers and references from an earlier one would mix
    // with its own.
    return BinaryWriter().write(value);
}

} // namespace quorvel
