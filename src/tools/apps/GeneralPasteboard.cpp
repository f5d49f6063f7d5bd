#include "tools/apps/GeneralPasteboard.h"

#include "tools/apps/AppsLog.h"

#include <QClipboard>
#include <QGuiApplication>

namespace quorvel {

bool copyStringToGeneralPasteboard(const QString& text)
{
    QClipboard* clipboard = QGuiApplication::clipboard();
    if (!clipboard)
        return false;
    clipboard->clear(QClipboard::Clipboard);
    clipboard->setText(text, QClipboard::Clipboard);
    // Another program may own the clipboard again at once, or the platform may have none.
    const bool copied = clipboard->text(QClipboard::Clipboard) == text;
    if (!copied)
        qCWarning(appsLog) << "the clipboard did not take the text";
    return copied;
}

} // namespace quorvel
