/*
 * Builds the panel in which the user picks a target, drops files, chooses a delivery action and
 * starts a transfer. The widgets keep little state of their own: a drop, a menu choice or a click
 * goes to the shared FileBridgeViewModel, whose change signals lead back to the render methods,
 * and these read the model afresh. The constructors therefore create the widgets first, connect
 * the signals next and render once at the end. The container lookup behind "Reveal Container" runs
 * as a coroutine that holds QPointers, because the panel may be closed before the answer comes.
 */
#include "tools/files/FileBridgeView.h"
#include "platform/ShownName.h"

#include "tools/files/FileBridgeAction.h"
#include "tools/files/FileBridgeViewModel.h"
#include "ui-kit/DroppedFileURLTransfer.h"
#include "ui-kit/ElidedLabel.h"
#include "ui-kit/FocusReturn.h"
#include "ui-kit/PanelPieces.h"

#include "platform/ByteCountText.h"
#include "platform/FileManagerReveal.h"
#include "selection/SimulatorPicker.h"
#include "simulator/SimulatorDiscoveryService.h"
#include "ui-kit/QuorvelActionButton.h"
#include "ui-kit/SecondaryIconButton.h"
#include "ui-kit/SymbolTable.h"
#include "ui-kit/Theme.h"
#include "ui-kit/ToolPanelColumn.h"

#include <QDragEnterEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QMimeData>
#include <QPainter>
#include <QPainterPath>
#include <QToolButton>
#include <QUrl>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

namespace quorvel {

namespace {

const QString separator = QStringLiteral(" \u00B7 ");

// Both parameters are taken by value, so the coroutine frame owns them: the click handler that
// started it has returned long before the lookup answers, and references would dangle across the
// co_await.
QCoro::Task<void> revealAndOpen(QPointer<FileBridgeViewModel> model, std::function<void(const QString&)> open)
{
    if (!model)
        co_return;
    auto revealing = model->revealDestination();
    const std::optional<QString> folder = co_await revealing;
    // No folder means the lookup was refused or failed; the model has by then put any failure into
    // its transfer state, so nothing is reported here.
    if (folder && open)
        open(*folder);
}

// One dropped item: folder symbol, name, kind and size, and its remove button.
QWidget* makeFileRow(const DroppedFile& file, std::function<void()> onRemove, QWidget* parent)
{
    auto* row = new RoundedPanel(0.06, 6, parent);
    row->setObjectName(QStringLiteral("fileRow"));
    row->setAccessibleName(file.filename);
    auto* layout = new QHBoxLayout(row);
    layout->setContentsMargins(6, 6, 6, 6);
    layout->setSpacing(8);
    const QColor secondary = PanelPieces::secondary(row);
    if (file.isFolder())
        layout->addWidget(SymbolTable::makeLabel(QStringLiteral("folder"), 14, secondary, row), 0, Qt::AlignVCenter);
    auto* texts = new QVBoxLayout;
    texts->setSpacing(1);
    // Elided in the middle, so a long name keeps both its beginning and its extension in sight.
    auto* name = new ElidedLabel(shownName(file.filename), Qt::ElideMiddle, row);
    name->setFont(Theme::systemFont(12, FontWeight::semibold));
    PanelPieces::setTextColor(name, row->palette().color(QPalette::WindowText));
    name->setObjectName(QStringLiteral("filename"));
    auto* detail =
        PanelPieces::text(FileBridgeView::detailText(file), Theme::font(TextStyle::caption2), secondary, false, row);
    detail->setObjectName(QStringLiteral("detail"));
    texts->addWidget(name);
    texts->addWidget(detail);
    layout->addLayout(texts, 1);
    auto* remove = new SecondaryIconButton(QStringLiteral("xmark.circle.fill"),
                                           QStringLiteral("Remove ") + shownName(file.filename),
                                           QuorvelActionRole::secondary, std::move(onRemove), row);
    FocusReturn::markDestructive(remove);
    layout->addWidget(remove, 0, Qt::AlignVCenter);
    // Keyed by the item's id rather than its position: the whole list is rebuilt on each change
    // and positions shift, while the id stays with the item.
    FocusReturn::markRow(row, file.id.toString());
    // Its only control removes it: the keyboard of a row that goes lands on the row itself.
    FocusReturn::letRowTakeKeyboard(row);
    return row;
}

} // namespace

// MARK: drop zone

FileDropZone::FileDropZone(FileBridgeViewModel& model, QWidget* parent) : QWidget(parent), m_model(model)
{
    setAcceptDrops(true);
    setAccessibleName(QStringLiteral("Drop files or folders here"));
    auto* column = new QVBoxLayout(this);
    column->setSpacing(4);
    column->setAlignment(Qt::AlignCenter);
    const QColor secondary = PanelPieces::secondary(this);
    column->addWidget(SymbolTable::makeLabel(QStringLiteral("arrow.down.doc"), 18, secondary, this), 0,
                      Qt::AlignHCenter);
    auto* caption = PanelPieces::text(QStringLiteral("Drop files or folders here"), Theme::font(TextStyle::caption),
                                      secondary, false, this);
    caption->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Preferred); // its whole width, on one line
    column->addWidget(caption, 0, Qt::AlignHCenter);
    // Taller only when larger text needs it.
    setFixedHeight(std::max(64, column->sizeHint().height()));
}

// Paints from fillOpacity() alone, so a change of the hover flag needs only a repaint. The
// half-pixel inset matches the 1-wide pen, which is centred on its path: in a box 100 wide the
// path runs from 0.5 to 99.5 and the stroke covers 0 to 100, with nothing clipped.
void FileDropZone::paintEvent(QPaintEvent* event)
{
    QWidget::paintEvent(event);
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QColor secondary = PanelPieces::secondary(this);
    const QRectF box = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5); // the border sits inside the edge
    QPainterPath shape;
    shape.addRoundedRect(box, 8, 8);
    painter.fillPath(shape, Theme::withOpacity(secondary, fillOpacity()));
    QPen border(Theme::withOpacity(secondary, 0.4), 1);
    // Dash lengths count in pen widths; at width 1 this is 4 on, 4 off.
    border.setDashPattern({4, 4});
    painter.setPen(border);
    painter.drawPath(shape);
}

// Decides for the whole drag. An ignored enter event means Qt sends this widget no move or drop
// events for that drag, so the later handlers don't test the data again, and the box stays unlit.
void FileDropZone::dragEnterEvent(QDragEnterEvent* event)
{
    if (!event->mimeData() || !DroppedFileURLTransfer::canImport(*event->mimeData())) {
        event->ignore();
        return;
    }
    event->acceptProposedAction();
    setDropTargeted(true);
}

void FileDropZone::dragMoveEvent(QDragMoveEvent* event)
{
    event->acceptProposedAction();
}

void FileDropZone::dragLeaveEvent(QDragLeaveEvent* event)
{
    setDropTargeted(false);
    QWidget::dragLeaveEvent(event);
}

// Collects the URLs and hands them to the model, which loads the items asynchronously; the rows
// appear later, through droppedFilesChanged.
void FileDropZone::dropEvent(QDropEvent* event)
{
    // A drop ends the drag without a leave event, so the highlight has to be taken off here as
    // well.
    setDropTargeted(false);
    QList<QUrl> urls;
    if (event->mimeData())
        for (const auto& transfer : DroppedFileURLTransfer::importing(*event->mimeData()))
            urls.append(transfer.url);
    // Accepted at once, whatever the items turn out to be; reading them happens in the model.
    event->acceptProposedAction();
    // The returned task is not awaited: a QCoro task starts at once and runs on by itself. The
    // URLs are passed by value, so they outlive this event.
    m_model.addDroppedFiles(urls);
}

void FileDropZone::setDropTargeted(bool targeted)
{
    if (m_isDropTargeted == targeted)
        return;
    m_isDropTargeted = targeted;
    update();
}

// MARK: action picker

FileActionPicker::FileActionPicker(FileBridgeViewModel& model, std::function<void(const QString&)> openFolder,
                                   QWidget* parent)
    : QWidget(parent), m_model(model), m_openFolder(std::move(openFolder))
{
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(3);

    m_menuButton = new QToolButton(this);
    m_menuButton->setAutoRaise(true);
    m_menuButton->setPopupMode(QToolButton::InstantPopup);
    m_menuButton->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    // Title and chevron are laid out as children on top of the button, which has no text or icon
    // of its own.
    auto* label = new QHBoxLayout(m_menuButton);
    label->setContentsMargins(2, 0, 2, 0);
    m_title = new QLabel(m_menuButton);
    m_title->setTextFormat(Qt::PlainText);
    m_title->setFont(Theme::systemFont(12, FontWeight::medium));
    // No colour of its own: it follows the panel's text colour.
    m_title->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    // Without this the label would take the click itself and the menu would not open; the chevron
    // needs the same.
    m_title->setAttribute(Qt::WA_TransparentForMouseEvents);
    label->addWidget(m_title, 1);
    auto* chevron = SymbolTable::makeLabel(QStringLiteral("chevron.up.chevron.down"), 9, PanelPieces::secondary(this),
                                           m_menuButton);
    chevron->setAttribute(Qt::WA_TransparentForMouseEvents);
    label->addWidget(chevron);
    // The button sizes itself by a text of its own, which it has none of: the title's height counts.
    m_menuButton->setMinimumHeight(std::max(20, label->sizeHint().height()));
    m_menu = new QMenu(m_menuButton);
    m_menu->setToolTipsVisible(true);
    m_menuButton->setMenu(m_menu);
    // Must come before the first render(), which marks the chosen entry among those made here.
    buildMenu();
    // The menu takes the panel's colours when first shown: its checkmark is drawn again in them.
    connect(m_menu, &QMenu::aboutToShow, this, &FileActionPicker::markSelectedEntry);
    column->addWidget(m_menuButton);

    m_explanation =
        PanelPieces::text(QString(), Theme::font(TextStyle::caption2), PanelPieces::secondary(this), true, this);
    m_explanation->setObjectName(QStringLiteral("explanation"));
    column->addWidget(m_explanation);

    // Weak, because the click handler passes it into a coroutine that can outlast the model; the
    // folder opener is copied along for the same reason.
    const QPointer<FileBridgeViewModel> weakModel(&m_model);
    m_reveal = new PlainTextButton(
        QStringLiteral("Reveal Container"), TextStyle::caption2, PanelPieces::accent(this),
        [weakModel, open = m_openFolder] { revealAndOpen(weakModel, open); }, this);
    column->addWidget(m_reveal, 0, Qt::AlignLeft);

    // Three signals lead to one render(): the action decides the texts and whether the reveal
    // button shows, while simulator and app decide whether it is enabled.
    connect(&m_model, &FileBridgeViewModel::selectedActionChanged, this, &FileActionPicker::render);
    connect(&m_model.selection(), &SharedTargetSelection::selectedSimulatorUDIDChanged, this,
            &FileActionPicker::render);
    connect(&m_model.selection(), &SharedTargetSelection::selectedBundleIdentifierChanged, this,
            &FileActionPicker::render);
    render();
}

// The closed button uses a label of its own for localFiles; the menu entry for that action still
// reads FileBridgeActions::title.
QString FileActionPicker::labelTitle() const
{
    const FileBridgeAction action = m_model.selectedAction();
    return action == FileBridgeAction::localFiles ? QStringLiteral("Local Files") : FileBridgeActions::title(action);
}

void FileActionPicker::render()
{
    m_title->setText(labelTitle());
    // Named after what it sets, reading the action it shows chosen, as the target pickers do.
    m_menuButton->setAccessibleName(QStringLiteral("Delivery action"));
    m_menuButton->setAccessibleDescription(labelTitle());
    m_explanation->setText(FileBridgeActions::explanation(m_model.selectedAction()));
    // Hidden for actions that don't copy into an app's container; for those that do, it stays
    // visible but disabled until both a simulator and an app are chosen.
    m_reveal->setVisible(FileBridgeActions::isAppSandbox(m_model.selectedAction()));
    m_reveal->setEnabled(m_model.canRevealDestination());
    markSelectedEntry();
}

// Runs once, from the constructor. The entries are kept for the life of the menu, and later
// changes only move the mark.
void FileActionPicker::buildMenu()
{
    for (const auto group : FileBridgeActions::allGroups()) {
        m_menu->addSection(FileBridgeActions::title(group));
        for (const FileBridgeAction action : FileBridgeActions::actions(group)) {
            QAction* entry = m_menu->addAction(FileBridgeActions::title(action));
            entry->setToolTip(FileBridgeActions::explanation(action));
            // Listed but not selectable; the model's canTransfer() refuses this action too.
            entry->setEnabled(action != FileBridgeAction::localFiles);
            // The key by which markSelectedEntry() finds the entry again, so it must be written
            // with the same rawValue() that is read there.
            entry->setProperty("rawValue", FileBridgeActions::rawValue(action));
            connect(entry, &QAction::triggered, this, [this, action] {
                if (m_model.selectedAction() != action)
                    m_model.setSelectedAction(action);
            });
        }
    }
}

void FileActionPicker::markSelectedEntry()
{
    // The entries stay; one of them may be the very action whose choice brought us here.
    const QString selected = FileBridgeActions::rawValue(m_model.selectedAction());
    // Section headings are separator actions in Qt, so this test skips them as well. Each
    // remaining entry is set or cleared, which takes the mark off the previous choice.
    for (QAction* entry : m_menu->actions())
        if (!entry->isSeparator())
            PanelPieces::markChosenEntry(entry, entry->property("rawValue").toString() == selected);
}

// MARK: panel

FileBridgeView::FileBridgeView(FileBridgeViewModel& model, Options options, QWidget* parent)
    : QScrollArea(parent), m_model(model), m_options(std::move(options))
{
    // Filled in before the action picker is made, since the picker's callback below takes its own
    // copy of openFolder.
    if (!m_options.openFolder)
        m_options.openFolder = &openFolderInFileManager;
    const ToolPanelColumn page = ToolPanelColumn::make(*this);
    QWidget* content = page.content;
    m_column = page.column;

    m_column->addWidget(new SimulatorPicker(m_model.selection(), content));
    m_column->addWidget(PanelPieces::divider(content));

    m_appPickerSection = new QWidget(content);
    auto* appSection = new QVBoxLayout(m_appPickerSection);
    appSection->setContentsMargins(0, 0, 0, 0);
    appSection->setSpacing(10);
    // Both the factory and the widget it returns may be missing; the section then holds just its
    // divider.
    if (m_options.makeAppPicker)
        if (QWidget* picker = m_options.makeAppPicker(m_appPickerSection))
            appSection->addWidget(picker);
    appSection->addWidget(PanelPieces::divider(m_appPickerSection));
    m_column->addWidget(m_appPickerSection);

    m_dropZone = new FileDropZone(m_model, content);
    m_column->addWidget(m_dropZone);
    // The dropped-item list goes here, right after the drop zone.
    m_column->addWidget(PanelPieces::divider(content));

    // The status area below tells when nothing could show the container.
    m_actionPicker = new FileActionPicker(
        m_model,
        // Answered after a lookup: the panel may have been closed and its view gone meanwhile.
        [self = QPointer<FileBridgeView>(this), openFolder = m_options.openFolder](const QString& folder) {
            // The status view is created further down, so it is reached through the panel at call
            // time rather than captured here, where it is still null. It is told of the folder
            // before the opener runs.
            if (self && self->m_statusView)
                self->m_statusView->expectReveal(folder);
            if (openFolder)
                openFolder(folder);
        },
        content);
    m_column->addWidget(m_actionPicker);

    m_note = PanelPieces::text(
        QStringLiteral("Each item is handed over separately. On iPhone they may share one Save to Files sheet; on iPad "
                       "a new item replaces a sheet still waiting for Save \u2014 deliver one at a time there."),
        Theme::font(TextStyle::caption2), PanelPieces::secondary(this), true, content);
    m_note->setObjectName(QStringLiteral("openDocumentNote"));
    m_column->addWidget(m_note);

    m_transferButton = new QuorvelActionButton(
        QStringLiteral("Transfer"), std::nullopt, QuorvelActionRole::primary, [this] { m_model.startTransfer(); },
        content);
    m_transferButton->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    m_column->addWidget(m_transferButton);

    m_statusView = new TransferStatusView(m_model, m_options.statusActions, content);
    // The status view needs the button to exist already, which is why the button is made first.
    m_statusView->setStartButton(m_transferButton);
    m_column->addWidget(m_statusView);
    m_column->addStretch(1);
    setWidget(content);

    // The number of items affects three places: the rows, the note about several items, and the
    // button's title and enabled state.
    connect(&m_model, &FileBridgeViewModel::droppedFilesChanged, this, [this] {
        renderList();
        renderAction();
        renderTransferButton();
    });
    connect(&m_model, &FileBridgeViewModel::selectedActionChanged, this, [this] {
        renderAction();
        renderTransferButton();
    });
    connect(&m_model, &FileBridgeViewModel::transferStateChanged, this, &FileBridgeView::renderTransferButton);
    // The button depends on the target as well as on the items, because canTransfer() checks the
    // simulator and, for container copies, the app.
    connect(&m_model.selection(), &SharedTargetSelection::selectedSimulatorUDIDChanged, this,
            &FileBridgeView::renderTransferButton);
    connect(&m_model.selection(), &SharedTargetSelection::selectedBundleIdentifierChanged, this,
            &FileBridgeView::renderTransferButton);
    connect(&m_model.selection().simulatorDiscovery(), &SimulatorDiscoveryService::devicesChanged, this,
            &FileBridgeView::bootedDevicesChanged);

    // Signals report changes only, so the state the model already has must be drawn once here. The
    // drop zone is in the column by now, as renderList() requires.
    renderList();
    renderAction();
    renderTransferButton();
}

// Folders count as one item each, whatever they contain. Three items of 100, 200 and 300 bytes
// give "3 items · " followed by the text for 600 bytes; a single item gives its size alone.
QString FileBridgeView::droppedFilesSummary(const QList<DroppedFile>& files)
{
    std::int64_t total = 0;
    for (const DroppedFile& file : files)
        total += file.byteSize;
    const QString size = formattedByteCount(total);
    if (files.size() == 1)
        return size;
    return QString::number(files.size()) + QStringLiteral(" items") + separator + size;
}

// A file without a folderFileCount shows kind and size. A folder with 12 files shows kind, "12
// files" and size, and with one file "1 file".
QString FileBridgeView::detailText(const DroppedFile& file)
{
    const QString size = formattedByteCount(file.byteSize);
    if (!file.folderFileCount)
        return file.typeDescription + separator + size;
    const int count = *file.folderFileCount;
    // A wholly empty folder shows its kind alone. A count of zero with a non-zero size still goes
    // on to read "0 files" and the size.
    if (count == 0 && file.byteSize == 0)
        return file.typeDescription;
    const QString files = count == 1 ? QStringLiteral("1 file") : QString::number(count) + QStringLiteral(" files");
    return file.typeDescription + separator + files + separator + size;
}

// Catches up on what changed while the panel was hidden, when bootedDevicesChanged() leaves the
// selection as it is. The booted list is recorded first, so a later signal with the same devices
// counts as no change.
void FileBridgeView::showEvent(QShowEvent* event)
{
    QScrollArea::showEvent(event);
    m_lastBooted = m_model.selection().simulatorDiscovery().bootedDevices();
    m_model.selection().reconcileSimulatorSelection();
}

void FileBridgeView::bootedDevicesChanged()
{
    const QList<SimulatorDevice> booted = m_model.selection().simulatorDiscovery().bootedDevices();
    // The discovery signal can also come when the booted devices are the same as before; then
    // neither selection nor button needs touching.
    if (booted == m_lastBooted)
        return;
    m_lastBooted = booted;
    if (isVisible())
        m_model.selection().reconcileSimulatorSelection();
    // Done even while hidden, since canTransfer() depends on which simulators are booted.
    renderTransferButton();
}

// Rebuilds the whole list from the model instead of patching rows.
void FileBridgeView::renderList()
{
    // This can run from inside a click on a row's remove button or on Clear, both children of the
    // old list, so that list must not be deleted on the spot.
    PanelPieces::discard(m_fileList);
    // Keeps fileList() null when the early return below leaves the panel without a list.
    m_fileList = nullptr;
    const QList<DroppedFile>& files = m_model.droppedFiles();
    if (files.isEmpty())
        return;
    auto* list = new QWidget(widget());
    list->setObjectName(QStringLiteral("droppedFiles"));
    auto* column = new QVBoxLayout(list);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(6);
    auto* header = new QHBoxLayout;
    auto* summary = PanelPieces::text(droppedFilesSummary(files), Theme::font(TextStyle::caption),
                                      PanelPieces::secondary(this), false, list);
    summary->setObjectName(QStringLiteral("summary"));
    header->addWidget(summary, 1);
    auto* clear = new PlainTextButton(
        QStringLiteral("Clear"), TextStyle::caption2, PanelPieces::secondary(this),
        [this] { m_model.clearDroppedFiles(); }, list);
    FocusReturn::markDestructive(clear);
    header->addWidget(clear);
    column->addLayout(header);
    for (const DroppedFile& file : files) {
        // Copied for the callback: the loop variable refers into the model's list, which may have
        // been replaced by the time of the click.
        const QUuid id = file.id;
        column->addWidget(makeFileRow(
            file, [this, id] { m_model.removeDroppedFile(id); }, list));
    }
    // The position is looked up rather than fixed: with the drop zone at index 3 the list goes in
    // at 4 and the divider moves to 5.
    m_column->insertWidget(m_column->indexOf(m_dropZone) + 1, list);
    // A child created under a parent that is already visible starts out hidden.
    list->show();
    m_fileList = list;
}

// Called for a change of action and of items, because the note depends on both: it shows for
// openDocument from two items on.
void FileBridgeView::renderAction()
{
    const FileBridgeAction action = m_model.selectedAction();
    m_appPickerSection->setVisible(FileBridgeActions::isAppSandbox(action));
    m_note->setVisible(action == FileBridgeAction::openDocument && m_model.droppedFiles().size() >= 2);
}

void FileBridgeView::renderTransferButton()
{
    const QString title =
        FileBridgeActions::transferButtonTitle(m_model.selectedAction(), int(m_model.droppedFiles().size()));
    m_transferButton->setText(title);
    m_transferButton->setAccessibleName(title);
    // The busy test is separate because canTransfer() looks only at items, action and target, not
    // at a transfer already running.
    m_transferButton->setEnabled(m_model.canTransfer() && !m_model.transferState().isBusy());
}

} // namespace quorvel

#include "moc_FileBridgeView.cpp"
