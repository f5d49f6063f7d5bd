#include "platform/MacPasteboardAccessing.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QMimeData>

namespace quorvel {

namespace {

QClipboard* generalClipboard()
{
    // The clipboard belongs to a GUI application; a console process has none.
    return qobject_cast<QGuiApplication*>(QCoreApplication::instance()) ? QGuiApplication::clipboard() : nullptr;
}

} // namespace

bool GeneralMacPasteboard::writeString(const QString& text)
{
    QClipboard* clipboard = generalClipboard();
    if (!clipboard)
        return false;
    clipboard->clear();
    clipboard->setText(text);
    if (readString() == text)
        return true;
    clipboard->clear();
    return false;
}

std::optional<QString> GeneralMacPasteboard::readString() const
{
    const QClipboard* clipboard = generalClipboard();
    if (!clipboard)
        return std::nullopt;
    const QMimeData* data = clipboard->mimeData();
    if (!data || !data->hasText())
        return std::nullopt;
    return data->text();
}

void GeneralMacPasteboard::clear()
{
    if (QClipboard* clipboard = generalClipboard())
        clipboard->clear();
}

} // namespace quorvel
