#pragma once

#include <QDateTime>
#include <QString>

#include <optional>

namespace quorvel::ISO8601DateTime {

// Exactly "YYYY-MM-DDTHH:MM:SS" followed by "Z" or an offset "+HHMM" / "-HHMM": dashes, the
// letter T and colons where they belong, no fraction of a second, no other offset form. Years 1
// to 9999, real calendar days, no leap second. The instant, in UTC.
std::optional<QDateTime> parse(const QString& text);

// "YYYY-MM-DDTHH:MM:SSZ" in UTC; a fraction of a second is dropped (rounded down).
QString text(const QDateTime& date);

} // namespace quorvel::ISO8601DateTime
