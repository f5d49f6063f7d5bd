/*
 * Registers the location tool by giving the registry one function that builds its model and one
 * that builds its view, then adds the tool's commands. The history, preset and route stores share
 * one defaults object but each has its own key. The model is made from the services, and both view
 * and commands reach it through the registry.
 */
#include "tools/location/LocationRegistration.h"

#include "panels/ToolRegistry.h"
#include "platform/MacPasteboardAccessing.h"
#include "tools/ToolServices.h"
#include "tools/location/GPXRouteParser.h"
#include "tools/location/LocationCommands.h"
#include "tools/location/LocationSimulatorView.h"
#include "tools/location/LocationSimulatorViewModel.h"

namespace quorvel {

void registerLocationTool(ToolRegistry& registry, const ToolServices& services)
{
    // The builder captures services by reference, so services must still exist whenever the
    // registry calls it.
    registry.add<LocationSimulatorViewModel>(
        EdgeTool::location,
        [&services] {
            // Its routes model first, held only by the point-mode model.
            UserDefaults* defaults = services.defaults.get();
            // The persistence objects get a plain pointer to the defaults, which services
            // continues to own.
            auto routes = std::make_unique<LocationRoutesViewModel>(
                services.selection, LocationRouteService(services.run),
                LocationRouteLibrary(LocationPersistence(defaults, LocationRouteLibrary::key),
                                     services.supportDirectory + QStringLiteral("/Routes")),
                [](const QUrl& url, std::stop_token stop) { return GPXRouteParser::parse(url, stop); });
            // The closure below holds its own shared pointer, so the pasteboard lives at least as
            // long as the model's copy function.
            std::shared_ptr<MacPasteboardAccessing> pasteboard = services.pasteboard;
            return std::make_unique<LocationSimulatorViewModel>(
                services.selection, LocationSimulatorService(services.run),
                LocationHistoryStore(LocationPersistence(defaults, LocationHistoryStore::key)),
                LocationPresetStore(LocationPersistence(defaults, LocationPresetStore::key)),
                [pasteboard](const QString& text) { return pasteboard->writeString(text); }, std::move(routes));
        },
        [](LocationSimulatorViewModel& model, QWidget* parent) -> QWidget* {
            return new LocationSimulatorView(model, {}, parent);
        });
    // Commands get a function that asks the registry for the model on each call, not a model
    // pointer fixed now. The registry is captured by reference and must outlive them.
    LocationCommands::add(registry,
                          [&registry] { return registry.model<LocationSimulatorViewModel>(EdgeTool::location); });
}

} // namespace quorvel
