/*
 * Puts a screenshot's PNG bytes or a movie's URL on the clipboard. Both writes clear it, hand over
 * fresh QMimeData and compare what the clipboard then returns with what was given.
 */
#include "tools/capture/CapturePasteboard.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QMimeData>

namespace quorvel {
namespace {

const QString pngType = QStringLiteral("image/png");

QClipboard* clipboard()
{
    // QGuiApplication::clipboard() needs a GUI application. Under a plain QCoreApplication, or
    // with none, this is null and the writes return false.
    return qobject_cast<QGuiApplication*>(QCoreApplication::instance()) ? QGuiApplication::clipboard() : nullptr;
}

} // namespace

bool SystemCapturePasteboard::writePNG(const QByteArray& bytes)
{
    QClipboard* board = clipboard();
    if (!board)
        return false;
    board->clear();
    auto* data = new QMimeData;
    data->setData(pngType, bytes);
    board->setMimeData(data); // the clipboard owns it now
    const QMimeData* stored = board->mimeData();
    return stored && stored->hasFormat(pngType) && stored->data(pngType) == bytes;
}

bool SystemCapturePasteboard::writeFileURL(const QUrl& file)
{
    QClipboard* board = clipboard();
    if (!board)
        return false;
    board->clear();
    auto* data = new QMimeData;
    data->setUrls({file});
    board->setMimeData(data);
    const QMimeData* stored = board->mimeData();
    return stored && stored->hasUrls() && stored->urls() == QList<QUrl>{file};
}

} // namespace quorvel
