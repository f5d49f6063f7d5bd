#pragma once

#include <QDateTime>
#include <QLocale>
#include <QString>

#include <cstdint>

namespace quorvel::LocationFormats {

// Texts for people, in the given locale (the user's by default). Numbers written for simctl or
// files never come from here.

// A file size in the style of the Mac's file-size formatter: decimal multiples, bytes and KB
// whole, MB with one decimal, larger units with two, trailing zeros dropped ("26.2 MB").
QString fileSizeText(std::int64_t bytes, const QLocale& locale = QLocale());

// A distance as road signs give it: metres and kilometres in metric locales, feet and miles in
// the US, yards and miles in the UK. Below ten kilometres (or miles) one decimal, whole units
// above.
QString distanceText(double meters, const QLocale& locale = QLocale());

// A duration in abbreviated units, at most the two largest that are not zero, whole seconds
// ("1 hr, 5 min"; "0 sec"). Days count as hours unless `withDays`.
QString durationText(double seconds, bool withDays = false, const QLocale& locale = QLocale());

// A time of day in the locale's short form, without the date ("14:05", "2:05 PM").
QString shortTimeText(const QDateTime& time, const QLocale& locale = QLocale());

} // namespace quorvel::LocationFormats
