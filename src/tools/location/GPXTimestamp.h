#pragma once

#include <QDateTime>
#include <QString>

#include <optional>

namespace quorvel::GPXTimestamp {

struct Result {
    enum class Kind {
        valid,
        invalid, // the canonical shape, with a field out of range
        notCanonical, // not the canonical shape
    };
    Kind kind = Kind::notCanonical;
    std::optional<QDateTime> date; // UTC, with valid only
    bool operator==(const Result&) const = default;
};

// The strict reader of canonical timestamps: YYYY-MM-DDTHH:MM:SS, an optional fraction, then "Z"
// or ±HH:MM; years 1583 to 9999, no leap seconds.
Result parse(const QString& text);

// The reading a GPX point's time gets: the canonical reader, and for a text of another shape the
// internet date-time form (full date, "T", full time, a zone), with or without a fraction.
std::optional<QDateTime> date(const QString& text);

} // namespace quorvel::GPXTimestamp
