/*
 * Shows where the target simulator stands and lets the user pick another from a menu. A change of
 * the chosen simulator, the device list or its last error runs render, which builds a whole new
 * content widget from the current status and then retires the old one. A listing starting or
 * ending only switches the Try Again button on or off. A pick in the menu goes to the shared
 * selection, and the picker redraws when the selection announces the change. The pointers to inner
 * widgets therefore hold only until the next render.
 */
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
#include "selection/MenuList.h"

#include <QHBoxLayout>
#include <QPainter>

#include <utility>


namespace quorvel {
namespace {

// Joins the subtitle parts of a lost simulator: a runtime shown as "iOS 18.0" gives "iOS 18.0 ·
// not booted".
const QString separator = QStringLiteral(" \u00B7 ");

// The colour is fixed at construction; a new status gets a new Dot because render rebuilds the
// content.
class Dot : public QWidget {
public:
    Dot(const QColor& color, QWidget* parent) : QWidget(parent), m_color(color) { setFixedSize(6, 6); }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        // Without this the default pen would draw an outline around the circle.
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
    // Preferred lets the layout squeeze the label below its natural width, while Fixed holds its
    // height at the size hint.
    label->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    PanelPieces::setTextColor(label, color);
    return label;
}

// A borderless button whose size comes from the row laid out inside it.
class LaidOutButton : public QToolButton {
public:
    using QToolButton::QToolButton;
    // QToolButton works out its hint from its own text and icon, which the picker leaves unset, so
    // the labels inside would not be counted.
    QSize sizeHint() const override { return layout() ? layout()->sizeHint() : QToolButton::sizeHint(); }
    QSize minimumSizeHint() const override
    {
        return layout() ? layout()->minimumSize() : QToolButton::minimumSizeHint();
    }
};

} // namespace

// The statuses are tried in turn, and whatever matches none of them, including Unknown with no
// chosen simulator, ends at "No booted simulator". Only Selected gives a green dot. The booted
// list matters only for Selected, where it decides how the name is told apart from others.
SimulatorPicker::Label SimulatorPicker::labelFor(const SimulatorTargetStatus& status,
                                                 const QList<SimulatorDevice>& booted)
{
    // A static function has no widget to take a palette from, so the colours come from a
    // default-constructed one.
    const QPalette palette;
    const QColor orange = Theme::color(NamedColor::orange, palette);
    if (const auto* needsChoice = status.as<SimulatorTargetStatus::NeedsChoice>())
        return {QStringLiteral("Choose a simulator"),
                QString::number(needsChoice->bootedCount) + QStringLiteral(" booted"), orange};
    if (const auto* selected = status.as<SimulatorTargetStatus::Selected>()) {
        // The chosen device is added to a copy, so the names are compared in a list that is sure
        // to contain it. If it is also in the booted list, it appears twice.
        const QList<SimulatorDevice> among = QList<SimulatorDevice>(booted) << selected->device;
        return {selected->device.shownDisambiguatedName(among), shownName(selected->device.runtimeDisplayName),
                Theme::color(NamedColor::green, palette)};
    }
    if (const auto* lost = status.as<SimulatorTargetStatus::Lost>()) {
        if (!lost->lastKnown)
            return {QStringLiteral("Unavailable simulator"), QStringLiteral("not booted"), orange};
        QStringList parts;
        // An empty runtime is left out, so that the subtitle does not begin with the separator.
        if (!lost->lastKnown->runtimeDisplayName.isEmpty())
            parts << shownName(lost->lastKnown->runtimeDisplayName);
        parts << QStringLiteral("not booted");
        return {shownName(lost->lastKnown->name), parts.join(separator), orange};
    }
    // Whether it is booted is not known: the hint says why, the label says nothing of it.
    if (const auto* unknown = status.as<SimulatorTargetStatus::Unknown>(); unknown && unknown->udid) {
        // An absent subtitle, unlike an empty one, makes renderContent create no second line.
        if (!unknown->lastKnown)
            return {QStringLiteral("Chosen simulator"), std::nullopt, orange};
        std::optional<QString> runtime;
        if (!unknown->lastKnown->runtimeDisplayName.isEmpty())
            runtime = shownName(unknown->lastKnown->runtimeDisplayName);
        return {shownName(unknown->lastKnown->name), runtime, orange};
    }
    return {QStringLiteral("No booted simulator"), std::nullopt, orange};
}

// The selection is kept by reference and must outlive the picker. The layout is created before the
// first render because renderContent adds to it.
SimulatorPicker::SimulatorPicker(SharedTargetSelection& selection, QWidget* parent)
    : QWidget(parent), m_selection(selection)
{
    m_layout = new QVBoxLayout(this);
    m_layout->setContentsMargins(0, 0, 0, 0);
    m_layout->setSpacing(3);
    connect(&selection, &SharedTargetSelection::selectedSimulatorUDIDChanged, this, &SimulatorPicker::render);
    connect(&selection.simulatorDiscovery(), &SimulatorDiscoveryService::devicesChanged, this,
            &SimulatorPicker::render);
    // The selection hears of a failed listing first, so its status is current here.
    connect(&selection.simulatorDiscovery(), &SimulatorDiscoveryService::lastErrorChanged, this,
            &SimulatorPicker::render);
    // Only the button's state depends on this signal. A full render here would replace the very
    // button that was just pressed.
    connect(&selection.simulatorDiscovery(), &SimulatorDiscoveryService::refreshingChanged, this,
            &SimulatorPicker::renderTryAgain);
    // The signals report later changes only, so the present state has to be drawn once by hand.
    render();
}

void SimulatorPicker::tryAgain()
{
    // Runs on by itself; the picker follows the status it leaves.
    [[maybe_unused]] auto refreshing = m_selection.simulatorDiscovery().refresh();
}

// Runs on each change of the refreshing state and also right after the button is made, so a button
// created during a listing starts out disabled. The pointer is null whenever the content has no
// such button.
void SimulatorPicker::renderTryAgain()
{
    // Disabled while a listing runs: the keyboard waits for it in the panel meanwhile.
    if (m_tryAgain)
        m_tryAgain->setEnabled(!m_selection.simulatorDiscovery().isRefreshing());
}

void SimulatorPicker::render()
{
    // Read before anything is rebuilt, since afterwards the focus may no longer tell where the
    // keyboard was.
    const bool hadKeyboard = EditorFocus::holds(this);
    // The old content goes once the new one has the keyboard: hidden with the keyboard in it, it
    // would leave the keyboard in the panel for a moment, which a screen reader hears as the panel.
    QWidget* old = std::exchange(m_content, nullptr);
    // From here on the accessors describe the new content, although the old widgets still exist.
    renderContent();
    TabPlace::restore(this, m_content, hadKeyboard);
    // Choosing a menu entry re-renders while that entry's menu is still on the stack: the old
    // content goes at the next turn of the event loop.
    if (old) {
        // Deletion is deferred, so the old content leaves the layout and is hidden at once;
        // otherwise both would be on show until the event loop turns.
        m_layout->removeWidget(old);
        old->hide();
        old->deleteLater();
    }
}

// Builds one of three shapes: the reason and Try Again alone, a single line saying nothing is
// booted, or the button with its menu and perhaps a hint. The first two return early and leave
// m_button null, which is what showsMenu tests.
void SimulatorPicker::renderContent()
{
    const QList<SimulatorDevice> booted = m_selection.simulatorDiscovery().bootedDevices();
    const SimulatorTargetStatus status = m_selection.targetStatus();
    const std::optional<QString> chosen = m_selection.selectedSimulatorUDID();

    // Each pointer is cleared first, because the shape built below may not set it again and its
    // old widget is about to be deleted.
    m_button = nullptr;
    m_menu = nullptr;
    m_list = nullptr;
    m_model = nullptr;
    m_title = m_subtitle = m_noBooted = m_hint = nullptr;
    m_tryAgain = nullptr;
    m_content = new QWidget(this);
    auto* column = new QVBoxLayout(m_content);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(3);
    m_layout->addWidget(m_content);

    const bool needsChoice = status.is<SimulatorTargetStatus::NeedsChoice>();
    const bool lost = status.is<SimulatorTargetStatus::Lost>();
    const auto* unknown = status.as<SimulatorTargetStatus::Unknown>();
    const Label label = labelFor(status, booted);
    // Set for every shape, even those that draw no dot: with nothing booted and nothing chosen,
    // dotColor gives orange.
    m_dotColor = label.dot;
    const auto addHint = [&](const QString& text, const QColor& color) {
        m_hint = PanelPieces::text(text, Theme::font(TextStyle::caption2), color, true, m_content);
        column->addWidget(m_hint);
    };
    // Why the device list cannot be read, where its booted simulators would show, and the listing
    // asked for again.
    const auto addUnknownHint = [&] {
        // Reads the Unknown status through the pointer, so this may be called only where `unknown`
        // is not null.
        addHint(unknown->reason, Theme::color(NamedColor::orange, palette()));
        m_tryAgain = new PlainTextButton(
            QStringLiteral("Try Again"), TextStyle::caption2, Theme::color(NamedColor::blue, palette()),
            [this] { tryAgain(); }, m_content);
        column->addWidget(m_tryAgain, 0, Qt::AlignLeft);
        renderTryAgain();
    };

    // With no simulator chosen and the devices unreadable, there is neither a name for the button
    // nor a list for the menu.
    if (unknown && !unknown->udid) {
        addUnknownHint();
        return;
    }
    // Lost and an Unknown with a chosen simulator still need the button to name that simulator, so
    // an empty booted list alone does not end here.
    if (booted.isEmpty() && !needsChoice && !lost && !unknown) {
        m_noBooted = PanelPieces::text(QStringLiteral("No booted simulator"), Theme::font(TextStyle::caption),
                                       Theme::color(HierarchicalStyle::secondary, palette()), false, m_content,
                                       PanelPieces::OneLine::natural);
        column->addWidget(m_noBooted);
        return;
    }

    m_button = new LaidOutButton(m_content);
    m_button->setAutoRaise(true); // borderless
    // The button has no action of its own, so a press opens the menu at once.
    m_button->setPopupMode(QToolButton::InstantPopup);
    m_button->setAccessibleName(QStringLiteral("Target simulator"));
    // The visible words sit in child labels and the button has no text, so a screen reader gets
    // them here, for example "Choose a simulator, 2 booted".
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
    // The texts take the spare width, which keeps the chevron at the right edge.
    row->addLayout(texts, 1);
    row->addWidget(SymbolTable::makeLabel(QStringLiteral("chevron.up.chevron.down"), 9,
                                          Theme::color(HierarchicalStyle::secondary, palette()), m_button),
                   0, Qt::AlignVCenter);
    // Presses anywhere on the row must reach the button, not the label under the pointer. This
    // runs after the row is filled, since only existing children are found, and before the menu is
    // created: the menu is a child widget of the button too and would stop taking the mouse.
    for (QWidget* child : m_button->findChildren<QWidget*>())
        child->setAttribute(Qt::WA_TransparentForMouseEvents);
    m_button->setMinimumHeight(row->sizeHint().height());
    m_button->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);

    m_menu = new QMenu(m_button);
    if (booted.isEmpty()) {
        // A disabled entry explains the empty menu and cannot be chosen.
        m_menu->addAction(unknown ? unknown->reason : QStringLiteral("No booted simulator"))->setEnabled(false);
    } else {
        auto* list = new MenuList(m_menu, QStringLiteral("Booted simulators"));
        m_list = list;
        m_model = new DeviceListModel(list);
        m_model->setDevices(booted, chosen);
        list->setModel(m_model);
        list->fit(m_button);
        // Nothing is redrawn here; render follows from selectedSimulatorUDIDChanged. With
        // TargetSelection, picking the simulator already chosen raises no such signal, so the
        // content stays.
        connect(list, &MenuList::chosen, this, [this](const QModelIndex& index) {
            m_selection.selectSimulator(index.data(DeviceListModel::udidRole).toString());
        });
    }
    m_button->setMenu(m_menu);
    column->addWidget(m_button, 0, Qt::AlignLeft);

    // A status is one of these at most, so there is a single hint. Selected gets none.
    if (needsChoice) {
        addHint(QStringLiteral("Multiple simulators are booted \u2014 choose one."),
                Theme::color(HierarchicalStyle::secondary, palette()));
    } else if (lost) {
        addHint(QStringLiteral("The chosen simulator is no longer booted. Boot it again or choose another."),
                Theme::color(NamedColor::orange, palette()));
    } else if (unknown) {
        addUnknownHint();
    }
}

} // namespace quorvel

#include "moc_SimulatorPicker.cpp"
