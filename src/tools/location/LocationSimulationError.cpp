/*
 * Turns the failures of the Location tool into the text the user reads. An error holds one
 * variant, either a bare Code or a struct with the details of the case, and both code() and
 * message() visit that variant, so the kind and the text come from the same value. Bare codes get
 * a fixed sentence from plainMessage(), while the structs build theirs from their own fields, with
 * text() naming what is wrong with a GPX point. Element and attribute limits are read from the
 * parser's bounds, whereas the coordinate and speed ranges are written out in the sentences and
 * must be changed by hand.
 */
#include "tools/location/LocationSimulationError.h"

#include "tools/location/GPXRouteParser.h"
#include "tools/location/LocationFormats.h"

#include <cassert>

namespace quorvel {

// These phrases have no capital and no full stop because message() sets them inside a longer
// sentence. Point number 3 with missingLatitude becomes "Point 3: missing lat attribute."
QString text(GPXPointProblem problem)
{
    switch (problem) {
    case GPXPointProblem::missingLatitude:
        return QStringLiteral("missing lat attribute");
    case GPXPointProblem::missingLongitude:
        return QStringLiteral("missing lon attribute");
    case GPXPointProblem::invalidLatitude:
        return QStringLiteral("lat is not a finite dot-decimal number");
    case GPXPointProblem::invalidLongitude:
        return QStringLiteral("lon is not a finite dot-decimal number");
    case GPXPointProblem::latitudeOutOfRange:
        return QStringLiteral("latitude must be between -90 and 90");
    case GPXPointProblem::longitudeOutOfRange:
        return QStringLiteral("longitude must be between -180 and 180");
    }
    // Reached only by a value that is no enumerator. The switch has no default, so a compiler that
    // checks switches over enums can warn when a new problem has no phrase.
    return {};
}

LocationSimulationError::LocationSimulationError(Code code) : m_value(code)
{
    // The payload cases are declared first in Code and simulatorStateUnknown is the last of them,
    // so one comparison tells the two groups apart. A new case with a payload has to go before it
    // and a plain one after it. The check is compiled out when NDEBUG is defined.
    assert(code > Code::simulatorStateUnknown && "a case with a payload needs its payload");
}

LocationSimulationError::Code LocationSimulationError::code() const
{
    // std::visit needs an overload for each alternative, so a struct added to the variant but not
    // here fails to compile. A bare code is its own answer.
    struct Codes {
        Code operator()(Code code) const { return code; }
        Code operator()(const SimctlFailed&) const { return Code::simctlFailed; }
        Code operator()(const GPXTooLarge&) const { return Code::gpxTooLarge; }
        Code operator()(const GPXInvalidPoint&) const { return Code::gpxInvalidPoint; }
        Code operator()(const RouteTooManyPoints&) const { return Code::routeTooManyPoints; }
        Code operator()(const ScenarioUnavailable&) const { return Code::scenarioUnavailable; }
        Code operator()(const ScenariosUnavailable&) const { return Code::scenariosUnavailable; }
        Code operator()(const SimulatorStateUnknown&) const { return Code::simulatorStateUnknown; }
    };
    return std::visit(Codes{}, m_value);
}

namespace {

// Gets only the Code alternative from message(), so it has no payload to work with.
QString plainMessage(LocationSimulationError::Code code)
{
    using enum LocationSimulationError::Code;
    switch (code) {
    case emptyLatitude:
        return QStringLiteral("Enter a latitude.");
    case emptyLongitude:
        return QStringLiteral("Enter a longitude.");
    case invalidLatitude:
        return QStringLiteral("Latitude must be a finite dot-decimal number (for example, 48.137154).");
    case invalidLongitude:
        return QStringLiteral("Longitude must be a finite dot-decimal number (for example, -122.0301).");
    case latitudeOutOfRange:
        return QStringLiteral("Latitude must be between -90 and 90.");
    case longitudeOutOfRange:
        return QStringLiteral("Longitude must be between -180 and 180.");
    case noSimulatorSelected:
        return QStringLiteral("Choose a booted simulator.");
    case simulatorNotBooted:
        return QStringLiteral("The selected simulator is no longer booted. Choose a simulator explicitly.");
    case persistenceFailed:
        return QStringLiteral("Could not save location data.");
    case clipboardFailed:
        return QStringLiteral("Could not copy coordinates.");
    case emptyLabel:
        return QStringLiteral("Enter a name for the preset.");
    case duplicatePreset:
        return QStringLiteral("These coordinates already have a preset. Edit the existing preset instead.");
    case presetNotFound:
        return QStringLiteral("This preset no longer exists.");
    case gpxUnreadable:
        return QStringLiteral("The GPX file could not be read.");
    case gpxMalformedXML:
        return QStringLiteral("The file is not well-formed XML, so it can't be a valid GPX file.");
    case gpxUnsupportedFormat:
        return QStringLiteral(
            "Unsupported route format. Quorvel reads GPX files (a <gpx> document with tracks or routes).");
    case gpxUnsafeContent:
        return QStringLiteral("The GPX file declares a DTD or entities, which Quorvel refuses to process.");
    case gpxNoPoints:
        return QStringLiteral("The GPX file contains no track or route points.");
    case routeNeedsTwoPoints:
        return QStringLiteral("A route needs at least two points. For a single location, use the Point tab.");
    case routeCrossesAntimeridian:
        return QStringLiteral("This route crosses the 180° meridian. The simulator would travel the long way around "
                              "the globe, so Quorvel won't start it.");
    case invalidSpeed:
        return QStringLiteral("Speed must be a positive dot-decimal number of meters per second (for example, 20).");
    case speedOutOfRange:
        return QStringLiteral("Speed must be between 0.1 and 1000 meters per second.");
    case routeDataUnavailable:
        return QStringLiteral(
            "This recent route's saved data is missing or unreadable. Remove it and import the GPX file again.");
    // Taken from the parser's bounds so that the number in the text follows the limit when that is
    // changed.
    case gpxTooManyElements:
        return QStringLiteral("The GPX file has more than ") + QString::number(GPXRouteParser::bounds.elements)
            + QStringLiteral(" elements. Simplify the GPX file.");
    case gpxTooManyAttributes:
        return QStringLiteral("The GPX file has an element with more than ")
            + QString::number(GPXRouteParser::bounds.attributesPerElement)
            + QStringLiteral(" attributes. Simplify the GPX file.");
    // Listed one by one instead of under a default, so that a compiler can still warn about a new
    // case without a sentence. Their text needs the payload and is built in message(); as bare
    // codes they yield an empty string.
    case simctlFailed:
    case gpxTooLarge:
    case gpxInvalidPoint:
    case routeTooManyPoints:
    case scenarioUnavailable:
    case scenariosUnavailable:
    case simulatorStateUnknown:
        break;
    }
    return {};
}

} // namespace

QString LocationSimulationError::message() const
{
    struct Messages {
        QString operator()(Code code) const { return plainMessage(code); }
        QString operator()(const SimctlFailed& e) const
        {
            QString text = QStringLiteral("Location command failed");
            // With status 2 and the reason "x" the text is "Location command failed (exit 2): x".
            // Without a status, as after a signal or a run that never started, the parentheses are
            // left out.
            if (e.status)
                text += QStringLiteral(" (exit ") + QString::number(*e.status) + QLatin1Char(')');
            return text + QStringLiteral(": ") + e.reason;
        }
        QString operator()(const GPXTooLarge& e) const
        {
            return QStringLiteral("The GPX file is larger than ") + LocationFormats::fileSizeText(e.maximumBytes)
                + QStringLiteral(". Use a smaller file.");
        }
        QString operator()(const GPXInvalidPoint& e) const
        {
            return QStringLiteral("Point ") + QString::number(e.number) + QStringLiteral(": ") + text(e.problem)
                + QLatin1Char('.');
        }
        QString operator()(const RouteTooManyPoints& e) const
        {
            return QStringLiteral("This route has ") + QString::number(e.count)
                + QStringLiteral(" points; the most Quorvel can send to the simulator is ") + QString::number(e.maximum)
                + QStringLiteral(". Simplify the GPX file.");
        }
        QString operator()(const ScenarioUnavailable& e) const
        {
            // The sentence says that the list has been refreshed, so this case fits only where the
            // code that raises it also reloads the scenarios.
            return QStringLiteral("The scenario “") + e.name
                + QStringLiteral("” is no longer available on this simulator. The list has been refreshed.");
        }
        QString operator()(const ScenariosUnavailable& e) const
        {
            return QStringLiteral("Could not read the simulator's scenarios: ") + e.reason;
        }
        // The reason is the whole message, with no lead-in, so it has to be a complete sentence
        // for the user already.
        QString operator()(const SimulatorStateUnknown& e) const { return e.reason; }
    };
    return std::visit(Messages{}, m_value);
}

} // namespace quorvel
