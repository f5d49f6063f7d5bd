/*
 * Builds a scrolling panel of four control sections with a separate status band below, and keeps
 * it in step with a view model. The constructor makes the widgets once; clicks go to the model,
 * and its change signals lead back to render(), which redraws from the model's state. Errors take
 * a second path through renderAlert(), which keeps at most one message box open. Readings are
 * refreshed once for each new target while the panel is visible: showing it, a new selection or a
 * device change leads to updateRefreshTask(), and hiding or destroying it cancels the refresh.
 */
#include "tools/controls/SimulatorControlsView.h"
#include "platform/ShownName.h"

#include "ui-kit/PanelPieces.h"

#include "tools/controls/ControlsPieces.h"
#include "tools/controls/SimulatorControlsViewModel.h"
#include "tools/controls/StatusBarEditorView.h"
#include "tools/controls/StatusBarPreset.h"

#include "selection/SimulatorPicker.h"
#include "simulator/SimulatorDiscoveryService.h"
#include "ui-kit/ProgressIndicator.h"
#include "ui-kit/SectionHeader.h"
#include "ui-kit/AccessibleControls.h"
#include "ui-kit/SegmentedControl.h"
#include "ui-kit/SymbolTable.h"
#include "ui-kit/Theme.h"
#include "ui-kit/ToolPanelColumn.h"
#include "ui-kit/WrappingRow.h"
#include "ui-kit/PanelScrolling.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QHideEvent>
#include <QMessageBox>
#include <QPushButton>
#include <QResizeEvent>
#include <QShowEvent>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>

namespace quorvel {
namespace {

using A = SimulatorControlsAction;
using State = SimulatorControlsOperationState;

enum Section { appearanceSection, contrastSection, contentSizeSection, statusBarSection };

// The status band: the column's margin at its sides and bottom, a smaller gap above it.
constexpr int statusMargin = 12;
constexpr int statusGap = 6;

// The button itself is the connection's context, so the moved-in action lives no longer than the
// button does. The link colour is read from the parent's palette at creation and written with its
// alpha, so a translucent accent stays translucent in the style sheet.
QPushButton* smallButton(const QString& title, const QString& accessibleName, std::function<void()> action,
                         QWidget* parent)
{
    auto* button = new QPushButton(title, parent);
    button->setAccessibleName(accessibleName);
    button->setFont(Theme::font(TextStyle::caption2));
    button->setFlat(true);
    // Keeps the button from becoming a dialog's default button, pressed by Return, if the panel
    // sits inside a QDialog.
    button->setAutoDefault(false);
    button->setCursor(Qt::PointingHandCursor);
    const QColor accent = parent->palette().color(QPalette::Active, QPalette::Link);
    button->setStyleSheet(
        QStringLiteral("QPushButton { border: none; padding: 0px 2px; color: %1; }").arg(accent.name(QColor::HexArgb)));
    QObject::connect(button, &QPushButton::clicked, button, [action = std::move(action)] { action(); });
    return button;
}

// `reserved`: while a simulator is chosen its line keeps its room before the reading comes in, so
// the rows below stay where the pointer found them.
void setCurrentLine(QLabel* label, const std::optional<QString>& value, bool reserved)
{
    QSizePolicy policy = label->sizePolicy();
    if (policy.retainSizeWhenHidden() != reserved) {
        policy.setRetainSizeWhenHidden(reserved);
        label->setSizePolicy(policy);
    }
    label->setVisible(value.has_value());
    // Set even when there is no value: a hidden label that retains its size is still measured by
    // its text, and "Current: " alone keeps the room of one line.
    label->setText(QStringLiteral("Current: ") + value.value_or(QString()));
}

} // namespace

// Makes the column, then the status band, then the connections, and draws last, because render()
// dereferences widgets made in all the steps before it. No refresh starts here: the view is not
// visible yet, so updateRefreshTask() would return at once, and showEvent() does that work.
SimulatorControlsView::SimulatorControlsView(SimulatorControlsViewModel& model, QWidget* parent)
    : QScrollArea(parent), m_model(model)
{
    const ToolPanelColumn page = ToolPanelColumn::make(*this);
    QWidget* content = page.content;
    QVBoxLayout* column = page.column;

    column->addWidget(new SimulatorPicker(m_model.selection(), content));
    m_availability = PanelPieces::text(QString(), Theme::font(TextStyle::caption), PanelPieces::secondary(content),
                                       true, content, PanelPieces::OneLine::natural);
    m_availability->setObjectName(QStringLiteral("availability"));
    column->addWidget(m_availability);

    column->addWidget(PanelPieces::hairline(content));
    column->addWidget(makeAppearanceSection(content));
    column->addWidget(PanelPieces::hairline(content));
    column->addWidget(makeContrastSection(content));
    column->addWidget(PanelPieces::hairline(content));
    column->addWidget(makeContentSizeSection(content));
    column->addWidget(PanelPieces::hairline(content));
    column->addWidget(makeStatusBarSection(content));
    column->addStretch(1);
    setWidget(content);

    // The status line sits in a band of its own under the scrolled column, so it shows without the
    // column moving under the pointer to bring it into view.
    m_statusLine = new QWidget(this);
    m_statusLine->setObjectName(QStringLiteral("statusLine"));
    auto* status = new QHBoxLayout(m_statusLine);
    status->setContentsMargins(0, 0, 0, 0);
    status->setSpacing(6);
    m_statusProgress = new ProgressIndicator(m_statusLine);
    status->addWidget(m_statusProgress, 0, Qt::AlignVCenter);
    m_statusSuccessSymbol = SymbolTable::makeLabel(QStringLiteral("checkmark.circle.fill"), 12,
                                                   Theme::color(NamedColor::green, palette()), m_statusLine);
    status->addWidget(m_statusSuccessSymbol, 0, Qt::AlignTop);
    m_statusFailureSymbol = SymbolTable::makeLabel(QStringLiteral("exclamationmark.triangle.fill"), 12,
                                                   Theme::color(NamedColor::orange, palette()), m_statusLine);
    status->addWidget(m_statusFailureSymbol, 0, Qt::AlignTop);
    m_statusText = PanelPieces::text(QString(), Theme::font(TextStyle::caption), palette().color(QPalette::WindowText),
                                     true, m_statusLine, PanelPieces::OneLine::natural);
    m_statusText->setObjectName(QStringLiteral("statusText"));
    status->addWidget(m_statusText, 1);
    m_statusLine->hide();
    // Read beside the scrolled column, where it shows.
    readWithOwnChildren(this);

    // The signals share one signature, so a single loop connects them all to the same full redraw.
    // None has to say what changed, since render() reads everything from the model again.
    for (auto signal :
         {&SimulatorControlsViewModel::stateChanged, &SimulatorControlsViewModel::appearanceReadingChanged,
          &SimulatorControlsViewModel::increaseContrastReadingChanged,
          &SimulatorControlsViewModel::contentSizeReadingChanged, &SimulatorControlsViewModel::statusBarReadingChanged,
          &SimulatorControlsViewModel::selectedContentSizeChanged})
        connect(&m_model, signal, this, &SimulatorControlsView::render);
    connect(&m_model, &SimulatorControlsViewModel::operationErrorChanged, this, &SimulatorControlsView::renderAlert);
    // A new selection changes both what is drawn and whose readings are wanted, so the redraw is
    // followed by a check of the refresh target.
    connect(&m_model.selection(), &SharedTargetSelection::selectedSimulatorUDIDChanged, this, [this] {
        render();
        updateRefreshTask();
    });
    connect(&m_model.selection().simulatorDiscovery(), &SimulatorDiscoveryService::devicesChanged, this,
            &SimulatorControlsView::bootedDevicesChanged);
    connect(&m_model.selection(), &SharedTargetSelection::targetStatusChanged, this, &SimulatorControlsView::render);

    render();
}

SimulatorControlsView::~SimulatorControlsView()
{
    // Asks the refresh to stop while the members still exist, since stopping may resume it at once
    // and lead back into this view.
    cancelRefreshTask();
}

// Returns the section widget and hands its layout out through `layout`, already holding the
// header, so the caller only appends rows below it. The section's name goes into the button's
// accessible name: "Appearance" gives "Refresh Appearance", which lets a screen reader tell
// buttons apart that all show "Refresh".
QWidget* SimulatorControlsView::makeSection(const QString& title, const QString& refreshName,
                                            std::function<void()> refresh, QVBoxLayout*& layout, QWidget* parent)
{
    auto* section = new QWidget(parent);
    section->setAccessibleName(refreshName);
    layout = new QVBoxLayout(section);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(6);
    // Always enabled: the model refuses a read while busy, and raises the alert without a target.
    QPushButton* refreshButton =
        smallButton(QStringLiteral("Refresh"), QStringLiteral("Refresh ") + refreshName, std::move(refresh), section);
    m_refreshButtons.append(refreshButton);
    layout->addWidget(new SectionHeader(title, std::nullopt, refreshButton, section));
    return section;
}

QLabel* SimulatorControlsView::makeCurrentLabel(QWidget* parent)
{
    auto* label = PanelPieces::text(QString(), Theme::font(TextStyle::caption2), PanelPieces::secondary(parent), true,
                                    parent, PanelPieces::OneLine::natural);
    label->hide();
    return label;
}

QWidget* SimulatorControlsView::makeAppearanceSection(QWidget* parent)
{
    QVBoxLayout* layout = nullptr;
    QWidget* section = makeSection(
        QStringLiteral("APPEARANCE"), QStringLiteral("Appearance"), [this] { m_model.refreshAppearance(); }, layout,
        parent);

    auto* picker = new QWidget(section);
    picker->setAccessibleName(QStringLiteral("Appearance"));
    auto* segments = new QHBoxLayout(picker);
    segments->setContentsMargins(0, 0, 0, 0);
    segments->setSpacing(0);
    for (int i = 0; i < 2; ++i) {
        // The index pairs m_appearanceSegments[i] with allSimulatorAppearances[i]. render() uses
        // the same pairing to decide which segment is checked, so both loops must keep the same
        // order.
        const SimulatorAppearance appearance = allSimulatorAppearances[std::size_t(i)];
        auto* segment = new QToolButton(picker);
        segment->setText(title(appearance));
        segment->setAccessibleName(title(appearance));
        // Checkable so that render() can mark the current value. A click toggles the check by
        // itself before the slot runs, and the render() call in the slot puts it back even if the
        // model emits no signal.
        segment->setCheckable(true);
        paintAsSegment(segment);
        segment->setFont(Theme::font(TextStyle::body));
        segment->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
        connect(segment, &QToolButton::clicked, this, [this, appearance] {
            m_model.setAppearance(appearance);
            // The segment follows the reading, not the click.
            render();
        });
        m_appearanceSegments[i] = segment;
        segments->addWidget(segment);
    }
    layout->addWidget(picker);
    m_appearanceCurrent = makeCurrentLabel(section);
    m_appearanceCurrent->setObjectName(QStringLiteral("appearanceCurrent"));
    layout->addWidget(m_appearanceCurrent);
    return section;
}

QWidget* SimulatorControlsView::makeContrastSection(QWidget* parent)
{
    QVBoxLayout* layout = nullptr;
    QWidget* section = makeSection(
        QStringLiteral("INCREASE CONTRAST"), QStringLiteral("Increase Contrast"),
        [this] { m_model.refreshIncreaseContrast(); }, layout, parent);
    auto* row = new QHBoxLayout;
    row->setSpacing(6);
    // Each button sends a fixed value instead of toggling the current one, so both work before any
    // reading has come in.
    m_enableContrast = ControlsPieces::button(
        QStringLiteral("Enable"), [this] { m_model.setIncreaseContrast(true); }, section);
    m_disableContrast = ControlsPieces::button(
        QStringLiteral("Disable"), [this] { m_model.setIncreaseContrast(false); }, section);
    row->addWidget(m_enableContrast);
    row->addWidget(m_disableContrast);
    row->addStretch(1);
    layout->addLayout(row);
    // Below the buttons, as in the other sections: beside them it is cut at the panel's width.
    m_contrastCurrent = makeCurrentLabel(section);
    m_contrastCurrent->setObjectName(QStringLiteral("contrastCurrent"));
    layout->addWidget(m_contrastCurrent);
    return section;
}

QWidget* SimulatorControlsView::makeContentSizeSection(QWidget* parent)
{
    QVBoxLayout* layout = nullptr;
    QWidget* section = makeSection(
        QStringLiteral("CONTENT SIZE"), QStringLiteral("Content Size"), [this] { m_model.refreshContentSize(); },
        layout, parent);
    m_contentSizePicker = new QComboBox(section);
    m_contentSizePicker->setAccessibleName(QStringLiteral("Content Size"));
    takeWheelOnlyWhenFocused(m_contentSizePicker);
    // As wide as the section, not as its longest entry.
    m_contentSizePicker->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
    // Under this policy the width hint is worked out from twelve characters and room for an icon,
    // however long the titles are.
    m_contentSizePicker->setMinimumContentsLength(12);
    for (const SimulatorContentSize size : allSimulatorContentSizes)
        m_contentSizePicker->addItem(title(size));
    // Choosing only records the choice; "Apply" sends it.
    connect(m_contentSizePicker, &QComboBox::activated, this, [this](int index) {
        // A position in the combo box is also a position in allSimulatorContentSizes, because the
        // items were added in that order. The activated signal comes only from the user's own
        // choice, so render() setting the index does not arrive here.
        if (index >= 0 && index < int(allSimulatorContentSizes.size()))
            m_model.setSelectedContentSize(allSimulatorContentSizes[std::size_t(index)]);
    });
    layout->addWidget(m_contentSizePicker);
    // The size is read from the model when the button is clicked, not captured when it is made, so
    // the latest choice is the one sent.
    m_applyContentSize = ControlsPieces::button(
        QStringLiteral("Apply"), [this] { m_model.setContentSize(m_model.selectedContentSize()); }, section);
    layout->addWidget(m_applyContentSize, 0, Qt::AlignLeft);
    m_contentSizeCurrent = makeCurrentLabel(section);
    m_contentSizeCurrent->setObjectName(QStringLiteral("contentSizeCurrent"));
    layout->addWidget(m_contentSizeCurrent);
    return section;
}

QWidget* SimulatorControlsView::makeStatusBarSection(QWidget* parent)
{
    QVBoxLayout* layout = nullptr;
    QWidget* section = makeSection(
        QStringLiteral("STATUS BAR"), QStringLiteral("Status Bar"), [this] { m_model.refreshStatusBar(); }, layout,
        parent);
    auto* explanation = PanelPieces::text(
        QStringLiteral("Overrides are visual only \u2014 the real battery, network, and radio state are unchanged."),
        Theme::font(TextStyle::caption2), PanelPieces::tertiary(section), true, section, PanelPieces::OneLine::natural);
    explanation->setObjectName(QStringLiteral("explanation"));
    layout->addWidget(explanation);

    for (const StatusBarPreset& preset : StatusBarPreset::all()) {
        auto* button = new QPushButton(section);
        button->setObjectName(preset.id);
        button->setAccessibleName(preset.title);
        button->setAccessibleDescription(preset.subtitle);
        button->setAutoDefault(false);
        button->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
        // The button has no text of its own; its title and subtitle are two labels in a layout
        // placed on top of it.
        auto* texts = new QVBoxLayout(button);
        texts->setContentsMargins(8, 4, 8, 4);
        texts->setSpacing(1);
        auto* titleLabel = PanelPieces::text(preset.title, Theme::font(TextStyle::caption),
                                             button->palette().color(QPalette::ButtonText), true, button,
                                             PanelPieces::OneLine::natural);
        auto* subtitleLabel =
            PanelPieces::text(preset.subtitle, Theme::font(TextStyle::caption2), PanelPieces::secondary(button), true,
                              button, PanelPieces::OneLine::natural);
        for (QLabel* label : {titleLabel, subtitleLabel}) {
            // Without this the labels would receive the mouse events over the text, and the button
            // underneath would miss them.
            label->setAttribute(Qt::WA_TransparentForMouseEvents);
            texts->addWidget(label);
        }
        // QPushButton works out its size hint from its own text and icon and ignores a layout set
        // on it. With a fixed vertical policy the button would be too low for its two labels, so
        // the layout's height is imposed as a minimum.
        button->setMinimumHeight(texts->sizeHint().height());
        // Built once for each preset and copied into the slot, so a later click does not depend on
        // the loop's reference.
        const SimulatorControlsAction action = A::ApplyStatusBarOverride{preset.override};
        connect(button, &QPushButton::clicked, this, [this, action] { m_model.performStatusBarAction(action); });
        m_presetButtons.append(button);
        layout->addWidget(button);
    }

    // Goes on to a second line in a squeezed dashboard card rather than widening it.
    auto* row = new WrappingRow(nullptr, 6);
    m_custom = ControlsPieces::button(
        QStringLiteral("Custom\u2026"), [this] { showStatusBarEditor(); }, section);
    m_clearOverrides = ControlsPieces::button(
        QStringLiteral("Clear Overrides"), [this] { m_model.performStatusBarAction(A::ClearStatusBarOverrides{}); },
        section);
    row->addWidget(m_custom);
    row->addWidget(m_clearOverrides);
    layout->addLayout(row);

    m_overrides = PanelPieces::text(QString(), Theme::font(TextStyle::caption2), PanelPieces::secondary(section), true,
                                    section, PanelPieces::OneLine::natural);
    m_overrides->setObjectName(QStringLiteral("overrides"));
    m_overrides->setTextInteractionFlags(Qt::TextSelectableByMouse);
    m_overrides->hide();
    layout->addWidget(m_overrides);
    return section;
}

void SimulatorControlsView::showStatusBarEditor()
{
    // One editor at a time: pressing the button again while it is open does nothing. The pointer
    // is cleared as soon as the dialog finishes, because deletion on close waits for the event
    // loop and a press in between must be able to open a new editor.
    if (m_editor)
        return;
    m_editor = new StatusBarEditorView(m_model, this);
    m_editor->setAttribute(Qt::WA_DeleteOnClose);
    // Closed by any means, it is gone: its error text belongs to one presentation.
    connect(m_editor, &QDialog::finished, this, [this] { m_editor.clear(); });
    m_editor->open();
}

// Rewrites the widgets from the model without looking at what they showed before, so it can be
// called any number of times and from any signal once the constructor has made them.
void SimulatorControlsView::render()
{
    const std::optional<SimulatorControlsError> availability = m_model.availabilityError();
    // One flag for all the controls that act on the simulator: they are enabled only when no work
    // is running and the target has no availability error. The Refresh buttons do not follow it.
    const bool actionable = !m_model.state().isBusy() && !availability;

    m_availability->setVisible(availability.has_value());
    if (availability)
        m_availability->setText(availability->message());

    const std::optional<SimulatorAppearance> appearance = m_model.currentValue(m_model.appearanceReading());
    for (int i = 0; i < 2; ++i) {
        m_appearanceSegments[i]->setEnabled(actionable);
        // Without a reading the optional equals neither value, so both segments end up unchecked.
        m_appearanceSegments[i]->setChecked(appearance == allSimulatorAppearances[std::size_t(i)]);
    }
    setCurrentLine(m_appearanceCurrent, appearance ? std::optional<QString>(title(*appearance)) : std::nullopt,
                   !availability);

    m_enableContrast->setEnabled(actionable);
    m_disableContrast->setEnabled(actionable);
    const std::optional<bool> contrast = m_model.currentValue(m_model.increaseContrastReading());
    setCurrentLine(m_contrastCurrent,
                   contrast ? std::optional<QString>(*contrast ? QStringLiteral("Enabled") : QStringLiteral("Disabled"))
                            : std::nullopt,
                   !availability);

    {
        // Silences the picker while its index follows the model, so that no slot can mistake this
        // for a choice. The block ends with the scope, before the picker is enabled or disabled
        // below.
        const QSignalBlocker quiet(m_contentSizePicker);
        const auto chosen =
            std::find(allSimulatorContentSizes.begin(), allSimulatorContentSizes.end(), m_model.selectedContentSize());
        // The distance from the start is the item's index: the third size gives 2. A size that is
        // not in the list gives the list's length, which matches no item, and the combo box then
        // shows no selection.
        m_contentSizePicker->setCurrentIndex(int(chosen - allSimulatorContentSizes.begin()));
    }
    m_contentSizePicker->setEnabled(actionable);
    m_applyContentSize->setEnabled(actionable);
    const std::optional<SimulatorContentSize> size = m_model.currentValue(m_model.contentSizeReading());
    setCurrentLine(m_contentSizeCurrent, size ? std::optional<QString>(title(*size)) : std::nullopt, !availability);

    for (QPushButton* preset : m_presetButtons)
        preset->setEnabled(actionable);
    m_custom->setEnabled(actionable);
    m_clearOverrides->setEnabled(actionable);
    const std::optional<QString> overrides = m_model.currentValue(m_model.statusBarReading());
    // An empty string is a reading too, but it is treated like no reading here, since a blank
    // label would only take up space.
    m_overrides->setVisible(overrides && !overrides->isEmpty());
    m_overrides->setText(overrides.value_or(QString()));

    // Comes last because it ends in placeStatusLine(), which measures the column, and the labels
    // set above may just have changed its height.
    renderStatusLine();
}

void SimulatorControlsView::renderStatusLine()
{
    const SimulatorControlsOperationState& state = m_model.state();
    const bool busy = state.isBusy();
    const auto* success = state.as<State::Success>();
    const auto* failure = state.as<State::Failure>();
    m_statusLine->setVisible(!state.is<State::Idle>());
    m_statusProgress->setVisible(busy);
    m_statusSuccessSymbol->setVisible(success != nullptr);
    m_statusFailureSymbol->setVisible(failure != nullptr);

    QColor color = palette().color(QPalette::WindowText);
    // Stays empty for a state that has no branch below, so such a state shows no words in the
    // band.
    QString text;
    if (state.is<State::Applying>()) {
        text = QStringLiteral("Applying\u2026");
    } else if (state.is<State::Clearing>()) {
        text = QStringLiteral("Clearing\u2026");
    } else if (success) {
        text = QStringLiteral("Applied on ") + shownName(success->result.simulatorName);
        color = Theme::color(NamedColor::green, palette());
    } else if (failure) {
        text = failure->error.message();
        color = Theme::color(NamedColor::orange, palette());
    }
    m_statusText->setText(text);
    PanelPieces::setTextColor(m_statusText, color);
    // A failure can be selected and copied.
    m_statusText->setTextInteractionFlags(failure ? Qt::TextSelectableByMouse : Qt::NoTextInteraction);
    m_statusLine->setAccessibleName(text);
    // Placed after the text is set, because the height needed depends on how that text wraps at
    // the band's width.
    placeStatusLine();
}

// Works out the band's height, takes that room from the viewport as a bottom margin, and lays the
// status line into it by hand. No layout manages the line, so whatever may change the panel's
// size, the font, the column's height or the status text has to lead here.
void SimulatorControlsView::placeStatusLine()
{
    const int width = std::max(0, contentsRect().width() - 2 * statusMargin);
    // The band keeps one line's height while nothing shows, so the first status moves nothing; a
    // longer failure takes the lines it needs.
    const int oneLine = std::max({QFontMetrics(m_statusText->font()).height(), m_statusProgress->sizeHint().height(),
                                  m_statusSuccessSymbol->sizeHint().height()});
    const int needed = m_statusLine->isHidden() ? 0 : m_statusLine->heightForWidth(width);
    // heightForWidth() gives a negative number when the height does not depend on the width, and
    // the size hint then stands in. If one line is 16 pixels high, a hidden status gives max(16,
    // 0) = 16, and a failure that wraps to 48 pixels gives 48.
    const int line = std::max(oneLine, needed >= 0 ? needed : m_statusLine->sizeHint().height());
    // While nothing shows in it, the band takes room only where the column scrolls anyway: a column
    // that fits the panel is not cut short by an empty band.
    const QWidget* column = widget();
    const int columnHeight = !column                     ? 0
        : column->hasHeightForWidth()                    ? column->heightForWidth(contentsRect().width())
                                                         : column->sizeHint().height();
    // The column is compared with the whole contents rectangle, not with the viewport. The
    // viewport shrinks by the band itself, so measuring against it would make the decision depend
    // on its own result.
    const bool reserved = !m_statusLine->isHidden() || columnHeight > contentsRect().height();
    // A 16-pixel line needs a band of 6 + 16 + 12 = 34 pixels.
    const int band = reserved ? statusGap + line + statusMargin : 0;
    // Setting the margins lays the scroll area out again, which can resize the column and come
    // back here through eventFilter(). Leaving an unchanged margin alone lets that chain end once
    // the band has settled.
    if (viewportMargins().bottom() != band)
        setViewportMargins(0, 0, 0, band);
    const QRect area = contentsRect();
    // QRect::bottom() is the last row inside the rectangle, hence the + 1. With contents from 0 to
    // 399 and a 16-pixel line, the top is 399 + 1 - 12 - 16 = 372, and the line ends 12 pixels
    // above the edge.
    m_statusLine->setGeometry(area.left() + statusMargin, area.bottom() + 1 - statusMargin - line, width, line);
}

bool SimulatorControlsView::focusNextPrevChild(bool next)
{
    // The button just pressed is disabled while its work runs: the focus moves on, the panel stays.
    if (focusLeavesADisabledControl(*this))
        return QWidget::focusNextPrevChild(next);
    // For ordinary Tab movement: QScrollArea's version also scrolls the newly focused control into
    // view, which QWidget's does not.
    return QScrollArea::focusNextPrevChild(next);
}

void SimulatorControlsView::resizeEvent(QResizeEvent* event)
{
    QScrollArea::resizeEvent(event);
    placeStatusLine();
}

bool SimulatorControlsView::eventFilter(QObject* watched, QEvent* event)
{
    // setWidget() already makes the scroll area an event filter on its column, so nothing has to
    // be installed here. The base class goes first to update its scroll bars, and its answer is
    // returned unchanged because this override only watches.
    const bool handled = QScrollArea::eventFilter(watched, event);
    // The column grew or shrank (a reading came in): whether it scrolls may have changed.
    if (watched == widget() && event->type() == QEvent::Resize)
        placeStatusLine();
    return handled;
}

// A new font or style changes the heights that placeStatusLine() measures, even when the panel's
// own size stays the same.
void SimulatorControlsView::changeEvent(QEvent* event)
{
    QScrollArea::changeEvent(event);
    if (event->type() == QEvent::FontChange || event->type() == QEvent::StyleChange)
        placeStatusLine();
}

// Brings the message box in line with the model's error: no error closes an open box, a first
// error opens one, and a further error only replaces the text of the box already showing.
void SimulatorControlsView::renderAlert()
{
    const std::optional<SimulatorControlsError>& error = m_model.operationError();
    if (!error) {
        // done() emits finished, whose slot clears m_alert and sets the error to empty once more.
        // If that leads back here, there is no box left and the call simply returns.
        if (m_alert)
            m_alert->done(QMessageBox::Ok);
        return;
    }
    if (!m_alert) {
        // An error left from before the view was on screen opens the alert when it shows.
        if (!isVisible())
            return;
        m_alert = new QMessageBox(QMessageBox::Warning, QStringLiteral("Simulator Controls Error"), error->message(),
                                  QMessageBox::Ok, this);
        m_alert->setAttribute(Qt::WA_DeleteOnClose);
        m_alert->setWindowModality(Qt::WindowModal);
        // However the alert goes, the error goes with it.
        connect(m_alert, &QMessageBox::finished, this, [this] {
            // Cleared before the error is reset, because the reset may signal back into
            // renderAlert(), which would otherwise call done() on a box that is already finishing.
            m_alert.clear();
            m_model.setOperationError(std::nullopt);
        });
        m_alert->open();
        return;
    }
    m_alert->setText(error->message());
}

void SimulatorControlsView::bootedDevicesChanged()
{
    render();
    const QList<SimulatorDevice> booted = m_model.selection().simulatorDiscovery().bootedDevices();
    if (booted != m_lastBooted) {
        // Recorded even while the panel is hidden. No restore is lost by that, since showEvent()
        // takes a fresh list and restores the selection itself.
        m_lastBooted = booted;
        if (isVisible())
            m_model.selection().restoreSimulatorSelectionIfNeeded();
    }
    updateRefreshTask();
}

// Starts a refresh when the target differs from the one last refreshed, and otherwise does
// nothing, so it can be called after any event that might have changed the target.
void SimulatorControlsView::updateRefreshTask()
{
    if (!isVisible())
        return;
    const std::optional<SimulatorDevice> target = m_model.targetDevice();
    const std::optional<QString> key = target ? std::optional<QString>(target->udid) : std::nullopt;
    // Having no target is a key of its own, so the flag is needed to tell "started without a
    // target" from "not started". With A refreshed, another device change that leaves A as the
    // target returns here; switching to B goes on, stops A's refresh and starts one for B.
    if (m_refreshStarted && key == m_refreshKey)
        return;
    cancelRefreshTask();
    // Set after the cancel, which resets both fields, and before the model is called, so that a
    // signal raised during the call finds the same key and does not start a second refresh.
    m_refreshStarted = true;
    m_refreshKey = key;
    // Each refresh gets a source of its own, because a stop request cannot be taken back.
    m_refreshStop = std::make_unique<std::stop_source>();
    m_model.refreshReadings(m_refreshStop->get_token());
}

void SimulatorControlsView::cancelRefreshTask()
{
    // Forgetting the start and the key means that showing the panel again reads the same simulator
    // afresh.
    m_refreshStarted = false;
    m_refreshKey.reset();
    // Taken out first: stopping may resume the refresh at once, and it may come back here.
    if (const std::unique_ptr<std::stop_source> stop = std::move(m_refreshStop))
        stop->request_stop();
}

void SimulatorControlsView::showEvent(QShowEvent* event)
{
    QScrollArea::showEvent(event);
    // A spontaneous event comes from the window system, for instance when a minimised window is
    // restored. hideEvent() leaves the refresh alone in the matching case, so there is nothing to
    // start again.
    if (event->spontaneous())
        return;
    m_lastBooted = m_model.selection().simulatorDiscovery().bootedDevices();
    // A restored choice changes the target, which starts the refresh; otherwise it starts here.
    m_model.selection().restoreSimulatorSelectionIfNeeded();
    updateRefreshTask();
    render();
    // Opens the alert for an error that arrived while the panel was hidden; isVisible() is already
    // true inside showEvent().
    renderAlert();
}

void SimulatorControlsView::hideEvent(QHideEvent* event)
{
    QScrollArea::hideEvent(event);
    if (!event->spontaneous())
        cancelRefreshTask();
}

} // namespace quorvel

#include "moc_SimulatorControlsView.cpp"
