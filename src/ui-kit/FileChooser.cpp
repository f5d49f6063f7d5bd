#include "ui-kit/FileChooser.h"

#include "ui-kit/AccessibleGrid.h"

#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QComboBox>
#include <QFontMetrics>
#include <QItemSelectionModel>
#include <QLabel>
#include <QListView>
#include <QScreen>
#include <QTreeView>

#include <algorithm>

namespace quorvel::FileChooser {
namespace {

QString& lastFolder()
{
    static QString folder;
    return folder;
}

// The chooser's list and its table of details share their current row, and Qt's list tells a
// screen reader of each change of it as the keyboard's, even while the table shows in its place: a
// view hears of a change only while it shows.
void followCurrentOnlyWhileShown(QAbstractItemView* view)
{
    QItemSelectionModel* shared = view->selectionModel();
    constexpr const char* followed = "quorvel.followsCurrentWhileShown";
    if (!shared || view->property(followed).value<QObject*>() == shared)
        return;
    QObject::disconnect(shared, &QItemSelectionModel::currentChanged, view, nullptr);
    QObject::connect(shared, &QItemSelectionModel::currentChanged, view,
                     [view](const QModelIndex& current, const QModelIndex& previous) {
                         if (view->isVisible())
                             QMetaObject::invokeMethod(view, "currentChanged", Q_ARG(QModelIndex, current),
                                                       Q_ARG(QModelIndex, previous));
                     });
    view->setProperty(followed, QVariant::fromValue<QObject*>(shared));
}

} // namespace

void readDialogParts(QFileDialog& dialog)
{
    for (const auto& [label, combo] : {std::pair{"lookInLabel", "lookInCombo"}, std::pair{"fileTypeLabel", "fileTypeCombo"}})
        if (auto* text = dialog.findChild<QLabel*>(QLatin1String(label)); text && !text->buddy())
            text->setBuddy(dialog.findChild<QComboBox*>(QLatin1String(combo)));
    // Qt's reading keeps a list's current row focused after the keyboard has gone to the name field.
    for (const char* name : {"sidebar", "listView"})
        if (auto* list = dialog.findChild<QListView*>(QLatin1String(name)))
            installAccessibleGrid(list);
    if (auto* table = dialog.findChild<QTreeView*>(QStringLiteral("treeView")))
        installAccessibleGrid(table);
    for (const char* name : {"listView", "treeView"})
        if (auto* view = dialog.findChild<QAbstractItemView*>(QLatin1String(name)))
            followCurrentOnlyWhileShown(view);
}

QString startFolder()
{
    const QString& last = lastFolder();
    return !last.isEmpty() && QFileInfo(last).isDir() ? last : QDir::homePath();
}

void openWhereTheLastChoiceWas(QFileDialog& dialog)
{
    // Without a folder of its own a dialog opens in Qt's last one, or in the process's working folder.
    dialog.setDirectory(startFolder());
    // The folder that holds what was chosen (typed as a whole path, it need not be the one shown).
    QObject::connect(&dialog, &QFileDialog::filesSelected, &dialog, [](const QStringList& chosen) {
        if (!chosen.isEmpty())
            lastFolder() = QFileInfo(QDir::cleanPath(chosen.constFirst())).absolutePath();
    });
}

std::unique_ptr<QFileDialog> make(QWidget* parent, const QString& title, Purpose purpose, const QString& nameFilter,
                                  const QString& suggestedName)
{
    auto dialog = std::make_unique<QFileDialog>(parent, title, QString(), nameFilter);
    openWhereTheLastChoiceWas(*dialog);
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
    readDialogParts(*dialog);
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
    return dialog.selectedFiles();
}

} // namespace quorvel::FileChooser
