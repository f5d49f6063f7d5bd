/*
 * Makes the functions that ask the user for a save file or a folder. Each call of such a function
 * builds its own dialog, opens it in a folder that exists, and blocks in exec() until the user is
 * done. The answer is the first selected path, or nothing after a cancel.
 */
#include "tools/capture/CaptureFileDialogs.h"

#include "ui-kit/FileChooser.h"

#include <QDir>
#include <QFileDialog>

namespace quorvel {
namespace {

// The destination's folder; where it has gone, where the program's other choosers open.
QString openingFolder(const QString& destination)
{
    return QDir(destination).exists() ? destination : FileChooser::startFolder();
}

} // namespace

CaptureFileDialogs::ChooseSaveFile CaptureFileDialogs::saveFile(const QString& typeName, const QString& suffix)
{
    // Type name and suffix are captured by copy, since the returned function outlives this call.
    return
        [typeName, suffix](QWidget* parent, const QString& directory, const QString& name) -> std::optional<QString> {
            QFileDialog dialog(parent, QStringLiteral("Save As"));
            dialog.setAcceptMode(QFileDialog::AcceptSave);
            dialog.setFileMode(QFileDialog::AnyFile);
            // "PNG image" and "png" give the filter "PNG image (*.png)"; the default suffix below
            // completes a name typed without one.
            dialog.setNameFilter(typeName + QStringLiteral(" (*.") + suffix + u')');
            dialog.setDefaultSuffix(suffix);
            // Set before the name, so that the suggestion is selected in this folder.
            dialog.setDirectory(openingFolder(directory));
            dialog.selectFile(name);
            // The empty check guards first(), which needs at least one entry.
            if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
                return std::nullopt;
            return dialog.selectedFiles().first();
        };
}

CaptureFileDialogs::ChooseFolder CaptureFileDialogs::folder()
{
    return [](QWidget* parent, const QString& directory) -> std::optional<QString> {
        QFileDialog dialog(parent, QStringLiteral("Choose Folder"));
        dialog.setFileMode(QFileDialog::Directory);
        // Takes effect only together with the Directory file mode set above.
        dialog.setOption(QFileDialog::ShowDirsOnly);
        dialog.setDirectory(openingFolder(directory));
        if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
            return std::nullopt;
        return dialog.selectedFiles().first();
    };
}

} // namespace quorvel
