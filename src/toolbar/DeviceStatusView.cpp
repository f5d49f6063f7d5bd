/*
 * Shows what simulator discovery knows as a column of labels and rows. The constructor builds the
 * lasting parts, which are the heading, an empty status layout, the list view with its model and
 * delegate, and the refresh button. From then on render() empties the status layout and fills it
 * again from the discovery service, at construction and when the service signals a change. Labels
 * are made anew on each pass, while the list view is reused and only goes in and out of the
 * layout. A click on the button only starts a refresh; what it finds comes back through the
 * signals.
 */
#include "toolbar/DeviceStatusView.h"

#include "toolbar/ToolbarEnvironment.h"

#include "simulator/SimulatorDiscoveryService.h"
#include "ui-kit/RowDelegate.h"
#include "ui-kit/Theme.h"
#include "ui-kit/WrappingLabel.h"

#include "selection/DeviceListModel.h"

#include <QListView>
#include <QPainter>
#include <QVBoxLayout>

#include <algorithm>

namespace quorvel {
namespace {

constexpr int dotSize = 6;
constexpr int dotGap = 6;
constexpr int lineGap = 1;

// A booted simulator's row: a green dot, its name and below it its runtime.
class DeviceRowDelegate : public RowDelegate {
public:
    using RowDelegate::RowDelegate;

    // The gap between rows is part of each row's height, so the view needs no spacing of its own
    // and paintRow() must take the same gap off again. With a name 15 px high and a runtime 13 px
    // high a row is 15 + 1 + 13 + 6 = 35 px.
    QSize sizeHint(const QStyleOptionViewItem&, const QModelIndex& index) const override
    {
        const QFontMetrics name(nameFont()), runtime(runtimeFont());
        const int width = std::max(name.horizontalAdvance(index.data(DeviceListModel::nameRole).toString()),
                                   runtime.horizontalAdvance(index.data(DeviceListModel::runtimeRole).toString()));
        return {dotSize + dotGap + width, name.height() + lineGap + runtime.height() + rowGap()};
    }

protected:
    void paintRow(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override
    {
        const QFontMetrics name(nameFont()), runtime(runtimeFont());
        // The gap lies at the bottom of the item, so the dot and the text are placed in what is
        // left above it.
        const QRect row = option.rect.adjusted(0, 0, 0, -rowGap());
        // The view hands the same painter to one row after another, so pen, brush, font and render
        // hint are put back at the end.
        painter->save();
        painter->setRenderHint(QPainter::Antialiasing);
        painter->setPen(Qt::NoPen);
        painter->setBrush(Theme::color(NamedColor::green, option.palette));
        painter->drawEllipse(QRectF(row.left(), row.center().y() - dotSize / 2.0, dotSize, dotSize));
        const int left = row.left() + dotSize + dotGap;
        // QRect::right() is left + width - 1, so the text ends one pixel short of the row: a row
        // from 0 with a width of 100 gives 99 - 12 = 87. The same width is used to elide and to
        // draw, so the ellipsis falls where the text ends.
        const int width = row.right() - left;
        painter->setFont(nameFont());
        painter->setPen(Theme::color(HierarchicalStyle::primary, option.palette));
        painter->drawText(QRect(left, row.top(), width, name.height()), Qt::AlignLeft | Qt::AlignVCenter,
                          name.elidedText(index.data(DeviceListModel::nameRole).toString(), Qt::ElideRight, width));
        painter->setFont(runtimeFont());
        painter->setPen(Theme::color(HierarchicalStyle::secondary, option.palette));
        painter->drawText(QRect(left, row.top() + name.height() + lineGap, width, runtime.height()),
                          Qt::AlignLeft | Qt::AlignVCenter,
                          runtime.elidedText(index.data(DeviceListModel::runtimeRole).toString(), Qt::ElideRight, width));
        painter->restore();
    }

private:
    static QFont nameFont() { return Theme::font(TextStyle::caption, FontWeight::medium); }
    static QFont runtimeFont() { return Theme::font(TextStyle::caption2); }
    // The space between rows, as between the pane's lines.
    static int rowGap() { return 6; }
};

// The colour is set on the label's own palette, in the WindowText role alone; other roles keep
// what the label had. The parent owns the label, and render() disposes of the ones it put in the
// status layout.
QLabel* makeLabel(const QString& text, const QFont& font, const QColor& color, QWidget* parent)
{
    // An error's reason may name a device in one word wider than the pane: it breaks.
    auto* label = new WrappingLabel(text, parent);
    label->setFont(font);
    QPalette palette = label->palette();
    palette.setColor(QPalette::WindowText, color);
    label->setPalette(palette);
    return label;
}

} // namespace

// The environment is kept by reference and read again on clicks and in render(), so it must
// outlive the view.
DeviceStatusView::DeviceStatusView(ToolbarEnvironment& environment, QWidget* parent)
    : QWidget(parent), m_environment(environment)
{
    setObjectName(QStringLiteral("deviceStatusView"));
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(12, 12, 12, 12);
    outer->setSpacing(12);
    auto* column = new QVBoxLayout;
    column->setSpacing(6);
    column->addWidget(makeLabel(QStringLiteral("Simulators"), Theme::font(TextStyle::subheadline, FontWeight::semibold),
                                Theme::color(HierarchicalStyle::primary, palette()), this));
    // Holds only what render() replaces. The heading above and the button below lie in the outer
    // column and are untouched by a redraw.
    m_status = new QVBoxLayout;
    m_status->setSpacing(6);
    m_status->setContentsMargins(0, 0, 0, 0);
    column->addLayout(m_status);

    // A child of the view from the start, but in no layout yet: render() adds it to the status
    // layout only when there are booted devices.
    m_list = new QListView(this);
    m_list->setObjectName(QStringLiteral("bootedSimulators"));
    m_list->setAccessibleName(QStringLiteral("Booted simulators"));
    // The view may measure one row and take its height for the rest. That holds here because a
    // row's height depends on the two fonts and not on its text.
    m_list->setUniformItemSizes(true);
    m_list->setFrameShape(QFrame::NoFrame);
    // The rows are for reading only: they can't be selected and the list takes no keyboard focus.
    m_list->setSelectionMode(QAbstractItemView::NoSelection);
    m_list->setFocusPolicy(Qt::NoFocus);
    m_list->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // The list doesn't fit its size to its contents by itself; render() sets a fixed height from
    // the row count.
    m_list->setSizeAdjustPolicy(QAbstractScrollArea::AdjustIgnored);
    m_list->viewport()->setAutoFillBackground(false);
    // A view doesn't take ownership of its delegate or model, so both are given the list as
    // parent.
    m_list->setItemDelegate(new DeviceRowDelegate(m_list));
    m_model = new DeviceListModel(m_list);
    m_list->setModel(m_model);
    m_list->hide();

    m_refresh = new QPushButton(QStringLiteral("Refresh"), this);
    m_refresh->setObjectName(QStringLiteral("refreshSimulators"));
    m_refresh->setFlat(true);
    m_refresh->setCursor(Qt::PointingHandCursor);
    m_refresh->setFont(Theme::font(TextStyle::caption));
    m_refresh->setStyleSheet(QStringLiteral("QPushButton { border: none; padding: 0; text-align: left; color: %1; }")
                                 .arg(Theme::color(NamedColor::blue, palette()).name()));
    connect(m_refresh, &QPushButton::clicked, this, [this] {
        // Runs on by itself; the pane follows the service's signals.
        [[maybe_unused]] auto refreshing = m_environment.simulatorDiscovery().refresh();
    });
    column->addWidget(m_refresh, 0, Qt::AlignLeft);
    outer->addLayout(column);
    outer->addStretch();

    SimulatorDiscoveryService& discovery = environment.simulatorDiscovery();
    connect(&discovery, &SimulatorDiscoveryService::devicesChanged, this, [this] { render(); });
    connect(&discovery, &SimulatorDiscoveryService::lastErrorChanged, this, [this] { render(); });
    // A refresh that starts or ends redraws the pane only if it changes whether the first list is
    // being read. Later refreshes thus leave the labels and rows standing until devices or an
    // error change.
    connect(&discovery, &SimulatorDiscoveryService::refreshingChanged, this, [this] {
        if (m_environment.simulatorDiscovery().isReadingFirstList() != m_showsReading)
            render();
    });
    render();
}

// Clears the old status, then shows the first case that applies: first list still being read, a
// listing problem, no booted device, or the rows. Each of the first three returns early, so an
// error hides devices that are still known.
void DeviceStatusView::render()
{
    // takeAt() hands the layout item to the caller, and deleting the item leaves its widget alive,
    // so the two are disposed of separately. The list view is spared because it is used again.
    for (QLayoutItem* item = m_status->takeAt(0); item; item = m_status->takeAt(0)) {
        if (QWidget* widget = item->widget(); widget && widget != m_list) {
            // deleteLater() acts only once control is back in the event loop; hiding first keeps
            // the old label from showing beside the new one.
            widget->hide();
            widget->deleteLater();
        }
        delete item;
    }
    // Rows and list are reset before the cases below, so an early return can't leave old devices
    // on show.
    m_model->setDevices({});
    m_list->hide();
    // The labels removed above still exist until their deferred deletion, so the pointers are
    // cleared by hand. Otherwise the accessors would go on returning labels that are about to go.
    m_error.clear();
    m_multiple.clear();
    m_none.clear();

    const SimulatorDiscoveryService& discovery = m_environment.simulatorDiscovery();
    const QColor secondary = Theme::color(HierarchicalStyle::secondary, palette());
    // Nothing is known until the first list is read.
    m_showsReading = discovery.isReadingFirstList();
    if (m_showsReading) {
        // Relies on the service giving a reason whenever it is reading its first list, as the
        // optional is dereferenced without a test.
        m_none = makeLabel(*discovery.unknownStateReason(), Theme::font(TextStyle::caption), secondary, this);
        m_status->addWidget(m_none);
        return;
    }
    // In the words every place that shows the target uses.
    if (const std::optional<QString> error = discovery.listingProblem()) {
        m_error = makeLabel(*error, Theme::font(TextStyle::caption2), Theme::color(NamedColor::red, palette()), this);
        m_status->addWidget(m_error);
        return;
    }
    const QList<SimulatorDevice> booted = discovery.bootedDevices();
    if (booted.isEmpty()) {
        m_none = makeLabel(QStringLiteral("No booted simulator"), Theme::font(TextStyle::caption), secondary, this);
        m_status->addWidget(m_none);
        return;
    }
    // The model must be filled before the row height is asked for, since sizeHintForRow() returns
    // -1 for a row that doesn't exist.
    m_model->setDevices(booted);
    // As high as its rows up to eight; more scroll.
    const int rowHeight = m_list->sizeHintForRow(0);
    // With rows 35 px high, 3 devices give 105 px, and 12 devices give 8 * 35 = 280 px with the
    // rest reached by scrolling.
    m_list->setFixedHeight(int(std::min<qsizetype>(booted.size(), 8)) * rowHeight);
    m_status->addWidget(m_list);
    m_list->show();
    // The note joins the rows instead of replacing them, and comes below the list because it is
    // added after it.
    if (booted.size() >= 2) {
        m_multiple =
            makeLabel(QStringLiteral("Multiple devices active"), Theme::font(TextStyle::caption2), secondary, this);
        m_status->addWidget(m_multiple);
    }
}

} // namespace quorvel

#include "moc_DeviceStatusView.cpp"
