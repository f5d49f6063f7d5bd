// Checking and tidying a typed push payload.
#include "tools/push-privacy/PushPreset.h"
#include "tools/push-privacy/PushSenderService.h"

#include "TestSupport.h"

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

namespace quorvel::test {
namespace {

// The one message for text that parses but has the wrong shape: not an object, no "aps" member, or
// an "aps" that is not an object. Text that does not parse gets "Invalid JSON: " instead.
const QString apsRequired = QStringLiteral("Payload must be a JSON object containing an aps object.");

// A valid payload of exactly `bytes` UTF-8 bytes, padded inside a string with `fill` (one or more
// bytes per character).
QString validPayloadOfSize(qsizetype bytes, const QString& fill = QStringLiteral("x"))
{
    // Together with the tail this is 17 bytes, the smallest size the function can give; a smaller
    // request still returns 17.
    QString text = QStringLiteral("{\"aps\":{},\"p\":\"");
    const QString tail = QStringLiteral("\"}");
    const qsizetype fillBytes = fill.toUtf8().size();
    // Adds fill only while a whole character fits. For 4096 bytes of two-byte characters, 4079
    // bytes are free: 2039 characters fit and one byte is left.
    while ((text + tail).toUtf8().size() + fillBytes <= bytes)
        text += fill;
    // Tops up with single bytes, so the total is exact for multi-byte fill too. In the 4096 case
    // above it adds one x.
    while ((text + tail).toUtf8().size() < bytes)
        text += u'x';
    return text + tail;
}

// Turns the validator's result into its message, or nothing for a valid payload. It also expects
// every refusal to be InvalidPayload, so another kind of error fails the test even when its text
// matches.
std::optional<QString> validationMessage(const QString& payload)
{
    const auto valid = PushSenderService::validatePayload(payload);
    if (valid)
        return std::nullopt;
    EXPECT_TRUE(valid.error().is<PushError::InvalidPayload>());
    return valid.error().message();
}

struct ValidationCase {
    const char* name;
    QString payload;
    std::optional<QString> message; // nothing: valid
    // Set for syntax errors, where the parser's own words follow the prefix and should not be
    // pinned by the test.
    bool messageIsPrefix = false;
};

// The listed test names show the row's name, never its bytes.
void PrintTo(const ValidationCase& row, std::ostream* out)
{
    *out << row.name;
}

class PushValidationTest : public ::testing::TestWithParam<ValidationCase> { };

// A payload can be wrong in several ways at once, and the expected message is that of the first
// check it fails: emptiness, then size, then syntax, then shape.
TEST_P(PushValidationTest, givesTheFirstProblemInOrder)
{
    const ValidationCase& row = GetParam();
    const std::optional<QString> message = validationMessage(row.payload);
    if (!row.message) {
        EXPECT_EQ(message, std::nullopt) << message.value_or(QString()).toStdString();
    } else if (row.messageIsPrefix) {
        ASSERT_TRUE(message);
        EXPECT_TRUE(message->startsWith(*row.message)) << message->toStdString();
        // The message must be longer than the prefix, so a bare "Invalid JSON: " without a reason
        // fails.
        EXPECT_GT(message->size(), row.message->size()) << "the parser's own text follows";
    } else {
        EXPECT_EQ(message, row.message);
    }
}

// Plain ASCII, so its size in characters equals its size in bytes. The padded row relies on this:
// 22 + 5000 gives 5022 bytes.
const QString object = QStringLiteral(R"({"aps":{"alert":"Hi"}})");

// The limit is inclusive: 4096 bytes pass and 4097 fail. In the euro sign row, 1500 characters of
// three bytes plus 20 bytes of JSON around them make 4520, though the text has only 1520
// characters. Among the shape rows, the key is case-sensitive and an empty aps object is enough.
INSTANTIATE_TEST_SUITE_P(
    Payloads, PushValidationTest,
    ::testing::Values(
        ValidationCase{"empty", "", "Enter a JSON payload."},
        ValidationCase{"onlyLineBreaksAndTabs", " \n\t\r\n ", "Enter a JSON payload."},
        ValidationCase{"unicodeSpacesOnly", QStringLiteral("\u00A0\u2028\u2029\u3000\u0085"), "Enter a JSON payload."},
        // Emptiness is decided before size: any amount of white space is an empty payload.
        ValidationCase{"fiveThousandSpaces", QString(5000, u' '), "Enter a JSON payload."},
        ValidationCase{"atTheLimit", validPayloadOfSize(4096), std::nullopt},
        ValidationCase{"oneByteOver", validPayloadOfSize(4097), "Payload exceeds the 4,096-byte limit (4097 bytes)."},
        // The count is of the text as typed, its padding included.
        ValidationCase{"paddedWithSpaces", object + QString(5000, u' '),
                       QStringLiteral("Payload exceeds the 4,096-byte limit (%1 bytes).").arg(object.size() + 5000)},
        ValidationCase{"twoByteCharactersAtTheLimit", validPayloadOfSize(4096, QStringLiteral("é")), std::nullopt},
        ValidationCase{"twoByteCharactersOver", validPayloadOfSize(4097, QStringLiteral("é")),
                       "Payload exceeds the 4,096-byte limit (4097 bytes)."},
        // 1,500 characters, 4,500 bytes.
        ValidationCase{"threeByteCharactersCountAsBytes",
                       QStringLiteral("{\"aps\":{\"alert\":\"") + QString(1500, QChar(0x20AC)) + "\"}}",
                       QStringLiteral("Payload exceeds the 4,096-byte limit (4520 bytes).")},
        ValidationCase{"unclosedObject", R"({"aps": {"alert": "Hi"})", "Invalid JSON: ", true},
        ValidationCase{"notJSON", "aps", "Invalid JSON: ", true},
        // A number past the double's range is refused as text that isn't JSON, not thrown past the panel.
        ValidationCase{"numberOutOfRange", R"({"aps":{"badge":1e309}})", "Invalid JSON: ", true},
        ValidationCase{"bareString", R"("hello")", apsRequired}, ValidationCase{"bareNumber", "42", apsRequired},
        ValidationCase{"bareNull", "null", apsRequired}, ValidationCase{"arrayOfANumber", "[1]", apsRequired},
        ValidationCase{"emptyObject", "{}", apsRequired}, ValidationCase{"noAps", R"({"alert":"Hi"})", apsRequired},
        ValidationCase{"apsCapitalised", R"({"APS":{}})", apsRequired},
        ValidationCase{"apsNumber", R"({"aps":1})", apsRequired},
        ValidationCase{"apsString", R"({"aps":"alert"})", apsRequired},
        ValidationCase{"apsArray", R"({"aps":[]})", apsRequired},
        ValidationCase{"apsNull", R"({"aps":null})", apsRequired},
        ValidationCase{"apsEmptyObject", R"({"aps":{}})", std::nullopt},
        ValidationCase{"apsWithOtherMembers", R"({"aps":{},"custom":[1,{"a":null}],"n":1.5})", std::nullopt},
        ValidationCase{"surroundedByWhiteSpace", "\n  " + object + "\n\n", std::nullopt}),
    [](const ::testing::TestParamInfo<ValidationCase>& info) { return std::string(info.param.name); });

// Ties each preset's title, template and validation together: the title doubles as the raw value a
// preset is looked up by, so changing a title also changes the lookup.
TEST(PushPresetTest, everyTemplateIsValidAndItsTitleBuildsItBack)
{
    const std::vector<std::pair<PushPreset, qsizetype>> sizes{
        {PushPreset::basicAlert, 123}, {PushPreset::badge, 33}, {PushPreset::silent, 45}};
    for (const auto& [preset, size] : sizes) {
        SCOPED_TRACE(title(preset).toStdString());
        EXPECT_EQ(payloadTemplate(preset).toUtf8().size(), size);
        EXPECT_TRUE(PushSenderService::validatePayload(payloadTemplate(preset)));
        EXPECT_EQ(pushPresetFromRawValue(title(preset)), preset);
    }
    // The lookup is exact: a difference in case fails, and so does "Silent", which is only the
    // start of "Silent / Background".
    EXPECT_EQ(pushPresetFromRawValue("basic alert"), std::nullopt);
    EXPECT_EQ(pushPresetFromRawValue("Silent"), std::nullopt);
    QStringList titles;
    for (PushPreset preset : allPushPresets)
        titles << title(preset);
    // Fixes the order of allPushPresets as well as the wording.
    EXPECT_EQ(titles, QStringList({"Basic Alert", "Badge", "Silent / Background"}));
}

// The sizes in the test above would miss a change that keeps the length; this pins indentation by
// two spaces, member order and the missing final line break.
TEST(PushPresetTest, templatesAreTheExactBytes)
{
    EXPECT_EQ(payloadTemplate(PushPreset::basicAlert).toUtf8(),
              QByteArray("{\n  \"aps\": {\n    \"alert\": {\n      \"title\": \"Quorvel\",\n      \"body\": \"Test "
                         "notification\"\n    },\n    \"sound\": \"default\"\n  }\n}"));
    EXPECT_EQ(payloadTemplate(PushPreset::badge).toUtf8(), QByteArray("{\n  \"aps\": {\n    \"badge\": 1\n  }\n}"));
    EXPECT_EQ(payloadTemplate(PushPreset::silent).toUtf8(),
              QByteArray("{\n  \"aps\": {\n    \"content-available\": 1\n  }\n}"));
}

TEST(PushFormatTest, sortsKeysByBytesKeepsSlashesAndEndsWithoutALineBreak)
{
    const QString payload =
        QStringLiteral(R"({"b":1,"aps":{"sound":"default","alert":"Hi"},"é":"/x/y","B":true,"a":null})");
    const auto formatted = PushSenderService::formatPayload(payload);
    ASSERT_TRUE(formatted) << formatted.error().message().toStdString();
    const QString& text = *formatted;
    EXPECT_TRUE(text.contains(u'\n'));
    EXPECT_FALSE(text.endsWith(u'\n'));
    EXPECT_TRUE(text.contains(QStringLiteral("\"/x/y\""))) << "no \\/ escapes";
    EXPECT_TRUE(text.contains(QStringLiteral("\"é\""))) << "no \\u escapes";
    // Byte order: upper case before lower case, multi-byte UTF-8 last.
    QList<qsizetype> positions;
    // The closing quote is part of each search, so "a" cannot match inside "aps" or "alert".
    for (const char* key : {"\"B\"", "\"a\"", "\"aps\"", "\"b\"", "\"é\""})
        positions << text.indexOf(QString::fromUtf8(key));
    // Keys are listed in the expected order, so their positions must rise. In UTF-8, B is 0x42, a
    // is 0x61, b is 0x62 and é starts with 0xC3; "a" precedes "aps" as its prefix.
    EXPECT_TRUE(std::is_sorted(positions.begin(), positions.end())) << text.toStdString();
    // Sorting applies to nested objects too: the input has sound before alert.
    EXPECT_LT(text.indexOf("\"alert\""), text.indexOf("\"sound\""));
}

TEST(PushFormatTest, roundTripsToTheSameValueAndIsStable)
{
    const QString payload = QStringLiteral(
        R"(  {"aps":{"alert":{"title":"Tëst","body":"a/b"},"badge":3,"sound":"default"},"n":[1,2.5,-3e2]} )");
    const auto formatted = PushSenderService::formatPayload(payload);
    ASSERT_TRUE(formatted);
    const QByteArray before = payload.toUtf8();
    const QByteArray after = formatted->toUtf8();
    // Compares parsed values, because formatting may change spacing, key order and the way a
    // number such as -3e2 is written.
    EXPECT_EQ(nlohmann::json::parse(before.constBegin(), before.constEnd()),
              nlohmann::json::parse(after.constBegin(), after.constEnd()));
    EXPECT_TRUE(PushSenderService::validatePayload(*formatted));
    // Formatting text that is already formatted must change nothing, so repeated use cannot make
    // the payload drift.
    EXPECT_EQ(PushSenderService::formatPayload(*formatted), formatted);
}

TEST(PushFormatTest, passesOnTheValidatorsFailure)
{
    // One input for each kind of refusal: empty text, valid JSON of the wrong shape, and JSON that
    // breaks off.
    for (const QString& payload : {QString(), QStringLiteral("[1]"), QStringLiteral("{\"aps\":")}) {
        SCOPED_TRACE(payload.toStdString());
        const auto formatted = PushSenderService::formatPayload(payload);
        ASSERT_FALSE(formatted);
        // The error must equal the validator's own, message included, so both calls explain a bad
        // payload in the same words.
        EXPECT_EQ(formatted.error(), PushSenderService::validatePayload(payload).error());
    }
}

} // namespace
} // namespace quorvel::test
