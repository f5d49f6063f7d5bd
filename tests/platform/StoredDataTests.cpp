// The shared stores of lists in settings and of JSON files, the reference date and UUID texts.
#include "platform/JSONFileStore.h"
#include "platform/PlatformLog.h"
#include "platform/ReferenceDate.h"
#include "platform/SettingsListStore.h"
#include "platform/UUIDText.h"
#include "platform/UserDefaults.h"

#include "LogCapture.h"
#include "TestSupport.h"

#include <QTimeZone>

#include <cerrno>
#include <cstring>
#include <functional>

#include <gtest/gtest.h>

using namespace quorvel;
using quorvel::test::TempDir;

namespace {

// A list of numbers; anything else in it is an entry that cannot be read.
SettingsListStore<QList<double>> numbers(UserDefaults* defaults, UnreadableSetting rule)
{
    return {defaults, QStringLiteral("Numbers"),
            [](const nlohmann::json& document) {
                return decodeJSONArray<double>(document, [](const nlohmann::json& element) {
                    return element.is_number() ? std::optional(element.get<double>()) : std::nullopt;
                });
            },
            rule, &platformLog};
}

struct UnreadableRuleCase {
    const char* name;
    UnreadableSetting rule;
    bool keptAfterRead;
    bool keptAfterWrite;
};

class UnreadableSettings : public ::testing::TestWithParam<UnreadableRuleCase> {
protected:
    TempDir dir;
    UserDefaults defaults{dir.filePath("Quorvel.plist")};
};

TEST_P(UnreadableSettings, ReadAsNothingAndAreKeptOnceAsTheRuleSays)
{
    const auto list = numbers(&defaults, GetParam().rule);
    ASSERT_TRUE(defaults.setData("Numbers", "{\"one\": 1}"));
    EXPECT_EQ(list.load(), std::nullopt);
    EXPECT_EQ(defaults.contains("Numbers.unreadable"), GetParam().keptAfterRead);

    ASSERT_TRUE(list.save(nlohmann::json::array({1, 2})));
    EXPECT_EQ(list.load(), QList<double>({1, 2}));
    EXPECT_EQ(defaults.contains("Numbers.unreadable"), GetParam().keptAfterWrite);
    if (GetParam().keptAfterWrite) {
        EXPECT_EQ(defaults.data("Numbers.unreadable").value(), QByteArray("{\"one\": 1}"));
    }

    // A later unreadable value never replaces the copy: it is kept beside it, once.
    ASSERT_TRUE(defaults.setString("Numbers", "not data"));
    EXPECT_EQ(list.load(), std::nullopt);
    EXPECT_EQ(list.load(), std::nullopt);
    list.remove();
    EXPECT_FALSE(defaults.contains("Numbers"));
    if (GetParam().keptAfterWrite) {
        EXPECT_EQ(defaults.data("Numbers.unreadable").value(), QByteArray("{\"one\": 1}"));
        EXPECT_EQ(defaults.object("Numbers.unreadable-2"), PlistValue(QStringLiteral("not data")));
    }
    EXPECT_FALSE(defaults.contains("Numbers.unreadable-3"));
}

// Entries that cannot be read cost only themselves. Under either rule that keeps unreadable values,
// the read that leaves them out copies the value aside and tells how many it set aside, once.
TEST_P(UnreadableSettings, ListsKeepTheEntriesTheyCanReadAndSetTheRestAsideOnce)
{
    const auto list = numbers(&defaults, GetParam().rule);
    const QByteArray stored = "[1, \"two\", 3, null]";
    ASSERT_TRUE(defaults.setData("Numbers", stored));
    const bool keeps = GetParam().keptAfterWrite;
    const auto first = list.read();
    EXPECT_EQ(first.value, QList<double>({1, 3}));
    EXPECT_EQ(first.setAside, keeps ? 2 : 0);
    EXPECT_EQ(defaults.data("Numbers.unreadable").value(), keeps ? std::optional<QByteArray>(stored) : std::nullopt);
    const auto again = list.read();
    EXPECT_EQ(again.value, QList<double>({1, 3}));
    EXPECT_EQ(again.setAside, 0) << "said once";
    EXPECT_EQ(defaults.data("Numbers").value(), stored) << "reading rewrites nothing";

    ASSERT_TRUE(list.save(nlohmann::json::array({1, 3, 4})));
    EXPECT_EQ(list.load(), QList<double>({1, 3, 4}));
    EXPECT_EQ(defaults.data("Numbers.unreadable").value(), keeps ? std::optional<QByteArray>(stored) : std::nullopt);

    // A later bad entry is added to what is kept already, and told once; one kept already is not.
    ASSERT_TRUE(defaults.setData("Numbers", "[5, \"six\", \"two\"]"));
    EXPECT_EQ(list.read().setAside, keeps ? 1 : 0);
    EXPECT_EQ(list.read().setAside, 0);
    EXPECT_EQ(list.load(), QList<double>({5}));
    const QByteArray added = "[1,\"two\",3,null,\"six\"]";
    EXPECT_EQ(defaults.data("Numbers.unreadable").value(), keeps ? std::optional<QByteArray>(added) : std::nullopt);

    // So is one that only the save replacing it meets.
    ASSERT_TRUE(defaults.setData("Numbers", "[7, {\"eight\": 8}]"));
    ASSERT_TRUE(list.save(nlohmann::json::array({7})));
    const QByteArray saved = "[1,\"two\",3,null,\"six\",{\"eight\":8}]";
    EXPECT_EQ(defaults.data("Numbers.unreadable").value(), keeps ? std::optional<QByteArray>(saved) : std::nullopt);
    EXPECT_FALSE(defaults.contains("Numbers.unreadable-2"));
}

// A copy set aside that cannot be read itself is kept as it is; what comes later goes beside it.
TEST_P(UnreadableSettings, ACopyThatCannotBeReadStaysAsItIsBesideTheNewOne)
{
    if (GetParam().rule == UnreadableSetting::replacedByNextWrite)
        GTEST_SKIP() << "nothing is kept";
    const auto list = numbers(&defaults, GetParam().rule);
    ASSERT_TRUE(defaults.setString("Numbers.unreadable", "[not, json"));
    const QByteArray stored = "[1, \"two\"]";
    ASSERT_TRUE(defaults.setData("Numbers", stored));
    ASSERT_TRUE(list.save(nlohmann::json::array({1})));
    EXPECT_EQ(defaults.object("Numbers.unreadable"), PlistValue(QStringLiteral("[not, json")));
    EXPECT_EQ(defaults.data("Numbers.unreadable-2").value(), stored);
    // The readable copy beside it takes the entries that come later.
    ASSERT_TRUE(defaults.setData("Numbers", "[1, null]"));
    EXPECT_EQ(list.read().setAside, 1);
    EXPECT_EQ(defaults.data("Numbers.unreadable-2").value(), QByteArray("[1,\"two\",null]"));
    EXPECT_FALSE(defaults.contains("Numbers.unreadable-3"));
}

// The log line of a read that sets entries aside names the copy they went to, wherever that is.
TEST(SetAsideLog, NamesTheCopyTheEntriesWentTo)
{
    const struct {
        const char* name;
        // Copies kept before the read: key and stored value.
        std::vector<std::pair<QString, PlistValue>> before;
        QString written;
    } cases[] = {
        {"nothing kept before", {}, "Numbers.unreadable"},
        {"a first copy that is no list",
         {{"Numbers.unreadable", PlistValue(QStringLiteral("[not, json"))}},
         "Numbers.unreadable-2"},
        {"a readable list beside a copy that is none",
         {{"Numbers.unreadable", PlistValue(QStringLiteral("[not, json"))},
          {"Numbers.unreadable-2", PlistValue(QByteArray("[\"two\"]"))}},
         "Numbers.unreadable-2"},
        {"a readable first copy, another beside it",
         {{"Numbers.unreadable", PlistValue(QByteArray("[\"two\"]"))},
          {"Numbers.unreadable-2", PlistValue(QStringLiteral("[not, json"))}},
         "Numbers.unreadable"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TempDir dir;
        UserDefaults defaults(dir.filePath("Quorvel.plist"));
        for (const auto& [key, value] : c.before)
            ASSERT_TRUE(defaults.setObject(key, value));
        ASSERT_TRUE(defaults.setData("Numbers", "[1, null]"));
        const quorvel::test::LogCapture log(platformLog().categoryName());
        EXPECT_EQ(numbers(&defaults, UnreadableSetting::keptWhenRead).read().setAside, 1);
        EXPECT_TRUE(defaults.data(c.written).value_or(std::nullopt).value_or(QByteArray()).contains("null"))
            << "the entry was kept there";
        const QStringList lines = log.messages().filter(QStringLiteral("cannot be read"));
        ASSERT_EQ(lines.size(), 1) << log.all().toStdString();
        EXPECT_TRUE(lines[0].endsWith(u' ' + c.written)) << lines[0].toStdString();
    }
}

INSTANTIATE_TEST_SUITE_P(Rules, UnreadableSettings,
                         ::testing::Values(UnreadableRuleCase{"replaced", UnreadableSetting::replacedByNextWrite, false, false},
                                           UnreadableRuleCase{"keptBeforeWrite", UnreadableSetting::keptBeforeWrite, false, true},
                                           UnreadableRuleCase{"keptWhenRead", UnreadableSetting::keptWhenRead, true, true}),
                         [](const auto& info) { return std::string(info.param.name); });

// A disk that fills up during a write gives a short write first, and the cause only with the write
// after it. Every store names that cause where its failure is shown or logged, and keeps its file.
TEST(StoreWrites, ACutShortWriteNamesItsCause)
{
    const nlohmann::json small = nlohmann::json::array({1});
    const nlohmann::json large(std::vector<int>(2000, 7));
    const struct {
        const char* name;
        // Writes the store at `path`, small or far larger than the limit lets through; what it says
        // of a failure.
        std::function<QString(const QString& path, const nlohmann::json& document)> write;
    } cases[] = {
        {"user defaults",
         [](const QString& path, const nlohmann::json& document) {
             UserDefaults defaults(path);
             (void)defaults.setData("Padding", QByteArray::fromStdString(document.dump()));
             return defaults.unsavedError() ? defaults.unsavedError()->message() : QString(); // as the panels show it
         }},
        {"a list in settings",
         [](const QString& path, const nlohmann::json& document) {
             UserDefaults defaults(path);
             const auto written = numbers(&defaults, UnreadableSetting::keptBeforeWrite).save(document);
             return written ? QString() : written.error().message();
         }},
        {"a JSON file store",
         [](const QString& path, const nlohmann::json& document) {
             const quorvel::test::LogCapture log(platformLog().categoryName());
             JSONFileStore store(path, QStringLiteral("Store"), &platformLog);
             const bool written = bool(store.write(document));
             const QStringList lines = log.messages().filter(QStringLiteral("could not be changed"));
             return written ? QString() : lines.isEmpty() ? log.all() : lines.first();
         }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TempDir dir;
        const QString path = dir.filePath("store");
        ASSERT_EQ(c.write(path, small), QString());
        const QByteArray before = quorvel::test::readFile(path);
        QString said;
        {
            const quorvel::test::FileSizeLimit limit(256);
            said = c.write(path, large);
        }
        EXPECT_TRUE(said.contains(QString::fromLocal8Bit(std::strerror(EFBIG)))) << said.toStdString();
        EXPECT_FALSE(said.contains(QStringLiteral("Unknown error"))) << said.toStdString();
        EXPECT_EQ(quorvel::test::readFile(path), before);
    }
}

TEST(JSONFileStoreParse, RefusesDeepNestingBeforeParsingAndCountsNoBracketsInStrings)
{
    const int limit = JSONFileStore::maximumDepth;
    const auto nested = [](int depth, const std::string& inside = {}) {
        return QByteArray::fromStdString(std::string(std::size_t(depth), '[') + inside + std::string(std::size_t(depth), ']'));
    };
    EXPECT_TRUE(JSONFileStore::parse(nested(limit)));
    EXPECT_FALSE(JSONFileStore::parse(nested(limit + 1)));
    EXPECT_FALSE(JSONFileStore::parse(nested(1000000)));
    EXPECT_TRUE(JSONFileStore::parse(nested(limit, R"("[[[{\"[")")));
    EXPECT_FALSE(JSONFileStore::parse("{\"a\": [1,}"));
}

TEST(ReferenceDate, ConvertsBothWaysToTheMillisecondAndRefusesNumbersThatAreNoDate)
{
    const QDateTime date(QDate(2001, 1, 1), QTime(0, 1, 41, 500), QTimeZone::utc());
    EXPECT_EQ(ReferenceDate::secondsSince(date), 101.5);
    EXPECT_EQ(ReferenceDate::dateFromSeconds(101.5), date);
    EXPECT_EQ(ReferenceDate::dateFromSeconds(-0.25), QDateTime(QDate(2000, 12, 31), QTime(23, 59, 59, 750), QTimeZone::utc()));
    for (const double bad : {std::numeric_limits<double>::infinity(), std::numeric_limits<double>::quiet_NaN(), 1e300, -1e14})
        EXPECT_EQ(ReferenceDate::dateFromSeconds(bad), std::nullopt) << bad;
}

TEST(UUIDText, ReadsOnlyTheHyphenatedFormInEitherCase)
{
    const QUuid id = QUuid::fromString(QStringLiteral("0a1b2c3d-4e5f-6789-abcd-ef0123456789"));
    EXPECT_EQ(uuidText(id), "0A1B2C3D-4E5F-6789-ABCD-EF0123456789");
    EXPECT_EQ(parseUUIDText(QStringLiteral("0a1b2c3d-4e5f-6789-ABCD-ef0123456789")), id);
    EXPECT_EQ(parseUUIDText(std::string_view("0A1B2C3D-4E5F-6789-ABCD-EF0123456789")), id);
    EXPECT_EQ(parseUUIDText(QStringLiteral("00000000-0000-0000-0000-000000000000")), QUuid());
    for (const char* bad : {"{0a1b2c3d-4e5f-6789-abcd-ef0123456789}", "0a1b2c3d4e5f6789abcdef0123456789",
                            "0a1b2c3d-4e5f-6789-abcd-ef012345678g", "0a1b2c3d-4e5f-6789-abcd-ef012345678",
                            "0a1b2c3d-4e5f-6789-abcd-ef0123456789\n", "0a1b2c3d-4e5f-6789-abcd_ef0123456789"}) {
        EXPECT_FALSE(parseUUIDText(QString::fromLatin1(bad))) << bad;
        EXPECT_FALSE(parseUUIDText(std::string_view(bad))) << bad;
    }
    EXPECT_FALSE(parseUUIDText(QStringLiteral("0a1b2c3d-4e5f-6789-abcd-ef012345678١"))); // an Arabic-Indic digit
}

} // namespace
