// The GPX reader: small documents that each give a route or an error, the timestamp reader, and the
// file checks of the loader.
#include "tools/location/GPXRouteParser.h"
#include "tools/location/GPXTimestamp.h"

#include "TestSupport.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QStringDecoder>
#include <QStringEncoder>

#include <ctime>

#include <unistd.h>

using namespace quorvel;
using namespace quorvel::test;
using Code = LocationSimulationError::Code;

namespace {

// One case below replaces the default root attributes to add declarations of its own, and so has
// to repeat this namespace itself.
const QString gpx11 = QStringLiteral("http://www.topografix.com/GPX/1/1");

// The root attributes go directly behind the version attribute, so the text passed in must begin
// with a space. Whatever is passed replaces the default namespace declaration as a whole; it is
// not added to it.
QByteArray gpx(const QString& body, const QString& rootAttributes = " xmlns=\"http://www.topografix.com/GPX/1/1\"")
{
    return ("<?xml version=\"1.0\" encoding=\"UTF-8\"?><gpx version=\"1.1\"" + rootAttributes + ">" + body + "</gpx>")
        .toUtf8();
}

// XML allows a document type only between the declaration and the root element, which is why the
// root cannot come from gpx() here. This root carries no namespace, so it also counts on the
// reader taking a plain gpx element.
QByteArray withDoctype(const QString& doctype, const QString& body)
{
    return ("<?xml version=\"1.0\"?>" + doctype + "<gpx>" + body + "</gpx>").toUtf8();
}

// A null name leaves the name element out, while a blank one such as "   " is written and tests
// the fallback. Names and points are inserted without escaping, so a name of "&x;" reaches the
// reader as an entity reference and not as text.
QString track(const QString& points, const QString& name = {})
{
    return "<trk>" + (name.isNull() ? QString() : "<name>" + name + "</name>") + "<trkseg>" + points
        + "</trkseg></trk>";
}

// The attributes are taken as written, so that a case can leave one out, swap their order or give
// a text that is no number. The children stand for the elevation and time elements.
QString point(const QString& attributes, const QString& children = {})
{
    return "<trkpt " + attributes + ">" + children + "</trkpt>";
}

// A result as one line: the name, the points per segment and the four note counts; or the error.
QString summary(const std::expected<GPXParseResult, LocationSimulationError>& result)
{
    // The error branch has to come first: the lines below read through the result, which holds a
    // value only on success.
    if (!result)
        return QStringLiteral("error: ") + result.error().message();
    QStringList segments;
    for (const LocationRouteSegment& segment : result->route.segments)
        segments << QString::number(segment.points.size());
    const GPXParseNotes& n = result->notes;
    // The first arg call fills %1 and %2 together, and each later call fills the lowest marker
    // still open. The order of the calls therefore decides which count lands behind which letter:
    // ignored waypoints, ignored routes, unreadable times, unreadable elevations.
    return QStringLiteral("%1 [%2] w%3 r%4 t%5 e%6")
        .arg(result->route.name, segments.join(','))
        .arg(n.ignoredWaypointCount)
        .arg(n.ignoredRouteCount)
        .arg(n.unreadableTimestampCount)
        .arg(n.unreadableElevationCount);
}

// Uses the same prefix as summary(), so that a refusal can be compared with the expected text of a
// case like any other result.
QString message(Code code)
{
    return QStringLiteral("error: ") + LocationSimulationError(code).message();
}

// The number counts points from 1 through the whole document, not per track: two track points
// followed by a bad route point give number 3.
QString pointError(std::int64_t number, GPXPointProblem problem)
{
    return QStringLiteral("error: ")
        + LocationSimulationError(LocationSimulationError::GPXInvalidPoint{number, problem}).message();
}

// Wraps from the inside out and adds exactly as many levels as asked. The root is a level too, so
// nested(63) below gpx reaches depth 64, which still reads, and nested(64) reaches 65, which is
// refused.
QString nested(int depth, const QString& innermost)
{
    QString text = innermost;
    for (int i = 0; i < depth; ++i)
        text = "<extensions>" + text + "</extensions>";
    return text;
}

// One row of the table: a document and the line that summary() must give for it, be it a route or
// an error.
struct DocumentCase {
    const char* name;
    // Bytes and not a QString, because the reader has to work out the encoding itself.
    QByteArray document;
    // Its base name becomes the route's name when the document gives no usable one: "Lake
    // Loop.gpx" gives "Lake Loop".
    QString fileName;
    QString expected;
};

// GoogleTest finds this by argument-dependent lookup, so it must stay in the namespace of the
// type. Without it a failure would print the raw bytes of the struct.
void PrintTo(const DocumentCase& c, std::ostream* out)
{
    *out << c.name;
}

class GPXDocuments : public ::testing::TestWithParam<DocumentCase> { };

// Has to be defined above the table: objects at namespace scope within one source file are
// initialised in the order of their definitions, and the rows copy this text while they are built.
const QString onePoint = track(point("lat=\"1\" lon=\"2\""));

// In ElevationsAndTimes the times count two notes, the 29th of February in a year without one and
// the time without a zone, while the blank time counts none. Of the elevations "1e3" reads and
// just "high" is noted, hence t2 e1. TracksOverRoutes has three routes, but the one without points
// is not counted, hence r2. In BothTextsReadBeforeRanges the latitude 91 is out of range, yet the
// unreadable longitude is reported, because both texts are read before either range is checked.
const DocumentCase documentCases[] = {
    {"TrackWithName", gpx(track(point("lat=\"1\" lon=\"2\"") + point("lat=\"3\" lon=\"4\""), "Morning Walk")),
     "walk.gpx", "Morning Walk [2] w0 r0 t0 e0"},
    {"NoNamespace", gpx(onePoint, ""), "Lake Loop.gpx", "Lake Loop [1] w0 r0 t0 e0"},
    {"Gpx10Namespace", gpx(onePoint, " xmlns=\"http://www.topografix.com/GPX/1/0\""), "a.gpx", "a [1] w0 r0 t0 e0"},
    {"OtherNamespaceRoot", gpx(onePoint, " xmlns=\"urn:not-gpx\""), "a.gpx", message(Code::gpxUnsupportedFormat)},
    {"UpperCaseRoot", "<GPX><trk/></GPX>", "a.gpx", message(Code::gpxUnsupportedFormat)},
    {"PrefixedRoot",
     "<g:gpx xmlns:g=\"http://www.topografix.com/GPX/1/1\"><g:trk><g:trkseg><g:trkpt lat=\"1\" lon=\"2\"/>"
     "</g:trkseg></g:trk></g:gpx>",
     "p.gpx", "p [1] w0 r0 t0 e0"},
    {"ForeignExtensionIsIgnored",
     gpx("<wpt lat=\"1\" lon=\"1\"/><extensions><wpt lat=\"1\" lon=\"1\"/></extensions>"
         "<x:trk xmlns:x=\"urn:other\"><trkseg><trkpt lat=\"5\" lon=\"5\"/></trkseg></x:trk>"
         + onePoint),
     "e.gpx", "e [1] w1 r0 t0 e0"},
    {"Depth64", gpx(onePoint + nested(63, "")), "d.gpx", "d [1] w0 r0 t0 e0"},
    {"Depth65", gpx(onePoint + nested(64, "")), "d.gpx", message(Code::gpxMalformedXML)},
    {"LongitudeFirst", gpx(track(point("lon=\"2\" lat=\"1\""))), "o.gpx", "o [1] w0 r0 t0 e0"},
    {"MissingLatitude", gpx(track(point("lon=\"2\""))), "a.gpx", pointError(1, GPXPointProblem::missingLatitude)},
    {"MissingLongitude", gpx(track(point("lat=\"2\""))), "a.gpx", pointError(1, GPXPointProblem::missingLongitude)},
    {"BothTextsReadBeforeRanges", gpx(track(point("lat=\"91\" lon=\"x\""))), "a.gpx",
     pointError(1, GPXPointProblem::invalidLongitude)},
    {"ExponentLatitude", gpx(track(point("lat=\"4.81e1\" lon=\"2\""))), "a.gpx",
     pointError(1, GPXPointProblem::invalidLatitude)},
    {"PointAloneLatitude", gpx(track(point("lat=\".\" lon=\"2\""))), "a.gpx",
     pointError(1, GPXPointProblem::invalidLatitude)},
    {"HexLatitude", gpx(track(point("lat=\"0x30\" lon=\"2\""))), "a.gpx",
     pointError(1, GPXPointProblem::invalidLatitude)},
    {"LatitudeBeyond90", gpx(track(point("lat=\"90.0000001\" lon=\"2\""))), "a.gpx",
     pointError(1, GPXPointProblem::latitudeOutOfRange)},
    {"LongitudeBeyond180", gpx(track(point("lat=\"0\" lon=\"-180.5\""))), "a.gpx",
     pointError(1, GPXPointProblem::longitudeOutOfRange)},
    {"LenientCoordinateTexts", gpx(track(point("lat=\"+48.1\" lon=\" 11 \"") + point("lat=\"48.\" lon=\"-.5\""))),
     "a.gpx", "a [2] w0 r0 t0 e0"},
    {"PointsNumberedOverTracksAndRoutes",
     gpx(track(point("lat=\"1\" lon=\"1\"") + point("lat=\"2\" lon=\"2\""))
         + "<rte><rtept lat=\"x\" lon=\"3\"/></rte>"),
     "a.gpx", pointError(3, GPXPointProblem::invalidLatitude)},
    {"ElevationsAndTimes",
     gpx(track(point("lat=\"1\" lon=\"1\"", "<ele>12.5</ele><time>2024-02-29T12:00:00Z</time>")
               + point("lat=\"1\" lon=\"2\"", "<ele>1e3</ele><time>2023-02-29T12:00:00Z</time>")
               + point("lat=\"1\" lon=\"3\"", "<ele></ele><time>2024-01-01T12:00:00</time>")
               + point("lat=\"1\" lon=\"4\"", "<ele>high</ele><time> </time>"))),
     "t.gpx", "t [4] w0 r0 t2 e1"},
    {"TrackNameIsCleaned", gpx(track(point("lat=\"1\" lon=\"1\""), "  Lake\tLoop \n")), "a.gpx",
     "Lake Loop [1] w0 r0 t0 e0"},
    {"LongNameIsCut", gpx(track(point("lat=\"1\" lon=\"1\""), QString(200, 'n'))), "a.gpx",
     QString(120, 'n') + " [1] w0 r0 t0 e0"},
    {"BlankTrackNameFallsBackToMetadata",
     gpx("<metadata><name>From Metadata</name></metadata>" + track(point("lat=\"1\" lon=\"1\""), "   ")), "a.gpx",
     "From Metadata [1] w0 r0 t0 e0"},
    {"OverlongTextIsDroppedWithoutANote",
     gpx(track(point("lat=\"1\" lon=\"1\"", "<ele>" + QString(5000, '1') + "</ele>"), QString(5000, 'n'))), "long.gpx",
     "long [1] w0 r0 t0 e0"},
    {"EmptyFileName", gpx(onePoint), "", "Untitled Route [1] w0 r0 t0 e0"},
    {"BlankBaseName", gpx(onePoint), " .gpx", " [1] w0 r0 t0 e0"},
    {"RoutesWhenTracksAreEmpty",
     gpx("<trk><trkseg></trkseg></trk><rte><name>Road</name><rtept lat=\"1\" lon=\"1\"/><rtept lat=\"2\" "
         "lon=\"2\"/></rte>"),
     "a.gpx", "Road [2] w0 r0 t0 e0"},
    {"TracksOverRoutes",
     gpx("<rte><rtept lat=\"1\" lon=\"1\"/></rte>" + track(point("lat=\"1\" lon=\"1\""), "T")
         + "<rte><rtept lat=\"2\" lon=\"2\"/></rte><rte></rte>"),
     "a.gpx", "T [1] w0 r2 t0 e0"},
    {"TwoSegments",
     gpx("<trk><trkseg><trkpt lat=\"1\" lon=\"1\"/></trkseg><trkseg></trkseg><trkseg><trkpt lat=\"2\" "
         "lon=\"2\"/></trkseg></trk>"),
     "s.gpx", "s [1,1] w0 r0 t0 e0"},
    {"NoPoints", gpx("<wpt lat=\"1\" lon=\"1\"/>"), "a.gpx", message(Code::gpxNoPoints)},
    {"Empty", "", "a.gpx", message(Code::gpxMalformedXML)},
    {"NotWellFormed", "<gpx><trk></gpx>", "a.gpx", message(Code::gpxMalformedXML)},
    {"NotXML", "hello", "a.gpx", message(Code::gpxMalformedXML)},
    {"EntityInComment", gpx("<!-- <!ENTITY x \"y\"> -->" + onePoint), "a.gpx", message(Code::gpxUnsafeContent)},
    {"LowerCaseEntityWordIsText", gpx("<!-- <!entity x -->" + onePoint), "a.gpx", "a [1] w0 r0 t0 e0"},
    {"DoctypeWithoutEntities", withDoctype("<!DOCTYPE gpx>", onePoint), "a.gpx", "a [1] w0 r0 t0 e0"},
    {"UndeclaredEntity",
     withDoctype("<!DOCTYPE gpx SYSTEM \"http://example.com/gpx.dtd\">", track(point("lat=\"1\" lon=\"1\""), "&x;")),
     "a.gpx", message(Code::gpxUnsafeContent)},
};

// Routes and refusals share one comparison because summary() turns both into text. A new rule for
// documents therefore needs a row in the table and no new test body.
TEST_P(GPXDocuments, ReadsOrRefuses)
{
    const DocumentCase& c = GetParam();
    EXPECT_EQ(summary(GPXRouteParser::parse(c.document, c.fileName)), c.expected);
}

// The lambda makes the case name a part of the test name, as in
// Documents/GPXDocuments.ReadsOrRefuses/Depth64. GoogleTest demands that these names are unique
// and hold nothing but letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(Documents, GPXDocuments, ::testing::ValuesIn(documentCases),
                         [](const auto& info) { return std::string(info.param.name); });

// The same document with an entity declaration, in every encoding the reader decodes.
struct EncodingCase {
    const char* name;
    // What the XML declaration claims. It has to fit the converter, which writes the actual bytes;
    // a row where the two disagree would test a broken document instead of the entity check.
    const char* encoding;
    QStringConverter::Encoding converter;
    // Set for the UTF-16 and UTF-32 rows: their declared names leave the byte order open, so the
    // mark at the start has to tell it.
    bool byteOrderMark;
};

void PrintTo(const EncodingCase& c, std::ostream* out)
{
    *out << c.name;
}

class GPXEntityGuard : public ::testing::TestWithParam<EncodingCase> { };

// Guards against a check that searches the raw bytes for the ASCII spelling of a declaration. In
// UTF-16 and UTF-32 zero bytes stand between those letters, so such a search would miss it.
TEST_P(GPXEntityGuard, RefusesEntitiesInEachEncoding)
{
    const EncodingCase& c = GetParam();
    // The entity is declared in the document type and also used as the track name. A reader that
    // expanded it would return a route called "Loop" instead of the expected error.
    const QString text =
        QStringLiteral("<?xml version=\"1.0\" encoding=\"%1\"?><!DOCTYPE gpx [<!ENTITY name \"Loop\">]>"
                       "<gpx>%2</gpx>")
            .arg(QLatin1String(c.encoding), track(point("lat=\"1\" lon=\"1\""), "&name;"));
    QStringEncoder encoder(c.converter,
                           c.byteOrderMark ? QStringConverter::Flag::WriteBom : QStringConverter::Flag::Default);
    const QByteArray bytes = encoder(text);
    EXPECT_EQ(summary(GPXRouteParser::parse(bytes, "e.gpx")), message(Code::gpxUnsafeContent));

    // Without the declaration the same encoding reads.
    const QString plain = QStringLiteral("<?xml version=\"1.0\" encoding=\"%1\"?><gpx>%2</gpx>")
                              .arg(QLatin1String(c.encoding), track(point("lat=\"1\" lon=\"1\""), "Loop"));
    // A second encoder is needed because an encoder keeps state between calls: it writes the byte
    // order mark at the start of its output only, so the first one would leave this document
    // without a mark.
    QStringEncoder plainEncoder(c.converter,
                                c.byteOrderMark ? QStringConverter::Flag::WriteBom : QStringConverter::Flag::Default);
    // The counterpart to the refusal above: it shows that the declaration was the reason and not
    // the encoding. The name "Loop" comes from the decoded text, so a wrong decoding would fail
    // here too.
    EXPECT_EQ(summary(GPXRouteParser::parse(plainEncoder(plain), "e.gpx")), "Loop [1] w0 r0 t0 e0");
}

const EncodingCase encodingCases[] = {
    {"Utf8", "UTF-8", QStringConverter::Utf8, false},
    {"Utf16LittleEndian", "UTF-16", QStringConverter::Utf16LE, true},
    {"Utf16BigEndian", "UTF-16", QStringConverter::Utf16BE, true},
    {"Utf32LittleEndian", "UTF-32", QStringConverter::Utf32LE, true},
    {"Utf32BigEndian", "UTF-32", QStringConverter::Utf32BE, true},
    {"Latin1", "ISO-8859-1", QStringConverter::Latin1, false},
};

INSTANTIATE_TEST_SUITE_P(Encodings, GPXEntityGuard, ::testing::ValuesIn(encodingCases),
                         [](const auto& info) { return std::string(info.param.name); });

// The summary line shows no coordinates or times, so this test looks at the values of a single
// point. Noon with half a second at +02:00 must come out as 10:00:00.500 UTC.
TEST(GPXRouteParserTest, KeepsPointValuesExactly)
{
    const auto result =
        GPXRouteParser::parse(gpx(track(point("lat=\"-0\" lon=\"11.576124\"",
                                              "<ele>519.5</ele><ele>x</ele><time>2024-01-01T12:00:00.5+02:00</time>"))),
                              "a.gpx");
    // Stops the test on a refused document, since the lines below read the result without checking
    // again.
    ASSERT_TRUE(result);
    const LocationRoutePoint& p = result->route.segments[0].points[0];
    // The sign bit has to be asked for directly, because -0.0 == 0.0 holds and a plain comparison
    // would not notice a lost sign.
    EXPECT_TRUE(std::signbit(p.latitude)) << "a negative zero stays negative";
    EXPECT_EQ(p.longitude, 11.576124);
    EXPECT_EQ(p.elevation, 519.5) << "the last readable elevation wins";
    EXPECT_EQ(p.timestamp, QDateTime(QDate(2024, 1, 1), QTime(10, 0, 0, 500), Qt::UTC));
    EXPECT_EQ(result->route.source.gpxFilename, "a.gpx");
    // The second elevation, "x", is still noted although the first one supplied the value.
    EXPECT_EQ(result->notes.unreadableElevationCount, 1);
    EXPECT_NE(GPXRouteParser::parse(gpx(onePoint), "a.gpx")->route.id, result->route.id) << "each route a new id";
}

// The limit itself is allowed and one byte more is refused. Both documents are well formed, so the
// size alone decides.
TEST(GPXRouteParserTest, TakesExactlyTheSizeLimit)
{
    const QByteArray head = gpx(onePoint);
    // Pads a complete document with a comment behind the root element, where XML permits one. The
    // 7 taken off are the four characters that open the comment and the three that close it, so
    // the total meets the limit exactly.
    QByteArray exact = head + "<!--" + QByteArray(GPXRouteParser::maximumBytes - head.size() - 7, 'x') + "-->";
    ASSERT_EQ(exact.size(), GPXRouteParser::maximumBytes);
    EXPECT_TRUE(GPXRouteParser::parse(exact, "big.gpx"));
    // White space after the root is legal XML, so this byte changes the size and nothing else.
    exact.append(' ');
    // 26214400 is 25 * 1024 * 1024. It is written as a number so that a changed limit shows up
    // here and does not pass unnoticed through the constant.
    EXPECT_EQ(GPXRouteParser::parse(exact, "big.gpx").error(),
              LocationSimulationError(LocationSimulationError::GPXTooLarge{26214400}));
}

// CPU time this thread has used, in milliseconds: work done, whatever else runs on the machine.
double threadCpuMilliseconds()
{
    timespec now{};
    // The clock of the calling thread counts that thread's work alone. Should the parser move its
    // work to another thread, the time would no longer show up here and the bound below would
    // prove nothing.
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    // Seconds and nanoseconds are joined into milliseconds: 1 s and 250,000,000 ns give 1250.
    return double(now.tv_sec) * 1e3 + double(now.tv_nsec) / 1e6;
}

// ` a0="" a1="" …`
QString attributes(int count)
{
    // The names are numbered because XML forbids the same attribute twice on one element; the
    // document would otherwise be refused as malformed. Each entry starts with a space and can
    // follow another attribute directly.
    QString text;
    for (int i = 0; i < count; ++i)
        text += " a" + QString::number(i) + "=\"\"";
    return text;
}

// Qt's reader takes minutes over 200,000 attributes on one element: such documents are refused
// after one linear look, whatever hides them, and those within the bounds still read.
TEST(GPXRouteParserTest, RefusesDocumentsBeyondItsBoundsQuickly)
{
    const QString tooManyAttributes = "error: The GPX file has an element with more than 64 attributes. "
                                      "Simplify the GPX file.";
    const QString crowdedPoint = track(point("lat=\"1\" lon=\"2\"" + attributes(200'000)));
    // With the default namespace these make 63 declarations on the root. The root stays within 64
    // attributes even with its version, but a point inherits all 63 and adds lat and lon, which
    // makes 65. The refusal thus shows that inherited declarations are counted.
    QString rootDeclarations;
    for (int i = 0; i < 62; ++i)
        rootDeclarations += " xmlns:p" + QString::number(i) + "=\"urn:p" + QString::number(i) + "\"";
    // The rows on either side of the limit count like this: lat, lon, 61 fillers and the inherited
    // namespace make 64 and read; with 62 fillers it is 65 and refused. The rows with a document
    // type place quotes and brackets where they do not end it, so the look for attributes must
    // follow comments, literals and instructions to find the real end. The replace() call turns
    // each filler attribute into a declaration with a default value.
    const struct {
        const char* name;
        QByteArray document;
        QString expected;
    } cases[] = {
        {"200,000 attributes on one point", gpx(crowdedPoint), tooManyAttributes},
        {"the same in UTF-16",
         QStringEncoder(QStringConverter::Utf16LE,
                        QStringConverter::Flag::WriteBom)(QString::fromUtf8(gpx(crowdedPoint))),
         tooManyAttributes},
        {"behind a document type whose comment, literal and instruction hold quotes and brackets",
         withDoctype("<!DOCTYPE gpx [<!-- ' --><!ATTLIST gpx note CDATA \"]>'\"><?pi ]> ' ?>]>", crowdedPoint),
         tooManyAttributes},
        {"a document type whose literal never ends", withDoctype("<!DOCTYPE gpx SYSTEM \"gpx.dtd>", onePoint),
         message(Code::gpxMalformedXML)},
        {"default attributes a document type declares",
         withDoctype("<!DOCTYPE gpx [<!ATTLIST trkpt" + QString(attributes(200'000)).replace("=", " CDATA ") + ">]>",
                     onePoint),
         tooManyAttributes},
        {"64 attributes with the root's namespace declaration",
         gpx(track(point("lat=\"1\" lon=\"2\"" + attributes(61)))), "a [1] w0 r0 t0 e0"},
        {"65 attributes", gpx(track(point("lat=\"1\" lon=\"2\"" + attributes(62)))), tooManyAttributes},
        {"declarations of enclosing elements count", gpx(onePoint, " xmlns=\"" + gpx11 + "\"" + rootDeclarations),
         tooManyAttributes},
        {"attributes in a comment or CDATA section are text",
         gpx("<!--" + crowdedPoint + "--><extensions><![CDATA[" + crowdedPoint + "]]></extensions>" + onePoint),
         "a [1] w0 r0 t0 e0"},
        {"more than 2,000,000 elements", gpx(onePoint + QString("<a/>").repeated(2'000'000)),
         "error: The GPX file has more than 2000000 elements. Simplify the GPX file."},
        {"not text in its declared encoding", "<?xml version=\"1.0\" encoding=\"UTF-8\"?><gpx>\xff</gpx>",
         message(Code::gpxMalformedXML)},
    };
    for (const auto& c : cases) {
        // Taken anew for each row, so that one slow document cannot use up the time of the next.
        const double before = threadCpuMilliseconds();
        EXPECT_EQ(summary(GPXRouteParser::parse(c.document, "a.gpx")), c.expected) << c.name;
        // The slowest case takes about 200 ms of CPU time (gpx_refusal_bench measures them); the
        // bound only catches Qt's reader taking over, which takes minutes.
        EXPECT_LT(threadCpuMilliseconds() - before, 4000) << c.name;
    }
}

// Two refusals are told apart. A text of the right shape with an impossible field, such as hour 24
// or second 60, is invalid. A text of another shape, such as a missing zone or a lower case t, is
// notCanonical, and that leaves room for a second reader.
TEST(GPXTimestampTest, ReadsOnlyTheCanonicalFormStrictly)
{
    using Kind = GPXTimestamp::Result::Kind;
    // The offset is subtracted to reach UTC: midnight at -01:30 becomes 01:30. 2000 is a leap year
    // and 1900 is not, which covers both sides of the century rule.
    const struct {
        const char* text;
        Kind kind;
        QDateTime date;
    } cases[] = {
        {"2024-02-29T12:00:00Z", Kind::valid, QDateTime(QDate(2024, 2, 29), QTime(12, 0), Qt::UTC)},
        {"2024-01-01T12:00:00.5+02:00", Kind::valid, QDateTime(QDate(2024, 1, 1), QTime(10, 0, 0, 500), Qt::UTC)},
        {"1970-01-01T00:00:00-01:30", Kind::valid, QDateTime(QDate(1970, 1, 1), QTime(1, 30), Qt::UTC)},
        {"2000-02-29T23:59:59Z", Kind::valid, QDateTime(QDate(2000, 2, 29), QTime(23, 59, 59), Qt::UTC)},
        {"2023-02-29T12:00:00Z", Kind::invalid, {}},
        {"1900-02-29T12:00:00Z", Kind::invalid, {}},
        {"2024-04-31T12:00:00Z", Kind::invalid, {}},
        {"2024-13-01T12:00:00Z", Kind::invalid, {}},
        {"2024-01-01T24:00:00Z", Kind::invalid, {}},
        {"2024-01-01T12:00:60Z", Kind::invalid, {}},
        {"2024-01-01T12:00:00+24:00", Kind::invalid, {}},
        {"2024-01-01T12:00:00", Kind::notCanonical, {}},
        {"2024-01-01t12:00:00Z", Kind::notCanonical, {}},
        {"2024-01-01T12:00:00.Z", Kind::notCanonical, {}},
        {"2024-01-01T12:00:00Zx", Kind::notCanonical, {}},
        {"2024-01-01T12:00:00+0200", Kind::notCanonical, {}},
        {"1500-01-01T00:00:00Z", Kind::notCanonical, {}},
        {"24-01-01T12:00:00Z", Kind::notCanonical, {}},
    };
    for (const auto& c : cases) {
        const GPXTimestamp::Result result = GPXTimestamp::parse(QString::fromLatin1(c.text));
        EXPECT_EQ(result.kind, c.kind) << c.text;
        // The other rows leave the date at its default, so comparing it would say nothing about
        // the reader.
        if (c.kind == Kind::valid) {
            EXPECT_EQ(result.date, c.date) << c.text;
        }
    }
    // The internet date-time form still reads where the canonical reader declines its shape.
    EXPECT_EQ(GPXTimestamp::date("1500-01-01T00:00:00Z"), QDateTime(QDate(1500, 1, 1), QTime(0, 0), Qt::UTC));
    // The fallback is for a declined shape. Retrying an invalid field could let a more lenient
    // reader turn the missing 29th of February into some other day.
    EXPECT_EQ(GPXTimestamp::date("2023-02-29T12:00:00Z"), std::nullopt) << "an invalid field is not retried";
    EXPECT_EQ(GPXTimestamp::date("2024-01-01T12:00:00"), std::nullopt) << "no zone";
}

TEST(GPXRouteParserTest, CleansNamesAndReadsDecimals)
{
    EXPECT_EQ(GPXRouteParser::cleanedRouteName("  Lake\tLoop \n"), "Lake Loop");
    // The joiner, the byte order mark and the control character each separate words like a space
    // does, instead of vanishing and gluing the letters together.
    EXPECT_EQ(GPXRouteParser::cleanedRouteName(QString::fromUtf8("A\u200Db\uFEFFc\u0007d")), "A b c d");
    // An em space and a next-line character are white space as well, so nothing is left of this
    // name.
    EXPECT_EQ(GPXRouteParser::cleanedRouteName(QString::fromUtf8("\u2003\u0085")), "");
    // The limit counts characters and not UTF-8 bytes, of which each é takes two.
    EXPECT_EQ(GPXRouteParser::cleanedRouteName(QString(130, QChar(0x00E9))).size(), 120);
    // A flag is one user-perceived character of two code points.
    const QString flag = QString::fromUtf8("\U0001F1E9\U0001F1EA");
    // 119 letters and the first flag make 120 characters and the second flag is cut whole. Counted
    // in UTF-16 units the kept name has 123, so cutting by size() would split the flag.
    EXPECT_EQ(GPXRouteParser::cleanedRouteName(QString(119, 'a') + flag + flag), QString(119, 'a') + flag);

    EXPECT_EQ(GPXRouteParser::localName("gpx:trkpt"), "trkpt");
    // An empty piece behind the last colon is skipped, so the name is the last piece with content.
    // A text of nothing but colons has no such piece and comes back unchanged.
    EXPECT_EQ(GPXRouteParser::localName("a:b:"), "b");
    EXPECT_EQ(GPXRouteParser::localName(":::"), ":::");
    EXPECT_EQ(GPXRouteParser::localName("trk"), "trk");

    // The flag says whether an exponent is accepted: the document cases show that elevations take
    // "1e3" while a latitude of "4.81e1" is refused. Overflow gives no value, but underflow gives
    // 0. In the row with the no-break space the escape takes four digits, so the 5 behind it is a
    // character of its own, and that space is not trimmed like a tab is.
    const struct {
        const char* text;
        bool exponent;
        std::optional<double> value;
    } decimals[] = {{"5", false, 5},          {"5.", false, 5},    {".5", false, 0.5},      {"-0.25", false, -0.25},
                    {" \t12\r\n", false, 12}, {"", false, {}},     {".", false, {}},        {"+", false, {}},
                    {"1e3", false, {}},       {"1e3", true, 1000}, {"2.5E-2", true, 0.025}, {"1e", true, {}},
                    {"1e400", true, {}},      {"1e-400", true, 0}, {"\u00A05", false, {}},  {"5x", false, {}}};
    for (const auto& d : decimals)
        EXPECT_EQ(GPXRouteParser::parseDecimal(QString::fromUtf8(d.text), d.exponent), d.value) << d.text;
}

// These tests go through the overload that takes a URL, which looks at the file first and then at
// its content.
class GPXFileLoader : public ::testing::Test {
protected:
    TempDir dir;

    // Writes the bytes and returns the local URL, so that one expression can create a file and
    // parse it.
    QUrl file(const QString& name, const QByteArray& bytes)
    {
        writeFile(dir.filePath(name), bytes);
        return QUrl::fromLocalFile(dir.filePath(name));
    }
};

// Most files here hold a valid document, so a refusal must come from the check of the name, the
// kind or the size of the file and not from its content.
TEST_F(GPXFileLoader, ChecksTheFileBeforeReadingIt)
{
    // The suffix is matched without regard to case, and the base name keeps its capitals as the
    // route name.
    EXPECT_EQ(summary(GPXRouteParser::parse(file("ROUTE.GPX", gpx(onePoint)))), "ROUTE [1] w0 r0 t0 e0");
    EXPECT_EQ(summary(GPXRouteParser::parse(file("route.xml", gpx(onePoint)))), message(Code::gpxUnsupportedFormat));
    EXPECT_EQ(summary(GPXRouteParser::parse(file("route", gpx(onePoint)))), message(Code::gpxUnsupportedFormat));
    EXPECT_EQ(summary(GPXRouteParser::parse(QUrl("https://example.com/route.gpx"))),
              message(Code::gpxUnsupportedFormat));
    // A folder passes the check of the suffix, so it must be turned away by its kind. The error is
    // therefore gpxUnreadable, as for a missing file, and not gpxUnsupportedFormat.
    QDir(dir.path()).mkdir("folder.gpx");
    EXPECT_EQ(summary(GPXRouteParser::parse(QUrl::fromLocalFile(dir.filePath("folder.gpx")))),
              message(Code::gpxUnreadable));
    EXPECT_EQ(summary(GPXRouteParser::parse(QUrl::fromLocalFile(dir.filePath("missing.gpx")))),
              message(Code::gpxUnreadable));
    // The target is a good file with the right suffix, so that being a link is the sole reason
    // left for the refusal.
    const QUrl target = file("target.gpx", gpx(onePoint));
    ASSERT_TRUE(QFile::link(target.toLocalFile(), dir.filePath("link.gpx")));
    EXPECT_EQ(summary(GPXRouteParser::parse(QUrl::fromLocalFile(dir.filePath("link.gpx")))),
              message(Code::gpxUnreadable))
        << "a link is never followed";

    const QUrl big = file("big.gpx", "");
    // Growing the file by its length avoids writing 25 MiB. The added bytes read as zeros and are
    // no XML, so the expected size error also shows that the size is judged before the content.
    ASSERT_EQ(::truncate(QFile::encodeName(big.toLocalFile()).constData(), GPXRouteParser::maximumBytes + 1), 0);
    EXPECT_EQ(GPXRouteParser::parse(big).error(),
              LocationSimulationError(LocationSimulationError::GPXTooLarge{26214400}));
    // A file that passes the file checks still gets the errors of the document reader.
    EXPECT_EQ(summary(GPXRouteParser::parse(file("bad.gpx", "<gpx"))), message(Code::gpxMalformedXML));
}

} // namespace
