/*
 * Shows a row of privacy actions for each service of the selected app, and below them a reset of
 * all permissions that asks first. Signals from the model and the shared selection lead to
 * render() or one of its parts, which read the model afresh. A row's button goes to perform(); the
 * reset goes through requestResetAll(), a message box and confirmResetAll(). Both paths put a
 * PrivacyChangeTask on the model and start runChange(), and Cancel reaches the change through that
 * task. m_startedBy remembers which control had the keyboard, so that it can move to Cancel and
 * back.
 */
#include "tools/push-privacy/PrivacyPermissionsView.h"
#include "platform/ShownName.h"

#include "tools/push-privacy/PrivacyPermissionsViewModel.h"

#include "ui-kit/PanelPieces.h"

#include "simulator/SimulatorDiscoveryService.h"
#include "ui-kit/AccessibleControls.h"
#include "ui-kit/EmptyStateView.h"
#include "ui-kit/EditorFocus.h"
#include "ui-kit/FocusReturn.h"
#include "ui-kit/PanelScrolling.h"
#include "ui-kit/QuorvelActionButton.h"
#include "ui-kit/SectionHeader.h"
#include "ui-kit/StatusBanner.h"
#include "ui-kit/Theme.h"
#include "ui-kit/ToolPanelColumn.h"

#include <QApplication>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>

namespace quorvel {

namespace {

using Model = PrivacyPermissionsViewModel;

QLabel* noteText(const QString& text, QWidget* parent)
{
    return PanelPieces::text(text, Theme::font(TextStyle::caption2), PanelPieces::secondary(parent), true, parent);
}

// Runs a change started from the panel as the model's task; the model is held weakly.
QCoro::Task<void> runChange(QPointer<Model> model, std::shared_ptr<PrivacyChangeTask> task,
                            std::function<QCoro::Task<void>(Model&, std::stop_token)> start)
{
    // The parameters live in the coroutine's frame, so the task and the start function last until
    // the change has ended, long after the caller has returned.
    if (!model)
        co_return;
    // The token belongs to the task, so cancelling the task asks this very change to stop.
    auto running = start(*model, task->token());
    co_await running;
    // Checked again after the wait: the model may have been destroyed meanwhile, or may hold a
    // newer task, which must not be cleared by the end of an older one.
    if (model && model->task() == task)
        model->setTask(nullptr);
}

} // namespace

// MARK: row

PrivacyServiceRow::PrivacyServiceRow(SimulatorPrivacyServiceType service,
                                     std::function<void(SimulatorPrivacyAction)> perform, QWidget* parent)
    : QWidget(parent), m_service(service)
{
    setObjectName(QStringLiteral("privacyRow:") + rawValue(service));
    setAccessibleName(title(service));
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(1);

    auto* line = new QHBoxLayout;
    line->setSpacing(8);
    // Wraps beside the buttons rather than being cut at the panel's width.
    auto* name = PanelPieces::text(title(service), Theme::systemFont(12, FontWeight::medium),
                                   palette().color(QPalette::WindowText), true, this);
    name->setObjectName(QStringLiteral("title"));
    line->addWidget(name, 1);
    line->addSpacing(4);
    // The service that stands for all permissions can only be reset; the others offer the full
    // list of actions.
    const QList<SimulatorPrivacyAction> actions = service == SimulatorPrivacyServiceType::all
        ? QList<SimulatorPrivacyAction>{SimulatorPrivacyAction::reset}
        : QList<SimulatorPrivacyAction>(allSimulatorPrivacyActions.begin(), allSimulatorPrivacyActions.end());
    for (SimulatorPrivacyAction action : actions) {
        auto* button = new PlainTextButton(
            title(action), TextStyle::caption, PanelPieces::accent(this),
            [perform, action] {
                if (perform)
                    perform(action);
            },
            this);
        button->setObjectName(rawValue(action));
        // The visible titles repeat from row to row, so the accessible name adds the service to
        // tell the buttons apart.
        button->setAccessibleName(title(action) + QLatin1Char(' ') + title(service));
        button->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
        // Kept by action for button() and setRowEnabled(); an action that the row doesn't offer
        // has no entry.
        m_buttons[action] = button;
        line->addWidget(button, 0, Qt::AlignVCenter);
    }
    column->addLayout(line);

    m_explanation = noteText(explanation(service), this);
    m_explanation->setObjectName(QStringLiteral("explanation"));
    column->addWidget(m_explanation);
    // Only the services named in note() have one; the other rows get neither the label nor its
    // spacing.
    if (const auto text = note(service)) {
        column->addSpacing(1);
        m_note = noteText(*text, this);
        m_note->setObjectName(QStringLiteral("note"));
        column->addWidget(m_note);
    }
}

QPushButton* PrivacyServiceRow::button(SimulatorPrivacyAction action) const
{
    // Gives null for an action without a button here, such as anything but reset in a row for all
    // services, so callers have to check.
    const auto found = m_buttons.find(action);
    return found == m_buttons.end() ? nullptr : found->second;
}

void PrivacyServiceRow::setRowEnabled(bool enabled)
{
    for (const auto& [action, button] : m_buttons)
        button->setEnabled(enabled);
}

std::optional<QString> PrivacyServiceRow::note(SimulatorPrivacyServiceType service)
{
    switch (service) {
    case SimulatorPrivacyServiceType::siri:
        return QStringLiteral(
            "Needs the Siri capability in the app. Quorvel couldn't verify the effect inside an app.");
    case SimulatorPrivacyServiceType::contactsLimited:
        return QStringLiteral(
            "Apps read this as ordinary authorized access; Quorvel couldn't observe a difference from Contacts.");
    default:
        return std::nullopt;
    }
}

// MARK: panel

PrivacyPermissionsView::PrivacyPermissionsView(PrivacyPermissionsViewModel& model, Options options, QWidget* parent)
    : QScrollArea(parent), m_model(model), m_options(std::move(options))
{
    // The result line sits in a band of its own beside the scrolled rows: read with them.
    readWithOwnChildren(this);
    const ToolPanelColumn page = ToolPanelColumn::make(*this);
    QWidget* content = page.content;
    m_column = page.column;

    m_targetContext = new TargetContext(m_model.selection(), true, m_options.makeAppPicker, content);
    m_column->addWidget(m_targetContext);
    // The unavailable state goes here, in place of the two sections.

    m_permissions = new QWidget(content);
    m_permissions->setObjectName(QStringLiteral("permissions"));
    auto* permissions = new QVBoxLayout(m_permissions);
    permissions->setContentsMargins(0, 0, 0, 0);
    permissions->setSpacing(6);
    m_permissionsHeader =
        new SectionHeader(QStringLiteral("Permissions"),
                          QStringLiteral("Current authorization state isn't exposed by supported Simulator tooling."),
                          nullptr, m_permissions);
    permissions->addWidget(m_permissionsHeader);
    const QList<SimulatorPrivacyServiceType>& services = individualPrivacyServices();
    for (qsizetype i = 0; i < services.size(); ++i) {
        const SimulatorPrivacyServiceType service = services[i];
        // The row reports only the action; the service is captured here, by value, for perform().
        auto* row = new PrivacyServiceRow(
            service, [this, service](SimulatorPrivacyAction action) { perform(action, service); }, m_permissions);
        m_rows << row;
        permissions->addWidget(row);
        // A divider goes between rows and not after the last: three services get two dividers.
        if (i + 1 < services.size()) {
            m_rowDividers << PanelPieces::rowDivider(m_permissions);
            permissions->addWidget(m_rowDividers.last());
        }
    }
    m_column->addWidget(m_permissions);

    m_resetAll = new QWidget(content);
    m_resetAll->setObjectName(QStringLiteral("resetAll"));
    auto* resetAll = new QVBoxLayout(m_resetAll);
    resetAll->setContentsMargins(0, 0, 0, 0);
    resetAll->setSpacing(6);
    resetAll->addWidget(PanelPieces::divider(m_resetAll));
    m_resetAllButton = new QuorvelActionButton(
        QStringLiteral("Reset All Permissions…"), QStringLiteral("arrow.counterclockwise"),
        QuorvelActionRole::destructive, [this] { requestResetAll(); }, m_resetAll);
    m_resetAllButton->setFont(Theme::font(TextStyle::caption)); // the small control size
    // The help text starts in its form without a target; render() replaces it once the model has
    // one.
    m_resetAllHeader = new SectionHeader(QStringLiteral("Reset All Permissions"), resetAllHelpText(std::nullopt),
                                         m_resetAllButton, m_resetAll);
    resetAll->addWidget(m_resetAllHeader);
    m_column->addWidget(m_resetAll);

    m_aboutDisclosure =
        PanelPieces::disclosure(QStringLiteral("About Permissions"), Theme::font(TextStyle::caption), content);
    m_aboutDisclosure->setObjectName(QStringLiteral("aboutDisclosure"));
    m_column->addWidget(m_aboutDisclosure, 0, Qt::AlignLeft);
    m_aboutContent = new QWidget(content);
    m_aboutContent->setObjectName(QStringLiteral("aboutContent"));
    auto* about = new QVBoxLayout(m_aboutContent);
    about->setContentsMargins(0, 4, 0, 0);
    about->setSpacing(6);
    about->addWidget(
        noteText(QStringLiteral("Changes usually terminate the app if it is running. Location here is whether "
                                "the app may use location; use the Location tool to change where the device is."),
                 m_aboutContent));
    about->addWidget(
        noteText(QStringLiteral("Notifications aren't a Simulator privacy service. The Push tool delivers a "
                                "payload but doesn't grant notification permission."),
                 m_aboutContent));
    // Starts hidden, as the disclosure starts closed; from then on the toggled signal decides.
    m_aboutContent->setVisible(false);
    m_column->addWidget(m_aboutContent);
    connect(m_aboutDisclosure, &QToolButton::toggled, this, [this](bool open) {
        m_aboutContent->setVisible(open);
        // Opened at the foot of the panel, the notes come into view below their title.
        if (open)
            bringIntoView(m_aboutContent);
    });
    m_column->addStretch(1);
    // Comes after the column is filled and before the first render(), which uses widget() as the
    // parent of the unavailable state.
    setWidget(content);

    // A change of simulator, app or target status can alter the issue, the help text and whether
    // the buttons work, so it takes a full render(). The device list goes through
    // bootedDevicesChanged() first, since the model's target may need refreshing.
    SharedTargetSelection& selection = m_model.selection();
    connect(&selection, &SharedTargetSelection::selectedSimulatorUDIDChanged, this, &PrivacyPermissionsView::render);
    connect(&selection, &SharedTargetSelection::selectedBundleIdentifierChanged, this, &PrivacyPermissionsView::render);
    connect(&selection, &SharedTargetSelection::selectedAppChanged, this, &PrivacyPermissionsView::render);
    connect(&selection.simulatorDiscovery(), &SimulatorDiscoveryService::devicesChanged, this,
            &PrivacyPermissionsView::bootedDevicesChanged);
    connect(&selection, &SharedTargetSelection::targetStatusChanged, this, &PrivacyPermissionsView::render);
    connect(&m_model, &Model::activityChanged, this, &PrivacyPermissionsView::render);
    // An outcome alters nothing but the status line, so the rows are left alone.
    connect(&m_model, &Model::outcomeRecordChanged, this, &PrivacyPermissionsView::renderStatus);
    // The message box follows the model's pending reset, not the button press, so whatever sets or
    // clears that value opens or closes the box.
    connect(&m_model, &Model::pendingResetChanged, this, &PrivacyPermissionsView::syncConfirmation);
    render();
}

QString PrivacyPermissionsView::resetAllHelpText(const std::optional<PrivacyTarget>& target)
{
    if (!target)
        return QStringLiteral("Only this app on this simulator. Asks first.");
    return QStringLiteral("Only ") + shownName(target->appName) + QStringLiteral(" on ")
        + shownName(target->simulatorName)
        + QStringLiteral(" \u2014 other apps and simulators aren't affected. Asks first.");
}

QString PrivacyPermissionsView::confirmationTitle(const std::optional<PrivacyTarget>& target)
{
    // Without a target the wording stays general, and confirmationMessage() is empty.
    if (!target)
        return QStringLiteral("Reset all permissions");
    return QStringLiteral("Reset all permissions for ") + shownName(target->appName) + QLatin1Char('?');
}

QString PrivacyPermissionsView::confirmationMessage(const std::optional<PrivacyTarget>& target)
{
    if (!target)
        return {};
    return QStringLiteral("Resets every privacy permission for ") + shownName(target->appName) + QStringLiteral(" (")
        + shownName(target->bundleIdentifier) + QStringLiteral(") on ") + shownName(target->simulatorName)
        + QStringLiteral(". Other apps and simulators are not affected. ") + shownName(target->appName)
        + QStringLiteral(" will ask again the next time it needs access.");
}

void PrivacyPermissionsView::render()
{
    const std::optional<SimulatorPrivacyError> issue = m_model.targetIssue();
    const QString issueText = issue ? issue->message() : QString();
    // The unavailable state is rebuilt only when its text changes, so renders for other reasons
    // leave it in place. An issue that goes away changes the text to empty, which removes the
    // widget. The second condition is for an issue whose message is itself empty: its text equals
    // that of no issue, and it would not be shown otherwise.
    if (issueText != m_shownIssue || (issue && !m_unavailable)) {
        PanelPieces::discard(m_unavailable);
        m_unavailable = nullptr;
        if (issue) {
            m_unavailable = new EmptyStateView(EmptyStateKind::unavailable, issueText, std::nullopt,
                                               QStringLiteral("hand.raised"), std::nullopt, widget());
            // Placed by the position of the target context, so it lands directly below it whatever
            // else the column holds.
            m_column->insertWidget(m_column->indexOf(m_targetContext) + 1, m_unavailable);
        }
        m_shownIssue = issueText;
    }
    m_permissions->setVisible(!issue);
    m_resetAll->setVisible(!issue);

    // One answer from the model governs the rows and the reset button alike, so no change can be
    // started from either while it says no.
    const bool enabled = m_model.canStartAction();
    for (PrivacyServiceRow* row : std::as_const(m_rows))
        row->setRowEnabled(enabled);
    m_resetAllButton->setEnabled(enabled);
    if (QLabel* detail = m_resetAllHeader->detailLabel())
        detail->setText(resetAllHelpText(m_model.currentTarget()));
    // Runs after the buttons have been enabled again: a banner that ends may hand the keyboard
    // back to one of them, and a disabled widget can't take the focus.
    renderStatus();
}

void PrivacyPermissionsView::renderStatus()
{
    std::optional<StatusBannerKind> kind;
    QString message;
    const bool running = m_model.isBusy();
    // A running change takes precedence over an earlier outcome. With neither, kind stays empty
    // and the banner is removed.
    if (running) {
        kind = StatusBannerKind::progress;
        message = m_model.activityText();
    } else if (const std::optional<PrivacyOutcome> outcome = m_model.visibleOutcome()) {
        if (const auto* success = outcome->as<PrivacyOutcome::Success>()) {
            kind = StatusBannerKind::success;
            message = success->text;
        } else if (const auto* info = outcome->as<PrivacyOutcome::Info>()) {
            kind = StatusBannerKind::info;
            message = info->text;
        } else if (const auto* failure = outcome->as<PrivacyOutcome::Failure>()) {
            kind = StatusBannerKind::failure;
            message = failure->error.message();
        }
    }
    // An equal banner is kept, since rebuilding it would also replace its Cancel button, which may
    // have the keyboard.
    if (m_status && kind && m_status->kind() == *kind && m_status->message() == message)
        return;
    // Cancel goes with its banner once the change has ended: the keyboard goes back to what
    // started the change, rather than to whatever stands nearest the banner.
    const QPointer<QWidget> handBack = !running && m_cancel && m_cancel->hasFocus() ? m_startedBy : nullptr;
    // The focus had to be read before this, because Cancel goes with the banner. Both pointers are
    // cleared together so that no later call asks a discarded button for its focus.
    PanelPieces::discard(m_status);
    m_status = nullptr;
    m_cancel = nullptr;
    if (handBack)
        FocusReturn::handTo(handBack);
    if (!kind) {
        // With no status left, this takes the band back to zero and gives the rows the full
        // height.
        placeStatus();
        return;
    }
    QPushButton* cancel = nullptr;
    if (running) {
        cancel = new QPushButton(QStringLiteral("Cancel"));
        cancel->setFont(Theme::font(TextStyle::caption));
        cancel->setAccessibleName(QStringLiteral("Cancel"));
        connect(cancel, &QPushButton::clicked, this, [this] {
            // The task is looked up at the click and not when the button is made; runChange() may
            // already have taken it off the model, hence the check.
            if (const std::shared_ptr<PrivacyChangeTask>& task = m_model.task())
                task->cancel();
        });
    }
    // In a band of its own under the scrolled rows: in view whatever the panel's scroll, without the
    // rows moving under the pointer to bring it there.
    m_status = new StatusBanner(*kind, message, std::nullopt, cancel, this);
    m_status->setObjectName(QStringLiteral("status"));
    m_cancel = cancel;
    placeStatus();
    // A child created after its parent is on screen stays hidden until it is shown explicitly.
    m_status->show();
    // The control that started the change is disabled while it runs (a link draws no ring then):
    // its Cancel holds the keyboard until the change has ended, then hands it back.
    if (cancel && m_startedBy) {
        FocusReturn::sharePlace({m_startedBy, cancel});
        // The keyboard moves only if the control that started the change still holds it, so
        // someone who has gone on to another control isn't pulled to Cancel.
        if (EditorFocus::holds(m_startedBy)) {
            FocusReturn::forget(window());
            cancel->setFocus(Qt::OtherFocusReason);
        }
    }
}

void PrivacyPermissionsView::placeStatus()
{
    constexpr int margin = 12; // the column's
    constexpr int gap = 6;
    const QRect area = contentsRect();
    // A panel narrower than the two margins would give a negative width: 300 leaves 276, and 20
    // leaves 0.
    const int width = std::max(0, area.width() - 2 * margin);
    int line = 0;
    if (m_status) {
        // A wrapping message needs more height in a narrow panel, so the height is asked for this
        // width. The value -1 marks a banner without such an answer, which then uses its size
        // hint.
        line = m_status->hasHeightForWidth() ? m_status->heightForWidth(width) : -1;
        if (line < 0)
            line = m_status->sizeHint().height();
    }
    // While one status follows another the band never shrinks: a shorter line would let a panel
    // scrolled to its end move its rows under the pointer.
    const int band = m_status ? std::max(gap + line + margin, viewportMargins().bottom()) : 0;
    // The band holds the gap of 6, the line and the margin of 12. A line of 20 needs 38; if one of
    // 14 follows, it needs only 32 and the band stays at 38. Margins are set only when the number
    // changes.
    if (viewportMargins().bottom() != band) {
        // The band that grows covers the foot of the rows: the control with the keyboard, in view
        // before, stays in view above it.
        QWidget* focus = keyboardControl();
        // Measured before the margins change, and only for a control that was wholly in view: one
        // that had been scrolled away is not pulled back.
        const bool shown = focus && widget()->isAncestorOf(focus)
            && viewport()->rect().contains(QRect(focus->mapTo(viewport(), QPoint()), focus->size()));
        setViewportMargins(0, 0, 0, band);
        if (shown)
            ensureWidgetVisible(focus, 0, 0);
    }
    // QRect::bottom() is the last row inside the area, so the edge is one further. With a height
    // of 400 from 0, a band of 38 and a line of 20, the banner starts at 368 and ends at 388,
    // leaving 12 below. In a band kept larger it sits at the top.
    if (m_status)
        m_status->setGeometry(area.left() + margin, area.bottom() + 1 - band + gap, width, line);
}

void PrivacyPermissionsView::resizeEvent(QResizeEvent* event)
{
    QScrollArea::resizeEvent(event);
    // The banner is in no layout, so it has to be placed again by hand; a new width can also
    // change how its text wraps.
    placeStatus();
}

QWidget* PrivacyPermissionsView::keyboardControl() const
{
    QWidget* focus = QApplication::focusWidget();
    // Only a widget inside the panel counts: for the panel itself, or a focus elsewhere in the
    // application, the result is null.
    return focus && isAncestorOf(focus) ? focus : nullptr;
}

void PrivacyPermissionsView::perform(SimulatorPrivacyAction action, SimulatorPrivacyServiceType service)
{
    // One change at a time; the disabled buttons show the same rule, and this guard holds for a
    // call that arrives anyway.
    if (m_model.isBusy())
        return;
    // Read before the change starts, because the buttons are disabled while it runs and the focus
    // would have moved on.
    m_startedBy = keyboardControl();
    auto task = std::make_shared<PrivacyChangeTask>();
    // Set before the change starts: Cancel finds the task through the model, and runChange()
    // clears it there at the end, which would come too early if the change finished at once.
    m_model.setTask(task);
    runChange(&m_model, task, [action, service](Model& model, std::stop_token stop) {
        return model.apply(action, service, std::move(stop));
    });
}

void PrivacyPermissionsView::requestResetAll()
{
    const std::optional<PrivacyTarget> target = m_model.currentTarget();
    if (m_model.isBusy() || !target)
        return;
    m_startedBy = keyboardControl();
    // Starts nothing yet: storing the target makes syncConfirmation() open the question. The
    // target is the one of this moment, so a later change of selection can't turn the answer
    // against another app.
    m_model.setPendingReset(PendingPrivacyReset{*target});
}

void PrivacyPermissionsView::confirmResetAll()
{
    // A copy, because the next statement empties the model's value. If nothing was pending any
    // more, there is nothing to confirm and no task is made.
    const std::optional<PendingPrivacyReset> pending = m_model.pendingReset();
    m_model.setPendingReset(std::nullopt);
    if (!pending)
        return;
    auto task = std::make_shared<PrivacyChangeTask>();
    m_model.setTask(task);
    // Passes on the target that the question named, not the model's current one.
    runChange(&m_model, task, [target = pending->target](Model& model, std::stop_token stop) {
        return model.confirmResetAll(target, std::move(stop));
    });
}

void PrivacyPermissionsView::syncConfirmation()
{
    const std::optional<PendingPrivacyReset>& pending = m_model.pendingReset();
    if (!pending) {
        // The pending reset was withdrawn, as hideEvent() does, so a question still open is closed
        // with it.
        if (m_confirmation)
            m_confirmation->close();
        return;
    }
    // A question already on screen stays as it is; a second one is never stacked on it.
    if (m_confirmation)
        return;
    const std::optional<PrivacyTarget> target = pending->target;
    auto* box = new QMessageBox(this);
    box->setAttribute(Qt::WA_DeleteOnClose);
    box->setWindowModality(Qt::WindowModal);
    box->setIcon(QMessageBox::Warning);
    box->setWindowTitle(confirmationTitle(target));
    box->setText(confirmationTitle(target));
    box->setInformativeText(confirmationMessage(target));
    QPushButton* reset = box->addButton(QStringLiteral("Reset All Permissions"), QMessageBox::DestructiveRole);
    QPushButton* cancel = box->addButton(QStringLiteral("Cancel"), QMessageBox::RejectRole);
    // Cancel answers both Enter and Escape, so the reset needs a deliberate choice of its own
    // button.
    box->setDefaultButton(cancel);
    box->setEscapeButton(cancel);
    // The box has closed by the time its button's choice is known; however else it closes, nothing
    // stays pending.
    connect(box, &QDialog::finished, this, [this, box, reset] {
        // Compares the button itself, since the result code of a message box with custom buttons
        // doesn't say which one was chosen.
        if (box->clickedButton() == reset)
            confirmResetAll();
        else
            m_model.setPendingReset(std::nullopt);
    });
    // Remembered before it opens, so that a call of syncConfirmation() from then on finds it.
    // open() returns at once, and the answer arrives through the finished signal.
    m_confirmation = box;
    box->open();
}

bool PrivacyPermissionsView::focusNextPrevChild(bool next)
{
    // The button just pressed is disabled while its work runs: the focus moves on, the panel stays.
    if (focusLeavesADisabledControl(*this))
        return QWidget::focusNextPrevChild(next);
    // QScrollArea's version also scrolls the newly focused widget into view, which the branch
    // above leaves out by calling QWidget's.
    return QScrollArea::focusNextPrevChild(next);
}

void PrivacyPermissionsView::showEvent(QShowEvent* event)
{
    QScrollArea::showEvent(event);
    // The list is taken as the baseline at each showing, since bootedDevicesChanged() doesn't
    // update it while the panel is hidden; the target is then refreshed for whatever changed
    // meanwhile.
    m_lastBooted = m_model.selection().simulatorDiscovery().bootedDevices();
    m_model.refreshTarget();
    render();
}

void PrivacyPermissionsView::hideEvent(QHideEvent* event)
{
    // An unanswered question doesn't outlast its panel: clearing the pending reset closes the box.
    m_model.setPendingReset(std::nullopt);
    QScrollArea::hideEvent(event);
}

void PrivacyPermissionsView::bootedDevicesChanged()
{
    const QList<SimulatorDevice> booted = m_model.selection().simulatorDiscovery().bootedDevices();
    // The target is refreshed only when the booted devices differ from the last list seen; other
    // changes to the device list just redraw.
    if (m_lastBooted && booted != *m_lastBooted && isVisible()) {
        // Stored before the refresh, so that a device change reported during it compares equal and
        // doesn't refresh again.
        m_lastBooted = booted;
        m_model.refreshTarget();
    } else if (isVisible()) {
        m_lastBooted = booted;
    }
    render();
}

} // namespace quorvel

#include "moc_PrivacyPermissionsView.cpp"
