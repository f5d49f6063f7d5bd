/*
 * Converts identifiers, dates and JSON lists between their stored form and Qt's types. Reading is
 * strict and answers with nothing on bad input, while encoding replaces bad text and a failed
 * write is logged but not returned. Callers therefore cannot learn from write() whether the list
 * was stored.
 */
#include "tools/deep-links/StoredURLList.h"

#include "tools/deep-links/DeepLinksLog.h"

#include "platform/StrictUtf8.h"
#include "platform/UserDefaults.h"

#include <QTimeZone>

#include <cctype>
#include <cmath>
#include <nlohmann/json.hpp>

namespace quorvel::StoredURLList {
namespace {

const QDateTime& referenceDate()
{
    static const QDateTime date(QDate(2001, 1, 1), QTime(0, 0), QTimeZone::utc());
    return date;
}

} // namespace

QString uuidText(const QUuid& id)
{
    return id.toString(QUuid::WithoutBraces).toUpper();
}

std::optional<QUuid> parseUUID(const std::string& text)
{
    // The length and each position are checked here because QUuid::fromString also takes other
    // spellings, such as one with braces.
    if (text.size() != 36)
        return std::nullopt;
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        const bool hyphen = i == 8 || i == 13 || i == 18 || i == 23;
        // The cast matters: std::isxdigit is undefined for a negative char, which a byte above 127
        // can be.
        if (hyphen ? c != '-' : !std::isxdigit(static_cast<unsigned char>(c)))
            return std::nullopt;
    }
    const QUuid id = QUuid::fromString(QLatin1String(text.data(), qsizetype(text.size())));
    // fromString() reports failure with the null id, which is also the right result for the
    // all-zero text, so that text is let through.
    if (id.isNull() && text != "00000000-0000-0000-0000-000000000000")
        return std::nullopt;
    return id;
}

double secondsSinceReferenceDate(const QDateTime& date)
{
    return double(referenceDate().msecsTo(date)) / 1000.0;
}

QDateTime dateFromReferenceSeconds(double seconds)
{
    // Rounds to the nearest millisecond, so a product a hair under 1001 gives 1001 and not 1000.
    return referenceDate().addMSecs(qint64(std::llround(seconds * 1000.0)));
}

std::optional<nlohmann::json> readArray(const UserDefaults& defaults, const QString& key)
{
    const auto stored = defaults.data(key);
    // Both layers must hold something: the outer result of the read and the data value inside it.
    if (!stored || !*stored)
        return std::nullopt;
    const QByteArray& bytes = **stored;
    if (!strictUtf8(bytes))
        return std::nullopt;
    nlohmann::json document =
        nlohmann::json::parse(bytes.constData(), bytes.constData() + bytes.size(), nullptr, /*allow_exceptions=*/false);
    // With exceptions off, malformed JSON comes back as a discarded value. Valid JSON that is not
    // an array is refused as well.
    if (document.is_discarded() || !document.is_array())
        return std::nullopt;
    return document;
}

QByteArray encode(const nlohmann::ordered_json& list)
{
    // Without the replace handler, dump() throws on invalid UTF-8; here such bytes become the
    // replacement character. Other non-ASCII text is written as it is, not escaped.
    const std::string text = list.dump(-1, ' ', false, nlohmann::ordered_json::error_handler_t::replace);
    return QByteArray(text.data(), qsizetype(text.size()));
}

void write(UserDefaults& defaults, const QString& key, const QByteArray& bytes)
{
    if (const auto written = defaults.setData(key, bytes); !written)
        qCWarning(deepLinksLog).noquote() << key << written.error().message();
}

std::optional<QString> stringMember(const nlohmann::json& object, const char* key)
{
    // find() gives end() on a value that is not an object, so a stray number or string in a list
    // yields nothing here.
    const auto found = object.find(key);
    if (found == object.end() || !found->is_string())
        return std::nullopt;
    const auto& text = found->get_ref<const std::string&>();
    return QString::fromUtf8(text.data(), qsizetype(text.size()));
}

} // namespace quorvel::StoredURLList
