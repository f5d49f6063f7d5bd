#include "platform/MacPasteboardAccessing.h"

#include "platform/PlatformLog.h"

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
    return put(text, false);
}

bool GeneralMacPasteboard::writeSecretString(const QString& text)
{
    return put(text, true);
}

bool GeneralMacPasteboard::put(const QString& text, bool isSecret)
{
    QClipboard* clipboard = generalClipboard();
    if (!clipboard)
        return false;
    clipboard->clear();
    auto* data = new QMimeData;
    data->setText(text);
    // Clipboard managers (Klipper and the like) keep no history of what carries this mark.
    if (isSecret)
        data->setData(QStringLiteral("x-kde-passwordManagerHint"), QByteArrayLiteral("secret"));
    clipboard->setMimeData(data);
    if (readString() == text)
        return true;
    // Another program may own the clipboard again at once.
    qCWarning(platformLog) << "The clipboard did not take the text.";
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
