/*
 * Shows the reset panel for the selected app and turns clicks into requests to its model. The
 * widgets are built once; after that, changes in the model or the shared selection trigger a
 * render that updates them in place and rebuilds only the empty state, the recovery offer and the
 * status banner when their content differs. Plans awaiting consent take a separate path: a pending
 * plan opens a message box, whose closing either confirms or drops it. While the panel is hidden
 * it still renders but leaves the model unsynchronised, and showing it catches up.
 */
#include "tools/app-data/AppDataResetView.h"

#include "tools/app-data/AppDataResetConfirmation.h"
#include "tools/app-data/AppDataResetViewModel.h"
#include "ui-kit/AppBundleChooser.h"
#include "ui-kit/PanelPieces.h"

#include "simulator/SimulatorDiscoveryService.h"
#include "ui-kit/EmptyStateView.h"
#include "ui-kit/PanelScrolling.h"
#include "ui-kit/QuorvelActionButton.h"
#include "ui-kit/SectionHeader.h"
#include "ui-kit/StatusBanner.h"
#include "ui-kit/SymbolTable.h"
#include "ui-kit/Theme.h"
#include "ui-kit/WrappingRow.h"

#include <QCheckBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>

namespace quorvel {

namespace {

using Model = AppDataResetViewModel;

// Starts an operation without waiting for it; its progress and outcome show through the model.
template <typename Task>
void start(Task task)
{
    // QCoro tasks start running when they are created, and dropping the handle does not end them.
    // Taking the task into a local makes the discard deliberate.
    [[maybe_unused]] auto running = std::move(task);
}

QString lastPathComponent(const QUrl& url)
{
    QString path = url.path();
    // Bundles are directories, so their URLs may end in a slash: "/Apps/Demo.app/" is cut to
    // "/Apps/Demo.app" and gives "Demo.app". The size test keeps a bare "/" from being cut to
    // nothing, and that path gives an empty name.
    while (path.size() > 1 && path.endsWith(QLatin1Char('/')))
        path.chop(1);
    // With no slash at all lastIndexOf gives -1, so the cut starts at 0 and the whole path is
    // returned.
    return path.mid(path.lastIndexOf(QLatin1Char('/')) + 1);
}

// A bordered button in the small control size.
QPushButton* smallButton(const QString& title, QWidget* parent)
{
    auto* button = new QPushButton(title, parent);
    button->setFont(Theme::font(TextStyle::caption));
    button->setAccessibleName(title);
    // Keeps the button at its preferred size instead of letting a layout stretch it.
    button->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    return button;
}

QLabel* helpText(const QString& text, QWidget* parent)
{
    return PanelPieces::text(text, Theme::font(TextStyle::caption2), PanelPieces::secondary(parent), true, parent);
}

// The Reset section's ground: a faint red fill inside a thin red edge, for the one section that
// removes data.
class WarningBox : public QWidget {
public:
    using QWidget::QWidget;

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        // Looked up on each paint, so a palette change takes effect with the next repaint.
        const QColor red = Theme::color(NamedColor::red, palette());
        // Half the pen width. A stroke is centred on its path, so in a box 200 wide the path runs
        // from 0.375 to 199.625 and the 0.75 line just fits inside; without the inset its outer
        // half would be clipped.
        const qreal inset = 0.75 / 2;
        QPainterPath shape;
        shape.addRoundedRect(QRectF(rect()).adjusted(inset, inset, -inset, -inset), 8, 8);
        painter.fillPath(shape, Theme::withOpacity(red, 0.05));
        painter.setPen(QPen(Theme::withOpacity(red, 0.35), 0.75));
        painter.drawPath(shape);
    }
};

StatusBannerKind bannerKind(const AppDataOutcome& outcome)
{
    if (outcome.is<AppDataOutcome::Success>())
        return StatusBannerKind::success;
    if (outcome.is<AppDataOutcome::Info>())
        return StatusBannerKind::info;
    if (outcome.is<AppDataOutcome::Failure>())
        return StatusBannerKind::failure;
    // Whatever is left must be a run's result, as the pointer is used unchecked; a new kind of
    // outcome needs its own test above. A run that failed after a change gets a warning instead of
    // a plain failure, and a cancel that changed nothing is mere information.
    switch (outcome.as<AppDataOutcome::Result>()->result.disposition()) {
    case AppDataResetDisposition::succeeded:
        return StatusBannerKind::success;
    case AppDataResetDisposition::failedBeforeChange:
        return StatusBannerKind::failure;
    case AppDataResetDisposition::cancelledBeforeChange:
        return StatusBannerKind::info;
    case AppDataResetDisposition::failedAfterChange:
        return StatusBannerKind::warning;
    }
    return StatusBannerKind::info;
}

QString bannerMessage(const AppDataOutcome& outcome)
{
    if (const auto* success = outcome.as<AppDataOutcome::Success>())
        return success->text;
    if (const auto* info = outcome.as<AppDataOutcome::Info>())
        return info->text;
    if (const auto* failure = outcome.as<AppDataOutcome::Failure>())
        return failure->error.message();
    // Relies on the same order as the banner kind: the three simple outcomes are ruled out first,
    // and the remaining one words itself.
    return outcome.as<AppDataOutcome::Result>()->result.summary();
}

} // namespace

AppDataResetView::AppDataResetView(AppDataResetViewModel& model, Options options, QWidget* parent)
    : QScrollArea(parent), m_model(model), m_options(std::move(options))
{
    // The content follows the width of the viewport. With the horizontal scroll bar switched off,
    // rows that do not fit have to wrap.
    setWidgetResizable(true);
    setFrameShape(QFrame::NoFrame);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // Tab goes to the controls inside; a stop of its own would show nothing.
    passTabToContent(*this);
    // Callers may supply their own chooser. This default keeps to the same contract: it returns at
    // once and later calls `done`, with nothing when the user backs out.
    if (!m_options.chooseAppBundle)
        m_options.chooseAppBundle = [](QWidget* parent, std::function<void(std::optional<QUrl>)> done) {
            auto* chooser = new AppBundleChooser(parent);
            QObject::connect(chooser, &QDialog::finished, chooser, [chooser, done](int result) {
                // Read while the dialog still exists. deleteLater only schedules its deletion, so
                // it is still there when `done` runs.
                const QList<QUrl> chosen = chooser->selectedUrls();
                chooser->deleteLater();
                done(result == QDialog::Accepted && !chosen.isEmpty() ? std::optional<QUrl>(chosen.first())
                                                                      : std::nullopt);
            });
            chooser->open();
        };

    auto* content = new QWidget(this);
    m_column = new QVBoxLayout(content);
    m_column->setContentsMargins(12, 12, 12, 12);
    m_column->setSpacing(12);

    // Kept as a member because the empty state is positioned relative to it.
    m_targetContext = new TargetContext(m_model.selection(), true, m_options.makeAppPicker, content);
    m_column->addWidget(m_targetContext);
    // The empty state goes here, in place of the sections.

    m_sections = new QWidget(content);
    auto* sections = new QVBoxLayout(m_sections);
    sections->setContentsMargins(0, 0, 0, 0);
    sections->setSpacing(12);
    m_appSection = makeAppSection(m_sections);
    sections->addWidget(m_appSection);
    m_resetSection = makeResetSection(m_sections);
    sections->addWidget(m_resetSection);
    m_installationSection = makeInstallationSection(m_sections);
    sections->addWidget(m_installationSection);
    m_column->addWidget(m_sections);
    // The recovery section and the status line go here.
    makeHelp(content);
    // Takes up the spare height, so the sections stay at the top when the panel is taller than its
    // content.
    m_column->addStretch(1);
    // The scroll area takes ownership of the content. This has to come before the first render,
    // which uses widget() as the parent of the banners it creates.
    setWidget(content);

    SharedTargetSelection& selection = m_model.selection();
    connect(&selection, &SharedTargetSelection::selectedSimulatorUDIDChanged, this, &AppDataResetView::render);
    // A changed bundle identifier and changed devices have slots of their own because the model
    // may need to synchronise before the panel is drawn; the other selection signals only redraw.
    connect(&selection, &SharedTargetSelection::selectedBundleIdentifierChanged, this,
            &AppDataResetView::bundleIdentifierChanged);
    connect(&selection, &SharedTargetSelection::selectedAppChanged, this, &AppDataResetView::render);
    connect(&selection, &SharedTargetSelection::targetStatusChanged, this, &AppDataResetView::render);
    connect(&selection.simulatorDiscovery(), &SimulatorDiscoveryService::devicesChanged, this,
            &AppDataResetView::bootedDevicesChanged);
    // These signals share one signature, so a single loop can connect them all to the same slot.
    for (auto signal :
         {&Model::activityChanged, &Model::outcomeRecordChanged, &Model::recoveryChanged, &Model::chosenSourceChanged,
          &Model::reinstallFromChosenAppChanged, &Model::alsoResetPermissionsChanged})
        connect(&m_model, signal, this, &AppDataResetView::render);
    // Pending plans bypass render(): they affect only the message box, not the panel's widgets.
    connect(&m_model, &Model::pendingPlanChanged, this, &AppDataResetView::syncConfirmation);
    // The widgets have no state of their own until this first pass sets their texts, visibility
    // and enabled state.
    render();
}

QWidget* AppDataResetView::makeAppSection(QWidget* parent)
{
    auto* section = new QWidget(parent);
    section->setObjectName(QStringLiteral("appSection"));
    auto* column = new QVBoxLayout(section);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(6);
    column->addWidget(new SectionHeader(QStringLiteral("App"), QStringLiteral("Changes no data."), nullptr, section));
    // Larger text in a narrow panel takes the buttons onto a further line.
    auto* row = new WrappingRow(nullptr, 6);
    m_relaunch = smallButton(QStringLiteral("Relaunch") + QChar(0x2026), section);
    m_relaunch->setIcon(SymbolTable::icon(QStringLiteral("arrow.clockwise"), 12,
                                          palette().color(QPalette::Active, QPalette::ButtonText)));
    m_relaunch->setToolTip(QStringLiteral("Terminate the app if it is running, then launch it. Changes no data."));
    // The three buttons in this row start asynchronous work and return at once. Success or failure
    // shows up later through the model's outcome, not here.
    connect(m_relaunch, &QPushButton::clicked, this, [this] { start(m_model.relaunchApp()); });
    m_browse = smallButton(QStringLiteral("Browse Sandbox"), section);
    connect(m_browse, &QPushButton::clicked, this, [this] { start(m_model.openDataContainerInSandbox()); });
    m_reveal = smallButton(QStringLiteral("Reveal Container"), section);
    connect(m_reveal, &QPushButton::clicked, this, [this] { start(m_model.revealDataContainer()); });
    row->addWidget(m_relaunch);
    row->addWidget(m_browse);
    row->addWidget(m_reveal);
    column->addLayout(row);
    return section;
}

QWidget* AppDataResetView::makeResetSection(QWidget* parent)
{
    auto* section = new WarningBox(parent);
    section->setObjectName(QStringLiteral("resetSection"));
    section->setAccessibleName(QStringLiteral("Reset \u2014 removes app data"));
    auto* column = new QVBoxLayout(section);
    column->setContentsMargins(8, 8, 8, 8);
    column->setSpacing(8);
    // The detail given here is only a starting value; rendering swaps in the system-app notice
    // when there is one.
    m_resetHeader = new SectionHeader(QStringLiteral("Reset"), resetDetail(), nullptr, section);
    column->addWidget(m_resetHeader);

    m_sourceButton = new QToolButton(section);
    m_sourceButton->setObjectName(QStringLiteral("sourceMenu"));
    m_sourceButton->setAutoRaise(true);
    // A click anywhere on the button opens the menu; the button has no action of its own. Its
    // entries are filled in on each render.
    m_sourceButton->setPopupMode(QToolButton::InstantPopup);
    m_sourceButton->setToolButtonStyle(Qt::ToolButtonTextOnly);
    m_sourceButton->setFont(Theme::font(TextStyle::caption));
    m_sourceMenu = new QMenu(m_sourceButton);
    m_sourceButton->setMenu(m_sourceMenu);
    column->addWidget(m_sourceButton, 0, Qt::AlignLeft);

    m_resetPermissions = new QCheckBox(QStringLiteral("Also reset this app's permissions"), section);
    m_resetPermissions->setFont(Theme::font(TextStyle::caption));
    m_resetPermissions->setAccessibleName(m_resetPermissions->text());
    // Passes the user's choice to the model. The opposite direction, in renderTarget(), blocks
    // this signal.
    connect(m_resetPermissions, &QCheckBox::toggled, this, [this](bool on) { m_model.setAlsoResetPermissions(on); });
    column->addWidget(m_resetPermissions);

    // The two buttons share a container so that one tooltip covers both and one call enables or
    // disables them together.
    m_resetButtons = new QWidget(section);
    m_resetButtons->setToolTip(
        QStringLiteral("Uninstalls and reinstalls this app so its data container starts empty. Asks first."));
    auto* row = new WrappingRow(m_resetButtons, 6);
    m_reset = new QuorvelActionButton(
        QStringLiteral("Reset App Data") + QChar(0x2026), std::nullopt, QuorvelActionRole::destructive,
        [this] { m_model.requestReset(false); }, m_resetButtons);
    m_resetAndRelaunch = new QuorvelActionButton(
        QStringLiteral("Reset & Relaunch") + QChar(0x2026), std::nullopt, QuorvelActionRole::destructive,
        [this] { m_model.requestReset(true); }, m_resetButtons);
    // "&" would mark a shortcut letter in a button's text.
    m_resetAndRelaunch->setText(QStringLiteral("Reset && Relaunch") + QChar(0x2026));
    for (QuorvelActionButton* button : {m_reset, m_resetAndRelaunch}) {
        button->setFont(Theme::font(TextStyle::caption)); // the small control size
        row->addWidget(button);
    }
    column->addWidget(m_resetButtons);
    return section;
}

QWidget* AppDataResetView::makeInstallationSection(QWidget* parent)
{
    auto* section = new QWidget(parent);
    section->setObjectName(QStringLiteral("installationSection"));
    auto* column = new QVBoxLayout(section);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(6);
    auto* header = new SectionHeader(
        QStringLiteral("Installation"),
        QStringLiteral("Replaces the app bundle only. Data, Keychain, App Groups and permissions are kept."), nullptr,
        section);
    column->addWidget(header);
    m_installOver = smallButton(QStringLiteral("Install Over Existing") + QChar(0x2026), section);
    connect(m_installOver, &QPushButton::clicked, this, &AppDataResetView::installOverExisting);
    column->addWidget(m_installOver, 0, Qt::AlignLeft);
    return section;
}

void AppDataResetView::makeHelp(QWidget* parent)
{
    // Appended straight to the main column, not to the sections, so the help stays available when
    // no app is selected and the sections are hidden.
    m_helpDisclosure =
        PanelPieces::disclosure(QStringLiteral("How Reset works"), Theme::font(TextStyle::caption), parent);
    m_helpDisclosure->setObjectName(QStringLiteral("helpDisclosure"));
    m_column->addWidget(m_helpDisclosure, 0, Qt::AlignLeft);
    m_helpContent = new QWidget(parent);
    m_helpContent->setObjectName(QStringLiteral("helpContent"));
    auto* help = new QVBoxLayout(m_helpContent);
    help->setContentsMargins(0, 2, 0, 0);
    help->setSpacing(6);
    help->addWidget(helpText(
        QStringLiteral("Reset App Data is an uninstall followed by a reinstall: the Simulator has no per-app erase. "
                       "That removes the app's data container. Keychain items survive it, App Group data other apps "
                       "use is kept, and permissions are reset only if you ask. Nothing is rolled back if a step "
                       "fails."),
        m_helpContent));
    help->addWidget(
        helpText(QStringLiteral("Reset, Reinstall and Install Over are disabled for system apps."), m_helpContent));
    m_helpContent->setVisible(false);
    m_column->addWidget(m_helpContent);
    connect(m_helpDisclosure, &QToolButton::toggled, this, [this](bool open) {
        // Shown first, because hidden content takes up no room in the layout and there would be
        // nothing to scroll to.
        m_helpContent->setVisible(open);
        // Opened at the foot of the panel, the notes come into view below their title.
        if (open)
            bringIntoView(m_helpContent);
    });
}

QString AppDataResetView::sourceMenuLabel(bool reinstallFromChosenApp, const std::optional<QUrl>& chosen)
{
    // A chosen URL is ignored while the installed build is the source. Otherwise "/Apps/Demo.app/"
    // reads "Reinstall from: Demo.app", and with no URL the label falls back to "Reinstall from:
    // chosen .app".
    if (!reinstallFromChosenApp)
        return QStringLiteral("Reinstall from: installed build");
    return QStringLiteral("Reinstall from: ") + (chosen ? lastPathComponent(*chosen) : QStringLiteral("chosen .app"));
}

// MARK: rendering

void AppDataResetView::render()
{
    // The order matters: the status banner is placed after the recovery section if there is one,
    // so that section has to be up to date first.
    renderTarget();
    renderRecovery();
    renderStatus();
}

void AppDataResetView::renderTarget()
{
    const std::optional<AppDataTarget> target = m_model.currentTarget();
    // The reason is asked for only when there is no target, so a usable app never shows an issue.
    const std::optional<AppDataResetError> issue = target ? std::nullopt : m_model.targetIssue();
    // After a failed reinstall the app is gone: the offer stands in for the empty state.
    const bool showsIssue = issue && !m_model.currentRecovery();
    const QString issueText = showsIssue ? issue->message() : QString();
    // Rebuilt only when the text changes, so repeated renders leave the widget alone. The second
    // test covers an issue with an empty message, which would otherwise equal the initial empty
    // text and never be shown. When the issue goes away the text becomes empty, and the old widget
    // is discarded without a replacement.
    if (issueText != m_shownIssue || (showsIssue && !m_unavailable)) {
        PanelPieces::discard(m_unavailable);
        m_unavailable = nullptr;
        if (showsIssue) {
            m_unavailable = new EmptyStateView(EmptyStateKind::unavailable, issueText, emptyStateMessage(),
                                               std::nullopt, std::nullopt, widget());
            // One past the target context puts it right above the sections, which are hidden at
            // the same time.
            m_column->insertWidget(m_column->indexOf(m_targetContext) + 1, m_unavailable);
        }
        m_shownIssue = issueText;
    }
    m_sections->setVisible(target.has_value());

    // Two separate permissions: this one covers the actions that remove nothing, while
    // canResetTarget() governs everything that installs or uninstalls.
    const bool canStart = m_model.canStartOperation();
    for (QPushButton* button : {m_relaunch, m_browse, m_reveal})
        button->setEnabled(canStart);

    const bool canReset = m_model.canResetTarget();
    // Falls back to the standard detail when there is no notice, so that moving from a system app
    // to an ordinary one restores the text.
    if (QLabel* detail = m_resetHeader->detailLabel())
        detail->setText(m_model.systemAppNotice().value_or(resetDetail()));
    const std::optional<ChosenInstallSource>& chosen = m_model.chosenSource();
    m_sourceButton->setText(
        sourceMenuLabel(m_model.reinstallFromChosenApp(), chosen ? std::optional<QUrl>(chosen->url) : std::nullopt));
    m_sourceButton->setAccessibleName(m_sourceButton->text());
    m_sourceButton->setEnabled(canReset);
    // The menu is the button's child: disabled with it, an open one would take neither keys nor clicks.
    if (!canReset)
        m_sourceMenu->hide();
    rebuildSourceMenu();
    {
        // Without the blocker, setting the box from the model would emit toggled and write the
        // value straight back to the model in the middle of a render.
        const QSignalBlocker blocker(m_resetPermissions);
        m_resetPermissions->setChecked(m_model.alsoResetPermissions());
    }
    m_resetPermissions->setEnabled(canReset);
    m_resetButtons->setEnabled(canReset);
    m_installOver->setEnabled(canReset);
}

void AppDataResetView::rebuildSourceMenu()
{
    // Clearing deletes the actions the menu owns, and their connections go with them, so
    // rebuilding on each render does not pile up handlers.
    m_sourceMenu->clear();
    const bool fromChosen = m_model.reinstallFromChosenApp();
    const std::optional<ChosenInstallSource>& chosen = m_model.chosenSource();
    QAction* installed = m_sourceMenu->addAction(QStringLiteral("Installed build"));
    if (!fromChosen)
        PanelPieces::markChosenEntry(installed);
    connect(installed, &QAction::triggered, this, [this] { m_model.clearChosenApp(); });
    QAction* choose = nullptr;
    // Both conditions are needed: with the chosen source selected but no bundle known, the entry
    // still invites a choice. Either form opens the chooser, so picking the named entry lets the
    // user replace the bundle.
    if (fromChosen && chosen) {
        choose = PanelPieces::addNameEntry(m_sourceMenu, QStringLiteral("Chosen .app: ") + lastPathComponent(chosen->url));
        PanelPieces::markChosenEntry(choose);
    } else {
        choose = m_sourceMenu->addAction(QStringLiteral("Choose .app") + QChar(0x2026));
    }
    connect(choose, &QAction::triggered, this, &AppDataResetView::chooseSourceApp);
}

void AppDataResetView::renderRecovery()
{
    const std::optional<AppDataRecovery> recovery = m_model.currentRecovery();
    const QString message = recovery
        ? appDataAppName(recovery->plan.app) + QStringLiteral(" was removed and is not installed.")
        : QString();
    // An offer with an unchanged message keeps its widgets. That holds even if the plan behind it
    // changed, because the buttons ask the model for the current offer when clicked. A different
    // app name leads to a rebuild.
    if (!recovery || !m_recoveryBanner || m_recoveryBanner->message() != message) {
        PanelPieces::discard(m_recovery);
        m_recovery = nullptr;
        m_recoveryBanner = nullptr;
        // The buttons are children of the discarded section, so their pointers are cleared with
        // it.
        m_retry = m_chooseRetryApp = m_dismiss = nullptr;
        if (recovery) {
            auto* section = new QWidget(widget());
            section->setObjectName(QStringLiteral("recovery"));
            auto* column = new QVBoxLayout(section);
            column->setContentsMargins(0, 0, 0, 0);
            column->setSpacing(6);
            m_recoveryBanner = new StatusBanner(
                StatusBannerKind::failure, message,
                QStringLiteral("Its data was removed and the reinstall did not complete. Nothing was rolled back."),
                nullptr, section);
            column->addWidget(m_recoveryBanner);
            auto* row = new QHBoxLayout;
            row->setSpacing(6);
            m_retry = smallButton(QStringLiteral("Retry Install"), section);
            connect(m_retry, &QPushButton::clicked, this, &AppDataResetView::retryInstall);
            m_chooseRetryApp = smallButton(QStringLiteral("Choose App") + QChar(0x2026), section);
            connect(m_chooseRetryApp, &QPushButton::clicked, this, &AppDataResetView::chooseAppForRetry);
            m_dismiss = smallButton(QStringLiteral("Dismiss"), section);
            connect(m_dismiss, &QPushButton::clicked, this, &AppDataResetView::dismissRecovery);
            row->addWidget(m_retry);
            row->addWidget(m_chooseRetryApp);
            row->addWidget(m_dismiss);
            row->addStretch(1);
            column->addLayout(row);
            m_recovery = section;
            // Goes directly below the sections, and so above a status banner that is already
            // showing.
            m_column->insertWidget(m_column->indexOf(m_sections) + 1, section);
        }
    }
    // Done on each pass, not only after a rebuild, since the model can become busy while the offer
    // stays the same. Without an offer the pointers are null and skipped.
    const bool idle = !m_model.isBusy();
    for (QPushButton* button : {m_retry.data(), m_chooseRetryApp.data(), m_dismiss.data()})
        if (button)
            button->setEnabled(idle);
}

void AppDataResetView::renderStatus()
{
    std::optional<StatusBannerKind> kind;
    QString message;
    std::optional<QString> detail;
    bool hasCancel = false;
    const std::optional<AppDataActivity>& activity = m_model.activity();
    // A running activity hides the last outcome, which can appear again once the activity has
    // ended.
    if (activity) {
        kind = StatusBannerKind::progress;
        message = activity->title();
        // Only work that follows a plan gets a Cancel button. While such work cannot be cancelled
        // the button stays but is disabled, and the detail says why.
        hasCancel = activity->plan.has_value();
        if (activity->plan && !activity->canCancel)
            detail = uncancellableDetail();
    } else if (const std::optional<AppDataOutcome> outcome = m_model.currentOutcome()) {
        kind = bannerKind(*outcome);
        message = bannerMessage(*outcome);
    }
    // Compares everything the banner displays. Keeping an identical one matters because a new
    // banner is scrolled into view, and without this test each render would pull the panel away
    // from where the user had scrolled. With nothing to show the comparison fails, and the old
    // banner is discarded.
    const bool same = m_status && kind && m_status->kind() == *kind && m_status->message() == message
        && m_status->detail() == detail && (m_cancel != nullptr) == hasCancel;
    if (!same) {
        PanelPieces::discard(m_status);
        m_status = nullptr;
        m_cancel = nullptr;
        if (kind) {
            QPushButton* cancel = nullptr;
            if (hasCancel) {
                cancel = smallButton(QStringLiteral("Cancel"), nullptr);
                connect(cancel, &QPushButton::clicked, this, [this] { m_model.cancelActivity(); });
            }
            m_status = new StatusBanner(*kind, message, detail, cancel, widget());
            m_status->setObjectName(QStringLiteral("status"));
            m_cancel = cancel;
            // One past whichever of the two is lowest, which gives the order sections, recovery,
            // status.
            const int after = m_recovery ? m_column->indexOf(m_recovery) : m_column->indexOf(m_sections);
            m_column->insertWidget(after + 1, m_status);
            // Below the sections, under the fold on a small screen.
            bringIntoView(m_status);
        }
    }
    // Updated outside the rebuild, so a kept banner follows changes in whether cancelling is
    // possible.
    if (m_cancel)
        m_cancel->setEnabled(activity && activity->canCancel);
}

// MARK: confirmation

void AppDataResetView::syncConfirmation()
{
    const std::optional<AppDataResetPlan>& pending = m_model.pendingPlan();
    // Plans are compared by id. A box for the plan still pending stays open; one whose plan was
    // withdrawn or replaced is closed.
    if (m_confirmation && (!pending || pending->id != m_confirmationPlan)) {
        // Closing reports back through finished(), which then finds no plan of its own pending.
        QMessageBox* old = m_confirmation;
        // Forgotten before closing, so the finished handler does not take the old box for the
        // current one.
        m_confirmation = nullptr;
        m_confirmationPlan.reset();
        old->close();
    }
    // With an open box left after the step above, that box already belongs to this plan and a
    // second one would duplicate it.
    if (!pending || m_confirmation)
        return;
    const AppDataResetConfirmation text = AppDataResetConfirmation::make(*pending);
    auto* box = new QMessageBox(this);
    // The box is created anew for each plan and deletes itself on closing, so nothing may hold on
    // to it after finished().
    box->setAttribute(Qt::WA_DeleteOnClose);
    box->setWindowModality(Qt::WindowModal);
    box->setIcon(pending->kind == AppDataResetKind::resetAppData ? QMessageBox::Warning : QMessageBox::Question);
    box->setWindowTitle(text.title);
    box->setText(text.title);
    box->setTextFormat(Qt::PlainText);
    // Verbatim: names and paths may hold characters that would otherwise read as markup.
    box->setInformativeText(QStringLiteral("<p style=\"white-space: pre-wrap\">") + text.plainText().toHtmlEscaped()
                            + QStringLiteral("</p>"));
    // A lone "&" marks a shortcut letter, so "Reset & Relaunch" is passed as "Reset && Relaunch".
    // The replacement works in place, hence the temporary copy.
    QPushButton* confirm = box->addButton(QString(text.confirmButtonTitle).replace(u'&', QStringLiteral("&&")),
                                          pending->kind == AppDataResetKind::resetAppData ? QMessageBox::DestructiveRole
                                                                                          : QMessageBox::AcceptRole);
    QPushButton* cancel = box->addButton(QStringLiteral("Cancel"), QMessageBox::RejectRole);
    // Cancel answers both Return and Escape, so confirming takes a deliberate click or a move of
    // the focus.
    box->setDefaultButton(cancel);
    box->setEscapeButton(cancel);
    // Copied because `pending` refers to the model's own value, which may have been replaced or
    // emptied by the time the box closes.
    const QUuid planID = pending->id;
    connect(box, &QDialog::finished, this, [this, box, confirm, planID] {
        if (m_confirmation == box) {
            m_confirmation = nullptr;
            m_confirmationPlan.reset();
        }
        // However the box closed, its plan no longer waits; a plan that replaced it is left alone.
        if (!m_model.pendingPlan() || m_model.pendingPlan()->id != planID)
            return;
        // Only an explicit click on the confirm button counts as consent; any other way of closing
        // drops the plan.
        if (box->clickedButton() == confirm)
            confirmPendingPlan();
        else
            cancelPendingPlan();
    });
    // Registered before opening, so a further pendingPlanChanged for the same plan finds this box
    // and does not build another.
    m_confirmation = box;
    m_confirmationPlan = planID;
    box->open();
}

void AppDataResetView::confirmPendingPlan()
{
    // Taken as a copy, since the next line empties the model's value. The plan stops being pending
    // before it starts, so it cannot be confirmed twice.
    const std::optional<AppDataResetPlan> plan = m_model.pendingPlan();
    m_model.setPendingPlan(std::nullopt);
    if (plan)
        start(m_model.confirm(*plan));
}

void AppDataResetView::cancelPendingPlan()
{
    m_model.setPendingPlan(std::nullopt);
}

// MARK: actions

void AppDataResetView::chooseAppBundle(std::function<void(QUrl)> chosen)
{
    // The chooser answers later, when the view may already be gone. The guarded pointer is checked
    // before `chosen` runs, because the callbacks passed in capture the bare `this`. A chooser
    // that was backed out of simply ends here.
    const QPointer<AppDataResetView> self(this);
    m_options.chooseAppBundle(this, [self, chosen](std::optional<QUrl> url) {
        if (self && url)
            chosen(*url);
    });
}

void AppDataResetView::chooseSourceApp()
{
    chooseAppBundle([this](const QUrl& url) { m_model.chooseApp(url); });
}

void AppDataResetView::installOverExisting()
{
    // A bundle already chosen for the reset is used directly, with no chooser in between.
    if (const std::optional<ChosenInstallSource>& chosen = m_model.chosenSource()) {
        m_model.installOverExisting(chosen->url);
        return;
    }
    // A bundle picked here is used once, not kept as the reset's source.
    chooseAppBundle([this](const QUrl& url) { m_model.installOverExisting(url); });
}

void AppDataResetView::retryInstall()
{
    // Read at the time of the click and held as a copy, so the task's arguments do not depend on
    // the offer staying in the model. If it has gone, the click does nothing.
    if (const std::optional<AppDataRecovery> recovery = m_model.currentRecovery())
        start(m_model.retryInstall(recovery->plan, recovery->source));
}

void AppDataResetView::chooseAppForRetry()
{
    // Follows the recovery's plan but puts the bundle picked here in place of the recorded source.
    chooseAppBundle([this](const QUrl& url) {
        // The offer may have gone while the chooser was open.
        if (const std::optional<AppDataRecovery> recovery = m_model.currentRecovery())
            start(m_model.retryInstall(recovery->plan, url));
    });
}

void AppDataResetView::dismissRecovery()
{
    m_model.discardRecoveryCopy();
}

// MARK: lifecycle

void AppDataResetView::showEvent(QShowEvent* event)
{
    QScrollArea::showEvent(event);
    // Recorded as the baseline before synchronising, so a later device signal with the same booted
    // list does not synchronise again. Changes that came while the panel was hidden are picked up
    // by the call below.
    m_lastBooted = m_model.selection().simulatorDiscovery().bootedDevices();
    m_model.syncWithSelection();
    render();
}

void AppDataResetView::hideEvent(QHideEvent* event)
{
    m_model.panelDidDisappear();
    QScrollArea::hideEvent(event);
}

void AppDataResetView::bootedDevicesChanged()
{
    // The devices signal can also fire when the set of booted devices is unchanged, so the lists
    // are compared and only a real difference synchronises the model. A hidden panel leaves the
    // baseline alone, and showEvent() refreshes it.
    const QList<SimulatorDevice> booted = m_model.selection().simulatorDiscovery().bootedDevices();
    if (isVisible() && m_lastBooted != booted) {
        m_lastBooted = booted;
        m_model.syncWithSelection();
    }
    render();
}

void AppDataResetView::bundleIdentifierChanged()
{
    // A hidden panel puts off the synchronising until it is shown, but still redraws so that its
    // widgets match the new selection.
    if (isVisible())
        m_model.syncWithSelection();
    render();
}

} // namespace quorvel

#include "moc_AppDataResetView.cpp"
