// Coordinates, speeds and the number writers, with the error messages they lead to.
#include "tools/location/LocationFormats.h"
#include "tools/location/LocationRoute.h"
#include "tools/location/LocationRouteLibrary.h"
#include "tools/location/LocationSimulationError.h"
#include "tools/location/SimulatedLocation.h"

#include "TestSupport.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

using namespace quorvel;
using Code = LocationSimulationError::Code;

namespace {

// Folds a parse result into one string, so that a table can hold values and failures in the same
// column. Two codes with the same message would look equal here.
QString describe(const std::expected<double, LocationSimulationError>& result)
{
    if (!result)
        return QStringLiteral("error: ") + result.error().message();
    // The number text doesn't show the sign of a zero, and -0 == 0, so signbit() adds the marker:
    // "-0" reads as "0 (-0)", "007" as plain "7".
    return QString::number(*result, 'g', QLocale::FloatingPointShortest)
        + (std::signbit(*result) && *result == 0 ? QStringLiteral(" (-0)") : QString());
}

} // namespace

TEST(CoordinateText, ParsesTrimmedDotDecimalOnly)
{
    const QString emptyLatitude = LocationSimulationError(Code::emptyLatitude).message();
    const QString invalidLatitude = LocationSimulationError(Code::invalidLatitude).message();
    // Text that is blank after trimming is empty, other unreadable text is invalid. The dot needs
    // digits on both sides, so "48." and ".5" both fail. The last row, a 1 with 400 zeros, is past
    // the largest double, about 1.8e308, and must come back as invalid, not as infinity.
    const struct {
        QString text;
        QString expected;
    } cases[] = {
        {"  48.5\n", "48.5"},
        {"+48.5", "48.5"},
        {"-0", "0 (-0)"},
        {"007", "7"},
        {"48.137154", "48.137154"},
        {"\u00A048.5\u2029", "48.5"}, // a no-break space and a paragraph separator are trimmed
        {"", "error: " + emptyLatitude},
        {" ", "error: " + emptyLatitude},
        {"\t\n", "error: " + emptyLatitude},
        {"48.", "error: " + invalidLatitude},
        {".5", "error: " + invalidLatitude},
        {"1e3", "error: " + invalidLatitude},
        {"4,8", "error: " + invalidLatitude},
        {"48.1.2", "error: " + invalidLatitude},
        {"4 8", "error: " + invalidLatitude},
        {"0x10", "error: " + invalidLatitude},
        {"++1", "error: " + invalidLatitude},
        {"\u0664\u0668", "error: " + invalidLatitude}, // Arabic-Indic digits
        {"1" + QString(400, '0'), "error: " + invalidLatitude},
    };
    for (const auto& c : cases)
        EXPECT_EQ(describe(parseCoordinateText(c.text, CoordinateAxis::latitude)), c.expected) << c.text.toStdString();

    EXPECT_EQ(parseCoordinateText("", CoordinateAxis::longitude).error(), Code::emptyLongitude);
    EXPECT_EQ(parseCoordinateText("x", CoordinateAxis::longitude).error(), Code::invalidLongitude);
}

TEST(SimulatedLocationTest, ChecksFinitenessBeforeRangesAndDropsNegativeZero)
{
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double infinity = std::numeric_limits<double>::infinity();
    // Rows with two bad numbers fix the order of the checks: both must be finite before either
    // range is looked at, and latitude comes before longitude. So {100, infinity} reports the
    // longitude as invalid although 100 is out of range, and {100, 200} reports the latitude.
    const struct {
        double latitude;
        double longitude;
        std::optional<Code> error;
    } cases[] = {
        {90, -180, std::nullopt},
        {-90, 180, std::nullopt},
        {90.000001, 0, Code::latitudeOutOfRange},
        {0, -180.5, Code::longitudeOutOfRange},
        {nan, 500, Code::invalidLatitude},
        {100, infinity, Code::invalidLongitude},
        {100, nan, Code::invalidLongitude},
        {100, 200, Code::latitudeOutOfRange},
    };
    for (const auto& c : cases) {
        const auto made = SimulatedLocation::make(c.latitude, c.longitude);
        EXPECT_EQ(made ? std::nullopt : std::optional(made.error().code()), c.error)
            << c.latitude << "," << c.longitude;
    }
    // -0.0 equals 0.0, so comparing the values would pass with the sign still there; signbit()
    // tells them apart.
    const auto zero = SimulatedLocation::make(-0.0, -0.0);
    ASSERT_TRUE(zero);
    EXPECT_FALSE(std::signbit(zero->latitude()));
    EXPECT_FALSE(std::signbit(zero->longitude()));
}

TEST(SimulatedLocationTest, DecodesThroughTheValidatingConstructor)
{
    const auto decoded = SimulatedLocation::fromJSON(nlohmann::json::parse(R"({"latitude":-0.0,"longitude":11.5})"));
    ASSERT_TRUE(decoded);
    EXPECT_FALSE(std::signbit(decoded->latitude()));
    // The error of fromJSON() is an optional: it holds a code when the shape is right but a number
    // is refused, and is empty when the shape itself is wrong, as in the loop below.
    EXPECT_EQ(SimulatedLocation::fromJSON(nlohmann::json::parse(R"({"latitude":91,"longitude":0})")).error(),
              std::optional<LocationSimulationError>(Code::latitudeOutOfRange));
    for (const char* shape : {R"({"latitude":1})", R"({"latitude":"1","longitude":2})", "[1,2]"})
        EXPECT_EQ(SimulatedLocation::fromJSON(nlohmann::json::parse(shape)).error(), std::nullopt) << shape;
    EXPECT_EQ(SimulatedLocation::make(48.1, -0.5)->toJSON(),
              nlohmann::json::parse(R"({"latitude":48.1,"longitude":-0.5})"));
}

TEST(PlainDecimalString, WritesShortestDigitsWithoutExponent)
{
    // Digits are the shortest that read back as the same double, and no exponent is used. 0.1 +
    // 0.2 is not the double nearest to 0.3 and so keeps 17 digits, while 1e-7 and 1.5e16 are
    // filled up with zeros.
    const struct {
        double value;
        const char* expected;
    } cases[] = {
        {0.0, "0"},
        {-0.0, "0"},
        {48.137154, "48.137154"},
        {-122.0301, "-122.0301"},
        {-0.5, "-0.5"},
        {100.0, "100"},
        {-180.0, "-180"},
        {20.0, "20"},
        {0.1 + 0.2, "0.30000000000000004"},
        {0.0001, "0.0001"},
        {1e-7, "0.0000001"},
        {-1.5e-5, "-0.000015"},
        {123456789012.5, "123456789012.5"},
        {1e16, "10000000000000000"},
        {1.5e16, "15000000000000000"},
        {48.1, "48.1"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(plainDecimalString(c.value), QString::fromLatin1(c.expected)) << c.expected;
    // The smallest positive double is about 5e-324, so its digit stands in the 324th decimal
    // place, after 323 zeros.
    EXPECT_EQ(plainDecimalString(std::numeric_limits<double>::denorm_min()), "0." + QString(323, '0') + "5");
}

TEST(SpeedText, ReadsPositiveDotDecimalsWithinRange)
{
    const QString invalid = LocationSimulationError(Code::invalidSpeed).message();
    const QString outOfRange = LocationSimulationError(Code::speedOutOfRange).message();
    // The text rules differ from those of coordinates: ".5" is read here, though "5." is not. A
    // minus sign makes the text invalid, while "0" and "0.09" are read and then fall below the
    // range, which includes 0.1 and 1000. A number too large for a double is invalid, not out of
    // range.
    const struct {
        QString text;
        QString expected;
    } cases[] = {
        {"20", "20"},
        {" 7.5 ", "7.5"},
        {"+3", "3"},
        {".5", "0.5"},
        {"0.1", "0.1"},
        {"1000", "1000"},
        {"5.", "error: " + invalid},
        {"-1", "error: " + invalid},
        {"1e2", "error: " + invalid},
        {"5,5", "error: " + invalid},
        {"", "error: " + invalid},
        {"0.09", "error: " + outOfRange},
        {"1000.5", "error: " + outOfRange},
        {"0", "error: " + outOfRange},
        {"1" + QString(400, '0'), "error: " + invalid},
    };
    for (const auto& c : cases)
        EXPECT_EQ(describe(parseSpeed(c.text)), c.expected) << c.text.toStdString();
}

TEST(SpeedText, WritesThreeDecimalsTrimmedWhateverTheLocale)
{
    // The value is rounded to three decimals, then trailing zeros go, and the dot with them if
    // nothing is left: 0.0004 becomes 0.000 and so "0". Zeros before the dot stay, as in 100.
    const struct {
        double value;
        const char* expected;
    } cases[] = {{20, "20"},     {0.1, "0.1"}, {12.3456, "12.346"}, {100, "100"},        {0.0004, "0"},
                 {1000, "1000"}, {2.5, "2.5"}, {1.25, "1.25"},      {1.3888888, "1.389"}};
    for (const auto& c : cases)
        EXPECT_EQ(formatSpeed(c.value), QString::fromLatin1(c.expected)) << c.expected;
}

TEST(SignatureNumbers, KeepAPointAndUseExponentsForTinyValues)
{
    // Unlike plainDecimalString(), this writer keeps ".0" on whole numbers and the sign of a
    // negative zero, and changes to an exponent for small values: 0.0001 is still plain, 1e-5 is
    // "1e-05".
    const struct {
        double value;
        const char* expected;
    } cases[] = {{11.0, "11.0"},     {-0.5, "-0.5"}, {48.137154, "48.137154"}, {1e-5, "1e-05"},   {2.5e-7, "2.5e-07"},
                 {0.0001, "0.0001"}, {0.0, "0.0"},   {-0.0, "-0.0"},           {-180.0, "-180.0"}};
    for (const auto& c : cases)
        EXPECT_EQ(signatureNumberText(c.value), QString::fromLatin1(c.expected)) << c.expected;
}

TEST(LocationErrorMessages, AssembleTheirPayloads)
{
    // An exit code is shown whenever there is one, 0 and -1 included; std::nullopt drops the
    // bracket.
    const struct {
        LocationSimulationError error;
        QString expected;
    } cases[] = {
        {LocationSimulationError::simctlFailed(1, "X"), "Location command failed (exit 1): X"},
        {LocationSimulationError::simctlFailed(std::nullopt, "X"), "Location command failed: X"},
        {LocationSimulationError::simctlFailed(0, "X"), "Location command failed (exit 0): X"},
        {LocationSimulationError::simctlFailed(-1, "X"), "Location command failed (exit -1): X"},
        {LocationSimulationError::GPXInvalidPoint{12, GPXPointProblem::longitudeOutOfRange},
         "Point 12: longitude must be between -180 and 180."},
        {LocationSimulationError::GPXInvalidPoint{3, GPXPointProblem::invalidLatitude},
         "Point 3: lat is not a finite dot-decimal number."},
        {LocationSimulationError::RouteTooManyPoints{4500, 4000},
         "This route has 4500 points; the most Quorvel can send to the simulator is 4000. Simplify the GPX file."},
        {LocationSimulationError::ScenarioUnavailable{"City Run"},
         "The scenario “City Run” is no longer available on this simulator. The list has been refreshed."},
        {LocationSimulationError::ScenariosUnavailable{"why"}, "Could not read the simulator's scenarios: why"},
        {Code::noSimulatorSelected, "Choose a booted simulator."},
    };
    for (const auto& c : cases)
        EXPECT_EQ(c.error.message(), c.expected);
    // The byte count follows the user's locale; in the C locale it reads as the Mac writes it.
    QLocale::setDefault(QLocale::c());
    // 26214400 bytes is 25 * 1024 * 1024, but the message counts in decimal megabytes, hence 26.2
    // and not 25.
    EXPECT_EQ(LocationSimulationError(LocationSimulationError::GPXTooLarge{26214400}).message(),
              "The GPX file is larger than 26.2 MB. Use a smaller file.");
    // The default locale is shared by the whole process, so it must not stay at C for tests that
    // run after this one.
    QLocale::setDefault(QLocale::system());
}

TEST(LocationErrorEquality, ComparesCaseAndPayload)
{
    EXPECT_NE(LocationSimulationError::simctlFailed(0, "X"), LocationSimulationError::simctlFailed(std::nullopt, "X"));
    EXPECT_EQ(LocationSimulationError::simctlFailed(2, "X"), LocationSimulationError::simctlFailed(2, "X"));
    EXPECT_NE(LocationSimulationError(Code::emptyLatitude), LocationSimulationError(Code::emptyLongitude));
    EXPECT_EQ(LocationSimulationError(Code::gpxNoPoints), LocationSimulationError(Code::gpxNoPoints));
    EXPECT_NE(LocationSimulationError(LocationSimulationError::GPXInvalidPoint{1, GPXPointProblem::missingLatitude}),
              LocationSimulationError(LocationSimulationError::GPXInvalidPoint{2, GPXPointProblem::missingLatitude}));
}

TEST(LocationDisplayFormats, FollowTheLocalesUnitsAndSeparators)
{
    const QLocale us(QLocale::English, QLocale::UnitedStates);
    const QLocale uk(QLocale::English, QLocale::UnitedKingdom);
    const QLocale german(QLocale::German, QLocale::Germany);
    // The locale picks the unit: feet or miles for the US, yards or miles for the UK. Larger
    // values lose their decimal: 5000 m is 3.107 miles and shows 3.1, 42195 m is 26.2 miles and
    // shows 26.
    const struct {
        double meters;
        QLocale locale;
        const char* expected;
    } distances[] = {
        {812.4, german, "812 m"}, {1234, german, "1,2 km"}, {98765, german, "99 km"},
        {999.4, german, "999 m"}, {100, us, "328 ft"},      {5000, us, "3.1 mi"},
        {100, uk, "109 yd"},      {42195, uk, "26 mi"},     {0, german, "0 m"},
    };
    for (const auto& d : distances)
        EXPECT_EQ(LocationFormats::distanceText(d.meters, d.locale), QString::fromUtf8(d.expected)) << d.expected;

    // At most two units are shown, and units that are zero are left out. 3725 s is 1 hr 2 min 5
    // sec and loses its seconds; 3605 s has no minutes, so its seconds show. 59.6 s rounds up to a
    // whole minute.
    const struct {
        double seconds;
        const char* expected;
    } durations[] = {{0, "0 sec"},          {59.6, "1 min"},       {300, "5 min"},         {3900, "1 hr, 5 min"},
                     {3725, "1 hr, 2 min"}, {3605, "1 hr, 5 sec"}, {90061, "25 hr, 1 min"}};
    for (const auto& d : durations)
        EXPECT_EQ(LocationFormats::durationText(d.seconds, false, us), QString::fromUtf8(d.expected)) << d.expected;
    // With days allowed, the same 90061 s is 1 day, 1 hour, 1 minute and 1 second, cut to its two
    // largest units.
    EXPECT_EQ(LocationFormats::durationText(90061, true, us), "1 day, 1 hr");

    const QDateTime morning(QDate(2024, 5, 1), QTime(9, 30, 15), Qt::LocalTime);
    EXPECT_EQ(LocationFormats::shortTimeText(morning, german), "09:30");
    EXPECT_EQ(LocationFormats::shortTimeText(morning, QLocale::c()), "09:30") << "no seconds";
    // The AM marker and the kind of space before it come from locale data, so just the start is
    // compared.
    EXPECT_TRUE(LocationFormats::shortTimeText(morning, us).startsWith("9:30"));

    // Sizes go in steps of 1000, not 1024, so 999 is still in bytes and 1000000 is exactly "1 MB".
    EXPECT_EQ(LocationFormats::fileSizeText(26214400, german), "26,2 MB");
    EXPECT_EQ(LocationFormats::fileSizeText(1000000, us), "1 MB");
    EXPECT_EQ(LocationFormats::fileSizeText(999, us), "999 bytes");
}
