/*
 * Lets the dialog close only on an existing folder with the .app ending; confirming another folder
 * enters it, and a path that is no folder leaves the dialog as it was.
 */
#include "ui-kit/AppBundleChooser.h"

#include "ui-kit/FileChooser.h"

#include <QFileInfo>

namespace quorvel {

AppBundleChooser::AppBundleChooser(QWidget* parent) : QFileDialog(parent, message())
{
    // Our own dialog: the desktop's would not let us refuse a folder that is no .app.
    setOption(QFileDialog::DontUseNativeDialog);
    setOption(QFileDialog::ShowDirsOnly);
    setFileMode(QFileDialog::Directory);
    setAcceptMode(QFileDialog::AcceptOpen);
    setWindowModality(Qt::WindowModal);
    FileChooser::openWhereTheLastChoiceWas(*this);
}

bool AppBundleChooser::isAppBundleFolder(const QString& path)
{
    // QFileInfo::fileName() is empty for a path such as "/x/Demo.app/", so trailing slashes go
    // first; the size check keeps a lone "/".
    QString trimmed = path;
    while (trimmed.size() > 1 && trimmed.endsWith(QLatin1Char('/')))
        trimmed.chop(1);
    const QFileInfo folder(trimmed);
    return folder.fileName().endsWith(QLatin1String(".app"), Qt::CaseInsensitive) && folder.isDir();
}

void AppBundleChooser::accept()
{
    const QString chosen = selectedFiles().value(0);
    if (isAppBundleFolder(chosen)) {
        QFileDialog::accept();
        return;
    }
    if (QFileInfo(chosen).isDir())
        setDirectory(chosen);
}

} // namespace quorvel

#include "moc_AppBundleChooser.cpp"
