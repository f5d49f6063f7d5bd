// The module's entry point: the commands the stand-in loads it for.

#include "GuiSession.h"
#include "IoCommands.h"
#include "MediaModule.h"

#include <QClipboard>

namespace quorvel::standin {
namespace {

std::expected<std::string, SimctlFailure> hostClipboardText()
{
    // Must outlive the clipboard call below, since the clipboard belongs to the running
    // application. No display and no text are separate errors, so an empty result is never
    // returned as success.
    const auto application = GuiSession::x11();
    if (!application)
        return std::unexpected(Diagnostics::plain(1, {"Unable to read the host pasteboard: no X display."}));
    const QString text = QGuiApplication::clipboard()->text(QClipboard::Clipboard);
    if (text.isEmpty())
        return std::unexpected(Diagnostics::plain(1, {"The host pasteboard holds no text."}));
    return text.toStdString();
}

const MediaCommands mediaCommands {IoCommands::run, hostClipboardText};

} // namespace
} // namespace quorvel::standin

// C linkage and default visibility keep the symbol findable by its plain name. The table is
// static, so the caller must not free it.
extern "C" __attribute__((visibility("default"))) const quorvel::standin::MediaCommands* quorvelStandinMediaCommands()
{
    return &quorvel::standin::mediaCommands;
}
