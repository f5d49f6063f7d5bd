#include "tools/apps/AppsView.h"

#include "tools/apps/AppIconView.h"
#include "tools/apps/AppsListModel.h"
#include "tools/apps/AppsListRowDelegate.h"
#include "tools/apps/AppsViewModel.h"
#include "platform/ShownName.h"
#include "ui-kit/AccessibleRows.h"
#include "ui-kit/AppBundleChooser.h"
#include "ui-kit/PanelPieces.h"
#include "ui-kit/PanelScrolling.h"
#include "ui-kit/WrappingRow.h"

#include "selection/TargetContext.h"
#include "simulator/SimulatorDiscoveryService.h"
#include "ui-kit/DroppedFileURLTransfer.h"
#include "ui-kit/EmptyStateView.h"
#include "ui-kit/ProgressIndicator.h"
#include "ui-kit/QuorvelActionButton.h"
#include "ui-kit/SecondaryIconButton.h"
#include "ui-kit/SegmentedControl.h"
#include "ui-kit/StatusBanner.h"
#include "ui-kit/SymbolTable.h"
#include "ui-kit/TextRoom.h"
#include "ui-kit/ToolPanelColumn.h"
#include "ui-kit/Theme.h"

#include <QAccessible>
#include <QButtonGroup>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFontDatabase>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QMenu>
#include <QMessageBox>
#include <QMimeData>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>
#include <QScrollArea>
#include <QSpacerItem>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>
#include <utility>
#include <functional>

namespace quorvel {
namespace {

// The height of a banner whose message fits on one line, whatever its kind.
int oneLineBannerHeight()
{
    int height = 0;
    for (const StatusBannerKind kind : {StatusBannerKind::progress, StatusBannerKind::success, StatusBannerKind::info,
                                        StatusBannerKind::warning, StatusBannerKind::failure}) {
        const StatusBanner probe(kind, QStringLiteral("M"));
        height = std::max(height, probe.sizeHint().height());
    }
    return height;
}

const QString separator = QStringLiteral(" \u00B7 ");

// Between the banners and the note below them.
constexpr int bannerGap = 6;
// The rows of the list that come before the place kept for a banner on a short panel.
constexpr int listRowsKept = 3;

// The place kept above the banners for one banner of one line: what the banners that show leave of
// it. On a panel too short for the list and this place, the list has the room: unlike the banners
// and the lines around it, whose height their width decides, the place gives way.
class BannerRoom : public QLayoutItem {
public:
    BannerRoom(const QWidget& banners, int oneBanner) : m_banners(banners), m_oneBanner(oneBanner) { }

    QSize sizeHint() const override
    {
        const QLayout* layout = m_banners.layout();
        const int width = m_banners.width();
        const int shown = layout->hasHeightForWidth() && width > 0 ? layout->totalHeightForWidth(width)
                                                                   : layout->totalSizeHint().height();
        return {0, std::max(0, m_oneBanner + bannerGap - shown)};
    }
    QSize minimumSize() const override { return {0, 0}; }
    QSize maximumSize() const override { return {QLAYOUTSIZE_MAX, sizeHint().height()}; }
    Qt::Orientations expandingDirections() const override { return {}; }
    // As a spacer: no spacing of the column's on either side of it.
    bool isEmpty() const override { return true; }
    void setGeometry(const QRect& rect) override { m_geometry = rect; }
    QRect geometry() const override { return m_geometry; }

private:
    const QWidget& m_banners;
    const int m_oneBanner;
    QRect m_geometry;
};

// Small controls: the caption size.
void makeSmall(QWidget* control)
{
    control->setFont(Theme::font(TextStyle::caption));
}

// The app list to assistive technology: a row is chosen as the model says, and its action does
// what a click on it does. A row the keyboard moves to is chosen, so that the actions below act on
// the app the keyboard shows.
class AppListView : public RowReadList<QListView> {
public:
    AppListView(std::function<void(int row)> click, std::function<void(int row)> moved, QWidget* parent)
        : RowReadList(parent), m_click(std::move(click)), m_moved(std::move(moved))
    {
        setAccessibleName(QStringLiteral("Apps"));
        installAccessibleRows(this);
    }

    std::optional<bool> accessibleRowSelection(const QModelIndex& row) const override
    {
        return row.data(AppsListModel::SelectedRole).toBool();
    }
    QList<AccessibleRowAction> accessibleRowActions(const QModelIndex&) const override
    {
        return {{QAccessibleActionInterface::toggleAction(), QString()}};
    }
    void triggerAccessibleRowAction(const QModelIndex& row, const QString&) override { m_click(row.row()); }

protected:
    void keyPressEvent(QKeyEvent* event) override
    {
        const QModelIndex before = currentIndex();
        QListView::keyPressEvent(event);
        if (const QModelIndex now = currentIndex(); now.isValid() && now != before)
            m_moved(now.row());
    }

private:
    std::function<void(int row)> m_click;
    std::function<void(int row)> m_moved;
};

// The search box's background.
class RoundedBox : public QWidget {
public:
    using QWidget::QWidget;

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        QPainterPath shape;
        shape.addRoundedRect(QRectF(rect()), 6, 6);
        painter.fillPath(shape, Theme::withOpacity(Theme::color(HierarchicalStyle::quaternary, palette()), 0.5));
    }
};

// Drawn over the whole panel while a drag is over it.
class DropHighlight : public QWidget {
public:
    explicit DropHighlight(QWidget* parent) : QWidget(parent)
    {
        setAttribute(Qt::WA_TransparentForMouseEvents);
        setAttribute(Qt::WA_NoSystemBackground);
        hide();
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        QPainterPath shape;
        shape.addRoundedRect(QRectF(rect()).adjusted(4, 4, -4, -4), 8, 8);
        painter.setPen(QPen(palette().color(QPalette::Active, QPalette::Highlight), 2));
        painter.drawPath(shape);
    }
};

// Starts an operation without waiting for it; its progress and outcome show through the model.
template <typename Task>
void start(Task task)
{
    [[maybe_unused]] auto running = std::move(task);
}

} // namespace

AppsView::AppsView(AppsViewModel& model, SimulatorAppIconCache& icons, QWidget* parent)
    : QWidget(parent), m_model(model), m_icons(icons)
{
    setAcceptDrops(true);
    // The list takes whatever height the tool panel has.
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Expanding);
    // The list gives way first (keepListRows); on a panel too short for the lines around it even
    // then, the view scrolls as a whole, as every tool's does.
    auto* frame = new QVBoxLayout(this);
    frame->setContentsMargins(0, 0, 0, 0);
    m_scroll = new QScrollArea(this);
    const ToolPanelColumn page = ToolPanelColumn::make(*m_scroll, ToolPanelColumn::Fit::leastHeight);
    m_content = page.content;
    m_column = page.column;
    m_column->setSpacing(8);
    frame->addWidget(m_scroll);

    m_targetContext = new TargetContext(m_model.selection(), false, {}, m_content);
    m_column->addWidget(m_targetContext);

    m_body = new QWidget(m_content);
    auto* body = new QVBoxLayout(m_body);
    body->setContentsMargins(0, 0, 0, 0);
    body->setSpacing(8);
    m_controls = makeControlsRow(m_body);
    body->addWidget(m_controls);
    m_filter = makeFilterControl(m_body);
    body->addWidget(m_filter);

    auto* listArea = new QWidget(m_body);
    m_listColumn = new QVBoxLayout(listArea);
    m_listColumn->setContentsMargins(0, 0, 0, 0);
    m_listColumn->setSpacing(6);
    m_loadingRow = new QWidget(listArea);
    auto* loading = new QHBoxLayout(m_loadingRow);
    loading->setContentsMargins(0, 0, 0, 0);
    loading->addWidget(new ProgressIndicator(m_loadingRow));
    auto* reading =
        PanelPieces::text(QStringLiteral("Reading apps") + QChar(0x2026), Theme::font(TextStyle::caption),
                          palette().color(QPalette::WindowText), false, m_loadingRow, PanelPieces::OneLine::natural);
    reading->setObjectName(QStringLiteral("readingApps"));
    loading->addWidget(reading);
    loading->addStretch(1);
    m_listColumn->addWidget(m_loadingRow);
    m_idleLabel = PanelPieces::text(QStringLiteral("Reading apps") + QChar(0x2026), Theme::font(TextStyle::caption),
                                    Theme::color(HierarchicalStyle::secondary, palette()), false, listArea,
                                    PanelPieces::OneLine::natural);
    m_listColumn->addWidget(m_idleLabel);

    m_list = new QWidget(listArea);
    auto* list = new QVBoxLayout(m_list);
    list->setContentsMargins(0, 0, 0, 0);
    list->setSpacing(6);
    m_note = PanelPieces::text(QString(), Theme::font(TextStyle::caption2),
                               Theme::color(HierarchicalStyle::secondary, palette()), true, m_list);
    list->addWidget(m_note);
    m_emptyListSlot = new QVBoxLayout;
    m_emptyListSlot->setContentsMargins(0, 0, 0, 0);
    list->addLayout(m_emptyListSlot);
    // The rows are drawn, not built: a long list costs what the rows on screen cost. Selecting is
    // the row click's (or Space and Return on the keyboard's current row, or the arrows moving it),
    // through the model; the view's own selection only mirrors it for assistive technology.
    m_rows = new AppsListModel(m_icons, this);
    m_appList = new AppListView([this](int row) { toggleSelection(row); },
                                [this](int row) { m_model.setSelectedBundleIdentifier(m_rows->app(row).bundleIdentifier); },
                                m_list);
    m_appList->setModel(m_rows);
    m_appList->setItemDelegate(new AppsListRowDelegate(m_appList));
    m_appList->setUniformItemSizes(true);
    m_appList->setSelectionMode(QAbstractItemView::NoSelection);
    m_appList->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_appList->setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    m_appList->setFrameShape(QFrame::NoFrame);
    m_appList->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    m_appList->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_appList->viewport()->setAutoFillBackground(false);
    m_appList->viewport()->setMouseTracking(true);
    m_appList->viewport()->installEventFilter(this);
    m_appList->installEventFilter(this);
    list->addWidget(m_appList, 1);
    m_listColumn->addWidget(m_list, 1);
    m_listColumn->addStretch(0);
    body->addWidget(listArea, 1);
    m_column->addWidget(m_body, 1);

    m_selectedSection = makeSelectedAppSection(m_content);
    m_column->addWidget(m_selectedSection);

    auto* status = new QWidget(m_content);
    auto* statusColumn = new QVBoxLayout(status);
    statusColumn->setContentsMargins(0, 0, 0, 0);
    statusColumn->setSpacing(0);
    auto* bannerArea = new QWidget(status);
    bannerArea->setObjectName(QStringLiteral("bannerArea"));
    m_statusColumn = new QVBoxLayout(bannerArea);
    m_statusColumn->setContentsMargins(0, 0, 0, 0);
    m_statusColumn->setSpacing(bannerGap);
    m_bannerGap = new QSpacerItem(0, 0, QSizePolicy::Minimum, QSizePolicy::Fixed);
    m_statusColumn->addItem(m_bannerGap);
    statusColumn->addWidget(bannerArea);
    // The banners come and go below a place kept for one, so that the action row above stays
    // where the pointer left it, and the note below them too.
    m_column->addItem(new BannerRoom(*bannerArea, oneLineBannerHeight()));
    m_runningNote = PanelPieces::text(
        QStringLiteral("Running state isn't shown: simctl doesn't report it."), Theme::font(TextStyle::caption2),
        Theme::color(HierarchicalStyle::tertiary, palette()), true, status);
    statusColumn->addWidget(m_runningNote);
    m_column->addWidget(status);
    // Without the list (no target) the rest hangs from the top.
    m_column->addStretch(0);
    m_scroll->setWidget(m_content);
    // The rows kept follow the room the panel shows and what the rest of the column needs.
    m_content->installEventFilter(this);
    m_scroll->viewport()->installEventFilter(this);

    m_dropHighlight = new DropHighlight(this);

    for (auto signal :
         {&AppsViewModel::appsChanged, &AppsViewModel::listStateChanged, &AppsViewModel::listedUDIDChanged,
          &AppsViewModel::listingNoteChanged, &AppsViewModel::searchTextChanged, &AppsViewModel::filterChanged,
          &AppsViewModel::selectedBundleIdentifierChanged, &AppsViewModel::activityChanged,
          &AppsViewModel::outcomeChanged, &AppsViewModel::outcomeSimulatorUDIDChanged})
        connect(&m_model, signal, this, &AppsView::render);
    connect(&m_model, &AppsViewModel::pendingUninstallChanged, this, &AppsView::renderConfirmation);
    SharedTargetSelection& selection = m_model.selection();
    connect(&selection, &SharedTargetSelection::selectedSimulatorUDIDChanged, this, [this] {
        render();
        followTarget();
    });
    connect(&selection.simulatorDiscovery(), &SimulatorDiscoveryService::devicesChanged, this, [this] {
        render();
        bootedDevicesChanged();
        followTarget();
    });
    connect(&selection, &SharedTargetSelection::targetStatusChanged, this, &AppsView::render);
    render();
}

AppsView::~AppsView()
{
    m_loading.request_stop();
}

// MARK: building

QWidget* AppsView::makeControlsRow(QWidget* parent)
{
    auto* controls = new QWidget(parent);
    auto* row = new QHBoxLayout(controls);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(6);

    auto* searchBox = new RoundedBox(controls);
    auto* search = new QHBoxLayout(searchBox);
    search->setContentsMargins(6, 4, 6, 4);
    search->setSpacing(4);
    const QColor secondary = Theme::color(HierarchicalStyle::secondary, palette());
    search->addWidget(SymbolTable::makeLabel(QStringLiteral("magnifyingglass"), 12, secondary, searchBox), 0,
                      Qt::AlignVCenter);
    m_searchField = new QLineEdit(searchBox);
    m_searchField->setFrame(false);
    m_searchField->setPlaceholderText(QStringLiteral("Search apps"));
    m_searchField->setAccessibleName(QStringLiteral("Search apps"));
    m_searchField->setFont(Theme::font(TextStyle::caption));
    QPalette fieldPalette = m_searchField->palette();
    fieldPalette.setColor(QPalette::Base, Qt::transparent);
    m_searchField->setPalette(fieldPalette);
    connect(m_searchField, &QLineEdit::textEdited, this, [this](const QString& text) { m_model.setSearchText(text); });
    search->addWidget(m_searchField, 1);
    m_clearSearch = new QToolButton(searchBox);
    m_clearSearch->setAutoRaise(true);
    // As large as the field's text makes it.
    const int clearSymbol = Theme::roomForText(12);
    m_clearSearch->setIconSize(QSize(clearSymbol, clearSymbol));
    m_clearSearch->setIcon(SymbolTable::icon(QStringLiteral("xmark.circle.fill"), clearSymbol, secondary));
    m_clearSearch->setAccessibleName(QStringLiteral("Clear search"));
    m_clearSearch->setFixedSize(Theme::roomForText(16), Theme::roomForText(16));
    connect(m_clearSearch, &QToolButton::clicked, this, [this] { m_model.setSearchText(QString()); });
    search->addWidget(m_clearSearch, 0, Qt::AlignVCenter);
    row->addWidget(searchBox, 1);

    m_refresh = new SecondaryIconButton(
        QStringLiteral("arrow.clockwise"), QStringLiteral("Refresh apps"), QuorvelActionRole::secondary,
        [this] { start(m_model.refresh()); }, controls);
    row->addWidget(m_refresh, 0, Qt::AlignVCenter);

    m_install = new QPushButton(QStringLiteral("Install App") + QChar(0x2026), controls);
    makeSmall(m_install);
    m_install->setAccessibleName(m_install->text());
    m_install->setToolTip(QStringLiteral("Install a built .app on the selected simulator (or drop one here)"));
    connect(m_install, &QPushButton::clicked, this, &AppsView::chooseAppToInstall);
    row->addWidget(m_install, 0, Qt::AlignVCenter);
    return controls;
}

QWidget* AppsView::makeFilterControl(QWidget* parent)
{
    auto* control = new QWidget(parent);
    control->setAccessibleName(QStringLiteral("App filter"));
    control->setToolTip(QStringLiteral("Filter"));
    auto* row = new QHBoxLayout(control);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(0);
    m_filterButtons = new QButtonGroup(control);
    m_filterButtons->setExclusive(true);
    for (const SimulatorAppFilter filter : SimulatorAppFilters::allCases()) {
        auto* segment = new QPushButton(SimulatorAppFilters::rawValue(filter), control);
        makeSmall(segment);
        segment->setCheckable(true);
        paintAsSegment(segment);
        segment->setAccessibleName(segment->text());
        m_filterButtons->addButton(segment, int(filter));
        row->addWidget(segment, 1);
    }
    connect(m_filterButtons, &QButtonGroup::idClicked, this,
            [this](int id) { m_model.setFilter(SimulatorAppFilter(id)); });
    return control;
}

QWidget* AppsView::makeSelectedAppSection(QWidget* parent)
{
    auto* section = new QWidget(parent);
    auto* column = new QVBoxLayout(section);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(8);
    column->addWidget(PanelPieces::hairline(section));

    auto* header = new QHBoxLayout;
    header->setSpacing(8);
    m_selectedIcon = new AppIconView(SimulatorApp{}, m_icons, 40, section);
    header->addWidget(m_selectedIcon, 0, Qt::AlignVCenter);
    auto* lines = new QVBoxLayout;
    lines->setSpacing(1);
    m_selectedName = new LineLimitedLabel(2, section);
    m_selectedName->setFont(Theme::systemFont(14, FontWeight::semibold));
    PanelPieces::setTextColor(m_selectedName, palette().color(QPalette::WindowText));
    QFont mono = QFontDatabase::systemFont(QFontDatabase::FixedFont);
    mono.setPixelSize(10);
    m_selectedIdentifier = PanelPieces::text(QString(), mono, Theme::color(HierarchicalStyle::secondary, palette()),
                                             false, section, PanelPieces::OneLine::natural);
    m_selectedIdentifier->setTextInteractionFlags(Qt::TextSelectableByMouse);
    m_selectedDetail = PanelPieces::text(QString(), Theme::font(TextStyle::caption2),
                                         Theme::color(HierarchicalStyle::tertiary, palette()), false, section,
                                         PanelPieces::OneLine::natural);
    lines->addWidget(m_selectedName);
    lines->addWidget(m_selectedIdentifier);
    lines->addWidget(m_selectedDetail);
    header->addLayout(lines, 1);
    column->addLayout(header);

    m_actionRow = new QWidget(section);
    // In a squeezed card the row goes on to a second line rather than cut its buttons.
    auto* actions = new WrappingRow(m_actionRow, 6);
    m_launch = new QuorvelActionButton(
        QStringLiteral("Launch"), std::nullopt, QuorvelActionRole::primary,
        [this] {
            if (const auto app = m_model.selectedApp())
                start(m_model.launch(*app));
        },
        m_actionRow);
    makeSmall(m_launch);
    actions->addWidget(m_launch);
    m_terminate = new QuorvelActionButton(
        QStringLiteral("Terminate"), std::nullopt, QuorvelActionRole::secondary,
        [this] {
            if (const auto app = m_model.selectedApp())
                start(m_model.terminate(*app));
        },
        m_actionRow);
    makeSmall(m_terminate);
    actions->addWidget(m_terminate);
    m_containers = new QToolButton(m_actionRow);
    m_containers->setText(QStringLiteral("Containers"));
    m_containers->setAccessibleName(QStringLiteral("Containers"));
    m_containers->setAutoRaise(true); // borderless
    m_containers->setPopupMode(QToolButton::InstantPopup);
    m_containers->setToolButtonStyle(Qt::ToolButtonTextOnly);
    makeSmall(m_containers);
    actions->addWidget(m_containers);
    m_copyIdentifier = new SecondaryIconButton(
        QStringLiteral("doc.on.doc"), QStringLiteral("Copy bundle identifier"), QuorvelActionRole::secondary,
        [this] {
            if (const auto app = m_model.selectedApp())
                m_model.copyBundleIdentifier(*app);
        },
        m_actionRow);
    actions->addTrailingWidget(m_copyIdentifier);
    column->addWidget(m_actionRow);

    m_uninstall = new QuorvelActionButton(
        QStringLiteral("Uninstall") + QChar(0x2026), std::nullopt, QuorvelActionRole::destructive,
        [this] {
            if (const auto app = m_model.selectedApp())
                requestUninstall(*app);
        },
        section);
    makeSmall(m_uninstall);
    m_uninstall->setToolTip(QStringLiteral("Remove this app and its data from the simulator"));
    column->addWidget(m_uninstall, 0, Qt::AlignLeft);
    return section;
}

void AppsView::rebuildContainersMenu(const SimulatorApp& app)
{
    // The old menu may be the one whose entry brought us here.
    if (m_containersMenu) {
        m_containers->setMenu(nullptr);
        m_containersMenu->deleteLater();
    }
    m_containersMenu = new QMenu(m_containers);
    m_containersMenu->setProperty("bundleIdentifier", app.bundleIdentifier);
    const auto add = [this, app](const QString& title, auto operation) {
        QAction* item = m_containersMenu->addAction(title);
        connect(item, &QAction::triggered, this, [this, app, operation] { start(operation(m_model, app)); });
    };
    add(QStringLiteral("Reveal App Bundle in File Manager"),
        [](AppsViewModel& model, const SimulatorApp& target) { return model.revealContainer(target, false); });
    add(QStringLiteral("Reveal Data Container in File Manager"),
        [](AppsViewModel& model, const SimulatorApp& target) { return model.revealContainer(target, true); });
    m_containersMenu->addSeparator();
    add(QStringLiteral("Copy App Bundle Path"),
        [](AppsViewModel& model, const SimulatorApp& target) { return model.copyContainerPath(target, false); });
    add(QStringLiteral("Copy Data Container Path"),
        [](AppsViewModel& model, const SimulatorApp& target) { return model.copyContainerPath(target, true); });
    if (app.kind == SimulatorAppKind::user && app.hasDataContainer) {
        m_containersMenu->addSeparator();
        add(QStringLiteral("Open Data Container in Sandbox Browser"),
            [](AppsViewModel& model, const SimulatorApp& target) { return model.openInSandboxBrowser(target); });
    }
    m_containers->setMenu(m_containersMenu);
}

// MARK: accessors

EmptyStateView* AppsView::unavailableView() const
{
    return m_unavailable && !m_unavailable->isHidden() ? m_unavailable.data() : nullptr;
}

QList<QAbstractButton*> AppsView::filterSegments() const
{
    return m_filterButtons->buttons();
}

EmptyStateView* AppsView::listMessage() const
{
    if (m_body->isHidden())
        return nullptr;
    if (m_listFailure && !m_listFailure->isHidden())
        return m_listFailure;
    if (!m_list->isHidden() && m_emptyList && !m_emptyList->isHidden())
        return m_emptyList;
    return nullptr;
}

QLabel* AppsView::readingLabel() const
{
    if (m_body->isHidden())
        return nullptr;
    if (!m_loadingRow->isHidden())
        return m_loadingRow->findChild<QLabel*>(QStringLiteral("readingApps"));
    if (!m_idleLabel->isHidden())
        return m_idleLabel;
    return nullptr;
}

QLabel* AppsView::listingNoteLabel() const
{
    return !m_body->isHidden() && !m_list->isHidden() && !m_note->isHidden() ? m_note : nullptr;
}

int AppsView::rowCount() const
{
    return m_body->isHidden() || m_list->isHidden() ? 0 : m_rows->rowCount();
}

QList<AppsListRow> AppsView::rows() const
{
    QList<AppsListRow> shown;
    for (int i = 0; i < rowCount(); ++i)
        shown.append(AppsListRow(m_rows->index(i)));
    return shown;
}

std::optional<AppsListRow> AppsView::row(const QString& bundleIdentifier) const
{
    const int index = rowCount() > 0 ? m_rows->rowOf(bundleIdentifier) : -1;
    if (index < 0)
        return std::nullopt;
    return AppsListRow(m_rows->index(index));
}

QWidget* AppsView::selectedAppSection() const
{
    return m_selectedSection->isHidden() ? nullptr : m_selectedSection;
}

QuorvelActionButton* AppsView::uninstallButton() const
{
    return m_selectedSection->isHidden() || m_uninstall->isHidden() ? nullptr : m_uninstall;
}

QList<StatusBanner*> AppsView::banners() const
{
    QList<StatusBanner*> shown;
    for (const QPointer<StatusBanner>& banner : m_banners)
        if (banner)
            shown.append(banner);
    return shown;
}

// MARK: texts

QString AppsView::confirmationTitle(const std::optional<SimulatorApp>& app)
{
    if (!app)
        return QStringLiteral("Uninstall");
    return QStringLiteral("Uninstall ") + shownName(AppsViewModel::appName(*app)) + QLatin1Char('?');
}

std::optional<QString> AppsView::confirmationMessage(const SimulatorApp& app, const QString& simulatorName)
{
    return shownName(app.bundleIdentifier) + QStringLiteral(" will be removed from ") + shownName(simulatorName)
        + QStringLiteral(", along with its data. This can't be undone.");
}

QString AppsView::detailLine(const SimulatorApp& app)
{
    QStringList parts;
    if (app.kind == SimulatorAppKind::user)
        parts << QStringLiteral("User app");
    else if (app.kind == SimulatorAppKind::system)
        parts << QStringLiteral("System app");
    if (const auto version = app.versionText())
        parts << *version;
    return parts.join(separator);
}

// MARK: rendering

void AppsView::render()
{
    renderTarget();
    renderControls();
    renderList();
    renderSelectedApp();
    renderStatus();
    keepListRows();
}

void AppsView::renderTarget()
{
    const std::optional<SimulatorAppError> error = m_model.targetError();
    if (!error) {
        PanelPieces::discard(m_unavailable);
        m_body->show();
        return;
    }
    m_body->hide();
    const QString title = error->message();
    if (m_unavailable && m_unavailable->title() == title)
        return;
    PanelPieces::discard(m_unavailable);
    m_unavailable =
        new EmptyStateView(EmptyStateKind::unavailable, title, std::nullopt, std::nullopt, std::nullopt, m_content);
    m_column->insertWidget(m_column->indexOf(m_body), m_unavailable);
}

void AppsView::renderControls()
{
    if (m_searchField->text() != m_model.searchText())
        m_searchField->setText(m_model.searchText());
    m_clearSearch->setVisible(!m_model.searchText().isEmpty());
    m_refresh->setEnabled(!m_model.targetError() && !m_model.listState().is<AppsListState::Loading>());
    m_install->setEnabled(m_model.canStartOperation());
    if (QAbstractButton* segment = m_filterButtons->button(int(m_model.filter())); segment && !segment->isChecked())
        segment->setChecked(true);
}

void AppsView::renderList()
{
    const AppsListState& state = m_model.listState();
    const bool showsList =
        state.is<AppsListState::Loaded>() || (state.is<AppsListState::Loading>() && !m_model.apps().isEmpty());

    if (const auto* failed = state.as<AppsListState::Failed>()) {
        const QString title = failed->error.message();
        if (!m_listFailure || m_listFailure->title() != title) {
            PanelPieces::discard(m_listFailure);
            // simctl may answer a second time.
            std::optional<EmptyStateAction> tryAgain;
            if (failed->error.is<SimulatorAppError::NotAnswering>())
                tryAgain = EmptyStateAction{QStringLiteral("Try Again"), [this] {
                                                restartLoading();
                                            }};
            m_listFailure = new EmptyStateView(EmptyStateKind::error, title, std::nullopt, std::nullopt, tryAgain,
                                               m_list->parentWidget());
            m_listColumn->insertWidget(0, m_listFailure);
        }
        m_listFailure->show();
    } else {
        PanelPieces::discard(m_listFailure);
    }
    m_loadingRow->setVisible(state.is<AppsListState::Loading>() && m_model.apps().isEmpty());
    m_idleLabel->setVisible(state.is<AppsListState::Idle>());
    m_list->setVisible(showsList);
    if (!showsList)
        return;

    m_note->setText(m_model.listingNote().value_or(QString()));
    m_note->setVisible(m_model.listingNote().has_value());

    const QList<SimulatorApp> visible = m_model.visibleApps();
    std::optional<std::pair<QString, QString>> empty;
    if (visible.isEmpty())
        empty = m_model.apps().isEmpty()
            ? std::pair(QStringLiteral("No apps are installed."), QStringLiteral("square.dashed"))
            : std::pair(QStringLiteral("No apps match."), QStringLiteral("magnifyingglass"));
    if (!empty) {
        PanelPieces::discard(m_emptyList);
    } else if (!m_emptyList || m_emptyList->title() != empty->first) {
        PanelPieces::discard(m_emptyList);
        m_emptyList =
            new EmptyStateView(EmptyStateKind::empty, empty->first, std::nullopt, empty->second, std::nullopt, m_list);
        m_emptyListSlot->addWidget(m_emptyList);
    }
    renderRows(visible);
}

void AppsView::renderRows(const QList<SimulatorApp>& visible)
{
    // A new list resets the rows, and Qt forgets the row the keyboard was on.
    const QModelIndex wasCurrent = m_appList->currentIndex();
    const int wasRow = wasCurrent.isValid() ? wasCurrent.row() : -1;
    const QString wasApp = wasRow >= 0 ? m_rows->app(wasRow).bundleIdentifier : QString();
    m_rows->setApps(visible, m_model.apps());
    keepListRows();
    m_rows->setSelectedBundleIdentifier(m_model.selectedBundleIdentifier());
    QItemSelectionModel* selection = m_appList->selectionModel();
    const std::optional<QString> selected = m_model.selectedBundleIdentifier();
    const int selectedRow = selected ? m_rows->rowOf(*selected) : -1;
    if (selectedRow < 0) {
        if (selection->hasSelection())
            selection->clearSelection();
        // The row the keyboard was on, else (its app gone) the row that took its place.
        if (wasRow >= 0 && m_rows->rowCount() > 0 && !selection->currentIndex().isValid()) {
            const int row = m_rows->rowOf(wasApp);
            selection->setCurrentIndex(m_rows->index(row >= 0 ? row : std::min(wasRow, m_rows->rowCount() - 1)),
                                       QItemSelectionModel::NoUpdate);
        }
    } else {
        if (!selection->isRowSelected(selectedRow))
            selection->select(m_rows->index(selectedRow), QItemSelectionModel::ClearAndSelect);
        // The arrow keys go on from the selected app, however it was chosen.
        if (selection->currentIndex().row() != selectedRow)
            selection->setCurrentIndex(m_rows->index(selectedRow), QItemSelectionModel::NoUpdate);
    }
}

void AppsView::toggleSelection(int row)
{
    const QString bundleIdentifier = m_rows->app(row).bundleIdentifier;
    m_model.setSelectedBundleIdentifier(m_model.selectedBundleIdentifier() == bundleIdentifier
                                            ? std::nullopt
                                            : std::optional<QString>(bundleIdentifier));
}

int AppsView::rowAt(const QPoint& position) const
{
    const QModelIndex index = m_appList->indexAt(position);
    if (!index.isValid() || !AppsListRowDelegate::rowRect(m_appList->visualRect(index)).contains(position))
        return -1;
    return index.row();
}

// A few rows stay in view before the place kept for a banner does (rows are all one height). On a
// panel too short for those rows and the rest of the column, the list gives way instead: it scrolls,
// while the chosen app's name, its lines and the banners would be cut. Where the rest does not fit
// even then, the whole view scrolls.
void AppsView::keepListRows()
{
    const int kept = std::min<int>(m_rows->rowCount(), listRowsKept);
    if (kept == 0) {
        m_appList->setMinimumHeight(0);
        return;
    }
    // The layouts from the list up to the view laid out now: each takes in the least height of the
    // one inside it only once that one is laid out, a turn of the event loop later.
    const auto layOut = [this] {
        for (QWidget* up = m_appList->parentWidget(); up && up != m_content; up = up->parentWidget())
            if (up->layout())
                up->layout()->activate();
        m_column->activate();
    };
    const int row = m_appList->sizeHintForRow(0);
    int least = kept * row + 2 * m_appList->frameWidth();
    const int width = m_content->width();
    const bool shown = m_appList->isVisibleTo(this) && width > 0;
    if (shown) {
        layOut();
        // What the column needs at this width, the list's present least height taken out.
        const int listNow = m_appList->minimumHeight() > 0 ? m_appList->minimumHeight()
                                                          : m_appList->minimumSizeHint().height();
        const int column = m_column->hasHeightForWidth() ? m_column->minimumHeightForWidth(width)
                                                         : m_column->minimumSize().height();
        // The height the panel shows, not the column's, which is the larger while it scrolls.
        const int room = m_scroll->viewport()->height() - (column - listNow);
        // Grown by half a row at least: the column's least height does not follow the list's to
        // the pixel, and a list grown by every pixel of room could go back and forth for ever. A
        // least height of its own always: none would leave the list Qt's, which is larger. One row
        // at least, which the keyboard may be on: on a panel shorter still, the whole view scrolls.
        const int oneRow = std::min(row + 2 * m_appList->frameWidth(), least);
        least = std::clamp(room < listNow || room >= listNow + row / 2 ? room : listNow, oneRow, least);
    }
    if (m_appList->minimumHeight() == least)
        return;
    m_appList->setMinimumHeight(least);
    if (shown)
        layOut();
}

void AppsView::renderSelectedApp()
{
    const std::optional<SimulatorApp> app = m_model.selectedApp();
    m_selectedSection->setVisible(app.has_value());
    if (!app)
        return;
    m_selectedIcon->setApp(*app);
    m_selectedName->setText(shownName(AppsViewModel::appName(*app)));
    m_selectedIdentifier->setText(shownName(app->bundleIdentifier));
    m_selectedDetail->setText(detailLine(*app));
    const bool idle = !m_model.activity().has_value();
    m_actionRow->setEnabled(idle);
    m_uninstall->setVisible(app->kind == SimulatorAppKind::user && app->isRemovable != false);
    m_uninstall->setEnabled(idle);
    if (!m_containersMenu || m_containersMenu->property("bundleIdentifier").toString() != app->bundleIdentifier
        || m_containersMenu->property("kind").toInt() != int(app->kind)
        || m_containersMenu->property("hasDataContainer").toBool() != app->hasDataContainer) {
        rebuildContainersMenu(*app);
        m_containersMenu->setProperty("kind", int(app->kind));
        m_containersMenu->setProperty("hasDataContainer", app->hasDataContainer);
    }
}

void AppsView::renderStatus()
{
    // The progress banner, then the outcome banner, those that show.
    QList<std::pair<StatusBannerKind, QString>> wanted;
    if (const auto& activity = m_model.activity())
        wanted.append({StatusBannerKind::progress,
                       activity->operation.title() + QStringLiteral(" on ") + shownName(activity->simulatorName)});
    if (const std::optional<SimulatorAppOutcome> outcome = m_model.visibleOutcome()) {
        const StatusBannerKind kind = outcome->is<SimulatorAppOutcome::Success>() ? StatusBannerKind::success
            : outcome->is<SimulatorAppOutcome::Info>()                            ? StatusBannerKind::info
                                                                                  : StatusBannerKind::failure;
        wanted.append({kind, outcome->message()});
    }
    // A banner that shows already stays as it is (made anew, it would not come into view below);
    // the others go, and the new ones come in their order.
    QList<QPointer<StatusBanner>> kept;
    QStringList shown;
    for (const QPointer<StatusBanner>& banner : std::as_const(m_banners))
        if (banner)
            shown << banner->message();
    QWidget* status = m_statusColumn->parentWidget();
    for (const auto& [kind, message] : std::as_const(wanted)) {
        const auto same = std::ranges::find_if(m_banners, [&](const QPointer<StatusBanner>& banner) {
            return banner && banner->kind() == kind && banner->message() == message;
        });
        if (same != m_banners.end()) {
            kept.append(*same);
            m_banners.erase(same);
            continue;
        }
        auto* banner = new StatusBanner(kind, message, std::nullopt, nullptr, status);
        m_statusColumn->insertWidget(int(kept.size()), banner);
        // Shown now, not by the layout's later call: where it lies is known when it comes into view.
        banner->show();
        kept.append(banner);
    }
    for (const QPointer<StatusBanner>& banner : std::as_const(m_banners))
        PanelPieces::discard(banner);
    m_banners = kept;
    // Between the banners and the note below them.
    m_bannerGap->changeSize(0, m_banners.isEmpty() ? 0 : bannerGap, QSizePolicy::Minimum, QSizePolicy::Fixed);
    m_statusColumn->invalidate();
    m_column->invalidate();
    // Below the buttons, past the foot of a panel that scrolls: a line that has just appeared comes
    // into view.
    if (!m_banners.isEmpty() && !shown.contains(m_banners.last()->message()))
        bringIntoView(m_banners.last());
}

void AppsView::renderConfirmation()
{
    const std::optional<PendingAppUninstall>& pending = m_model.pendingUninstall();
    if (!pending) {
        // Closed from outside (the panel went, the selection moved): the dialog goes with it.
        if (QMessageBox* box = m_confirmation) {
            m_confirmation = nullptr;
            box->close();
            box->deleteLater();
        }
        return;
    }
    const QString title = confirmationTitle(pending->app);
    const QString message = *confirmationMessage(pending->app, pending->simulatorName);
    if (m_confirmation) {
        m_confirmation->setWindowTitle(title);
        m_confirmation->setText(title);
        m_confirmation->setInformativeText(message);
        return;
    }
    auto* box = new QMessageBox(this);
    box->setIcon(QMessageBox::Warning);
    box->setWindowTitle(title);
    // The title shows in the dialog itself too, whatever the window manager draws.
    box->setText(title);
    box->setInformativeText(message);
    QPushButton* uninstall = box->addButton(QStringLiteral("Uninstall"), QMessageBox::DestructiveRole);
    QPushButton* cancel = box->addButton(QStringLiteral("Cancel"), QMessageBox::RejectRole);
    box->setDefaultButton(cancel);
    box->setEscapeButton(cancel);
    box->setWindowModality(Qt::WindowModal);
    connect(box, &QMessageBox::buttonClicked, this, [this, box, uninstall](QAbstractButton* clicked) {
        if (m_confirmation != box)
            return;
        if (clicked == uninstall)
            confirmPendingUninstall();
        else
            cancelPendingUninstall();
    });
    // Dismissed in any other way (Escape, the window's close button): nothing is pending any more.
    connect(box, &QDialog::finished, this, [this, box] {
        box->deleteLater();
        if (m_confirmation != box)
            return;
        m_confirmation = nullptr;
        m_model.setPendingUninstall(std::nullopt);
    });
    m_confirmation = box;
    box->open();
}

// MARK: actions

void AppsView::chooseAppToInstall()
{
    if (m_chooser) {
        m_chooser->raise();
        m_chooser->activateWindow();
        return;
    }
    auto* chooser = new AppBundleChooser(this);
    m_chooser = chooser;
    connect(chooser, &QDialog::finished, this, [this, chooser](int result) {
        const QList<QUrl> chosen = chooser->selectedUrls();
        chooser->deleteLater();
        if (m_chooser == chooser)
            m_chooser = nullptr;
        if (result == QDialog::Accepted && !chosen.isEmpty())
            start(m_model.install(chosen.first()));
    });
    chooser->open();
}

bool AppsView::handleDrop(const QList<QUrl>& urls)
{
    if (urls.isEmpty())
        return false;
    // The model and the app service decide whether it is an installable .app.
    start(m_model.install(urls.first()));
    return true;
}

void AppsView::requestUninstall(const SimulatorApp& app)
{
    if (m_model.activity())
        return;
    if (app.kind != SimulatorAppKind::user || app.isRemovable == false)
        return;
    const std::optional<SimulatorDevice> device = m_model.targetDevice();
    if (!device)
        return;
    m_model.setPendingUninstall(PendingAppUninstall{app, device->udid, device->name});
}

void AppsView::confirmPendingUninstall()
{
    const std::optional<PendingAppUninstall> pending = m_model.pendingUninstall();
    m_model.setPendingUninstall(std::nullopt);
    if (pending)
        start(m_model.confirmUninstall(*pending));
}

void AppsView::cancelPendingUninstall()
{
    m_model.setPendingUninstall(std::nullopt);
}

// MARK: following the target

std::optional<QString> AppsView::loadingKey() const
{
    const std::optional<SimulatorDevice> device = m_model.targetDevice();
    return device ? std::optional<QString>(device->udid) : std::nullopt;
}

void AppsView::followTarget()
{
    if (m_loadingActive && !m_restartingLoad && loadingKey() != m_loadingKey)
        restartLoading();
}

void AppsView::restartLoading()
{
    m_loading.request_stop();
    m_loading = std::stop_source();
    m_loadingActive = true;
    // Syncing may choose a simulator, which changes the key; the listing below is for the key after it.
    m_restartingLoad = true;
    m_model.syncWithSelection();
    m_restartingLoad = false;
    m_loadingKey = loadingKey();
    start(m_model.refresh(m_loading.get_token()));
}

void AppsView::stopLoading()
{
    m_loadingActive = false;
    m_loading.request_stop();
}

void AppsView::bootedDevicesChanged()
{
    const QList<SimulatorDevice> booted = m_model.selection().simulatorDiscovery().bootedDevices();
    if (booted == m_lastBooted)
        return;
    m_lastBooted = booted;
    if (m_loadingActive)
        m_model.syncWithSelection();
}

// MARK: events

void AppsView::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    keepListRows();
    if (m_loadingActive)
        return;
    m_lastBooted = m_model.selection().simulatorDiscovery().bootedDevices();
    restartLoading();
}

void AppsView::hideEvent(QHideEvent* event)
{
    QWidget::hideEvent(event);
    stopLoading();
    // A confirmation never outlives the panel.
    m_model.setPendingUninstall(std::nullopt);
}

void AppsView::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    m_dropHighlight->setGeometry(rect());
    keepListRows();
}

bool AppsView::eventFilter(QObject* watched, QEvent* event)
{
    // The column laid out anew (a name set or wrapped anew, a banner come or gone), or the room the
    // panel shows changed: the rows kept follow what the rest needs now. (The column is laid out
    // by keepListRows itself, before the request reaches it.)
    if ((watched == m_content && event->type() == QEvent::LayoutRequest)
        || (watched == m_scroll->viewport() && event->type() == QEvent::Resize)) {
        keepListRows();
        return false;
    }
    if (watched == m_appList && event->type() == QEvent::KeyPress) {
        // Space and Return do to the current row what a click does.
        const auto* press = static_cast<QKeyEvent*>(event);
        const bool acts = press->key() == Qt::Key_Space || press->key() == Qt::Key_Return
            || press->key() == Qt::Key_Enter;
        const QModelIndex current = m_appList->currentIndex();
        if (acts && !(press->modifiers() & ~Qt::KeypadModifier) && current.isValid()) {
            toggleSelection(current.row());
            return true;
        }
        return QWidget::eventFilter(watched, event);
    }
    if (watched != m_appList->viewport())
        return QWidget::eventFilter(watched, event);
    // A row's whole rectangle takes the click: one on the selected row clears the selection, one
    // on any other row selects it.
    switch (event->type()) {
    case QEvent::MouseButtonPress:
        if (const auto* press = static_cast<QMouseEvent*>(event); press->button() == Qt::LeftButton)
            m_pressedRow = rowAt(press->position().toPoint());
        break;
    case QEvent::MouseButtonRelease:
        if (const auto* release = static_cast<QMouseEvent*>(event); release->button() == Qt::LeftButton) {
            const int pressed = std::exchange(m_pressedRow, -1);
            if (pressed >= 0 && rowAt(release->position().toPoint()) == pressed)
                toggleSelection(pressed);
        }
        break;
    case QEvent::MouseMove: {
        const bool overRow = rowAt(static_cast<QMouseEvent*>(event)->position().toPoint()) >= 0;
        if (overRow != (m_appList->viewport()->cursor().shape() == Qt::PointingHandCursor))
            m_appList->viewport()->setCursor(overRow ? Qt::PointingHandCursor : Qt::ArrowCursor);
        break;
    }
    default:
        break;
    }
    return QWidget::eventFilter(watched, event);
}

void AppsView::setDropTargeted(bool targeted)
{
    if (m_isDropTargeted == targeted)
        return;
    m_isDropTargeted = targeted;
    m_dropHighlight->setGeometry(rect());
    m_dropHighlight->setVisible(targeted);
    m_dropHighlight->raise();
}

void AppsView::dragEnterEvent(QDragEnterEvent* event)
{
    if (!event->mimeData() || !DroppedFileURLTransfer::canImport(*event->mimeData())) {
        event->ignore();
        return;
    }
    event->acceptProposedAction();
    setDropTargeted(true);
}

void AppsView::dragMoveEvent(QDragMoveEvent* event)
{
    event->acceptProposedAction();
}

void AppsView::dragLeaveEvent(QDragLeaveEvent* event)
{
    setDropTargeted(false);
    QWidget::dragLeaveEvent(event);
}

void AppsView::dropEvent(QDropEvent* event)
{
    setDropTargeted(false);
    QList<QUrl> urls;
    if (event->mimeData())
        for (const DroppedFileURLTransfer& transfer : DroppedFileURLTransfer::importing(*event->mimeData()))
            urls.append(transfer.url);
    if (handleDrop(urls))
        event->acceptProposedAction();
    else
        event->ignore();
}

} // namespace quorvel

#include "moc_AppsView.cpp"
