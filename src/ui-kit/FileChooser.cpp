#include "ui-kit/FileChooser.h"

#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QFontMetrics>
#include <QScreen>

#include <algorithm>

namespace quorvel::FileChooser {
namespace {

QString& lastFolder()
{
    static QString folder;
    return folder;
}

} // namespace

QString startFolder()
{
    const QString& last = lastFolder();
    return !last.isEmpty() && QFileInfo(last).isDir() ? last : QDir::homePath();
}

std::unique_ptr<QFileDialog> make(QWidget* parent, const QString& title, Purpose purpose, const QString& nameFilter,
                                  const QString& suggestedName)
{
    auto dialog = std::make_unique<QFileDialog>(parent, title, startFolder(), nameFilter);
    switch (purpose) {
    case Purpose::openOne:
        dialog->setFileMode(QFileDialog::ExistingFile);
        break;
    case Purpose::openMany:
        dialog->setFileMode(QFileDialog::ExistingFiles);
        break;
    case Purpose::save:
        dialog->setAcceptMode(QFileDialog::AcceptSave);
        dialog->setFileMode(QFileDialog::AnyFile);
        if (!suggestedName.isEmpty())
            dialog->selectFile(suggestedName);
        break;
    }
    dialog->setViewMode(QFileDialog::Detail);
    // Room for the four detail columns at the text size in use, within the screen.
    const QFontMetrics metrics(dialog->font());
    QSize size(metrics.averageCharWidth() * 110, metrics.height() * 30);
    if (const QScreen* screen = parent ? parent->screen() : dialog->screen())
        size = size.boundedTo(screen->availableGeometry().size() * 9 / 10);
    dialog->resize(size);
    return dialog;
}

QStringList run(QFileDialog& dialog)
{
    if (dialog.exec() != QDialog::Accepted)
        return {};
    const QStringList chosen = dialog.selectedFiles();
    if (!chosen.isEmpty())
        lastFolder() = dialog.directory().absolutePath();
    return chosen;
}

} // namespace quorvel::FileChooser
