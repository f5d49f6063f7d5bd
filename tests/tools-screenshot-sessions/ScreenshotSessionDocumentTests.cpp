/*
 * Checks how a screenshot session is read from JSON and written back, how display names are
 * cleaned, and how export names, identifier texts and error messages come out. The decoding table
 * starts from one complete document, damages or varies a fresh copy through a callback, and looks
 * at nothing but whether decoding succeeds; a separate test compares the decoded values. Writing
 * is checked by decoding, altering the session, encoding it and reading the bytes back. Both
 * tables feed parameterized suites that take their test names from the rows, so a failing row is
 * named in the output.
 */
#include "tools/screenshot-sessions/SanitizedScreenshotName.h"
#include "tools/screenshot-sessions/ScreenshotSession.h"
#include "tools/screenshot-sessions/ScreenshotSessionDocument.h"
#include "tools/screenshot-sessions/ScreenshotSessionError.h"

#include "TestSupport.h"

#include <QDateTime>
#include <QTimeZone>

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

namespace quorvel {
namespace {

using nlohmann::json;

// Upper case is the form expected back from canonicalUUIDText and from encode, so this constant
// can be compared directly even when a document held the identifier in lower case.
const QString sessionID = QStringLiteral("0D9F6C2E-5B1A-4C3D-8E7F-112233445566");
const QString captureID = QStringLiteral("A1B2C3D4-E5F6-4789-ABCD-EF0123456789");

// A complete, readable document; cases change one member at a time.
json validDocument()
{
    // The fractions .125, .25 and .5 are exact in binary, so the tests can compare these times
    // with EXPECT_EQ instead of a tolerance.
    return json::parse(R"({
      "captureMode": "automatic",
      "captureSpeed": "balanced",
      "captures": [{
        "capturedAt": 736000005.25,
        "displayName": "Login",
        "fileName": "A1B2C3D4-E5F6-4789-ABCD-EF0123456789.png",
        "id": "A1B2C3D4-E5F6-4789-ABCD-EF0123456789",
        "perceptualFingerprint": "00ff00ff00ff00ff",
        "pixelHeight": 2556,
        "pixelWidth": 1179,
        "reason": "automatic",
        "sequence": 1
      }],
      "createdAt": 736000000.125,
      "device": {"name": "iPhone 15 Pro", "udid": "UDID-1"},
      "endedAt": 736000060.5,
      "id": "0D9F6C2E-5B1A-4C3D-8E7F-112233445566",
      "schemaVersion": 1,
      "wasInterrupted": false
    })");
}

// Goes through text, so a changed document passes the real parser as well as the member checks.
// dump() throws on strings that are not valid UTF-8, so malformed bytes have to be given to decode
// directly.
std::expected<ScreenshotSession, QString> decodeJSON(const json& document)
{
    return ScreenshotSessionDocument::decode(QByteArray::fromStdString(document.dump()));
}

TEST(ScreenshotSessionDocumentTest, readsEveryFieldOfACompleteDocument)
{
    const auto session = decodeJSON(validDocument());
    // Must be an ASSERT: the lines below dereference the result, which holds no session when
    // decoding failed.
    ASSERT_TRUE(session) << session.error().toStdString();
    EXPECT_EQ(session->schemaVersion, 1);
    EXPECT_EQ(canonicalUUIDText(session->id), sessionID);
    EXPECT_EQ(session->createdAt.secondsSinceReferenceDate, 736000000.125);
    ASSERT_TRUE(session->endedAt);
    EXPECT_EQ(session->endedAt->secondsSinceReferenceDate, 736000060.5);
    // The extra parentheses keep the comma inside the braces from being taken as a separator of
    // macro arguments.
    EXPECT_EQ(session->device, (ScreenshotSessionDevice{.udid = "UDID-1", .name = "iPhone 15 Pro"}));
    EXPECT_EQ(session->captureMode, ScreenshotSessionCaptureMode::automatic);
    EXPECT_EQ(session->captureSpeed, ScreenshotSessionCaptureSpeed::balanced);
    EXPECT_FALSE(session->wasInterrupted);
    ASSERT_EQ(session->captures.size(), 1);
    const ScreenshotSessionCapture& capture = session->captures.front();
    EXPECT_EQ(canonicalUUIDText(capture.id), captureID);
    EXPECT_EQ(capture.sequence, 1);
    EXPECT_EQ(capture.capturedAt.secondsSinceReferenceDate, 736000005.25);
    EXPECT_EQ(capture.fileName, captureID + ".png");
    EXPECT_EQ(capture.pixelWidth, 1179);
    EXPECT_EQ(capture.pixelHeight, 2556);
    EXPECT_EQ(capture.displayName, QStringLiteral("Login"));
    EXPECT_EQ(capture.perceptualFingerprint, "00ff00ff00ff00ff");
    EXPECT_EQ(capture.reason, ScreenshotSessionCaptureReason::automatic);
}

// One row of the decoding table: change edits a valid document in place, and readable says whether
// decoding must still succeed. Which error comes back is not compared.
struct DecodeCase {
    const char* name;
    std::function<void(json&)> change;
    bool readable;
};

// GoogleTest finds this by argument-dependent lookup, so it has to stay in the namespace of
// DecodeCase. Without it, a failing case would be printed as raw bytes.
void PrintTo(const DecodeCase& c, std::ostream* out)
{
    *out << c.name;
}

// Returns a reference into the document, so assigning to or erasing from the result changes the
// document itself. It needs captures to be an array still.
json& firstCapture(json& document)
{
    return document["captures"][0];
}

// Names end up in test names, so they must be unique and free of spaces and punctuation. An
// optional member may be missing or null, while wasInterrupted may be neither. A whole number may
// be written as 1.0, but 1.5 is refused. 18446744073709551615 is the largest unsigned 64-bit
// value, one that a signed 64-bit integer can't hold. The name with a NUL passes its length, 7,
// since the literal would otherwise end after "a".
const DecodeCase decodeCases[] = {
    {"optionalsMissing", [](json& d) { d.erase("endedAt"), d.erase("captureSpeed"), firstCapture(d).erase("displayName"); }, true},
    {"optionalsNull", [](json& d) { d["endedAt"] = nullptr, d["captureSpeed"] = nullptr, firstCapture(d)["displayName"] = nullptr; }, true},
    {"unknownKeysIgnored", [](json& d) { d["future"] = 1, firstCapture(d)["extra"] = "x"; }, true},
    {"lowerCaseUUIDs", [](json& d) { d["id"] = "0d9f6c2e-5b1a-4c3d-8e7f-112233445566", firstCapture(d)["id"] = "a1b2c3d4-e5f6-4789-abcd-ef0123456789"; }, true},
    {"wholeNumberWrittenAsReal", [](json& d) { d["schemaVersion"] = 1.0, firstCapture(d)["pixelWidth"] = 1179.0; }, true},
    {"integerTimes", [](json& d) { d["createdAt"] = 736000000; }, true},
    {"schemaVersionNotJudged", [](json& d) { d["schemaVersion"] = 7; }, true},
    {"unknownSpeed", [](json& d) { d["captureSpeed"] = "slow"; }, false},
    {"reasonInOtherCase", [](json& d) { firstCapture(d)["reason"] = "Automatic"; }, false},
    {"modeInOtherCase", [](json& d) { d["captureMode"] = "Manual"; }, false},
    {"wasInterruptedMissing", [](json& d) { d.erase("wasInterrupted"); }, false},
    {"wasInterruptedNull", [](json& d) { d["wasInterrupted"] = nullptr; }, false},
    {"wasInterruptedAsNumber", [](json& d) { d["wasInterrupted"] = 0; }, false},
    {"captureModeMissing", [](json& d) { d.erase("captureMode"); }, false},
    {"capturesNotAnArray", [](json& d) { d["captures"] = json::object(); }, false},
    {"captureNotAnObject", [](json& d) { d["captures"][0] = "x"; }, false},
    {"createdAtAsText", [](json& d) { d["createdAt"] = "736000000"; }, false},
    {"deviceNameMissing", [](json& d) { d["device"].erase("name"); }, false},
    {"deviceNotAnObject", [](json& d) { d["device"] = "UDID-1"; }, false},
    {"idNotAUUID", [](json& d) { d["id"] = "session-1"; }, false},
    {"idWithBraces", [](json& d) { d["id"] = "{0D9F6C2E-5B1A-4C3D-8E7F-112233445566}"; }, false},
    {"captureIDMissing", [](json& d) { firstCapture(d).erase("id"); }, false},
    {"fractionalSequence", [](json& d) { firstCapture(d)["sequence"] = 1.5; }, false},
    {"fractionalSchemaVersion", [](json& d) { d["schemaVersion"] = 0.5; }, false},
    {"integerBeyond64Bits", [](json& d) { firstCapture(d)["pixelWidth"] = 18446744073709551615ull; }, false},
    {"fingerprintMissing", [](json& d) { firstCapture(d).erase("perceptualFingerprint"); }, false},
    {"displayNameAsNumber", [](json& d) { firstCapture(d)["displayName"] = 3; }, false},
    // The file name is joined to the captures folder: anything but one plain name is refused.
    {"fileNameEmpty", [](json& d) { firstCapture(d)["fileName"] = ""; }, false},
    {"fileNameDot", [](json& d) { firstCapture(d)["fileName"] = "."; }, false},
    {"fileNameDotDot", [](json& d) { firstCapture(d)["fileName"] = ".."; }, false},
    {"fileNameWithSlash", [](json& d) { firstCapture(d)["fileName"] = "../../escape.png"; }, false},
    {"fileNameWithNUL", [](json& d) { firstCapture(d)["fileName"] = std::string("a\0b.png", 7); }, false},
};

class ScreenshotSessionDecoding : public ::testing::TestWithParam<DecodeCase> { };

TEST_P(ScreenshotSessionDecoding, isStrictAboutEveryMember)
{
    // Built anew for each case, so an edit can't leak into the next one.
    json document = validDocument();
    GetParam().change(document);
    const auto session = decodeJSON(document);
    // The error is read only when there is no value; asking a successful result for its error
    // would be undefined.
    EXPECT_EQ(session.has_value(), GetParam().readable) << (session ? "" : session.error().toStdString());
}

INSTANTIATE_TEST_SUITE_P(Members, ScreenshotSessionDecoding, ::testing::ValuesIn(decodeCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(ScreenshotSessionDocumentTest, bytesThatAreNoJSONObjectAreUnreadable)
{
    // In turn: no bytes, an array, an unclosed object, a bare string, and an object whose text
    // holds 0xFF, a byte that never occurs in UTF-8.
    for (const QByteArray& bytes : {QByteArray(), QByteArray("[]"), QByteArray("{"), QByteArray("\"x\""),
                                   QByteArray("{\"id\":\"\xff\"}")})
        EXPECT_FALSE(ScreenshotSessionDocument::decode(bytes)) << bytes.toStdString();
    // A time beyond what a double holds is no time.
    QByteArray huge = QByteArray::fromStdString(validDocument().dump());
    // The edit is made in the text because a json number can't carry 1e400: a double ends near
    // 1.8e308. It relies on dump() writing the time exactly as 736000000.125; otherwise nothing
    // would be replaced and the document would stay readable.
    huge.replace("736000000.125", "1e400");
    EXPECT_FALSE(ScreenshotSessionDocument::decode(huge));
}

TEST(ScreenshotSessionDocumentTest, writesSortedIndentedMembersAndLeavesAbsentOptionalsOut)
{
    auto session = decodeJSON(validDocument());
    ASSERT_TRUE(session);
    // These are the three optionals that the valid document fills in; emptying them after decoding
    // shows what encode does with absent values.
    session->endedAt.reset();
    session->captureSpeed.reset();
    session->captures.front().displayName.reset();
    const QByteArray written = ScreenshotSessionDocument::encode(*session);
    EXPECT_FALSE(written.contains("endedAt"));
    EXPECT_FALSE(written.contains("captureSpeed"));
    EXPECT_FALSE(written.contains("displayName"));
    // Rules out the other way of writing an absent value, which decode would accept just as well.
    EXPECT_FALSE(written.contains("null"));
    // Checks order and two-space indentation at once. The two members are neighbours only because
    // captureSpeed was reset: it sorts between them, as "M" comes before "S" and "S" before "s".
    EXPECT_TRUE(written.contains("\n  \"captureMode\": \"automatic\",\n  \"captures\": ["));
    EXPECT_TRUE(written.contains(("\"id\": \"" + sessionID + "\"").toUtf8()));
    // Read back, it is the same session to the last bit of its times.
    const auto again = ScreenshotSessionDocument::decode(written);
    ASSERT_TRUE(again);
    EXPECT_EQ(*again, *session);
}

TEST(ScreenshotSessionDocumentTest, unknownKeysDisappearWhenWrittenAgainAndUUIDsComeBackUpperCase)
{
    json document = validDocument();
    document["future"] = "x";
    document["id"] = "0d9f6c2e-5b1a-4c3d-8e7f-112233445566";
    const auto session = decodeJSON(document);
    ASSERT_TRUE(session);
    const QByteArray written = ScreenshotSessionDocument::encode(*session);
    // The session has no place for members it doesn't know, so decoding drops them and a rewrite
    // loses them.
    EXPECT_FALSE(written.contains("future"));
    // The capture's identifier and file name use another UUID, so this text can come only from the
    // session's id.
    EXPECT_TRUE(written.contains(sessionID.toUtf8()));
}

TEST(ScreenshotSessionTest, nextSequenceFollowsTheLargestNumber)
{
    ScreenshotSession session;
    EXPECT_EQ(session.nextSequence(), 1);
    for (int sequence : {1, 2, 3}) {
        ScreenshotSessionCapture capture;
        capture.sequence = sequence;
        session.captures.append(capture);
    }
    EXPECT_EQ(session.nextSequence(), 4);
    session.captures.removeLast();
    EXPECT_EQ(session.nextSequence(), 3); // a number freed at the end is taken again
    // Leaves 2 alone in the list. The answer stays 3, the largest number plus one; counting the
    // captures would give 2 and repeat a number in use.
    session.captures.removeFirst();
    EXPECT_EQ(session.nextSequence(), 3);
}

// One row of the name table; an expected value of nullopt means that nothing usable is left of the
// input.
struct NameCase {
    const char* name;
    QString input;
    std::optional<QString> expected;
};

void PrintTo(const NameCase& c, std::ostream* out)
{
    *out << c.name;
}

// Outer spaces, an extension in any case and leading dots go; separators and control characters
// become hyphens. Trimming doesn't take those hyphens away: a paragraph separator at the end
// leaves "a-b-", while an ideographic space there vanishes. A result made of nothing but hyphens
// counts as no name. The cut is at 120 characters, so 130 letters lose ten, and the 121 flags lose
// one whole flag although each takes four UTF-16 units.
const NameCase nameCases[] = {
    {"extensionInAnyCase", "  Login.PNG  ", "Login"},
    {"spaceBeforeExtension", "Home screen .png", "Home screen"},
    {"leadingDots", "...hidden", "hidden"},
    {"separators", "a/b:c\\d", "a-b-c-d"},
    {"lineBreak", "one\ntwo", "one-two"},
    {"tabAndNextLine", QStringLiteral("a\tb") + QChar(0x85) + "c", "a-b-c"},
    {"lineAndParagraphSeparators", QStringLiteral("a") + QChar(0x2028) + "b" + QChar(0x2029), "a-b-"},
    {"threeHyphens", "---", std::nullopt},
    {"hyphenBetweenSpaces", " - ", std::nullopt},
    {"threeDots", "...", std::nullopt},
    {"extensionAlone", ".png", std::nullopt},
    {"empty", "", std::nullopt},
    {"onlyColons", ":::", std::nullopt},
    {"noBreakSpacesTrimmed", QChar(0xA0) + QStringLiteral("x") + QChar(0x3000), "x"},
    {"longNameCut", QString(130, u'a'), QString(120, u'a')},
    // U+200D is a format character: each joiner becomes "-".
    {"emojiJoiners",
     QString::fromUtf8("\xF0\x9F\x91\xA8\xE2\x80\x8D\xF0\x9F\x91\xA9\xE2\x80\x8D\xF0\x9F\x91\xA7"),
     QString::fromUtf8("\xF0\x9F\x91\xA8-\xF0\x9F\x91\xA9-\xF0\x9F\x91\xA7")},
    // Characters, not code units: 120 flags stay whole.
    {"cutCountsCharacters", QString::fromUtf8("\xF0\x9F\x87\xAB\xF0\x9F\x87\xB7").repeated(121),
     QString::fromUtf8("\xF0\x9F\x87\xAB\xF0\x9F\x87\xB7").repeated(120)},
};

class SanitizedScreenshotNames : public ::testing::TestWithParam<NameCase> { };

TEST_P(SanitizedScreenshotNames, giveAUsableNameOrNone)
{
    EXPECT_EQ(sanitizedScreenshotName(GetParam().input), GetParam().expected);
}

INSTANTIATE_TEST_SUITE_P(Names, SanitizedScreenshotNames, ::testing::ValuesIn(nameCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(ScreenshotSessionTest, exportNamesUseTheSanitizedNamesAndTheLocalCreationTime)
{
    ScreenshotSession session;
    session.device.name = QStringLiteral("iPhone 15 Pro");
    // The time is given in the machine's own zone because the folder name shows local time; with a
    // fixed zone the expected text would hold on some machines only.
    session.createdAt = SessionDate::fromDateTime(QDateTime(QDate(2024, 5, 1), QTime(14, 3, 7), QTimeZone::systemTimeZone()));
    EXPECT_EQ(session.exportFolderName(), "Screenshot Session - iPhone 15 Pro - 2024-05-01 14.03.07");
    // Cleaning "::" leaves no usable name, so the fixed word "Simulator" takes the device's place.
    session.device.name = QStringLiteral("::");
    EXPECT_EQ(session.exportFolderName(), "Screenshot Session - Simulator - 2024-05-01 14.03.07");

    ScreenshotSessionCapture capture;
    // The argument is a position counted from zero, and the name shows it plus one, padded to at
    // least three digits: 9 gives 010, and 999 gives 1000 without being cut.
    EXPECT_EQ(capture.exportFileName(0), "001.png");
    EXPECT_EQ(capture.exportFileName(2), "003.png");
    EXPECT_EQ(capture.exportFileName(9), "010.png");
    EXPECT_EQ(capture.exportFileName(999), "1000.png");
    capture.displayName = QStringLiteral("Checkout");
    EXPECT_EQ(capture.exportFileName(4), "Checkout.png");
    // A display name that cleans to nothing is treated like a missing one, so position 4 gives 005
    // again.
    capture.displayName = QStringLiteral(" - ");
    EXPECT_EQ(capture.exportFileName(4), "005.png");
}

TEST(ScreenshotSessionTest, rawValuesAndUUIDTextAreExact)
{
    EXPECT_EQ(captureSpeedFromRawValue("careful"), ScreenshotSessionCaptureSpeed::careful);
    // Raw values are matched by case, unlike UUID texts, which are accepted in lower case below.
    EXPECT_FALSE(captureSpeedFromRawValue("Careful"));
    EXPECT_EQ(rawValue(ScreenshotSessionCaptureMode::manual), "manual");
    EXPECT_TRUE(uuidFromCanonicalText(sessionID.toLower()));
    // In turn: empty, without hyphens, with a G that is no hex digit, with an underscore for the
    // last hyphen, and one digit too long.
    for (const char* text : {"", "0D9F6C2E5B1A4C3D8E7F112233445566", "0D9F6C2E-5B1A-4C3D-8E7F-11223344556G",
                             "0D9F6C2E-5B1A-4C3D-8E7F_112233445566", "0D9F6C2E-5B1A-4C3D-8E7F-1122334455667"})
        EXPECT_FALSE(uuidFromCanonicalText(QString::fromLatin1(text))) << text;
}

TEST(ScreenshotSessionErrorTest, messagesAreTheUsersSentences)
{
    EXPECT_EQ(ScreenshotSessionError(ScreenshotSessionError::ExportFailed{.exported = 1, .total = 3}).message(),
              "Exported 1 of 3 screenshots. The rest couldn't be copied.");
    EXPECT_EQ(ScreenshotSessionError(ScreenshotSessionError::CaptureLimitReached{}).message(),
              "This session reached its limit of 300 screenshots.");
    EXPECT_EQ(ScreenshotSessionError(ScreenshotSessionError::StorageUnavailable{}).message(),
              "Quorvel couldn't save the session's screenshots.");
    // Equality takes in the counts, not just the kind of error: 1 of 3 differs from 2 of 3.
    EXPECT_NE(ScreenshotSessionError(ScreenshotSessionError::ExportFailed{.exported = 1, .total = 3}),
              ScreenshotSessionError(ScreenshotSessionError::ExportFailed{.exported = 2, .total = 3}));
}

} // namespace
} // namespace quorvel
