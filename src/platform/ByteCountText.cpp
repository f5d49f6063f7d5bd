/*
 * Turns a byte count into text by dividing by 1000 until the value, rounded to its unit's own
 * decimals, stays below 1000.
 */
#include "platform/ByteCountText.h"

#include <cmath>
#include <iterator>

namespace quorvel {

QString formattedByteCount(std::int64_t bytes)
{
    if (bytes == 0)
        return QStringLiteral("Zero KB");
    const std::int64_t magnitude = bytes < 0 ? -bytes : bytes;
    if (magnitude < 1000)
        return magnitude == 1 ? QString::number(bytes) + QStringLiteral(" byte")
                              : QString::number(bytes) + QStringLiteral(" bytes");
    static const struct {
        const char* unit;
        int decimals;
    } units[] = {{"KB", 0}, {"MB", 1}, {"GB", 2}, {"TB", 2}, {"PB", 2}, {"EB", 2}};
    double value = double(bytes) / 1000.0;
    for (std::size_t i = 0; i < std::size(units); ++i) {
        const double scale = std::pow(10.0, units[i].decimals);
        const double rounded = std::round(value * scale) / scale;
        // The rounded value decides, not the raw one: 999,950 bytes is 999.95, which rounds to
        // 1000 KB, so the loop moves on and gives 1 MB.
        if (std::abs(rounded) < 1000.0 || i + 1 == std::size(units)) {
            QString text = QString::number(rounded, 'f', units[i].decimals);
            // Zeros are cut only behind a decimal point; otherwise 500 KB would shrink to 5 KB.
            if (text.contains(QLatin1Char('.'))) {
                while (text.endsWith(QLatin1Char('0')))
                    text.chop(1);
                if (text.endsWith(QLatin1Char('.')))
                    text.chop(1);
            }
            return text + QLatin1Char(' ') + QLatin1String(units[i].unit);
        }
        value /= 1000.0;
    }
    return {};
}

} // namespace quorvel
