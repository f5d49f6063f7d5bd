/*
 * Shows the push tool as one scrolling column: payload editor, validity line, buttons, status
 * line, presets and recent sends. What the user does goes to the view model, and the render
 * methods read the result back when the model signals a change, so the payload, the state and the
 * recents live in the model and the widgets mirror them. The constructor connects the signals and
 * then renders everything once. A one-second timer, running while the view is shown, keeps the
 * relative times current.
 */
#include "tools/push-privacy/PushSenderView.h"

#include "ui-kit/MonospacedFont.h"

#include "tools/push-privacy/PushPreset.h"
#include "tools/push-privacy/PushSenderViewModel.h"
#include "tools/push-privacy/RelativeTimeText.h"

#include "ui-kit/PanelPieces.h"
#include "ui-kit/PanelScrolling.h"
#include "ui-kit/ControlTab.h"
#include "ui-kit/ElidedLabel.h"
#include "platform/ShownName.h"

#include "simulator/SimulatorDiscoveryService.h"
#include "ui-kit/QuorvelActionButton.h"
#include "ui-kit/SecondaryIconButton.h"
#include "ui-kit/SymbolTable.h"
#include "ui-kit/Theme.h"
#include "ui-kit/ToolPanelColumn.h"
#include "ui-kit/FocusReturn.h"

#include <QFontDatabase>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QShortcut>
#include <QTimer>
#include <QVBoxLayout>

namespace quorvel {

namespace {

// renderRecents() gives the buttons these object names, and loadButton() and removeButton() find
// them by the same names.
const char* const loadButtonName = "loadRecent";
const char* const removeButtonName = "removeRecent";

QColor styleColor(HierarchicalStyle style, const QWidget* widget)
{
    return Theme::color(style, widget->palette());
}

QColor namedColor(NamedColor name, const QWidget* widget)
{
    return Theme::color(name, widget->palette());
}

QLabel* sectionLabel(const QString& title, QWidget* parent)
{
    return PanelPieces::text(title, Theme::font(TextStyle::caption), PanelPieces::secondary(parent), false, parent);
}

// Changes just the role a label draws its text with and keeps the rest of its palette.
void setTextColor(QLabel* label, const QColor& color)
{
    QPalette palette = label->palette();
    palette.setColor(QPalette::WindowText, color);
    label->setPalette(palette);
}

// A button drawn as its content alone: no bezel, the whole area clickable.
void makePlain(QPushButton* button)
{
    button->setFlat(true);
    button->setCursor(Qt::PointingHandCursor);
    button->setStyleSheet(QStringLiteral("QPushButton { border: none; padding: 0px; text-align: left; }"));
}

QPushButton* presetButton(PushPreset preset, QWidget* parent)
{
    auto* button = new QPushButton(title(preset), parent);
    makePlain(button);
    button->setIcon(SymbolTable::icon(QStringLiteral("doc.text"), 14, parent->palette().color(QPalette::ButtonText)));
    button->setAccessibleName(title(preset));
    return button;
}

} // namespace

PushSenderView::PushSenderView(PushSenderViewModel& model, QWidget* parent) : QScrollArea(parent), m_model(model)
{
    const ToolPanelColumn page = ToolPanelColumn::make(*this);
    QWidget* content = page.content;
    m_column = page.column;

    // Payload.
    m_column->addWidget(PanelPieces::divider(content));
    m_column->addWidget(sectionLabel(QStringLiteral("Payload"), content));
    m_editor = new QPlainTextEdit(content);
    m_editor->setObjectName(QStringLiteral("payloadEditor"));
    m_editor->setAccessibleName(QStringLiteral("Notification JSON payload"));
    m_editor->setFont(monospacedFont(12));
    m_editor->setFixedHeight(220);
    m_editor->setLineWrapMode(QPlainTextEdit::WidgetWidth);
    m_editor->setTabChangesFocus(false);
    // Tab types a tab into the payload: Ctrl+Tab leaves it, else the keyboard could never get past it.
    ControlTab::leaves(m_editor);
    // The HexArgb form keeps the colour's alpha, which the default form of name() would drop.
    m_editor->setStyleSheet(QStringLiteral("QPlainTextEdit { border: 1px solid %1; border-radius: 6px; padding: 4px; }")
                                .arg(styleColor(HierarchicalStyle::quaternary, content).name(QColor::HexArgb)));
    m_column->addWidget(m_editor);

    auto* validity = new QHBoxLayout;
    validity->setSpacing(4);
    m_validitySymbol = new QLabel(content);
    m_validityText =
        PanelPieces::text(QString(), Theme::font(TextStyle::caption), PanelPieces::secondary(content), true, content);
    m_validityText->setObjectName(QStringLiteral("validity"));
    validity->addWidget(m_validitySymbol, 0, Qt::AlignTop);
    validity->addWidget(m_validityText, 1);
    m_column->addLayout(validity);

    auto* controls = new QHBoxLayout;
    controls->setSpacing(8);
    m_format = new QuorvelActionButton(
        QStringLiteral("Format"), std::nullopt, QuorvelActionRole::secondary, [this] { m_model.formatPayload(); },
        content);
    controls->addWidget(m_format);
    controls->addStretch(1);
    m_progress = new QProgressBar(content);
    m_progress->setRange(0, 0); // indeterminate
    m_progress->setTextVisible(false);
    m_progress->setFixedSize(48, 6);
    m_progress->setAccessibleName(QStringLiteral("Sending"));
    controls->addWidget(m_progress, 0, Qt::AlignVCenter);
    m_send = new QuorvelActionButton(
        QStringLiteral("Send"), std::nullopt, QuorvelActionRole::primary, [this] { sendIfEnabled(); }, content);
    controls->addWidget(m_send);
    m_column->addLayout(controls);
    auto* shortcut = new QShortcut(QKeySequence(Qt::CTRL | Qt::Key_Return), this);
    // The shortcut answers while the focus is in this view or in a child such as the editor, and
    // not while it is elsewhere in the window.
    shortcut->setContext(Qt::WidgetWithChildrenShortcut);
    // A disabled Send button does not stop the shortcut, so both go through sendIfEnabled().
    connect(shortcut, &QShortcut::activated, this, &PushSenderView::sendIfEnabled);

    // Symbol and text share one widget, so they are hidden, shown and scrolled to as a unit.
    m_status = new QWidget(content);
    m_status->setObjectName(QStringLiteral("statusLine"));
    auto* status = new QHBoxLayout(m_status);
    status->setContentsMargins(0, 0, 0, 0);
    status->setSpacing(4);
    m_statusSymbol = new QLabel(m_status);
    m_statusText =
        PanelPieces::text(QString(), Theme::font(TextStyle::caption), PanelPieces::secondary(content), true, m_status);
    m_statusText->setObjectName(QStringLiteral("status"));
    status->addWidget(m_statusSymbol, 0, Qt::AlignTop);
    status->addWidget(m_statusText, 1);
    m_column->addWidget(m_status);

    // Presets.
    m_column->addWidget(PanelPieces::divider(content));
    m_column->addWidget(sectionLabel(QStringLiteral("Presets"), content));
    for (PushPreset preset : allPushPresets) {
        auto* button = presetButton(preset, content);
        // The preset is captured by value, because the loop variable is gone by the time of a
        // click.
        connect(button, &QPushButton::clicked, this, [this, preset] { m_model.loadPayload(payloadTemplate(preset)); });
        m_presetButtons << button;
        m_column->addWidget(button, 0, Qt::AlignLeft);
    }

    // Recent.
    m_column->addWidget(PanelPieces::divider(content));
    auto* header = new QHBoxLayout;
    header->addWidget(sectionLabel(QStringLiteral("Recent"), content), 1);
    m_clear = new QPushButton(QStringLiteral("Clear"), content);
    m_clear->setFont(Theme::font(TextStyle::caption));
    m_clear->setStyleSheet(QStringLiteral("QPushButton { padding: 1px 8px; }")); // the small control size
    m_clear->setAccessibleName(QStringLiteral("Clear"));
    // This only opens the question; the recents are cleared from the confirmation box.
    connect(m_clear, &QPushButton::clicked, this, [this] { setConfirmClear(true); });
    header->addWidget(m_clear);
    m_column->addLayout(header);
    // This label also marks the place where renderRecents() inserts the list, so it has to stay in
    // the column even while it is hidden.
    m_emptyRecents = PanelPieces::text(QStringLiteral("No recent notifications"), Theme::font(TextStyle::caption),
                                       styleColor(HierarchicalStyle::tertiary, content), false, content);
    m_column->addWidget(m_emptyRecents);
    // The recent rows go here, after the empty text.
    m_column->addStretch(1);
    // The scroll area takes ownership of the content here. Qt wants the content's layout set
    // before this call, and renderRecents() needs widget() to be the content.
    setWidget(content);

    // Not started here: showEvent() starts it and hideEvent() stops it.
    m_clock = new QTimer(this);
    m_clock->setInterval(1000);
    connect(m_clock, &QTimer::timeout, this, [this] { refreshTimes(QDateTime::currentDateTimeUtc()); });

    // Every keystroke goes to the model.
    connect(m_editor, &QPlainTextEdit::textChanged, this, [this] { m_model.setPayloadInput(m_editor->toPlainText()); });
    // The user's own typing comes back through this signal too; renderEditor() then finds equal
    // text and leaves the cursor where it is.
    connect(&m_model, &PushSenderViewModel::payloadInputChanged, this, [this] {
        renderEditor();
        renderValidity();
        renderControls();
    });
    // The validity line is left out, as it depends on the payload text alone.
    connect(&m_model, &PushSenderViewModel::stateChanged, this, [this] {
        renderEditor();
        renderControls();
        renderStatus();
    });
    connect(&m_model, &PushSenderViewModel::recentsChanged, this, &PushSenderView::renderRecents);
    // The target can change while payload and state stay as they are, so the selection's signals
    // must refresh the buttons as well.
    SharedTargetSelection& selection = m_model.selection();
    connect(&selection, &SharedTargetSelection::selectedSimulatorUDIDChanged, this, &PushSenderView::renderControls);
    connect(&selection, &SharedTargetSelection::selectedBundleIdentifierChanged, this, &PushSenderView::renderControls);
    connect(&selection, &SharedTargetSelection::selectedAppChanged, this, &PushSenderView::renderControls);
    connect(&selection, &SharedTargetSelection::targetStatusChanged, this, &PushSenderView::renderControls);
    connect(&selection.simulatorDiscovery(), &SimulatorDiscoveryService::devicesChanged, this,
            &PushSenderView::bootedDevicesChanged);

    // The connections report later changes only, so what the model already holds is drawn here.
    // These calls must follow the creation of the widgets they fill.
    renderEditor();
    renderValidity();
    renderControls();
    renderStatus();
    renderRecents();
}

void PushSenderView::sendIfEnabled()
{
    // Asked at the moment of the press. A QCoro task starts at once and runs on after the returned
    // object is dropped, so nothing is awaited here.
    if (m_model.canSend())
        m_model.send(); // runs on; its outcome comes back through the model's state
}

void PushSenderView::renderEditor()
{
    // setPlainText() resets the cursor and the undo history, so it is called only when the text
    // differs, as after loading a preset or formatting.
    if (m_editor->toPlainText() != m_model.payloadInput()) {
        // Without the blocker, textChanged would hand the model's own text back to it as if the
        // user had typed it.
        const QSignalBlocker blocker(m_editor);
        m_editor->setPlainText(m_model.payloadInput());
    }
    // The payload cannot be edited while a send is running; the state change that ends the send
    // enables the editor again.
    m_editor->setEnabled(!m_model.state().isSending());
}

void PushSenderView::renderValidity()
{
    // This is the full payload check, not just JSON syntax. "{}" parses but has no "aps", so the
    // line turns orange and says an aps object is required, while an empty "aps" object is enough
    // to read "Valid JSON".
    const auto valid = PushSenderService::validatePayload(m_model.payloadInput());
    const QColor color = valid ? PanelPieces::secondary(this) : namedColor(NamedColor::orange, this);
    const QString symbol = valid ? QStringLiteral("checkmark.circle") : QStringLiteral("exclamationmark.triangle");
    m_validityText->setText(valid ? QStringLiteral("Valid JSON") : valid.error().message());
    setTextColor(m_validityText, color);
    // Drawn for the screen's pixel ratio, so that it stays sharp on a high-density display.
    m_validitySymbol->setPixmap(SymbolTable::pixmap(symbol, 12, color, devicePixelRatioF()));
    // A pixmap does not tell which symbol it shows, so the name is kept beside it as a property.
    m_validitySymbol->setProperty("symbol", symbol);
}

void PushSenderView::renderControls()
{
    const bool sending = m_model.state().isSending();
    // Formatting needs a valid payload but no target, so its condition is worked out here; for
    // Send the model decides.
    m_format->setEnabled(!sending && PushSenderService::validatePayload(m_model.payloadInput()));
    m_send->setEnabled(m_model.canSend());
    m_progress->setVisible(sending);
    for (QPushButton* button : std::as_const(m_presetButtons))
        button->setEnabled(!sending);
    // A state change does not rebuild the recent rows, so their load buttons are switched here.
    // The remove buttons stay usable during a send.
    for (QWidget* row : recentRows())
        if (QPushButton* load = loadButton(row))
            load->setEnabled(!sending);
}

void PushSenderView::renderStatus()
{
    const PushSendState& state = m_model.state();
    QString text;
    // Idle matches no branch below, so text and symbol stay empty and the whole line is hidden.
    // Sending has a text but no symbol.
    QString symbol;
    QColor color = PanelPieces::secondary(this);
    if (state.isSending()) {
        text = QStringLiteral("Sending…");
    } else if (const auto* success = state.as<PushSendState::Success>()) {
        text = QStringLiteral("Notification sent to ") + shownName(success->bundleIdentifier) + QStringLiteral(" on ")
            + shownName(success->simulatorName);
        symbol = QStringLiteral("checkmark.circle.fill");
        color = namedColor(NamedColor::green, this);
    } else if (const auto* failure = state.as<PushSendState::Failure>()) {
        text = failure->error.message();
        symbol = QStringLiteral("exclamationmark.triangle.fill");
        color = namedColor(NamedColor::orange, this);
    }
    // Below the buttons, often past the foot of the panel: how the send went comes into view.
    const bool appears = !text.isEmpty() && (m_status->isHidden() || m_statusText->text() != text);
    // The test above has to come before these setters, since they overwrite the visibility and the
    // text it compares. Going from "Sending…" to a failure scrolls the line into view again;
    // rendering the same text twice does not.
    m_status->setVisible(!text.isEmpty());
    m_statusText->setText(text);
    setTextColor(m_statusText, color);
    // Only a failure's text is for copying.
    m_statusText->setTextInteractionFlags(state.is<PushSendState::Failure>() ? Qt::TextSelectableByMouse
                                                                             : Qt::NoTextInteraction);
    m_statusSymbol->setVisible(!symbol.isEmpty());
    m_statusSymbol->setProperty("symbol", symbol);
    if (!symbol.isEmpty())
        m_statusSymbol->setPixmap(SymbolTable::pixmap(symbol, 12, color, devicePixelRatioF()));
    // Done last, when the line already has its new text and symbol.
    if (appears)
        bringIntoView(m_status);
}

QList<QWidget*> PushSenderView::recentRows() const
{
    // The list's children include its layout as well as the rows, hence the cast and the name
    // check. There is no list at all while the recents are empty, and the result is then empty
    // too.
    QList<QWidget*> rows;
    if (m_recentList)
        for (QObject* child : m_recentList->children())
            if (auto* row = qobject_cast<QWidget*>(child); row && row->objectName() == QLatin1String("recentRow"))
                rows << row;
    return rows;
}

QPushButton* PushSenderView::loadButton(QWidget* row)
{
    return row ? row->findChild<QPushButton*>(QLatin1String(loadButtonName)) : nullptr;
}

QAbstractButton* PushSenderView::removeButton(QWidget* row)
{
    return row ? row->findChild<QAbstractButton*>(QLatin1String(removeButtonName)) : nullptr;
}

void PushSenderView::renderRecents()
{
    // The list is rebuilt whole on each change, with no attempt to match old rows to new entries.
    PanelPieces::discard(m_recentList);
    m_recentList = nullptr;
    // These labels belong to the discarded list; left here, they would still be visited by
    // refreshTimes() on the next tick.
    m_times.clear();
    const QList<PushHistoryEntry>& recents = m_model.recents();
    m_clear->setVisible(!recents.isEmpty());
    m_emptyRecents->setVisible(recents.isEmpty());
    if (recents.isEmpty())
        return;

    auto* list = new QWidget(widget());
    list->setObjectName(QStringLiteral("recents"));
    auto* rows = new QVBoxLayout(list);
    rows->setContentsMargins(0, 0, 0, 0);
    rows->setSpacing(8);
    // renderControls() reaches only the rows that exist when it runs, so rows built during a send
    // must start with loading disabled.
    const bool sending = m_model.state().isSending();
    const QColor secondary = PanelPieces::secondary(this);
    const QColor tertiary = styleColor(HierarchicalStyle::tertiary, this);
    int number = 0;
    for (const PushHistoryEntry& entry : recents) {
        // Two sends of one payload to one app read alike but for their place in the list.
        const QString place = QStringLiteral("Recent notification ") + QString::number(++number);
        auto* row = new QWidget(list);
        row->setObjectName(QStringLiteral("recentRow"));
        // Carries the entry's id on the row, so a row can be matched to its entry without relying
        // on its position.
        row->setProperty("entryID", entry.id.toString(QUuid::WithoutBraces));
        auto* line = new QHBoxLayout(row);
        line->setContentsMargins(0, 0, 0, 0);
        line->setSpacing(6);

        auto* load = new QPushButton(row);
        load->setObjectName(QLatin1String(loadButtonName));
        makePlain(load);
        load->setToolTip(QStringLiteral("Load payload; Send uses the current simulator and app"));
        load->setAccessibleName(place + QStringLiteral(": ") + shownName(entry.bundleIdentifier)
                                + QStringLiteral(", ") + shownName(entry.simulatorName));
        load->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
        // A push button draws one text in one font, so the three lines are labels laid out inside
        // it.
        auto* texts = new QVBoxLayout(load);
        texts->setContentsMargins(0, 0, 0, 0);
        texts->setSpacing(3);
        auto* app = new ElidedLabel(shownName(entry.bundleIdentifier), Qt::ElideRight, Theme::font(TextStyle::caption),
                                    palette().color(QPalette::WindowText), load);
        auto* device = new ElidedLabel(shownName(entry.simulatorName), Qt::ElideMiddle, Theme::font(TextStyle::caption),
                                       secondary, load);
        auto* time = new RelativeTimeLabel(entry.sentAt, load);
        time->setFont(Theme::font(TextStyle::caption));
        setTextColor(time, tertiary);
        for (QLabel* label : {static_cast<QLabel*>(app), static_cast<QLabel*>(device), static_cast<QLabel*>(time)}) {
            // The labels cover the button; letting the mouse through makes a click on the text
            // press the button beneath.
            label->setAttribute(Qt::WA_TransparentForMouseEvents);
            texts->addWidget(label);
        }
        // A push button takes its size hint from its own text and icon, not from a layout inside
        // it. This one has neither, so the height must come from the labels.
        load->setMinimumHeight(texts->sizeHint().height());
        load->setEnabled(!sending);
        // Copied because entry refers into the model's list, which may have changed by the time of
        // the click.
        const QString payload = entry.payload;
        connect(load, &QPushButton::clicked, this, [this, payload] { m_model.loadPayload(payload); });
        line->addWidget(load, 1, Qt::AlignTop);

        const QUuid id = entry.id;
        // Removal goes by id, not by place in the list, since places shift as entries come and go.
        auto* remove = new SecondaryIconButton(
            QStringLiteral("xmark"), QStringLiteral("Remove recent notification"), QuorvelActionRole::secondary,
            [this, id] { m_model.removeRecent(id); }, row);
        remove->setObjectName(QLatin1String(removeButtonName));
        remove->setAccessibleName(QStringLiteral("Remove recent notification ") + QString::number(number));
        // It asks nothing: the keyboard never falls to it, and a removed row hands it to its neighbour.
        FocusReturn::markDestructive(remove);
        FocusReturn::markRow(row, entry.id.toString());
        line->addWidget(remove, 0, Qt::AlignTop);
        // Collected so that the clock can refresh the times without searching the rows.
        m_times << time;
        rows->addWidget(row);
    }
    // Right after the empty text, before the stretch.
    m_column->insertWidget(m_column->indexOf(m_emptyRecents) + 1, list);
    // Remembered so that recentRows() can find the rows and the next rendering can discard them.
    m_recentList = list;
}

// All rows are measured against the same moment, which the caller passes in.
void PushSenderView::refreshTimes(const QDateTime& now)
{
    for (RelativeTimeLabel* time : std::as_const(m_times))
        time->refresh(now);
}

void PushSenderView::setConfirmClear(bool shown)
{
    // While the box is open the flag is true, so a second request to show it returns here and no
    // second box appears.
    if (m_confirmClear == shown)
        return;
    m_confirmClear = shown;
    // Hiding closes an open box, whose finished signal sets the flag to false once more, without
    // effect.
    if (!shown) {
        if (m_confirmation)
            m_confirmation->close();
        return;
    }
    auto* box = new QMessageBox(this);
    // The box deletes itself after closing; as a child of the view it also goes when the view
    // does.
    box->setAttribute(Qt::WA_DeleteOnClose);
    box->setWindowModality(Qt::WindowModal);
    box->setIcon(QMessageBox::Warning);
    box->setText(QStringLiteral("Clear recent notifications?"));
    box->setWindowTitle(QStringLiteral("Clear recent notifications?"));
    QPushButton* clear = box->addButton(QStringLiteral("Clear Recent Notifications"), QMessageBox::DestructiveRole);
    QPushButton* cancel = box->addButton(QStringLiteral("Cancel"), QMessageBox::RejectRole);
    // Return and Escape both lead to Cancel, so clearing takes a deliberate choice of the other
    // button.
    box->setDefaultButton(cancel);
    box->setEscapeButton(cancel);
    // Becomes null if the model is destroyed while the box is open, and the click then does
    // nothing.
    const QPointer<PushSenderViewModel> model(&m_model);
    connect(clear, &QPushButton::clicked, this, [model] {
        if (model)
            model->clearRecents();
    });
    // However the box closes, the flag goes back.
    connect(box, &QObject::destroyed, this, [this] { m_confirmClear = false; });
    // finished comes as the box closes, while destroyed above also covers a box deleted without
    // being closed.
    connect(box, &QDialog::finished, this, [this] { m_confirmClear = false; });
    m_confirmation = box;
    // open() returns at once, so the answer arrives through the connections made above, which must
    // be in place by now.
    box->open();
}

void PushSenderView::showEvent(QShowEvent* event)
{
    QScrollArea::showEvent(event);
    // Noted before reconciling, so bootedDevicesChanged() compares later lists with the one this
    // call acts on.
    m_lastBooted = m_model.selection().simulatorDiscovery().bootedDevices();
    m_model.selection().reconcileSimulatorSelection();
    // The times stood still while the view was hidden; refreshing now avoids showing old ones
    // until the first tick.
    refreshTimes(QDateTime::currentDateTimeUtc());
    m_clock->start();
}

void PushSenderView::hideEvent(QHideEvent* event)
{
    m_clock->stop();
    QScrollArea::hideEvent(event);
}

void PushSenderView::bootedDevicesChanged()
{
    const QList<SimulatorDevice> booted = m_model.selection().simulatorDiscovery().bootedDevices();
    // devicesChanged can also come when the booted devices are the same as before; the selection
    // is then left alone.
    if (booted != m_lastBooted) {
        // Recorded even while hidden. Reconciling can wait in that case, because showEvent() does
        // it when the view comes back.
        m_lastBooted = booted;
        if (isVisible())
            m_model.selection().reconcileSimulatorSelection();
    }
    // Runs in either case, as the buttons are to follow each report of the device list, shown or
    // not.
    renderControls();
}

} // namespace quorvel

#include "moc_PushSenderView.cpp"
