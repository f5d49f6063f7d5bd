#pragma once

#include "Text.h"

#include <plist/plist.h>

#include <cstdint>
#include <string>

#include <initializer_list>
#include <optional>
#include <utility>

namespace quorvel::standin {

// Owns one libplist tree. Reads XML and binary property lists; writes either.
class PropertyList {
public:
    PropertyList() = default;
    explicit PropertyList(plist_t root) : m_root(root) {}
    PropertyList(PropertyList&& other) noexcept : m_root(std::exchange(other.m_root, nullptr)) {}
    PropertyList& operator=(PropertyList&& other) noexcept;
    PropertyList(const PropertyList&) = delete;
    PropertyList& operator=(const PropertyList&) = delete;
    ~PropertyList();

    static PropertyList parse(const std::string& bytes);
    static PropertyList readFile(const std::string& path);
    static PropertyList dictionary(std::initializer_list<std::pair<const char*, plist_t>> items = {});

    bool isDictionary() const;
    plist_t root() const { return m_root; }
    std::string toXml() const;
    std::string toBinary() const;
    bool writeFile(const std::string& path, bool binary) const; // atomic

    // Readers that work on any node of a tree; absent or of another type gives nothing.
    static std::optional<std::string> stringValue(plist_t node);
    static plist_t item(plist_t dictionary, const char* key);
    static std::optional<std::string> string(plist_t dictionary, const char* key);
    static Strings strings(plist_t array); // the string items of an array

    // Node makers; the returned node is owned by whoever it is added to.
    static plist_t makeString(const std::string& value);
    static plist_t makeBool(bool value);
    static plist_t makeInteger(std::int64_t value);
    static plist_t makeReal(double value);
    static plist_t makeDate(std::int64_t secondsSinceUnixEpoch);
    static plist_t makeData(const std::string& value);
    static plist_t makeStrings(const Strings& values);
    static plist_t makeArray(std::initializer_list<plist_t> items);
    static plist_t makeDictionary(std::initializer_list<std::pair<const char*, plist_t>> items);

private:
    plist_t m_root = nullptr;
};

} // namespace quorvel::standin
