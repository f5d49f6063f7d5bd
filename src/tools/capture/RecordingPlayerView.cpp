#include "tools/capture/RecordingPlayerView.h"

#include "tools/capture/CaptureLog.h"

#include <QFile>
#include <QFileInfo>

#include <dlfcn.h>

namespace quorvel {
namespace {

using PlayerViewFactory = RecordingPlayerView* (*)(const QUrl&, QWidget*);

// The module's factory, from the module beside this library; looked for once.
PlayerViewFactory playerViewFactory()
{
    static const PlayerViewFactory factory = []() -> PlayerViewFactory {
        Dl_info self{};
        if (!dladdr(reinterpret_cast<void*>(&playerViewFactory), &self) || !self.dli_fname) {
            qCWarning(captureLog) << "The movie player's module cannot be found: this library has no path";
            return nullptr;
        }
        const QString path = QFileInfo(QFile::decodeName(self.dli_fname)).absolutePath()
                             + QStringLiteral("/" QUORVEL_CAPTURE_PLAYER_MODULE);
        // Kept loaded: the views it makes run its code.
        void* module = dlopen(QFile::encodeName(path).constData(), RTLD_NOW | RTLD_LOCAL);
        const auto made = module ? reinterpret_cast<PlayerViewFactory>(dlsym(module, "quorvelMakeRecordingPlayerView"))
                                 : nullptr;
        if (!made)
            qCWarning(captureLog) << "The movie player's module could not be loaded; previews show no movie:"
                                  << dlerror();
        return made;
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
