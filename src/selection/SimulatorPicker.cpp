#include "selection/SimulatorPicker.h"

#include "ui-kit/EditorFocus.h"
#include "ui-kit/ElidedLabel.h"
#include "ui-kit/PanelPieces.h"
#include "ui-kit/SymbolTable.h"
#include "ui-kit/TabPlace.h"
#include "ui-kit/Theme.h"

#include "simulator/SimulatorDiscoveryService.h"
#include "platform/ShownName.h"

#include "selection/DeviceListModel.h"

#include <QHBoxLayout>
#include <QListView>
#include <QPainter>
#include <QScreen>
#include <QStyle>
#include <QWidgetAction>

#include <algorithm>

namespace quorvel {
namespace {

const QString separator = QStringLiteral(" \u00B7 ");

class Dot : public QWidget {
public:
    Dot(const QColor& color, QWidget* parent) : QWidget(parent), m_color(color) { setFixedSize(6, 6); }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(Qt::NoPen);
        painter.setBrush(m_color);
        painter.drawEllipse(rect());
    }

private:
    QColor m_color;
};

// A name as wide as it reads where there is room, shortened where not: a long device name never
// widens the panel.
ElidedLabel* nameLabel(const QString& text, const QFont& font, const QColor& color, QWidget* parent)
{
    auto* label = new ElidedLabel(text, Qt::ElideRight, parent);
    label->setFont(font);
    label->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    PanelPieces::setTextColor(label, color);
    return label;
}

// A borderless button whose size comes from the row laid out inside it.
class LaidOutButton : public QToolButton {
public:
    using QToolButton::QToolButton;
    QSize sizeHint() const override { return layout() ? layout()->sizeHint() : QToolButton::sizeHint(); }
    QSize minimumSizeHint() const override
    {
        return layout() ? layout()->minimumSize() : QToolButton::minimumSizeHint();
    }
};

} // namespace

SimulatorPicker::Label SimulatorPicker::labelFor(const SimulatorTargetStatus& status,
                                                 const QList<SimulatorDevice>& booted)
{
    const QPalette palette;
    const QColor orange = Theme::color(NamedColor::orange, palette);
    if (const auto* needsChoice = status.as<SimulatorTargetStatus::NeedsChoice>())
        return {QStringLiteral("Choose a simulator"),
                QString::number(needsChoice->bootedCount) + QStringLiteral(" booted"), orange};
    if (const auto* selected = status.as<SimulatorTargetStatus::Selected>()) {
        const QList<SimulatorDevice> among = QList<SimulatorDevice>(booted) << selected->device;
        return {selected->device.shownDisambiguatedName(among), shownName(selected->device.runtimeDisplayName),
                Theme::color(NamedColor::green, palette)};
    }
    if (const auto* lost = status.as<SimulatorTargetStatus::Lost>()) {
        if (!lost->lastKnown)
            return {QStringLiteral("Unavailable simulator"), QStringLiteral("not booted"), orange};
        QStringList parts;
        if (!lost->lastKnown->runtimeDisplayName.isEmpty())
            parts << shownName(lost->lastKnown->runtimeDisplayName);
        parts << QStringLiteral("not booted");
        return {shownName(lost->lastKnown->name), parts.join(separator), orange};
    }
    return {QStringLiteral("No booted simulator"), std::nullopt, orange};
}

SimulatorPicker::SimulatorPicker(SharedTargetSelection& selection, QWidget* parent)
    : QWidget(parent), m_selection(selection)
{
    m_layout = new QVBoxLayout(this);
    m_layout->setContentsMargins(0, 0, 0, 0);
    m_layout->setSpacing(3);
    connect(&selection, &SharedTargetSelection::selectedSimulatorUDIDChanged, this, &SimulatorPicker::render);
    connect(&selection.simulatorDiscovery(), &SimulatorDiscoveryService::devicesChanged, this,
            &SimulatorPicker::render);
    render();
}

void SimulatorPicker::fitList()
{
    // At most a dozen rows high, and never taller than half the screen: the rest scrolls.
    const int rows = m_model->rowCount();
    const int rowHeight = std::max(m_list->sizeHintForRow(0), 1);
    int height = std::min(rows, 12) * rowHeight;
    if (const QScreen* screen = m_button->screen())
        height = std::min(height, screen->availableGeometry().height() / 2 / rowHeight * rowHeight);
    // As wide as the first rows read, within bounds the font sets.
    const QFontMetrics metrics(m_list->font());
    int width = 0;
    for (int row = 0; row < std::min(rows, 64); ++row)
        width = std::max(width, m_list->sizeHintForIndex(m_model->index(row, 0)).width());
    if (rows > 12)
        width += m_list->style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, m_list);
    width = std::clamp(width + 2 * metrics.averageCharWidth(), 12 * metrics.averageCharWidth(),
                       48 * metrics.averageCharWidth());
    m_list->setFixedSize(width, height + 2 * m_list->frameWidth());
}

void SimulatorPicker::render()
{
    const bool hadKeyboard = EditorFocus::holds(this);
    renderContent();
    TabPlace::restore(this, m_content, hadKeyboard);
}

void SimulatorPicker::renderContent()
{
    const QList<SimulatorDevice> booted = m_selection.simulatorDiscovery().bootedDevices();
    const SimulatorTargetStatus status = m_selection.targetStatus();
    const std::optional<QString> chosen = m_selection.selectedSimulatorUDID();

    // Choosing a menu entry re-renders while that entry's menu is still on the stack.
    if (m_content) {
        m_layout->removeWidget(m_content);
        m_content->hide();
        m_content->deleteLater();
    }
    m_button = nullptr;
    m_menu = nullptr;
    m_list = nullptr;
    m_model = nullptr;
    m_title = m_subtitle = m_noBooted = m_hint = nullptr;
    m_content = new QWidget(this);
    auto* column = new QVBoxLayout(m_content);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(3);
    m_layout->addWidget(m_content);

    const bool needsChoice = status.is<SimulatorTargetStatus::NeedsChoice>();
    const bool lost = status.is<SimulatorTargetStatus::Lost>();
    const Label label = labelFor(status, booted);
    m_dotColor = label.dot;

    if (booted.isEmpty() && !needsChoice && !lost) {
        m_noBooted = PanelPieces::text(QStringLiteral("No booted simulator"), Theme::font(TextStyle::caption),
                                       Theme::color(HierarchicalStyle::secondary, palette()), false, m_content,
                                       PanelPieces::OneLine::natural);
        column->addWidget(m_noBooted);
        return;
    }

    m_button = new LaidOutButton(m_content);
    m_button->setAutoRaise(true); // borderless
    m_button->setPopupMode(QToolButton::InstantPopup);
    m_button->setAccessibleName(QStringLiteral("Target simulator"));
    m_button->setAccessibleDescription(label.subtitle ? label.title + QStringLiteral(", ") + *label.subtitle
                                                      : label.title);
    auto* row = new QHBoxLayout(m_button);
    row->setContentsMargins(2, 2, 2, 2);
    row->setSpacing(4);
    auto* dot = new Dot(label.dot, m_button);
    row->addWidget(dot, 0, Qt::AlignVCenter);
    auto* texts = new QVBoxLayout;
    texts->setSpacing(0);
    m_title = nameLabel(label.title, Theme::systemFont(12, FontWeight::medium),
                        Theme::color(HierarchicalStyle::primary, palette()), m_button);
    texts->addWidget(m_title);
    if (label.subtitle) {
        m_subtitle = nameLabel(*label.subtitle, Theme::font(TextStyle::caption2),
                               Theme::color(HierarchicalStyle::secondary, palette()), m_button);
        texts->addWidget(m_subtitle);
    }
    row->addLayout(texts, 1);
    row->addWidget(SymbolTable::makeLabel(QStringLiteral("chevron.up.chevron.down"), 9,
                                          Theme::color(HierarchicalStyle::secondary, palette()), m_button),
                   0, Qt::AlignVCenter);
    for (QWidget* child : m_button->findChildren<QWidget*>())
        child->setAttribute(Qt::WA_TransparentForMouseEvents);
    m_button->setMinimumHeight(row->sizeHint().height());
    m_button->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);

    m_menu = new QMenu(m_button);
    if (booted.isEmpty()) {
        m_menu->addAction(QStringLiteral("No booted simulator"))->setEnabled(false);
    } else {
        // One list view, not an entry per simulator: rows are laid out and drawn only as they show.
        m_list = new QListView;
        m_list->setUniformItemSizes(true);
        m_list->setFrameShape(QFrame::NoFrame);
        m_list->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        m_list->setTextElideMode(Qt::ElideMiddle);
        m_list->setEditTriggers(QAbstractItemView::NoEditTriggers);
        m_list->setSelectionMode(QAbstractItemView::SingleSelection);
        m_list->setMouseTracking(true);
        m_list->setAccessibleName(QStringLiteral("Booted simulators"));
        m_model = new DeviceListModel(m_list);
        m_model->setDevices(booted, chosen);
        m_list->setModel(m_model);
        auto* entry = new QWidgetAction(m_menu);
        entry->setDefaultWidget(m_list);
        m_menu->addAction(entry);
        fitList();
        // The row under the pointer is the current one, as in a menu.
        connect(m_list, &QListView::entered, m_list, [list = m_list](const QModelIndex& index) {
            list->setCurrentIndex(index);
        });
        const auto choose = [this, menu = m_menu](const QModelIndex& index) {
            if (!index.isValid())
                return;
            const QString udid = index.data(DeviceListModel::udidRole).toString();
            menu->hide();
            m_selection.selectSimulator(udid);
        };
        connect(m_list, &QListView::clicked, this, choose);
        connect(m_list, &QListView::activated, this, choose);
        connect(m_menu, &QMenu::aboutToShow, m_list, [this, menu = m_menu, list = m_list, entry] {
            menu->setActiveAction(entry);
            const int row = m_model->rowOf(m_selection.selectedSimulatorUDID().value_or(QString()));
            list->setCurrentIndex(m_model->index(std::max(row, 0), 0));
            list->scrollTo(list->currentIndex(), QAbstractItemView::PositionAtCenter);
            list->setFocus(Qt::PopupFocusReason);
        });
    }
    m_button->setMenu(m_menu);
    column->addWidget(m_button, 0, Qt::AlignLeft);

    if (needsChoice) {
        m_hint = PanelPieces::text(
            QStringLiteral("Multiple simulators are booted \u2014 choose one."), Theme::font(TextStyle::caption2),
            Theme::color(HierarchicalStyle::secondary, palette()), false, m_content, PanelPieces::OneLine::natural);
    } else if (lost) {
        m_hint = PanelPieces::text(
            QStringLiteral("The chosen simulator is no longer booted. Boot it again or choose another."),
            Theme::font(TextStyle::caption2), Theme::color(NamedColor::orange, palette()), false, m_content,
            PanelPieces::OneLine::natural);
    }
    if (m_hint) {
        m_hint->setWordWrap(true);
        column->addWidget(m_hint);
    }
}

} // namespace quorvel
