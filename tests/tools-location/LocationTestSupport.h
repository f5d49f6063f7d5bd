#pragma once

#include "SelectionTestSupport.h"

#include "tools/location/GPXRouteParser.h"
#include "tools/location/LocationRoutesViewModel.h"
#include "tools/location/LocationSimulatorViewModel.h"

#include <QStringList>

#include <memory>

namespace quorvel::test {

inline const QString phoneUDID = QStringLiteral("A1B2C3D4-0000-4000-8000-0000000000A1");
inline const QString tabletUDID = QStringLiteral("A1B2C3D4-0000-4000-8000-0000000000B2");

// The scenario table as the simulator prints it.
inline QByteArray scenarioTable()
{
    return "Name                Description\n"
           "===============================================\n"
           "City Run            A run through the city\n"
           "Freeway Drive       A drive along a freeway\n";
}

// The answers to the next runs of a verb, in order, replacing those still waiting.
inline void script(FakeSimulator& simulator, const QString& verb, std::initializer_list<ProcessRunner::Output> outputs)
{
    auto& queue = simulator.answers[verb];
    queue.clear();
    for (const ProcessRunner::Output& output : outputs)
        queue.emplace_back(output);
}

// A GPX document within every bound and slow for the reader: elements of 63 attributes, 20 MB of
// them, which take it seconds, between any two of which a stopped reading ends.
inline QByteArray slowGPX()
{
    QByteArray element = "<a";
    for (int i = 0; i < 62; ++i)
        element += " a" + QByteArray::number(i) + "=''";
    element += "/>";
    QByteArray document = "<gpx><trk><trkseg><trkpt lat=\"1\" lon=\"2\"/>";
    document += element.repeated((20'000'000 - document.size()) / element.size());
    document += "</trkseg></trk></gpx>";
    return document;
}

inline LocationRoute routeOf(const QString& name, QList<QList<std::pair<double, double>>> segments)
{
    LocationRoute route{QUuid::createUuid(), name, {name + QStringLiteral(".gpx")}, {}};
    for (const auto& points : segments) {
        LocationRouteSegment segment;
        for (const auto& [latitude, longitude] : points)
            segment.points.append(LocationRoutePoint{latitude, longitude, std::nullopt, std::nullopt});
        route.segments.append(segment);
    }
    return route;
}

// Both Location models over the shared selection of a scripted simulator with a phone and a tablet
// booted and the phone chosen. GPX files are "read" by `loadFile`.
struct LocationFixture : SelectionFixture {
    std::unique_ptr<LocationSimulatorViewModel> model;
    LocationRoutesViewModel* routes = nullptr;
    LocationRoutesViewModel::LoadFile loadFile = [](const QUrl& url, std::stop_token stop) {
        return GPXRouteParser::parse(url, stop);
    };
    std::optional<bool> copyAnswer = true; // what the pasteboard answers
    QStringList copied;

    LocationFixture()
    {
        boot(phoneUDID, QStringLiteral("iPhone 15"));
        boot(tabletUDID, QStringLiteral("iPad Air"));
    }
    ~LocationFixture() override { model.reset(); }

    void didBuildSelection() override
    {
        auto routesModel = std::make_unique<LocationRoutesViewModel>(
            *selection, LocationRouteService(simulator.closure()),
            LocationRouteLibrary(LocationPersistence(defaults.get(), LocationRouteLibrary::key),
                                 folder.filePath(QStringLiteral("support/Routes"))),
            [this](const QUrl& url, std::stop_token stop) { return loadFile(url, stop); });
        routes = routesModel.get();
        model = std::make_unique<LocationSimulatorViewModel>(
            *selection, LocationSimulatorService(simulator.closure()),
            LocationHistoryStore(LocationPersistence(defaults.get(), LocationHistoryStore::key)),
            LocationPresetStore(LocationPersistence(defaults.get(), LocationPresetStore::key)),
            [this](const QString& text) {
                copied << text;
                return copyAnswer.value_or(false);
            },
            std::move(routesModel));
    }
    void willQuit() override
    {
        model.reset();
        routes = nullptr;
    }

    // Launches, lists the devices and chooses the phone.
    void start()
    {
        launch();
        refreshDevices();
        selection->selectSimulator(phoneUDID);
        processEvents();
    }

    // The location command lines run so far, without the device lists.
    QStringList locationCommands() const
    {
        QStringList lines;
        for (const auto& call : simulator.calls)
            if (call.arguments.value(1) == QLatin1String("location"))
                lines << call.arguments.mid(1).join(QLatin1Char(' '));
        return lines;
    }
};

} // namespace quorvel::test
