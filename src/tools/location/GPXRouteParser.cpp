/*
 * Turns GPX bytes into a route with one list of points per segment, plus notes on what was ignored
 * or unreadable. Data passes through narrowing steps: a file is read under a size limit, scanned
 * for entity declarations, decoded within bounds, and only then streamed through Reader. Reader
 * keeps a stack of open elements and gives an element its meaning by its parent, collecting points
 * into the current segment and text into the current target. The first failure ends the parse, and
 * makeResult() runs only when the document ended without one. A Reader serves one parse, as its
 * state is not reset.
 */
#include "tools/location/GPXRouteParser.h"

#include "platform/GraphemeText.h"
#include "tools/location/DecimalText.h"
#include "tools/location/GPXTimestamp.h"

#include <QFile>
#include <QList>
#include <QScopeGuard>
#include <QUuid>
#include <QXmlStreamReader>

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace quorvel {

namespace {

using Code = LocationSimulationError::Code;

// GPX 1.0 and 1.1 share this beginning of their namespace URIs.
const QString gpxNamespacePrefix = QStringLiteral("http://www.topografix.com/GPX/");

// The file name without its extension: everything before the last ".", unless that is the first
// character.
QString baseName(const QString& fileName)
{
    // "ride.2.gpx" gives "ride.2"; ".gpx" has its last dot at 0 and stays whole, so the result is
    // empty only for an empty name.
    const qsizetype dot = fileName.lastIndexOf(QLatin1Char('.'));
    return dot > 0 ? fileName.left(dot) : fileName;
}

QString pathExtension(const QString& fileName)
{
    const qsizetype dot = fileName.lastIndexOf(QLatin1Char('.'));
    return dot > 0 ? fileName.mid(dot + 1) : QString();
}

// One open element. Foreign elements are kept on the stack too, so that depth and parents stay
// right; isGPX then stops them from counting as a parent.
struct Frame {
    QString name; // local name
    bool isGPX = false; // no namespace, an empty one, or a GPX one
};

enum class TextTarget { none, trackName, routeName, metadataName, elevation, time };

// One parse: every piece of state lives here and goes with it.
class Reader {
public:
    std::expected<GPXParseResult, LocationSimulationError> read(const QString& text, const QString& fileName,
                                                                std::stop_token stop);

private:
    // Only the first failure is kept: it is the one that stops the loop in read(), and a later one
    // would hide the cause.
    void fail(LocationSimulationError error)
    {
        if (!m_failure)
            m_failure = std::move(error);
    }
    std::optional<QString> gpxElementName(qsizetype depth) const;
    void startElement(QStringView name, QStringView namespaceURI, const QXmlStreamAttributes& attributes);
    void endElement();
    void readPointAttributes(const QXmlStreamAttributes& attributes);
    void finishPoint();
    void appendText(QStringView piece);
    void setTextTarget(TextTarget target);
    void finishText();
    std::expected<GPXParseResult, LocationSimulationError> makeResult(const QString& fileName);

    std::optional<LocationSimulationError> m_failure;
    bool m_sawRoot = false;
    QList<Frame> m_stack;
    QList<QList<LocationRoutePoint>> m_trackSegments;
    QList<QList<LocationRoutePoint>> m_routeSegments;
    std::optional<QList<LocationRoutePoint>> m_currentSegment;
    std::optional<QString> m_firstTrackName;
    std::optional<QString> m_firstRouteName;
    std::optional<QString> m_metadataName;
    GPXParseNotes m_notes;
    std::int64_t m_pointNumber = 0;
    std::optional<std::pair<double, double>> m_pendingPoint;
    std::optional<double> m_pendingElevation;
    std::optional<QDateTime> m_pendingTimestamp;
    TextTarget m_textTarget = TextTarget::none;
    QString m_text;
    qsizetype m_textLength = 0; // of m_text, in user-perceived characters
};

std::optional<QString> Reader::gpxElementName(qsizetype depth) const
{
    // With gpx, trk and trkseg open, depth 0 is index 2 (trkseg), depth 1 is trk, and depth 3
    // gives -1, so nothing.
    const qsizetype index = m_stack.size() - 1 - depth;
    if (index < 0 || !m_stack[index].isGPX)
        return std::nullopt;
    return m_stack[index].name;
}

void Reader::setTextTarget(TextTarget target)
{
    m_textTarget = target;
    m_text.clear();
    m_textLength = 0;
}

void Reader::startElement(QStringView reportedName, QStringView namespaceURI, const QXmlStreamAttributes& attributes)
{
    // An element without a namespace is read like a GPX one; a different namespace makes it
    // foreign even if its name matches.
    const bool isGPX = namespaceURI.isEmpty() || namespaceURI.startsWith(gpxNamespacePrefix);
    const QString name = GPXRouteParser::localName(reportedName.toString());
    if (m_stack.isEmpty()) {
        if (name != u"gpx" || !isGPX) {
            fail(Code::gpxUnsupportedFormat);
            return;
        }
        m_sawRoot = true;
    }
    // Pushed before the parent is looked up: the new element is then at depth 0 and its parent at
    // 1. endElement() takes it off again.
    m_stack.append(Frame{name, isGPX});
    if (m_stack.size() > GPXRouteParser::maximumDepth) {
        fail(Code::gpxMalformedXML);
        return;
    }
    // Nothing for the root and for a child of a foreign element, so a trkpt wrapped in one is not
    // taken as a point.
    const std::optional<QString> parent = gpxElementName(1);
    if (!isGPX || !parent)
        return;
    if (*parent == u"gpx" && name == u"wpt") {
        ++m_notes.ignoredWaypointCount;
    } else if ((*parent == u"gpx" && name == u"rte") || (*parent == u"trk" && name == u"trkseg")) {
        m_currentSegment = QList<LocationRoutePoint>();
    } else if ((*parent == u"trkseg" && name == u"trkpt") || (*parent == u"rte" && name == u"rtept")) {
        readPointAttributes(attributes);
    } else if (*parent == u"trk" && name == u"name") {
        setTextTarget(TextTarget::trackName);
    } else if (*parent == u"rte" && name == u"name") {
        setTextTarget(TextTarget::routeName);
    } else if (*parent == u"metadata" && name == u"name") {
        if (gpxElementName(2) == QStringLiteral("gpx"))
            setTextTarget(TextTarget::metadataName);
    } else if ((*parent == u"trkpt" || *parent == u"rtept") && name == u"ele") {
        setTextTarget(TextTarget::elevation);
    } else if ((*parent == u"trkpt" || *parent == u"rtept") && name == u"time") {
        setTextTarget(TextTarget::time);
    }
}

void Reader::readPointAttributes(const QXmlStreamAttributes& attributes)
{
    // Counted before the checks, so a failure names the point it concerns, the first being 1.
    ++m_pointNumber;
    const auto problem = [this](GPXPointProblem problem) {
        fail(LocationSimulationError::GPXInvalidPoint{m_pointNumber, problem});
    };
    if (!attributes.hasAttribute(QStringLiteral("lat")))
        return problem(GPXPointProblem::missingLatitude);
    if (!attributes.hasAttribute(QStringLiteral("lon")))
        return problem(GPXPointProblem::missingLongitude);
    // Coordinates take no exponent: "4.5e1" is an invalid latitude here, while the same text is a
    // good elevation.
    const std::optional<double> latitude = GPXRouteParser::parseDecimal(attributes.value(QStringLiteral("lat")), false);
    if (!latitude)
        return problem(GPXPointProblem::invalidLatitude);
    const std::optional<double> longitude =
        GPXRouteParser::parseDecimal(attributes.value(QStringLiteral("lon")), false);
    if (!longitude)
        return problem(GPXPointProblem::invalidLongitude);
    // The limits themselves are valid: 90 passes and 90.5 fails. parseDecimal() yields finite
    // values only, so no NaN can slip through the comparison.
    if (std::abs(*latitude) > 90)
        return problem(GPXPointProblem::latitudeOutOfRange);
    if (std::abs(*longitude) > 180)
        return problem(GPXPointProblem::longitudeOutOfRange);
    m_pendingPoint = std::pair(*latitude, *longitude);
    // Cleared so that a point without its own ele or time does not inherit those of the point
    // before.
    m_pendingElevation.reset();
    m_pendingTimestamp.reset();
}

void Reader::finishPoint()
{
    if (!m_pendingPoint)
        return;
    const auto [latitude, longitude] = *std::exchange(m_pendingPoint, std::nullopt);
    // A point outside a segment was numbered and checked, and is dropped.
    if (m_currentSegment)
        m_currentSegment->append(LocationRoutePoint{latitude, longitude, m_pendingElevation, m_pendingTimestamp});
}

// The XML reader may hand over an element's text in several pieces, so they are joined here until
// finishText(). The limit applies to their sum.
void Reader::appendText(QStringView piece)
{
    if (m_textTarget == TextTarget::none)
        return;
    const QString text = piece.toString();
    const qsizetype length = GraphemeText::count(text);
    if (m_textLength + length > GPXRouteParser::maximumTextLength) {
        // Too long to be a name, a number or a time: the element's value is dropped.
        setTextTarget(TextTarget::none);
        // With the target gone, later pieces are ignored and finishText() finds nothing, so an
        // overlong value does not count as unreadable.
        return;
    }
    m_text += text;
    m_textLength += length;
}

void Reader::finishText()
{
    // Both are taken before setTextTarget() clears them; the reset comes before the switch so that
    // every return leaves no target behind.
    const TextTarget target = m_textTarget;
    const QString text = m_text.trimmed();
    setTextTarget(TextTarget::none);
    switch (target) {
    case TextTarget::none:
        return;
    case TextTarget::elevation:
        // "12.5" is stored and "12,5" is counted as unreadable; either way the point stays. An
        // empty element leaves no value and no note.
        if (const auto value = GPXRouteParser::parseDecimal(text, true))
            m_pendingElevation = value;
        else if (!text.isEmpty())
            ++m_notes.unreadableElevationCount;
        return;
    case TextTarget::time:
        if (const auto date = GPXTimestamp::date(text))
            m_pendingTimestamp = date;
        else if (!text.isEmpty())
            ++m_notes.unreadableTimestampCount;
        return;
    case TextTarget::trackName:
    case TextTarget::routeName:
    case TextTarget::metadataName: {
        const QString name = GPXRouteParser::cleanedRouteName(text);
        // A name that cleans to nothing does not take the field, so a later track's name can still
        // be used.
        if (name.isEmpty())
            return;
        std::optional<QString>& field = target == TextTarget::trackName
            ? m_firstTrackName
            : (target == TextTarget::routeName ? m_firstRouteName : m_metadataName);
        if (!field)
            field = name;
        return;
    }
    }
}

void Reader::endElement()
{
    if (m_stack.isEmpty())
        return;
    // Popped first, so the parent is now at depth 0, not 1 as in startElement().
    const Frame frame = m_stack.takeLast();
    if (frame.isGPX) {
        const std::optional<QString> parent = gpxElementName(0);
        const QString& name = frame.name;
        if ((parent == QStringLiteral("trk") && name == u"trkseg")
            || (parent == QStringLiteral("gpx") && name == u"rte")) {
            // An empty segment is left out; if all are empty, makeResult() reports gpxNoPoints.
            if (m_currentSegment && !m_currentSegment->isEmpty())
                (name == u"trkseg" ? m_trackSegments : m_routeSegments).append(*m_currentSegment);
            m_currentSegment.reset();
        } else if ((parent == QStringLiteral("trkseg") && name == u"trkpt")
                   || (parent == QStringLiteral("rte") && name == u"rtept")) {
            finishPoint();
        } else if (name == u"name") {
            finishText();
        } else if ((parent == QStringLiteral("trkpt") || parent == QStringLiteral("rtept"))
                   && (name == u"ele" || name == u"time")) {
            finishText();
        }
    }
    if (m_stack.isEmpty())
        setTextTarget(TextTarget::none);
}

std::expected<GPXParseResult, LocationSimulationError> Reader::makeResult(const QString& fileName)
{
    QList<QList<LocationRoutePoint>> segments;
    std::optional<QString> candidate;
    // Tracks win over routes when both have points. The routes passed over are counted, but only
    // those with points: two filled rte elements and an empty one give 2.
    if (!m_trackSegments.isEmpty()) {
        segments = m_trackSegments;
        candidate = m_firstTrackName;
        m_notes.ignoredRouteCount = m_routeSegments.size();
    } else if (!m_routeSegments.isEmpty()) {
        segments = m_routeSegments;
        candidate = m_firstRouteName;
        m_notes.ignoredRouteCount = 0;
    } else {
        return std::unexpected(Code::gpxNoPoints);
    }
    QString name;
    // From most to least specific: the name of the chosen track or route, the metadata name, the
    // file name, a fixed text. Only the file name still needs cleaning; finishText() cleaned the
    // others.
    if (candidate)
        name = *candidate;
    else if (m_metadataName)
        name = *m_metadataName;
    else if (const QString base = baseName(fileName); !base.isEmpty())
        name = GPXRouteParser::cleanedRouteName(base);
    else
        name = QStringLiteral("Untitled Route");

    LocationRoute route{QUuid::createUuid(), name, LocationRouteSource{fileName}, {}};
    for (QList<LocationRoutePoint>& points : segments)
        route.segments.append(LocationRouteSegment{std::move(points)});
    return GPXParseResult{std::move(route), m_notes};
}

std::expected<GPXParseResult, LocationSimulationError> Reader::read(const QString& text, const QString& fileName,
                                                                    std::stop_token stop)
{
    QXmlStreamReader xml(text);
    xml.setNamespaceProcessing(true);
    while (!m_failure && !xml.atEnd()) {
        // Looked at before each token, so a long document can be left midway; a stop is reported
        // with the same code as an unreadable file.
        if (stop.stop_requested())
            return std::unexpected(Code::gpxUnreadable);
        switch (xml.readNext()) {
        case QXmlStreamReader::DTD:
            // Entities are refused in every encoding the reader decodes, not only those the byte
            // scan knows.
            if (!xml.entityDeclarations().isEmpty() || xml.text().contains(QStringLiteral("<!ENTITY")))
                fail(Code::gpxUnsafeContent);
            break;
        case QXmlStreamReader::EntityReference:
            // Predefined entities and character references arrive as plain characters; what is
            // reported here is a reference the reader could not resolve.
            fail(Code::gpxUnsafeContent);
            break;
        case QXmlStreamReader::StartElement:
            startElement(xml.name(), xml.namespaceUri(), xml.attributes());
            break;
        case QXmlStreamReader::EndElement:
            endElement();
            break;
        case QXmlStreamReader::Characters:
            appendText(xml.text());
            break;
        default:
            break;
        }
    }
    // Checked before the reader's own error: the loop left early on a failure, and its code says
    // more than malformed XML.
    if (m_failure)
        return std::unexpected(*m_failure);
    if (xml.hasError() || !m_sawRoot)
        return std::unexpected(Code::gpxMalformedXML);
    return makeResult(fileName);
}

// The whole of a regular file, through one descriptor that never follows a link.
std::expected<QByteArray, LocationSimulationError> readRegularFile(const QString& path)
{
    // O_NOFOLLOW makes the open fail when the last path component is a symbolic link. O_NONBLOCK
    // keeps a FIFO without a writer from blocking the open; the S_ISREG test then refuses it.
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0)
        return std::unexpected(Code::gpxUnreadable);
    const auto closing = qScopeGuard([fd] { ::close(fd); });
    struct stat info { };
    // Asked of the open descriptor, not the path, so the answer is about the very file that gets
    // read.
    if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode))
        return std::unexpected(Code::gpxUnreadable);
    if (info.st_size > GPXRouteParser::maximumBytes)
        return std::unexpected(LocationSimulationError::GPXTooLarge{GPXRouteParser::maximumBytes});
    QByteArray bytes;
    // One byte more than the limit tells a file that grew past it from one that fits.
    const qsizetype limit = qsizetype(GPXRouteParser::maximumBytes) + 1;
    bytes.reserve(qsizetype(info.st_size));
    char buffer[65536];
    while (bytes.size() < limit) {
        const ssize_t count = ::read(fd, buffer, std::size_t(std::min<qsizetype>(sizeof buffer, limit - bytes.size())));
        if (count == 0)
            break;
        if (count < 0) {
            if (errno == EINTR)
                continue;
            return std::unexpected(Code::gpxUnreadable);
        }
        bytes.append(buffer, count);
    }
    return bytes;
}

} // namespace

namespace GPXRouteParser {

std::expected<GPXParseResult, LocationSimulationError> parse(const QByteArray& data, const QString& fileName,
                                                             std::stop_token stop)
{
    if (data.size() > maximumBytes)
        return std::unexpected(LocationSimulationError::GPXTooLarge{maximumBytes});
    if (data.isEmpty())
        return std::unexpected(Code::gpxMalformedXML);
    if (containsEntityDeclaration(data))
        return std::unexpected(Code::gpxUnsafeContent);
    const auto text = boundedXMLText(data, bounds);
    if (!text) {
        switch (text.error()) {
        case XMLTextRefusal::undecodable:
            return std::unexpected(Code::gpxMalformedXML);
        case XMLTextRefusal::tooManyElements:
            return std::unexpected(Code::gpxTooManyElements);
        case XMLTextRefusal::tooManyAttributes:
            return std::unexpected(Code::gpxTooManyAttributes);
        }
    }
    Reader reader;
    return reader.read(*text, fileName, std::move(stop));
}

// The extension test ignores case, so "Ride.GPX" is accepted. The size is checked again in the
// other overload, as the file may have grown while it was read.
std::expected<GPXParseResult, LocationSimulationError> parse(const QUrl& fileURL, std::stop_token stop)
{
    if (!fileURL.isLocalFile() || pathExtension(fileURL.fileName()).toLower() != u"gpx")
        return std::unexpected(Code::gpxUnsupportedFormat);
    auto bytes = readRegularFile(fileURL.toLocalFile());
    if (!bytes)
        return std::unexpected(bytes.error());
    return parse(*bytes, fileURL.fileName(), std::move(stop));
}

QString cleanedRouteName(const QString& name)
{
    // Control and format characters become spaces; QChar::isSpace is the Unicode White_Space
    // property, line breaks included.
    QString cleaned;
    cleaned.reserve(name.size());
    bool pendingSpace = false;
    for (const char32_t c : name.toUcs4()) {
        const QChar::Category category = QChar::category(c);
        if (category == QChar::Other_Control || category == QChar::Other_Format || QChar::isSpace(c)) {
            // Set only once something was written, so leading space vanishes; trailing space is
            // never written because no character follows it. A name "A", two line breaks, a space
            // and "B" becomes "A B".
            pendingSpace = !cleaned.isEmpty();
            continue;
        }
        if (pendingSpace)
            cleaned += QLatin1Char(' ');
        pendingSpace = false;
        cleaned += QString::fromUcs4(&c, 1);
    }
    // Cuts by user-perceived characters, so an emoji or accented letter at the limit is not split.
    return GraphemeText::left(cleaned, maximumNameLength);
}

// A plain byte search, so the text is refused wherever it stands, even inside a comment. UTF-16
// puts a zero byte after each ASCII character in little-endian order and before it in big-endian.
bool containsEntityDeclaration(const QByteArray& data)
{
    static const QByteArray utf8 = QByteArrayLiteral("<!ENTITY");
    static const QByteArray utf16LE = [] {
        QByteArray bytes;
        for (const char c : utf8)
            bytes.append(c).append('\0');
        return bytes;
    }();
    static const QByteArray utf16BE = [] {
        QByteArray bytes;
        for (const char c : utf8)
            bytes.append('\0').append(c);
        return bytes;
    }();
    return data.contains(utf8) || data.contains(utf16LE) || data.contains(utf16BE);
}

QString localName(const QString& name)
{
    if (!name.contains(QLatin1Char(':')))
        return name;
    // "gpx:trkpt" gives "trkpt". Empty pieces are skipped, so "a:" gives "a", and ":" alone has no
    // piece and stays as it is.
    const QStringList pieces = name.split(QLatin1Char(':'), Qt::SkipEmptyParts);
    return pieces.isEmpty() ? name : pieces.last();
}

std::optional<double> parseDecimal(QStringView text, bool allowsExponent)
{
    // In UTF-8 a non-ASCII digit becomes bytes outside '0' to '9', so only ASCII numbers pass.
    const QByteArray bytes = text.toUtf8();
    qsizetype begin = 0;
    qsizetype end = bytes.size();
    const auto isTrimmed = [](char c) {
        return c == ' ' || c == '\t' || c == '\n' || c == '\r';
    };
    while (begin < end && isTrimmed(bytes[begin]))
        ++begin;
    while (end > begin && isTrimmed(bytes[end - 1]))
        --end;
    const std::string_view trimmed(bytes.constData() + begin, std::size_t(end - begin));
    const auto isDigit = [](char c) {
        return c >= '0' && c <= '9';
    };
    std::size_t i = 0;
    if (i < trimmed.size() && (trimmed[i] == '+' || trimmed[i] == '-'))
        ++i;
    // Counts both sides of the point together: "5." and ".5" pass with one digit, "." and "+" fail
    // with none.
    std::size_t digits = 0;
    while (i < trimmed.size() && isDigit(trimmed[i]))
        ++i, ++digits;
    if (i < trimmed.size() && trimmed[i] == '.') {
        ++i;
        while (i < trimmed.size() && isDigit(trimmed[i]))
            ++i, ++digits;
    }
    if (digits == 0)
        return std::nullopt;
    if (allowsExponent && i < trimmed.size() && (trimmed[i] == 'e' || trimmed[i] == 'E')) {
        ++i;
        if (i < trimmed.size() && (trimmed[i] == '+' || trimmed[i] == '-'))
            ++i;
        std::size_t exponentDigits = 0;
        while (i < trimmed.size() && isDigit(trimmed[i]))
            ++i, ++exponentDigits;
        if (exponentDigits == 0)
            return std::nullopt;
    }
    if (i != trimmed.size())
        return std::nullopt;
    // The checks above are what nearestDouble() requires of its text. A value too large, such as
    // "1e400", still comes back as nothing.
    return nearestDouble(trimmed);
}

} // namespace GPXRouteParser

} // namespace quorvel
