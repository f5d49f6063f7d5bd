// The step composer: its text conversions, the step each kind makes and when Add is enabled (also
// under a decimal-comma locale), and the view's label, inputs and add action.
#include "ScenariosTestSupport.h"

#include "tools/scenarios/ScenarioStepComposerView.h"

#include "ui-kit/SectionHeader.h"

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

#include <clocale>
#include <cmath>

using namespace quorvel;
using namespace quorvel::test;
using K = ScenarioStepKind;
using F = ScenarioComposerFields;

namespace {

// The conversion takes the text as it stands: " 5" is refused here. The battery field accepts " 50
// " all the same, so blanks must be removed before the text gets this far.
TEST(ComposerConversionsTest, IntegersAreAnOptionalSignAndDigitsWithin64Bits)
{
    // The limits are tried on both sides: 9223372036854775807 reads, and one more gives nothing
    // instead of being clamped to the largest value. A sign needs a digit right after it, so "+"
    // and "+-5" both fail.
    const std::vector<std::pair<QString, std::optional<std::int64_t>>> cases{
        {"50", 50},
        {"+7", 7},
        {"-0", 0},
        {"007", 7},
        {"9223372036854775807", INT64_MAX},
        {"-9223372036854775808", INT64_MIN},
        {"9223372036854775808", std::nullopt},
        {"", std::nullopt},
        {"+", std::nullopt},
        {"+-5", std::nullopt},
        {"5.0", std::nullopt},
        {" 5", std::nullopt},
        {"abc", std::nullopt},
        {QString::fromUtf8("\u0665"), std::nullopt}, // an Arabic-Indic five is not an ASCII digit
    };
    for (const auto& [text, expected] : cases)
        EXPECT_EQ(composerInteger(text), expected) << text.toStdString();
}

// The number grammar, checked in the C locale and again with a decimal comma in LC_NUMERIC.
void expectNumberGrammar()
{
    // Many refused texts are ones where strtod alone would read a number: it skips the blank in "
    // 48.1" and stops early in "5 km/h" and "1e". The last row holds a zero character between 1
    // and 2, where a C string would end and read as 1.
    const std::vector<std::pair<QString, std::optional<double>>> cases{
        {"48.1", 48.1},
        {"-0.5", -0.5},
        {"+2", 2.0},
        {"1e2", 100.0},
        {"1E-2", 0.01},
        {"", std::nullopt},
        {"48,1", std::nullopt},
        {" 48.1", std::nullopt},
        {"48.1 ", std::nullopt},
        {"\t1", std::nullopt},
        {"5 km/h", std::nullopt},
        {"1e", std::nullopt},
        {QString("1") + QChar(0) + "2", std::nullopt},
    };
    for (const auto& [text, expected] : cases)
        EXPECT_EQ(composerNumber(text), expected) << text.toStdString();
    // Infinity and NaN count as numbers at this level; it is the step that refuses them, as the
    // route speed rows below show. The fallback of 0 is neither, so a text that is not read fails
    // these checks too.
    EXPECT_TRUE(std::isinf(composerNumber("inf").value_or(0)));
    EXPECT_TRUE(std::isinf(composerNumber("-infinity").value_or(0)));
    EXPECT_TRUE(std::isnan(composerNumber("nan").value_or(0)));
}

TEST(ComposerConversionsTest, NumbersUseTheCLocaleGrammarAndConsumeTheWholeText)
{
    expectNumberGrammar();
}

// The text is wrapped in blanks on the outside and line breaks inside them, mirrored at both ends,
// so each set shows where it stops.
TEST(ComposerConversionsTest, TheTwoTrimSetsDifferOnlyInLineBreaks)
{
    const QString spaces = QStringLiteral("\t \u00A0\u2003\u3000");
    const QString breaks = QStringLiteral("\n\r\u000B\u000C\u0085\u2028\u2029");
    const QString text = spaces + breaks + QStringLiteral("a b") + breaks + spaces;
    EXPECT_EQ(trimmed(text, TrimSet::whiteSpaceAndLineBreaks), "a b");
    EXPECT_EQ(trimmed(spaces + "x" + spaces, TrimSet::whiteSpace), "x");
    // Trimming ends at the first character outside the set. The outer blanks go, and the line
    // breaks stay together with what they enclose.
    EXPECT_EQ(trimmed(text, TrimSet::whiteSpace), breaks + "a b" + breaks);
    // A zero-width space is not a space separator.
    EXPECT_EQ(trimmed(QStringLiteral("\u200Bx"), TrimSet::whiteSpaceAndLineBreaks), QStringLiteral("\u200Bx"));
}

TEST(ComposerKindTest, RawValuesAndTitles)
{
    EXPECT_EQ(composerKindFromRawValue("setAppearance"), ComposerKind::setAppearance);
    // Raw values are matched with their case, so a capital S is enough to give nothing.
    EXPECT_EQ(composerKindFromRawValue("SetAppearance"), std::nullopt);
    EXPECT_EQ(composerKindFromRawValue("bogus"), std::nullopt);
    // Pairs the two lists by index, so they must keep the same order. A kind inserted in one of
    // them alone shifts the names after it and fails here.
    for (std::size_t i = 0; i < allComposerKinds.size(); ++i)
        EXPECT_EQ(rawValue(allComposerKinds[i]), scenarioStepKindNames[i]);
    EXPECT_EQ(title(ComposerKind::setContentSize), "Set Text Size");
    EXPECT_EQ(title(ComposerKind::privacyAction), "Privacy Action");
    EXPECT_EQ(title(ComposerKind::sendPush), "Send Push");
}

// One row: the fields changed from the default, the kind, and the step and Add state expected.
struct StepCase {
    const char* name;
    std::function<void(F&)> edit;
    ComposerKind kind;
    // Nothing means that the fields cannot make a step of this kind.
    std::optional<ScenarioStepKind> step;
    // Kept apart from the step because the two can differ: a blank deep link still makes
    // OpenDeepLink{""}, yet Add stays disabled.
    bool canAdd;
};

// Sets the level without a range check and leaves the other fields unset, so it can stand for the
// expected 150 as well as 50.
StatusBarOverrideFields batteryOnly(std::optional<std::int64_t> level)
{
    StatusBarOverrideFields fields;
    fields.batteryLevel = level;
    return fields;
}

// Dereferences the result of make, so the coordinates must be in range; an out-of-range pair has
// no location to return.
K location(double latitude, double longitude)
{
    return K::SetLocation{*SimulatedLocation::make(latitude, longitude)};
}

// No library is given this id. The rows still expect a step, so making one depends on a route
// being chosen and not on its being found.
const QUuid route = QUuid::fromString(QStringLiteral("{6f1d3a56-1111-4c2b-9e61-0000000000b1}"));

// Builds the rows for the table test and again for the decimal-comma test, so both hold the fields
// to the same expectations.
std::vector<StepCase> stepCases()
{
    const auto none = [](F&) {
    };
    StatusBarOverrideFields lte;
    lte.dataNetwork = StatusBarDataNetwork::lte;
    // For the status bar, a blank battery text counts as unset and leaves Add disabled. A level of
    // 150 is kept, as the composer does not check its range. The deep link is trimmed before it
    // goes into the step, while the push payload keeps its leading line breaks and is looked at
    // for blankness just to decide on Add.
    return {
        {"appearanceDefault", none, ComposerKind::setAppearance, K::SetAppearance{SimulatorAppearance::light}, true},
        {"textSizeDefault", none, ComposerKind::setContentSize, K::SetContentSize{SimulatorContentSize::medium}, true},
        {"statusBarAllUnset", none, ComposerKind::setStatusBarOverride, K::SetStatusBarOverride{}, false},
        {"statusBarBlankBattery", [](F& f) { f.batteryLevelText = " \t"; }, ComposerKind::setStatusBarOverride,
         K::SetStatusBarOverride{}, false},
        {"statusBarBattery50", [](F& f) { f.batteryLevelText = " 50 "; }, ComposerKind::setStatusBarOverride,
         K::SetStatusBarOverride{batteryOnly(50)}, true},
        {"statusBarBattery150", [](F& f) { f.batteryLevelText = "150"; }, ComposerKind::setStatusBarOverride,
         K::SetStatusBarOverride{batteryOnly(150)}, true},
        {"statusBarBatteryNotANumber", [](F& f) { f.batteryLevelText = "abc"; }, ComposerKind::setStatusBarOverride,
         K::SetStatusBarOverride{}, true},
        {"statusBarPicker", [](F& f) { f.dataNetwork = StatusBarDataNetwork::lte; }, ComposerKind::setStatusBarOverride,
         K::SetStatusBarOverride{lte}, true},
        {"clearStatusBar", none, ComposerKind::clearStatusBarOverrides, K::ClearStatusBarOverrides{}, true},
        {"locationEmpty", none, ComposerKind::setLocation, std::nullopt, false},
        {"locationGood",
         [](F& f) {
             f.latitudeText = "48.1";
             f.longitudeText = "11.5";
         },
         ComposerKind::setLocation, location(48.1, 11.5), true},
        {"locationNegativeZero",
         [](F& f) {
             f.latitudeText = "-0";
             f.longitudeText = "0";
         },
         ComposerKind::setLocation, location(0, 0), true},
        {"locationOutOfRange",
         [](F& f) {
             // One degree past the limit is a number but not a location, so there is no step. The
             // message for this case is checked in DefaultsAndLocationMessages.
             f.latitudeText = "91";
             f.longitudeText = "11.5";
         },
         ComposerKind::setLocation, std::nullopt, false},
        {"locationTrailingBlank",
         [](F& f) {
             // Coordinates are not trimmed, unlike the battery level: the one blank at the end
             // makes the text no number.
             f.latitudeText = "48.1 ";
             f.longitudeText = "11.5";
         },
         ComposerKind::setLocation, std::nullopt, false},
        {"clearLocation", none, ComposerKind::clearLocation, K::ClearLocation{}, true},
        {"routeNotChosen", none, ComposerKind::runLocationRoute, std::nullopt, false},
        {"routeDefaultSpeed", [](F& f) { f.routeID = route; }, ComposerKind::runLocationRoute,
         K::RunLocationRoute{route, 5}, true},
        {"routeSpeedZero",
         [](F& f) {
             // Zero is accepted as a speed; what the step asks of it is to be a finite number.
             f.routeID = route;
             f.speedText = "0";
         },
         ComposerKind::runLocationRoute, K::RunLocationRoute{route, 0}, true},
        {"routeSpeedEmpty",
         [](F& f) {
             // Clearing the field does not bring back the default of 5: an empty text is no
             // number, so there is no step.
             f.routeID = route;
             f.speedText = "";
         },
         ComposerKind::runLocationRoute, std::nullopt, false},
        {"routeSpeedWithUnit",
         [](F& f) {
             f.routeID = route;
             f.speedText = "5 km/h";
         },
         ComposerKind::runLocationRoute, std::nullopt, false},
        {"routeSpeedInfinite",
         [](F& f) {
             // The conversion reads "inf" as a number, so a separate check for finite values has
             // to stop it here. ScenarioCoding would refuse to write such a speed as well.
             f.routeID = route;
             f.speedText = "inf";
         },
         ComposerKind::runLocationRoute, std::nullopt, false},
        {"routeSpeedNaN",
         [](F& f) {
             // NaN compares false with every number, so a plain range comparison could let it
             // through. It gets its own row beside infinity for that reason.
             f.routeID = route;
             f.speedText = "nan";
         },
         ComposerKind::runLocationRoute, std::nullopt, false},
        {"privacyDefault", none, ComposerKind::privacyAction, K::PrivacyAction{"grant", "location"}, true},
        {"terminate", none, ComposerKind::terminateApp, K::TerminateApp{}, true},
        {"launch", none, ComposerKind::launchApp, K::LaunchApp{}, true},
        {"resetWithPermissions", [](F& f) { f.resetPermissions = true; }, ComposerKind::resetAppData,
         K::ResetAppData{true}, true},
        {"deepLinkBlank", [](F& f) { f.deepLinkURL = " \n\t\n"; }, ComposerKind::openDeepLink, K::OpenDeepLink{""},
         false},
        {"deepLinkTrimmed", [](F& f) { f.deepLinkURL = "  myapp://cart\n"; }, ComposerKind::openDeepLink,
         K::OpenDeepLink{"myapp://cart"}, true},
        {"pushDefault", none, ComposerKind::sendPush, K::SendPush{F::defaultPushPayload}, true},
        {"pushLeadingBlankLines", [](F& f) { f.pushPayload = "\n\n {}"; }, ComposerKind::sendPush,
         K::SendPush{"\n\n {}"}, true},
        {"pushBlank", [](F& f) { f.pushPayload = " \n \n"; }, ComposerKind::sendPush, K::SendPush{" \n \n"}, false},
    };
}

class ComposerStepTest : public testing::TestWithParam<StepCase> { };

// Starts from fresh default fields and applies the row's edit, so a row states just what differs
// from the defaults.
TEST_P(ComposerStepTest, MakesTheStepAndEnablesAdd)
{
    F fields;
    GetParam().edit(fields);
    EXPECT_EQ(fields.stepKind(GetParam().kind), GetParam().step);
    EXPECT_EQ(fields.canAdd(GetParam().kind), GetParam().canAdd);
}

INSTANTIATE_TEST_SUITE_P(Kinds, ComposerStepTest, testing::ValuesIn(stepCases()),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(ComposerFieldsTest, DefaultsAndLocationMessages)
{
    const F fields;
    // The next three checks pin the default payload by its shape: 38 bytes in UTF-8, five lines,
    // and no line break at the end.
    EXPECT_EQ(F::defaultPushPayload.toUtf8().size(), 38);
    EXPECT_EQ(F::defaultPushPayload.count('\n'), 4);
    EXPECT_FALSE(F::defaultPushPayload.endsWith('\n'));
    EXPECT_EQ(fields.speedText, "5");
    EXPECT_EQ(fields.privacyServiceRaw, "location");
    EXPECT_EQ(fields.privacyActionRaw, "grant");

    // "inf" is also above 90, yet its message asks for a finite number, so that check must come
    // before the range check. Text that is not a number at all gives no message, as with "91 " and
    // its trailing blank.
    const std::vector<std::tuple<QString, QString, std::optional<QString>>> messages{
        {"48.1", "11.5", std::nullopt},
        {"91", "11.5", "Latitude must be between -90 and 90."},
        {"48", "181", "Longitude must be between -180 and 180."},
        {"inf", "11.5", "Latitude must be a finite dot-decimal number (for example, 48.137154)."},
        {"48", "nan", "Longitude must be a finite dot-decimal number (for example, -122.0301)."},
        {"91 ", "11.5", std::nullopt}, // not a number: no message, only a disabled Add
        {"", "", std::nullopt},
    };
    for (const auto& [latitude, longitude, message] : messages) {
        F edited;
        edited.latitudeText = latitude;
        edited.longitudeText = longitude;
        EXPECT_EQ(edited.locationMessage(), message) << latitude.toStdString() << ", " << longitude.toStdString();
    }
}

// The same grammar while the C library's numbers use a decimal comma, as a user's locale may.
TEST(ComposerConversionsTest, ADecimalCommaLocaleChangesNothing)
{
    // Holds the locale's source and its compiled form. It is declared first, so it is deleted
    // last, after the locale has been switched back.
    TempDir dir;
    // A minimal locale source: character classes copied from POSIX, and numbers with a comma for
    // the decimal point and a dot between thousands.
    writeFile(dir.filePath("comma.src"),
              "LC_CTYPE\ncopy \"POSIX\"\nEND LC_CTYPE\n"
              "LC_NUMERIC\ndecimal_point \",\"\nthousands_sep \".\"\ngrouping 3;3\n"
              "END LC_NUMERIC\n");
    // The -c option has localedef write its output in spite of warnings, which a source with so
    // few categories brings. The slash in the output path makes it write a directory there instead
    // of adding to the system's locale archive.
    auto made = await(
        ProcessRunner::run(QStringLiteral("/usr/bin/localedef"),
                           {"-c", "-i", dir.filePath("comma.src"), "-f", "ANSI_X3.4-1968", dir.filePath("comma")}));
    // Looks for the compiled file as well as a finished process, since localedef can run and still
    // leave nothing usable. A machine without the tool skips the test.
    if (!made || !QFile::exists(dir.filePath("comma/LC_NUMERIC")))
        GTEST_SKIP() << "localedef could not make a decimal-comma locale";
    // glibc looks for locales in the directory LOCPATH names, so this must be set before setlocale
    // asks for "comma".
    ScopedVariable path("LOCPATH", QFile::encodeName(dir.path()));
    ASSERT_NE(std::setlocale(LC_NUMERIC, "comma"), nullptr);
    // The numeric locale belongs to the whole process. A destructor puts "C" back on each way out,
    // including the early return of a failed ASSERT, so that later tests do not run with a decimal
    // comma.
    struct Restore {
        ~Restore() { std::setlocale(LC_NUMERIC, "C"); }
    } restore;
    // Proves that the C library now reads a comma as the decimal point. Without it, the checks
    // below could pass with the locale not in use.
    ASSERT_EQ(std::strtod("2,5", nullptr), 2.5) << "the locale is not in effect";

    expectNumberGrammar();
    // Repeats the step table as well as the grammar, because the fields convert the coordinates,
    // the speed and the battery level from text.
    for (const StepCase& row : stepCases()) {
        F fields;
        row.edit(fields);
        EXPECT_EQ(fields.stepKind(row.kind), row.step) << row.name;
        EXPECT_EQ(fields.canAdd(row.kind), row.canAdd) << row.name;
    }
}

// MARK: the view

class ComposerViewTest : public testing::Test {
protected:
    // The order of these members matters: the defaults need the directory, the route library
    // points to the defaults, and the view uses the library and appends to the list. Members are
    // destroyed in reverse, so the view goes before what it refers to.
    TempDir dir;
    UserDefaults defaults{dir.filePath("Quorvel.plist")};
    LocationRouteLibrary routes{LocationPersistence(&defaults, LocationRouteLibrary::key), dir.filePath("Routes")};
    QList<ScenarioStepKind> added;
    // The 1 is the number of the step to be built next, and the callback records what Add hands
    // over.
    ScenarioStepComposerView view{routes, 1, [this](ScenarioStepKind kind) {
                                      added.append(std::move(kind));
                                  }};

    // Shown for every test, because a child widget counts as visible only when its parents are
    // shown too.
    void SetUp() override { view.show(); }

    // Finds the line edit by its object name among the inputs now on display, and returns null if
    // there is none. Asking again after a change of kind avoids holding on to a field of the
    // previous inputs.
    QLineEdit* field(const QString& title) const { return view.inputs()->findChild<QLineEdit*>(title); }
};

TEST_F(ComposerViewTest, ShowsTheStepItWouldAddAndKeepsItsInputs)
{
    EXPECT_EQ(view.header()->title(), "New Step");
    EXPECT_EQ(view.header()->detail(), "Builds step 1. Existing steps don't change.");
    // One entry for each kind of step; a new kind changes this count.
    EXPECT_EQ(view.kindPicker()->count(), 13);
    EXPECT_EQ(view.kindPicker()->accessibleName(), "New step type");
    EXPECT_EQ(view.addButton()->text(), QStringLiteral("Add \u201CSet Appearance: Light\u201D"));
    EXPECT_EQ(view.addButton()->accessibleName(), "Add step 1: Set Appearance: Light");
    EXPECT_TRUE(view.addButton()->isEnabled());

    // Goes through the picker as a person would. Using the enum value as the index holds only
    // while the picker lists the kinds in the enum's order.
    view.kindPicker()->setCurrentIndex(int(ComposerKind::setStatusBarOverride));
    EXPECT_EQ(view.addButton()->text(), QStringLiteral("Add \u201CSet Status Bar Override\u201D"));
    EXPECT_FALSE(view.addButton()->isEnabled());

    view.setKind(ComposerKind::setLocation);
    // With no coordinates yet there is no step to describe, so the label falls back to the kind's
    // title.
    EXPECT_EQ(view.addButton()->text(), QStringLiteral("Add \u201CSet Location\u201D"));
    field("Latitude")->setText({});
    QTest::keyClicks(field("Latitude"), "91");
    QTest::keyClicks(field("Longitude"), "11.5");
    EXPECT_FALSE(view.addButton()->isEnabled());
    // isHidden tells whether the label itself was hidden, whatever the state of the widgets around
    // it.
    EXPECT_FALSE(view.locationMessageLabel()->isHidden());
    EXPECT_EQ(view.locationMessageLabel()->text(), "Latitude must be between -90 and 90.");
    field("Latitude")->clear();
    QTest::keyClicks(field("Latitude"), "48.1");
    EXPECT_TRUE(view.locationMessageLabel()->isHidden());
    ASSERT_TRUE(view.addButton()->isEnabled());

    // Another kind and back: the coordinates stay.
    view.setKind(ComposerKind::sendPush);
    view.setKind(ComposerKind::setLocation);
    EXPECT_EQ(field("Latitude")->text(), "48.1");
    EXPECT_EQ(field("Longitude")->text(), "11.5");

    // Adding twice adds the same step twice; nothing is reset.
    view.addButton()->click();
    // The step number moves when the owner sets it and not on a click: after the second click
    // below, the button still says step 2.
    view.setNextStepNumber(2);
    view.addButton()->click();
    ASSERT_EQ(added.size(), 2);
    EXPECT_EQ(added[0], location(48.1, 11.5));
    EXPECT_EQ(added[1], added[0]);
    EXPECT_EQ(view.addButton()->accessibleName(), "Add step 2: Set Location: 48.1, 11.5");
    EXPECT_EQ(view.header()->detail(), "Builds step 2. Existing steps don't change.");
    EXPECT_EQ(field("Latitude")->text(), "48.1");
}

// With no saved route there is no picker, just one label that says where to get a route. Choosing
// the kind again after a route is recorded brings the picker.
TEST_F(ComposerViewTest, RouteInputsFollowTheRecentRoutes)
{
    view.setKind(ComposerKind::runLocationRoute);
    EXPECT_EQ(view.inputs()->findChild<QComboBox*>("Route"), nullptr);
    const QList<QLabel*> labels = view.inputs()->findChildren<QLabel*>();
    ASSERT_EQ(labels.size(), 1);
    EXPECT_EQ(labels[0]->text(), "No saved routes. Import one in the Location tool first.");

    auto recorded = routes.record(routeOf("Walk", {{48.1, 11.5}, {48.2, 11.6}}), 5);
    ASSERT_TRUE(recorded);
    // Leaves the kind and comes back so that its inputs are made again, this time with the
    // recorded route.
    view.setKind(ComposerKind::setAppearance);
    view.setKind(ComposerKind::runLocationRoute);
    auto* picker = view.inputs()->findChild<QComboBox*>("Route");
    ASSERT_NE(picker, nullptr);
    EXPECT_EQ(picker->itemText(0), QStringLiteral("Choose\u2026"));
    EXPECT_EQ(picker->itemText(1), "Walk");
    // Entry 0 is the prompt and stands for no route, so Add stays disabled until a real entry is
    // chosen.
    EXPECT_FALSE(view.addButton()->isEnabled());
    picker->setCurrentIndex(1);
    EXPECT_TRUE(view.addButton()->isEnabled());
    EXPECT_EQ(view.addButton()->text(), QStringLiteral("Add \u201CRun Location Route\u201D"));
    view.addButton()->click();
    ASSERT_EQ(added.size(), 1);
    // The step carries the id the library gave back on recording, not the name shown in the
    // picker. No speed was typed, so 5 is expected.
    EXPECT_EQ(added[0], K(K::RunLocationRoute{recorded->id, 5}));
}

TEST_F(ComposerViewTest, TheRouteSpeedFieldIsNamedAndGivenItsUnit)
{
    ASSERT_TRUE(routes.record(routeOf("Walk", {{48.1, 11.5}, {48.2, 11.6}}), 5));
    view.setKind(ComposerKind::runLocationRoute);
    QLineEdit* speed = field("Speed (m/s)");
    ASSERT_NE(speed, nullptr);
    QCoreApplication::processEvents(); // the new inputs show and are laid out
    // Shown on the field's line, before it and after it: what a placeholder says is gone once typed.
    QStringList beside;
    // Both rectangles are mapped to the coordinates of the inputs widget, so a label can be
    // compared with the field even when the two have different parents.
    for (const QLabel* label : view.inputs()->findChildren<QLabel*>()) {
        const QRect place(label->mapTo(view.inputs(), QPoint()), label->size());
        const QRect line(speed->mapTo(view.inputs(), QPoint()), speed->size());
        // Two vertical spans share a line when each begins above the other's end. A label from 10
        // to 30 and a field from 5 to 35 do, since 10 < 35 and 5 < 30.
        if (label->isVisible() && place.top() < line.bottom() && line.top() < place.bottom())
            beside << label->text() + (place.left() < line.left() ? " before" : " after");
    }
    // Makes the result independent of the order in which the labels are found. The capital S sorts
    // before the small m, hence the order expected below.
    beside.sort();
    EXPECT_EQ(beside, (QStringList{"Speed before", "m/s after"}));
}

TEST_F(ComposerViewTest, PickersOfferTheirValuesInOrder)
{
    view.setKind(ComposerKind::setStatusBarOverride);
    auto* network = view.inputs()->findChild<QComboBox*>("Data Network");
    ASSERT_NE(network, nullptr);
    // Entry 0 leaves the field unset, so the 12 entries are 11 networks and "Unset".
    ASSERT_EQ(network->count(), 12);
    EXPECT_EQ(network->itemText(0), "Unset");
    EXPECT_EQ(network->itemText(1), "HIDE");
    EXPECT_EQ(network->itemText(6), "LTE-A");
    EXPECT_EQ(network->itemText(10), "5G-UWB");
    auto* wifi = view.inputs()->findChild<QComboBox*>("Wi-Fi");
    ASSERT_NE(wifi, nullptr);
    EXPECT_EQ(wifi->itemText(1), "Searching");
    auto* cellular = view.inputs()->findChild<QComboBox*>("Cellular");
    ASSERT_NE(cellular, nullptr);
    EXPECT_EQ(cellular->itemText(1), "Not Supported");
    // Any one value is enough to make an override, so Add becomes enabled though the other pickers
    // are still unset.
    cellular->setCurrentIndex(4);
    EXPECT_TRUE(view.addButton()->isEnabled());

    view.setKind(ComposerKind::privacyAction);
    auto* service = view.inputs()->findChild<QComboBox*>("Service");
    ASSERT_NE(service, nullptr);
    ASSERT_EQ(service->count(), 13);
    EXPECT_EQ(service->itemText(0), "Location");
    EXPECT_EQ(service->itemText(12), "All Permissions");
    service->setCurrentIndex(12);
    auto* action = view.inputs()->findChild<QComboBox*>("Action");
    ASSERT_NE(action, nullptr);
    action->setCurrentIndex(2);
    // The label is built from both pickers: the third action gives "Reset" and the last service
    // gives "All Permissions".
    EXPECT_EQ(view.addButton()->text(), QStringLiteral("Add \u201CReset Privacy: All Permissions\u201D"));
}

} // namespace
