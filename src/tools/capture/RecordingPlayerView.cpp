/*
 * Finds the function that builds a movie player in a separately loaded module and calls it for
 * each preview. The outcome of the search, a failure included, is kept as long as the program
 * runs, so a module that could not be loaded is not tried again.
 */
#include "tools/capture/RecordingPlayerView.h"

#include "tools/capture/CaptureLog.h"

#include "platform/ProgramModule.h"

namespace quorvel {
namespace {

using PlayerViewFactory = RecordingPlayerView* (*)(const QUrl&, QWidget*);

// The module's factory; looked for once.
PlayerViewFactory playerViewFactory()
{
    static const PlayerViewFactory factory = [] {
        const auto found = programModuleFunction(reinterpret_cast<const void*>(&playerViewFactory),
                                                 QStringLiteral(QUORVEL_CAPTURE_PLAYER_MODULE),
                                                 "quorvelMakeRecordingPlayerView");
        if (!found)
            qCWarning(captureLog) << "The movie player could not be loaded; previews show no movie:" << found.error();
        // Nothing checks this cast at run time: the module's function must keep exactly the
        // signature of PlayerViewFactory.
        return found ? reinterpret_cast<PlayerViewFactory>(*found) : nullptr;
    }();
    return factory;
}

} // namespace

RecordingPlayerView::~RecordingPlayerView() = default;

RecordingPlayerView* RecordingPlayerView::make(const QUrl& movie, QWidget* parent)
{
    const PlayerViewFactory factory = playerViewFactory();
    return factory ? factory(movie, parent) : nullptr;
}

} // namespace quorvel
