// The profile model: the rules every field keeps, its copies, the fields of a new profile and
// the JSON form inside the stored document.

#include "TestSupport.h"

#include "tools/quick-input/QuickInputProfile.h"
#include "platform/UUIDText.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

namespace quorvel {
namespace {

using Kind = QuickInputFieldKind;

// One fixed id serves these cases, so whole JSON strings can be compared. The toJSON expectations
// and the lower-case row spell it out, so a new id means changing those strings too.
const QUuid fieldID = QUuid::fromString(QStringLiteral("6F9619FF-8B86-D011-B42D-00C04FC964FF"));

// What the getters must return once the field's rules have run. The tables fill it by position, so
// member order matters, and std::nullopt means holding nothing, which differs from an empty
// string.
struct Expected {
    QString label;
    bool isSecret;
    bool savesValue;
    std::optional<QString> plainValue;
    std::optional<QString> secretAccount;
};

void expectField(const QuickInputField& field, const Expected& expected)
{
    EXPECT_EQ(field.label(), expected.label);
    EXPECT_EQ(field.isSecret(), expected.isSecret);
    EXPECT_EQ(field.savesValue(), expected.savesValue);
    EXPECT_EQ(field.plainValue(), expected.plainValue);
    EXPECT_EQ(field.secretAccount(), expected.secretAccount);
}

// Each row hands over raw members, some of them contradictory, and compares what the field keeps.
// A plain value survives only in a plain field that saves, an account only in a secret field that
// saves.
TEST(QuickInputFieldTest, ConstructionKeepsTheFourRules)
{
    struct Row {
        const char* name;
        QuickInputField::Members members;
        Expected expected;
    };
    // In the username row both "v" and "acct" go in: isSecret drops the value and keeps the
    // account. The phone row gives the same two with savesValue off and loses both.
    const std::vector<Row> rows{
        {"label trimmed to its words",
         {.kind = Kind::email, .label = QStringLiteral(" Work email \n"), .plainValue = QStringLiteral("a@b.c")},
         {QStringLiteral("Work email"), false, true, QStringLiteral("a@b.c"), std::nullopt}},
        {"blank label is the title", {.kind = Kind::otp, .label = QStringLiteral("  \n\t ")},
         {QStringLiteral("OTP"), false, true, std::nullopt, std::nullopt}},
        {"password is always secret",
         {.kind = Kind::password, .isSecret = false, .plainValue = QStringLiteral("hunter2")},
         {QStringLiteral("Password"), true, true, std::nullopt, std::nullopt}},
        {"plain field drops an account",
         {.kind = Kind::custom, .plainValue = QStringLiteral("v"), .secretAccount = QStringLiteral("acct")},
         {QStringLiteral("Custom"), false, true, QStringLiteral("v"), std::nullopt}},
        {"secret field keeps its account only",
         {.kind = Kind::username, .isSecret = true, .plainValue = QStringLiteral("v"),
          .secretAccount = QStringLiteral("acct")},
         {QStringLiteral("Username"), true, true, std::nullopt, QStringLiteral("acct")}},
        {"unsaved field holds neither",
         {.kind = Kind::phone, .isSecret = false, .savesValue = false, .plainValue = QStringLiteral("v"),
          .secretAccount = QStringLiteral("acct")},
         {QStringLiteral("Phone"), false, false, std::nullopt, std::nullopt}},
        {"unsaved secret holds neither",
         {.kind = Kind::password, .savesValue = false, .secretAccount = QStringLiteral("acct")},
         {QStringLiteral("Password"), true, false, std::nullopt, std::nullopt}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        QuickInputField::Members members = row.members;
        members.id = fieldID;
        expectField(QuickInputField(members), row.expected);
    }
}

TEST(QuickInputFieldTest, CopiesApplyTheRulesAndDroppedValuesStayDropped)
{
    const QuickInputField plain({.id = fieldID, .kind = Kind::email, .plainValue = QStringLiteral("a@b.c")});

    const QuickInputField secret = plain.updating(true, true);
    expectField(secret, {QStringLiteral("Email"), true, true, std::nullopt, std::nullopt});
    EXPECT_EQ(secret.updating(false, true).plainValue(), std::nullopt) << "the value does not come back";
    EXPECT_EQ(secret.id(), fieldID);

    // Only a field that is secret and saves takes an account: secret does, plain does not, and
    // switching saving off loses it again.
    const QuickInputField withAccount = secret.updatingSecretAccount(QStringLiteral("P/F"));
    EXPECT_EQ(withAccount.secretAccount(), QStringLiteral("P/F"));
    EXPECT_EQ(withAccount.updating(true, false).secretAccount(), std::nullopt) << "not saved: no account";
    // Expects an optional that holds an empty string, so it would fail on std::nullopt. A plain
    // value is treated the other way: there an empty string becomes no value.
    EXPECT_EQ(secret.updatingSecretAccount(QString()).secretAccount(), QString()) << "kept as given, even empty";
    EXPECT_EQ(plain.updatingSecretAccount(QStringLiteral("P/F")).secretAccount(), std::nullopt);

    EXPECT_EQ(plain.updatingPlainValue(QString()).plainValue(), std::nullopt) << "empty means no value";
    EXPECT_EQ(plain.updatingPlainValue(std::nullopt).plainValue(), std::nullopt);
    EXPECT_EQ(plain.updatingPlainValue(QStringLiteral("  ")).plainValue(), QStringLiteral("  ")) << "not trimmed";
    EXPECT_EQ(secret.updatingPlainValue(QStringLiteral("x")).plainValue(), std::nullopt);
    EXPECT_EQ(plain.updating(false, false).updatingPlainValue(QStringLiteral("x")).plainValue(), std::nullopt);

    // A password stays secret whatever a copy asks.
    const QuickInputField password({.id = fieldID, .kind = Kind::password});
    EXPECT_TRUE(password.updating(false, true).isSecret());

    // An edited label is kept as typed until the next copy tidies it.
    const QuickInputField edited = plain.withEditedLabel(QStringLiteral(" Home "));
    // Trimming at every edit would eat the space after "Work" before the next word could be typed,
    // so the label must come back untouched.
    EXPECT_EQ(edited.label(), QStringLiteral(" Home "));
    EXPECT_EQ(edited.updatingPlainValue(QStringLiteral("x")).label(), QStringLiteral("Home"));
    EXPECT_EQ(plain.withEditedLabel(QStringLiteral(" ")).updating(false, true).label(), QStringLiteral("Email"));
}

TEST(QuickInputFieldTest, NewProfilesHaveTheFiveDefaultFields)
{
    const QList<QuickInputField> fields = QuickInputField::defaultFields();
    // Must stop the test on a mismatch, because the loop runs over fields and indexes expected
    // with the same number; a sixth field would read past the end of the table.
    ASSERT_EQ(fields.size(), 5);
    const std::vector<std::tuple<Kind, QString, bool, bool>> expected{
        {Kind::email, QStringLiteral("Email"), false, true},
        {Kind::username, QStringLiteral("Username"), false, true},
        {Kind::password, QStringLiteral("Password"), true, true},
        {Kind::phone, QStringLiteral("Phone"), false, true},
        {Kind::otp, QStringLiteral("OTP"), false, false},
    };
    QSet<QUuid> ids;
    for (qsizetype i = 0; i < fields.size(); ++i) {
        const auto& [kind, label, isSecret, savesValue] = expected[std::size_t(i)];
        EXPECT_EQ(fields[i].kind(), kind);
        expectField(fields[i], {label, isSecret, savesValue, std::nullopt, std::nullopt});
        ids.insert(fields[i].id());
    }
    EXPECT_EQ(ids.size(), 5) << "every field gets its own id";
    // A second call must make fresh ids. The view model keeps session values by field id, so two
    // profiles with the same ids would share them.
    EXPECT_NE(QuickInputField::defaultFields().first().id(), fields.first().id());
}

TEST(QuickInputFieldKindTest, RawValuesTitlesAndSymbols)
{
    QStringList raw, titles, symbols;
    // The three lists are compared in order, so the order of allQuickInputFieldKinds is tested as
    // well, and a new kind needs an entry in each list.
    for (Kind kind : allQuickInputFieldKinds) {
        raw << rawValue(kind);
        titles << title(kind);
        symbols << symbolName(kind);
        EXPECT_EQ(quickInputFieldKindFromRawValue(rawValue(kind)), kind);
    }
    EXPECT_EQ(raw, QStringList({"email", "username", "password", "phone", "otp", "custom"}));
    EXPECT_EQ(titles, QStringList({"Email", "Username", "Password", "Phone", "OTP", "Custom"}));
    EXPECT_EQ(symbols, QStringList({"envelope", "person", "key", "phone", "number", "text.cursor"}));
    // The lookup is exact: "Email" is the title, not the raw value "email", and an unknown word
    // gives no kind instead of falling back to custom.
    EXPECT_EQ(quickInputFieldKindFromRawValue(QStringLiteral("Email")), std::nullopt);
    EXPECT_EQ(quickInputFieldKindFromRawValue(QStringLiteral("pin")), std::nullopt);
}

// Only id and kind are required. Other members may be missing or null and then take a default, but
// a wrong type makes the whole field unreadable. The construction rules still apply, so a password
// stored as plain comes back secret.
TEST(QuickInputFieldTest, ReadsStoredFieldsWithTheirDefaultsAndRules)
{
    struct Row {
        const char* name;
        const char* json;
        std::optional<Expected> expected; // none: unreadable
    };
    // The default of savesValue depends on the kind: with only id and kind present, an OTP does
    // not save and an email does. The id must have its hyphens and no braces, in either case of
    // letters.
    const std::vector<Row> rows{
        {"only id and otp", R"({"id":"%1","kind":"otp"})",
         Expected{QStringLiteral("OTP"), false, false, std::nullopt, std::nullopt}},
        {"only id and email saves its value", R"({"id":"%1","kind":"email"})",
         Expected{QStringLiteral("Email"), false, true, std::nullopt, std::nullopt}},
        {"password stored as plain", R"({"id":"%1","kind":"password","isSecret":false,"plainValue":"hunter2"})",
         Expected{QStringLiteral("Password"), true, true, std::nullopt, std::nullopt}},
        {"blank label", R"({"id":"%1","kind":"phone","label":"  \n"})",
         Expected{QStringLiteral("Phone"), false, true, std::nullopt, std::nullopt}},
        {"unsaved with a stored value", R"({"id":"%1","kind":"custom","savesValue":false,"plainValue":"v"})",
         Expected{QStringLiteral("Custom"), false, false, std::nullopt, std::nullopt}},
        {"null members count as missing", R"({"id":"%1","kind":"username","label":null,"isSecret":null})",
         Expected{QStringLiteral("Username"), false, true, std::nullopt, std::nullopt}},
        {"every member",
         R"({"id":"%1","kind":"custom","label":"PIN","isSecret":true,"savesValue":true,"secretAccount":"P/F"})",
         Expected{QStringLiteral("PIN"), true, true, std::nullopt, QStringLiteral("P/F")}},
        {"lower-case id", R"({"id":"6f9619ff-8b86-d011-b42d-00c04fc964ff","kind":"otp"})",
         Expected{QStringLiteral("OTP"), false, false, std::nullopt, std::nullopt}},
        {"missing kind", R"({"id":"%1"})", std::nullopt},
        {"unknown kind", R"({"id":"%1","kind":"pin"})", std::nullopt},
        {"missing id", R"({"kind":"email"})", std::nullopt},
        {"id not a UUID", R"({"id":"6F9619FF8B86D011B42D00C04FC964FF","kind":"email"})", std::nullopt},
        {"id in braces", R"({"id":"{%1}","kind":"email"})", std::nullopt},
        {"flag of the wrong type", R"({"id":"%1","kind":"email","isSecret":"yes"})", std::nullopt},
        {"value of the wrong type", R"({"id":"%1","kind":"email","plainValue":3})", std::nullopt},
        {"not an object", R"(["%1","email"])", std::nullopt},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        const std::string text = QString::fromUtf8(row.json).arg(uuidText(fieldID)).toStdString();
        // nlohmann::json::parse throws on malformed text, so each row has to be valid JSON; what
        // is tested is the shape of the field, not the syntax.
        const std::optional<QuickInputField> field = QuickInputField::fromJSON(nlohmann::json::parse(text));
        ASSERT_EQ(field.has_value(), row.expected.has_value());
        if (field) {
            EXPECT_EQ(field->id(), fieldID);
            expectField(*field, *row.expected);
        }
    }
}

TEST(QuickInputFieldTest, WritesOnlyTheValuesItHoldsAndReadsBackEqual)
{
    const QuickInputField bare({.id = fieldID, .kind = Kind::otp, .savesValue = false});
    // Compares the text itself, so the order of the members counts as well as their names.
    // plainValue and secretAccount are left out when there is none, not written as null.
    EXPECT_EQ(bare.toJSON().dump(),
              R"({"id":"6F9619FF-8B86-D011-B42D-00C04FC964FF","kind":"otp","label":"OTP","isSecret":false,"savesValue":false})");
    const QuickInputField secret({.id = fieldID, .kind = Kind::password, .secretAccount = QStringLiteral("P/F")});
    EXPECT_EQ(secret.toJSON().dump(),
              R"({"id":"6F9619FF-8B86-D011-B42D-00C04FC964FF","kind":"password","label":"Password","isSecret":true,"savesValue":true,"secretAccount":"P/F"})");
    // The third field brings letters outside ASCII and a value with a leading space and a trailing
    // newline, all of which must survive unchanged.
    for (const QuickInputField& field :
         {bare, secret,
          QuickInputField({.id = fieldID, .kind = Kind::email, .label = QStringLiteral("Grüße \u2014 ✉"),
                           .plainValue = QStringLiteral(" a@b.c\n")})}) {
        // Parsing into nlohmann::json sorts the keys by name, so this also shows that reading does
        // not depend on the order in which they were written.
        const nlohmann::json reread = nlohmann::json::parse(field.toJSON().dump());
        EXPECT_EQ(QuickInputField::fromJSON(reread), field);
    }
}

TEST(QuickInputProfileTest, FindsTheFirstFieldOfAKindAndReadsWholeProfilesOnly)
{
    const QuickInputField first({.id = QUuid::createUuid(), .kind = Kind::email, .label = QStringLiteral("Work")});
    const QuickInputField second({.id = QUuid::createUuid(), .kind = Kind::email, .label = QStringLiteral("Home")});
    // The profile does not tidy its own name; trimming happens when a draft is saved. The round
    // trip below must therefore keep both outer blanks.
    const QuickInputProfile profile{QUuid::createUuid(), QStringLiteral(" Name kept as typed "), {first, second}};
    ASSERT_NE(profile.fieldOfKind(Kind::email), nullptr);
    EXPECT_EQ(profile.fieldOfKind(Kind::email)->label(), QStringLiteral("Work"));
    EXPECT_EQ(profile.fieldOfKind(Kind::otp), nullptr);
    EXPECT_EQ(profile.fieldWithID(second.id())->label(), QStringLiteral("Home"));

    EXPECT_EQ(QuickInputProfile::fromJSON(nlohmann::json::parse(profile.toJSON().dump())), profile);

    nlohmann::json broken = nlohmann::json::parse(profile.toJSON().dump());
    broken["fields"][1]["kind"] = "pin";
    EXPECT_EQ(QuickInputProfile::fromJSON(broken), std::nullopt) << "one bad field spoils the profile";
    for (const char* key : {"id", "name", "fields"}) {
        SCOPED_TRACE(key);
        // Starts from a full document each time round, so exactly one member is missing.
        nlohmann::json missing = nlohmann::json::parse(profile.toJSON().dump());
        missing.erase(key);
        EXPECT_EQ(QuickInputProfile::fromJSON(missing), std::nullopt);
    }
}

} // namespace
} // namespace quorvel
