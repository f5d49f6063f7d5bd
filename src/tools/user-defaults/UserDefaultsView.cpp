/*
 * Builds the preferences panel and keeps it in step with its view model. The model holds the
 * entries, load state, outcome, search text and favourites, and its change signals lead to the
 * render functions, which copy that state into the widgets. The view keeps what is open or typed:
 * the edited and expanded keys, the add form's fields and the key awaiting a delete confirmation.
 * User actions start model tasks without waiting, and their results come back through the signals
 * or a short coroutine that closes the editor or form. Showing the panel or changing its target
 * goes through followTarget, which drops the view's own state before it loads.
 */
#include "tools/user-defaults/UserDefaultsView.h"
#include "platform/ShownName.h"

#include "ui-kit/MonospacedFont.h"

#include "tools/user-defaults/SwitchToggle.h"
#include "tools/user-defaults/UserDefaultsKeyList.h"
#include "tools/user-defaults/UserDefaultsKeyListModel.h"
#include "tools/user-defaults/UserDefaultsRow.h"
#include "tools/user-defaults/UserDefaultsValueText.h"
#include "tools/user-defaults/UserDefaultsViewModel.h"

#include "ui-kit/AfterNextPaint.h"
#include "ui-kit/PanelPieces.h"
#include "ui-kit/SearchField.h"

#include "platform/BackgroundWork.h"
#include "simulator/SimulatorDiscoveryService.h"
#include "ui-kit/EditorFocus.h"
#include "ui-kit/EmptyStateView.h"
#include "ui-kit/ProgressIndicator.h"
#include "ui-kit/SecondaryIconButton.h"
#include "ui-kit/SectionHeader.h"
#include "ui-kit/StatusBanner.h"
#include "ui-kit/SymbolTable.h"
#include "ui-kit/TextRoom.h"
#include "ui-kit/Theme.h"
#include "ui-kit/PanelScrolling.h"

#include <QAction>
#include <QComboBox>
#include <QFontDatabase>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMessageBox>
#include <QProgressBar>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>

#include <tuple>

namespace quorvel {
namespace {

using Model = UserDefaultsViewModel;

// Starts a task without waiting for it; its outcome shows through the model.
template <typename Task>
void start(Task task)
{
    // A QCoro task runs at once up to its first suspension and goes on after its Task object is
    // destroyed, so letting it go out of scope here does not cancel the work.
    [[maybe_unused]] auto running = std::move(task);
}

// Whatever is neither a success nor an info counts as a failure.
StatusBannerKind bannerKind(const UserDefaultsOutcome& outcome)
{
    if (outcome.is<UserDefaultsOutcome::Success>())
        return StatusBannerKind::success;
    if (outcome.is<UserDefaultsOutcome::Info>())
        return StatusBannerKind::info;
    return StatusBannerKind::failure;
}

} // namespace

const QString UserDefaultsView::unavailableTitle =
    QStringLiteral("Choose a booted Simulator and an installed app to see its preferences.");
const QString UserDefaultsView::clearAllMessage =
    QStringLiteral("Every key is removed from the app's UserDefaults. The app may write some of them again.");
const QString UserDefaultsView::aboutEditingText = QStringLiteral(
    "Changes go through the Simulator's own defaults tool, so the app's UserDefaults sees them right away. "
    "Switches apply as soon as they're flipped; other values apply on Save. Values the app already copied into "
    "its own state update when it reads them again or relaunches. Data, arrays and dictionaries are read-only "
    "here; favorites are kept in Quorvel only.");

// Builds the widgets from top to bottom, then connects the signals, then renders once. The render
// functions use the widgets made here without checking for null, so nothing may render earlier. No
// load starts here; that waits for showEvent.
UserDefaultsView::UserDefaultsView(UserDefaultsViewModel& model, Options options, QWidget* parent)
    : QWidget(parent), m_model(model), m_options(std::move(options))
{
    setObjectName(QStringLiteral("userDefaultsView"));
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Expanding);
    m_column = new QVBoxLayout(this);
    m_column->setContentsMargins(12, 12, 12, 12);
    m_column->setSpacing(8);

    SharedTargetSelection& selection = m_model.selection();
    m_targetContext = new TargetContext(selection, true, m_options.makeAppPicker, this);
    m_column->addWidget(m_targetContext);

    // Stands in for the whole body while there is no target; render shows one or the other.
    m_unavailable = new EmptyStateView(EmptyStateKind::unavailable, unavailableTitle, std::nullopt, std::nullopt,
                                       std::nullopt, this);
    m_column->addWidget(m_unavailable);

    m_body = new QWidget(this);
    m_body->setObjectName(QStringLiteral("body"));
    m_bodyColumn = new QVBoxLayout(m_body);
    m_bodyColumn->setContentsMargins(0, 0, 0, 0);
    m_bodyColumn->setSpacing(8);
    m_bodyColumn->addWidget(makeHeader(m_body));
    m_addForm = makeAddForm(m_body);
    m_bodyColumn->addWidget(m_addForm);
    // An empty holder keeps the banner's place between the form and the content, so renderBanner
    // can replace the banner without touching the order of the body.
    m_bannerSlot = new QWidget(m_body);
    auto* bannerColumn = new QVBoxLayout(m_bannerSlot);
    bannerColumn->setContentsMargins(0, 0, 0, 0);
    m_bodyColumn->addWidget(m_bannerSlot);
    m_contentSlot = new QWidget(m_body);
    auto* contentColumn = new QVBoxLayout(m_contentSlot);
    contentColumn->setContentsMargins(0, 0, 0, 0);
    contentColumn->setSpacing(0);
    m_keyList = makeKeyList(m_contentSlot);
    contentColumn->addWidget(m_keyList, 1);
    // This stretch has to stay the last item: renderContent finds it by position and switches its
    // factor, and puts state widgets in at index 0, ahead of the list.
    contentColumn->addStretch(1);
    m_bodyColumn->addWidget(m_contentSlot, 1);
    m_bodyColumn->addWidget(makeAbout(m_body));
    m_column->addWidget(m_body, 1);
    // render addresses this item as the last one of the column, so a widget added later must go in
    // before it.
    m_column->addStretch(0); // takes the room while there is no target

    // followTarget is connected ahead of render for the same signal, and Qt calls slots in the
    // order of connection. The old target's editing state is therefore gone before the panel is
    // drawn for the new one. While the panel is hidden followTarget does nothing, but render still
    // runs.
    connect(&m_model, &Model::currentTargetChanged, this, &UserDefaultsView::followTarget);
    connect(&m_model, &Model::currentTargetChanged, this, &UserDefaultsView::render);
    connect(&m_model, &Model::loadedTargetChanged, this, &UserDefaultsView::render);
    connect(&m_model, &Model::entriesChanged, this, &UserDefaultsView::render);
    connect(&m_model, &Model::loadStateChanged, this, &UserDefaultsView::render);
    connect(&m_model, &Model::isMutatingChanged, this, &UserDefaultsView::render);
    connect(&m_model, &Model::favoritesChanged, this, &UserDefaultsView::render);
    // A new outcome redraws the banner alone; the rows do not depend on it.
    connect(&m_model, &Model::outcomeChanged, this, &UserDefaultsView::renderBanner);
    connect(&m_model, &Model::searchTextChanged, this, &UserDefaultsView::render);
    // The confirmation box follows the model's pending target, so it opens and closes through this
    // signal rather than from the menu item.
    connect(&m_model, &Model::pendingClearAllChanged, this, &UserDefaultsView::syncClearAllConfirmation);
    connect(&selection.simulatorDiscovery(), &SimulatorDiscoveryService::devicesChanged, this,
            &UserDefaultsView::bootedDevicesChanged);
    connect(&selection, &SharedTargetSelection::targetStatusChanged, this, &UserDefaultsView::render);
    connect(&selection, &SharedTargetSelection::selectedBundleIdentifierChanged, this,
            [this] { m_model.discardStalePendingClearAll(); });
    render();
}

// The child widgets are deleted later, in the QWidget destructor, when the members of this class
// are already gone. Cutting the connection here keeps the box's finished handler from running at
// that point.
UserDefaultsView::~UserDefaultsView()
{
    // A dialog that goes with the panel leaves nothing pending.
    if (m_clearConfirmation)
        m_clearConfirmation->disconnect(this);
}

// MARK: building

QWidget* UserDefaultsView::makeHeader(QWidget* parent)
{
    auto* header = new QWidget(parent);
    header->setObjectName(QStringLiteral("header"));
    auto* row = new QHBoxLayout(header);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(6);

    m_search = makeSearchField(QStringLiteral("Search keys and values"), QStringLiteral("Search preferences"), header);
    // The text is set before the connection is made, so a search already held by the model fills
    // the field without being written back.
    m_search->setText(m_model.searchText());
    connect(m_search, &QLineEdit::textChanged, this, [this](const QString& text) { m_model.setSearchText(text); });
    row->addWidget(m_search, 1);

    m_refresh = new SecondaryIconButton(
        QStringLiteral("arrow.clockwise"), QStringLiteral("Refresh \u2014 read the preferences again"),
        QuorvelActionRole::secondary, [this] { refresh(); }, header);
    row->addWidget(m_refresh);
    m_addKey = new SecondaryIconButton(
        QStringLiteral("plus"), QStringLiteral("Add key"), QuorvelActionRole::secondary, [this] { toggleAddForm(); },
        header);
    row->addWidget(m_addKey);

    auto* menu = new QMenu(header);
    m_clearAll = menu->addAction(QStringLiteral("Clear All\u2026"));
    m_clearAll->setProperty("destructive", true);
    connect(m_clearAll, &QAction::triggered, this, [this] { requestClearAll(); });
    m_more = new QToolButton(header);
    m_more->setAutoRaise(true);
    m_more->setPopupMode(QToolButton::InstantPopup);
    m_more->setToolButtonStyle(Qt::ToolButtonIconOnly);
    const int moreSymbol = Theme::roomForText(16);
    m_more->setIconSize(QSize(moreSymbol, moreSymbol));
    m_more->setIcon(SymbolTable::icon(QStringLiteral("ellipsis.circle"), moreSymbol,
                                      Theme::color(HierarchicalStyle::secondary, palette())));
    // A tool button with a menu draws a small arrow by default; this leaves the symbol alone.
    m_more->setStyleSheet(QStringLiteral("QToolButton::menu-indicator { image: none; width: 0px; }"));
    m_more->setAccessibleName(QStringLiteral("More actions"));
    m_more->setToolTip(QStringLiteral("More actions"));
    // setMenu does not take ownership; the menu is deleted with the header, its parent.
    m_more->setMenu(menu);
    // The menu's item follows the state when it opens, too.
    connect(menu, &QMenu::aboutToShow, this, &UserDefaultsView::renderHeader);
    row->addWidget(m_more);
    return header;
}

// Each input of the form writes its value to a member and calls renderAddForm, which sets the
// widgets from those members and decides again whether Add is enabled. The members are the truth,
// so resetting them and rendering is enough to clear the form.
QWidget* UserDefaultsView::makeAddForm(QWidget* parent)
{
    auto* form = new RoundedPanel(0.25, 6, parent);
    form->setObjectName(QStringLiteral("addForm"));
    auto* column = new QVBoxLayout(form);
    column->setContentsMargins(8, 8, 8, 8);
    column->setSpacing(6);
    column->addWidget(new SectionHeader(QStringLiteral("New Key"), std::nullopt, nullptr, form));

    m_newKeyField = new QLineEdit(form);
    m_newKeyField->setPlaceholderText(QStringLiteral("Key"));
    m_newKeyField->setFont(monospacedFont(12));
    m_newKeyField->setAccessibleName(QStringLiteral("New key name"));
    // textEdited reports typing only, not setText, so the field can be filled by renderAddForm
    // without coming back here.
    connect(m_newKeyField, &QLineEdit::textEdited, this, [this](const QString& text) {
        m_newKey = text;
        renderAddForm();
    });
    connect(m_newKeyField, &QLineEdit::returnPressed, this, &UserDefaultsView::pressAdd);
    column->addWidget(m_newKeyField);

    auto* valueRow = new QHBoxLayout;
    valueRow->setContentsMargins(0, 0, 0, 0);
    valueRow->setSpacing(6);
    m_kindPicker = new QComboBox(form);
    m_kindPicker->setAccessibleName(QStringLiteral("Type"));
    takeWheelOnlyWhenFocused(m_kindPicker);
    m_kindPicker->setSizeAdjustPolicy(QComboBox::AdjustToContents);
    // Items are added in the order of the array, which lets the handler below turn an item's index
    // straight into a kind. The raw value stored with each item is what renderAddForm searches
    // for.
    for (UserDefaultsEditableKind kind : allUserDefaultsEditableKinds)
        m_kindPicker->addItem(title(kind), rawValue(kind));
    connect(m_kindPicker, &QComboBox::activated, this, [this](int index) {
        m_newKind = allUserDefaultsEditableKinds[std::size_t(index)];
        renderAddForm();
    });
    valueRow->addWidget(m_kindPicker);
    m_newBoolSwitch = new SwitchToggle(SwitchToggle::Size::small, form);
    m_newBoolSwitch->setAccessibleName(QStringLiteral("Value"));
    // toggled fires for setChecked as well, so renderAddForm can be entered again from within
    // itself. That ends after one round: m_newBool then equals the switch, and the comparison
    // there skips the second setChecked.
    connect(m_newBoolSwitch, &QAbstractButton::toggled, this, [this](bool on) {
        m_newBool = on;
        renderAddForm();
    });
    valueRow->addWidget(m_newBoolSwitch);
    m_newValueField = new QLineEdit(form);
    m_newValueField->setFont(monospacedFont(12));
    m_newValueField->setAccessibleName(QStringLiteral("New value"));
    connect(m_newValueField, &QLineEdit::textEdited, this, [this](const QString& text) {
        m_newText = text;
        renderAddForm();
    });
    // Return in either field goes straight to pressAdd, whether or not the Add button is enabled,
    // so pressAdd makes its own check.
    connect(m_newValueField, &QLineEdit::returnPressed, this, &UserDefaultsView::pressAdd);
    valueRow->addWidget(m_newValueField, 1);
    valueRow->addStretch(0);
    column->addLayout(valueRow);

    auto* buttons = new QHBoxLayout;
    buttons->setContentsMargins(0, 0, 0, 0);
    m_addCancel = new QPushButton(QStringLiteral("Cancel"), form);
    m_addCancel->setFlat(true);
    m_addCancel->setFont(Theme::font(TextStyle::caption));
    m_addCancel->setAccessibleName(QStringLiteral("Cancel"));
    connect(m_addCancel, &QPushButton::clicked, this, &UserDefaultsView::cancelAddForm);
    buttons->addWidget(m_addCancel);
    buttons->addStretch(1);
    m_addButton = new QPushButton(QStringLiteral("Add"), form);
    m_addButton->setFont(Theme::font(TextStyle::caption));
    m_addButton->setAccessibleName(QStringLiteral("Add"));
    m_addButton->setDefault(true);
    connect(m_addButton, &QPushButton::clicked, this, &UserDefaultsView::pressAdd);
    buttons->addWidget(m_addButton);
    column->addLayout(buttons);

    m_validation = PanelPieces::text(QString(), Theme::font(TextStyle::caption2),
                                     Theme::color(NamedColor::orange, palette()), true, form);
    m_validation->setObjectName(QStringLiteral("validation"));
    column->addWidget(m_validation);
    // Escape anywhere in the form cancels it, as its Cancel does, rather than closing the panel.
    EditorFocus::key(form, QKeySequence(Qt::Key_Escape), [this] { m_addCancel->click(); });
    return form;
}

// Puts the count and the progress sign above the list. The list model and the list view both
// belong to the returned widget and are deleted with it.
QWidget* UserDefaultsView::makeKeyList(QWidget* parent)
{
    auto* list = new QWidget(parent);
    list->setObjectName(QStringLiteral("keyList"));
    auto* column = new QVBoxLayout(list);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(4);

    auto* countRow = new QHBoxLayout;
    countRow->setContentsMargins(0, 0, 0, 0);
    countRow->setSpacing(4);
    m_countLabel = PanelPieces::text(QString(), Theme::font(TextStyle::caption2),
                                     Theme::color(HierarchicalStyle::tertiary, palette()), false, list);
    m_countLabel->setObjectName(QStringLiteral("count"));
    m_countLabel->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    countRow->addWidget(m_countLabel);
    m_countProgress = new ProgressIndicator(list);
    countRow->addWidget(m_countProgress);
    countRow->addStretch(1);
    column->addLayout(countRow);

    m_keyRowsModel = new UserDefaultsKeyListModel(list);
    // A long domain's rows outlive the panel while its entries stay: the next opening lists them
    // without making them again.
    m_keyRowsModel->setKeeper([model = QPointer<UserDefaultsViewModel>(&m_model)](std::shared_ptr<void> rows) {
        // The rows can be handed over while things are being torn down, so the view model is held
        // through a guarded pointer. With it gone there is nobody to keep the rows, and they are
        // released through BackgroundWork.
        if (model)
            model->keepForView(std::move(rows));
        else
            BackgroundWork::letGo(std::move(rows));
    });
    m_keyRows = new UserDefaultsKeyList(*this, *m_keyRowsModel, list);
    column->addWidget(m_keyRows, 1);
    return list;
}

QWidget* UserDefaultsView::makeAbout(QWidget* parent)
{
    auto* about = new QWidget(parent);
    about->setObjectName(QStringLiteral("about"));
    auto* column = new QVBoxLayout(about);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    m_aboutDisclosure =
        PanelPieces::disclosure(QStringLiteral("About Editing"), Theme::font(TextStyle::caption2), about);
    m_aboutDisclosure->setObjectName(QStringLiteral("aboutDisclosure"));
    column->addWidget(m_aboutDisclosure, 0, Qt::AlignLeft);
    m_aboutContent = PanelPieces::text(aboutEditingText, Theme::font(TextStyle::caption2),
                                       PanelPieces::secondary(about), true, about);
    m_aboutContent->setObjectName(QStringLiteral("aboutContent"));
    m_aboutContent->setContentsMargins(0, 2, 0, 0);
    // Starts closed, matching the unpressed disclosure button; the toggled signal keeps the two
    // together from then on.
    m_aboutContent->setVisible(false);
    column->addWidget(m_aboutContent);
    connect(m_aboutDisclosure, &QToolButton::toggled, this, [this](bool open) { m_aboutContent->setVisible(open); });
    return about;
}

// MARK: texts

QString UserDefaultsView::countText(qsizetype total, qsizetype shown)
{
    // The qualified name is needed because this member hides the free function of the same name.
    // With 120 keys and 3 shown the result is "3 of 120 keys"; with all shown it is "120 keys".
    const QString all = quorvel::countText(total, QStringLiteral("key"), QStringLiteral("keys"));
    return shown == total ? all : QString::number(shown) + QStringLiteral(" of ") + all;
}

// Names the app and simulator of the target passed in, which for the confirmation is the pending
// target and not necessarily the one now selected.
QString UserDefaultsView::clearAllTitle(const std::optional<UserDefaultsTarget>& target)
{
    if (!target)
        return QStringLiteral("Clear all preferences?");
    return QStringLiteral("Clear all of ") + shownName(target->appName) + QStringLiteral("'s preferences on ")
        + shownName(target->simulatorName) + u'?';
}

// Without a key the title reads "Delete key?".
QString UserDefaultsView::deleteTitle(const std::optional<QString>& key)
{
    return QStringLiteral("Delete ") + key.value_or(QStringLiteral("key")) + u'?';
}

QString UserDefaultsView::noMatchTitle(const QString& searchText)
{
    return QStringLiteral("No keys match \u201C") + searchText + QStringLiteral("\u201D.");
}

QString UserDefaultsView::noPreferencesTitle(const std::optional<UserDefaultsTarget>& target)
{
    return (target ? shownName(target->appName) : QStringLiteral("This app"))
        + QStringLiteral(" has no preferences yet.");
}

// MARK: state

std::expected<StructuredValue, UserDefaultsError> UserDefaultsView::candidateValue() const
{
    // A Boolean comes from the switch and cannot fail; text left over from another kind is
    // ignored.
    if (m_newKind == UserDefaultsEditableKind::boolean)
        return StructuredValue::boolean(m_newBool);
    return parse(m_newKind, m_newText);
}

// Decides both whether the Add button is enabled and whether pressAdd goes ahead. The value is
// parsed anew on each call, so the answer always fits the current kind and text.
bool UserDefaultsView::canAdd() const
{
    return !m_newKey.isEmpty() && m_model.canChange() && candidateValue().has_value();
}

// MARK: rendering

void UserDefaultsView::render()
{
    const bool hasTarget = m_model.currentTarget().has_value();
    // Why there is no target: the device list that cannot be read, else the usual hint.
    const QString unavailable = m_model.selection().targetProblem().value_or(unavailableTitle);
    // A different text is shown by a new widget put in at the old one's position, which leaves the
    // stretch as the last item of the column.
    if (m_unavailable->title() != unavailable) {
        auto* replacement = new EmptyStateView(EmptyStateKind::unavailable, unavailable, std::nullopt, std::nullopt,
                                               std::nullopt, this);
        m_column->insertWidget(m_column->indexOf(m_unavailable), replacement);
        PanelPieces::discard(m_unavailable);
        m_unavailable = replacement;
    }
    m_unavailable->setVisible(!hasTarget);
    m_body->setVisible(hasTarget);
    // Without a target the stretch takes the spare height and holds the hint at the top; with one
    // the body gets it all.
    m_column->setStretch(m_column->count() - 1, hasTarget ? 0 : 1);
    renderHeader();
    renderAddForm();
    renderBanner();
    renderContent();
}

void UserDefaultsView::renderHeader()
{
    // Setting the text moves the cursor to the end, so it is done only when the model differs from
    // the field. While the user types the two agree and the cursor stays put.
    if (m_search->text() != m_model.searchText())
        m_search->setText(m_model.searchText());
    // A refresh is refused while a read or a change is running. It stays possible after a failed
    // read, which is how the user tries again.
    m_refresh->setEnabled(!m_model.loadState().is<UserDefaultsLoadState::Loading>() && !m_model.isMutating());
    m_addKey->setEnabled(m_model.canChange());
    m_clearAll->setEnabled(m_model.canChange() && !m_model.entries().empty());
}

void UserDefaultsView::renderAddForm()
{
    m_addForm->setVisible(m_isAdding);
    if (m_newKeyField->text() != m_newKey)
        m_newKeyField->setText(m_newKey);
    // Setting the index from code does not emit activated, so the handler of the picker is not
    // called.
    m_kindPicker->setCurrentIndex(m_kindPicker->findData(rawValue(m_newKind)));
    const bool isBool = m_newKind == UserDefaultsEditableKind::boolean;
    m_newBoolSwitch->setVisible(isBool);
    if (m_newBoolSwitch->isChecked() != m_newBool)
        m_newBoolSwitch->setChecked(m_newBool);
    m_newValueField->setVisible(!isBool);
    m_newValueField->setPlaceholderText(placeholder(m_newKind).value_or(QString()));
    if (m_newValueField->text() != m_newText)
        m_newValueField->setText(m_newText);
    // Also covers a change in the model: when a change starts or the target goes stale, canChange
    // turns the button off while the typed values stay.
    m_addButton->setEnabled(canAdd());
    // The message shows once something is typed.
    const auto candidate = candidateValue();
    // An empty field gives no message even when it does not parse; the button is simply disabled.
    // The flag also guards the next line, since error() may be read only when there is no value.
    const bool showsMessage = !isBool && !m_newText.isEmpty() && !candidate;
    m_validation->setText(showsMessage ? candidate.error().message() : QString());
    m_validation->setVisible(showsMessage);
}

void UserDefaultsView::renderBanner()
{
    const std::optional<UserDefaultsOutcome>& outcome = m_model.outcome();
    // An unchanged banner is left alone, so repeated renders do not replace its Dismiss button
    // under the pointer or the keyboard focus.
    if (m_banner && outcome && m_banner->kind() == bannerKind(*outcome) && m_banner->message() == outcome->message())
        return;
    PanelPieces::discard(m_banner);
    // Cleared at once, so that the comparison above cannot read a discarded banner on the next
    // call.
    m_banner = nullptr;
    if (!outcome) {
        // A hidden slot also takes no spacing in the body column.
        m_bannerSlot->setVisible(false);
        return;
    }
    // Dismiss clears the outcome in the model rather than hiding the banner, so a later render
    // does not bring it back.
    auto* dismiss = new SecondaryIconButton(QStringLiteral("xmark"), QStringLiteral("Dismiss"),
                                            QuorvelActionRole::secondary, [this] { m_model.setOutcome(std::nullopt); });
    m_banner = new StatusBanner(bannerKind(*outcome), outcome->message(), std::nullopt, dismiss, m_bannerSlot);
    m_banner->setObjectName(QStringLiteral("outcome"));
    m_bannerSlot->layout()->addWidget(m_banner);
    m_bannerSlot->setVisible(true);
}

void UserDefaultsView::renderContent()
{
    const UserDefaultsLoadState& state = m_model.loadState();
    // Picks one content state in order of precedence. A failure wins even when entries are still
    // held. A read in progress shows its own message only when there are no entries; otherwise the
    // current list stays up during a refresh. The "no preferences" case is thus reached only once
    // loading is done, and a state that is none of these three shows nothing.
    const bool hasEntries = !m_model.entries().empty();
    Content content = Content::nothing;
    QString key;
    if (const auto* failed = state.as<UserDefaultsLoadState::Failed>()) {
        content = Content::failed;
        key = failed->error.message();
    } else if (state.is<UserDefaultsLoadState::Loading>() && !hasEntries) {
        content = Content::reading;
    } else if (state.is<UserDefaultsLoadState::Loading>() || state.is<UserDefaultsLoadState::Loaded>()) {
        if (!hasEntries) {
            content = Content::noPreferences;
            key = noPreferencesTitle(m_model.loadedTarget());
        } else if (!m_model.hasMatches()) {
            content = Content::noMatch;
            key = noMatchTitle(m_model.searchText());
        } else {
            content = Content::list;
        }
    }

    // The key is the text shown, so a new error message or search text rebuilds the widget while
    // an identical state keeps it, along with any focus on its button.
    if (content != m_content || key != m_contentKey) {
        PanelPieces::discard(m_contentState);
        m_contentState = nullptr;
        auto* column = static_cast<QVBoxLayout*>(m_contentSlot->layout());
        QWidget* shown = nullptr;
        switch (content) {
        case Content::nothing:
        case Content::list:
            break;
        case Content::reading:
            shown = new StatusBanner(StatusBannerKind::progress, QStringLiteral("Reading preferences\u2026"),
                                     std::nullopt, nullptr, m_contentSlot);
            break;
        case Content::noPreferences:
            shown =
                new EmptyStateView(EmptyStateKind::empty, key, std::nullopt, std::nullopt, std::nullopt, m_contentSlot);
            break;
        case Content::noMatch:
            shown = new EmptyStateView(EmptyStateKind::empty, key, std::nullopt, QStringLiteral("magnifyingglass"),
                                       std::nullopt, m_contentSlot);
            break;
        case Content::failed:
            shown = new EmptyStateView(EmptyStateKind::error, key, std::nullopt, std::nullopt,
                                       EmptyStateAction{QStringLiteral("Try Again"),
                                                        [this] {
                                                            refresh();
                                                        }},
                                       m_contentSlot);
            break;
        }
        if (shown) {
            shown->setObjectName(QStringLiteral("contentState"));
            // Goes in front of the list and the stretch, so the stretch remains last for the line
            // that sets its factor.
            column->insertWidget(0, shown);
            m_contentState = shown;
        }
        m_content = content;
        m_contentKey = key;
    }
    // While another state is shown, the list is hidden but keeps its last rows, and m_rowsInput
    // still describes them. When the list comes back, renderRows compares against that and may
    // find nothing to do.
    m_keyList->setVisible(content == Content::list);
    // The list takes the room; any other content hangs from the top.
    auto* column = static_cast<QVBoxLayout*>(m_contentSlot->layout());
    column->setStretch(column->count() - 1, content == Content::list ? 0 : 1);
    if (content == Content::list)
        renderRows();
}

void UserDefaultsView::renderRows()
{
    // Shown beside the count, because a refresh or a change leaves the list in place and would
    // otherwise have no sign of its own.
    m_countProgress->setVisible(m_model.loadState().is<UserDefaultsLoadState::Loading>() || m_model.isMutating());
    // A long domain's rows are first listed a turn of the event loop after the panel next paints
    // (its first paint, when it opens on a domain already read): listing tens of thousands of rows
    // in the turn that makes the panel, or in the one that paints it, would hold the opening up.
    if (!m_rowsInput && m_firstListing != FirstListing::done && m_model.entries().size() >= deferredListingFrom) {
        // Marking the listing as queued keeps the renders that happen in the meantime from queuing
        // it again. Once a listing has been made, m_rowsInput is set and this delay no longer
        // applies.
        if (m_firstListing == FirstListing::notYet) {
            m_firstListing = FirstListing::queued;
            afterNextPaint(*this, [this] {
                m_firstListing = FirstListing::done;
                // Calls renderContent and not renderRows, as the state may have changed by then,
                // for example to a failed read or a search without matches.
                renderContent();
            });
        }
        return;
    }
    const bool canChange = m_model.canChange();
    // Filtering and sorting a long domain is the costly part of a render: it is done again only
    // when something the rows show has changed.
    RowsInput input{
        .entriesGeneration = m_model.entriesGeneration(),
        .searchText = m_model.searchText(),
        .favorites = m_model.favorites(),
        .canChange = canChange,
        .editingKey = m_editingKey,
        .expandedKey = m_expandedKey,
        .editText = m_editingKey ? m_editText : QString(),
        .editGeneration = m_editGeneration,
    };
    // A full match means the rows already show this state. The typed text and the edit generation
    // are part of the comparison, so typing in an editor or starting another edit does not match.
    if (m_rowsInput == input) {
        m_countLabel->setText(countText(qsizetype(m_model.entries().size()), m_keyRowsModel->rowCount()));
        m_keyRows->syncOpenRows();
        return;
    }
    // A running change or an editor opening changes no row's place: the sorted list is kept.
    const bool sameOrder = m_rowsInput && m_rowsInput->entriesGeneration == input.entriesGeneration
        && m_rowsInput->searchText == input.searchText && m_rowsInput->favorites == input.favorites;
    // Replaced only after sameOrder has been worked out, which needs the previous input.
    m_rowsInput = std::move(input);
    // What a row shows besides its entry.
    const auto setFlags = [&](UserDefaultsRowState& state) {
        // The value's kind is looked up only for the edited or expanded key, which spares that
        // work for all the other rows of a long domain.
        const bool named = m_editingKey == state.entry.key || m_expandedKey == state.entry.key;
        const std::optional<UserDefaultsEditableKind> kind =
            named ? editableKind(state.entry.value) : std::optional<UserDefaultsEditableKind>();
        // Decided from the value as it is now: if a reload turned the edited value into a Boolean
        // or a container, the row no longer counts as being edited.
        state.isEditing = m_editingKey == state.entry.key && kind && *kind != UserDefaultsEditableKind::boolean;
        state.isExpanded = m_expandedKey == state.entry.key && !kind;
        state.canChange = canChange;
        // Only the row being edited carries the editor's text.
        state.editText = state.isEditing ? m_editText : QString();
        // The other rows get 0, so starting a new edit does not mark them as changed.
        state.editGeneration = state.isEditing ? m_editGeneration : 0;
    };
    if (sameOrder) {
        // The rows stay, each in its place: only what they show besides their entries changes.
        const auto flags = [](const UserDefaultsRowState& state) {
            return std::make_tuple(state.isEditing, state.isExpanded, state.canChange, state.editText,
                                   state.editGeneration);
        };
        // Tells the list model which rows changed. Moving the editor from one key to another, with
        // canChange unchanged, reports exactly those two rows.
        m_keyRowsModel->updateStates([&](UserDefaultsRowState& state) {
            const auto before = flags(state);
            setFlags(state);
            return flags(state) != before;
        });
        m_countLabel->setText(countText(qsizetype(m_model.entries().size()), m_keyRowsModel->rowCount()));
        m_keyRows->syncOpenRows();
        return;
    }
    // The rows of the domain are made once per read; a search or a new favourite only lists others.
    // A closed panel's rows of the same read serve this one.
    if (std::shared_ptr<void> kept = m_model.takeKeptForView())
        m_keyRowsModel->takeRows(m_model.entriesGeneration(), std::move(kept), m_model.entries().size());
    std::vector<int> shown = m_model.filteredIndices();
    // The size is read before the vector is moved into the list model below.
    m_countLabel->setText(countText(qsizetype(m_model.entries().size()), qsizetype(shown.size())));
    const QSet<QString>& favorites = m_model.favorites();
    m_keyRowsModel->setRows(m_model.entriesGeneration(), m_model.entries(), m_model.valueTexts(), std::move(shown),
                            [&](UserDefaultsRowState& state) {
                                // The check for an empty set spares hashing each key when there
                                // are no favourites.
                                state.isFavorite = !favorites.isEmpty() && favorites.contains(state.entry.key);
                                setFlags(state);
                            });
    m_keyRows->syncOpenRows();
}

QStringList UserDefaultsView::shownKeys() const
{
    return m_keyRowsModel->keys();
}

UserDefaultsRow* UserDefaultsView::openRow(const QString& key) const
{
    return m_keyRows->openRow(key);
}

// MARK: target

void UserDefaultsView::showEvent(QShowEvent* event)
{
    // Qt marks the widget visible before it sends this event, so the visibility check in
    // followTarget passes. Since the tracked target has been cleared, showing the panel again also
    // closes an open editor, the expanded row and the add form, and reads the preferences anew.
    QWidget::showEvent(event);
    m_lastBooted = m_model.selection().simulatorDiscovery().bootedDevices();
    m_model.discardStalePendingClearAll();
    // Every appearance runs the target task again.
    m_trackedTarget.reset();
    followTarget();
}

void UserDefaultsView::followTarget()
{
    // A hidden panel does not load; showEvent catches up with whatever target is current by then.
    if (!isVisible())
        return;
    const std::optional<UserDefaultsTarget> target = m_model.currentTarget();
    // The signal can come for an unchanged target; returning here keeps an open editor and avoids
    // a second read.
    if (m_trackedTarget && *m_trackedTarget == target)
        return;
    m_trackedTarget = target;
    m_editingKey.reset();
    m_expandedKey.reset();
    m_isAdding = false;
    // A delete asked for under the old target is not this target's to confirm.
    m_pendingDeleteKey.reset();
    // With no key pending this closes an open delete box. Its finished handler then finds that the
    // destructive button was not clicked and deletes nothing.
    syncDeleteConfirmation();
    render();
    // Comes last because the task runs at once up to its first suspension; any render it causes
    // should already find the old state dropped.
    start(m_model.load());
}

void UserDefaultsView::bootedDevicesChanged()
{
    // devicesChanged can come without a change in the booted ones, so the list is compared with
    // the last one seen. When none has been recorded yet, the first call only records it; after
    // that a real difference lets the model drop a pending Clear All that no longer fits.
    const QList<SimulatorDevice> booted = m_model.selection().simulatorDiscovery().bootedDevices();
    if (m_lastBooted && booted == *m_lastBooted)
        return;
    const bool first = !m_lastBooted;
    m_lastBooted = booted;
    if (!first)
        m_model.discardStalePendingClearAll();
}

// MARK: panel actions

void UserDefaultsView::refresh()
{
    // Unlike a change of target, this leaves the edited key and its typed text in place while the
    // entries are read again.
    start(m_model.load());
}

// The fields are cleared on closing as well as on opening. cancelAddForm and a successful add
// leave the typed values behind, but the next opening through here starts blank, with the string
// kind.
void UserDefaultsView::toggleAddForm()
{
    m_isAdding = !m_isAdding;
    m_newKey.clear();
    m_newText.clear();
    m_newBool = false;
    m_newKind = UserDefaultsEditableKind::string;
    renderAddForm();
    // The field takes the focus only after renderAddForm has made the form visible.
    if (m_isAdding)
        m_newKeyField->setFocus();
}

void UserDefaultsView::cancelAddForm()
{
    // The keyboard goes back to the button that opened the form, not on to the next control.
    const bool held = EditorFocus::holds(m_addForm);
    m_isAdding = false;
    // The focus is moved before renderAddForm hides the form, because Qt passes the focus along
    // the tab order when the widget holding it is hidden.
    if (held)
        m_addKey->setFocus(Qt::OtherFocusReason);
    renderAddForm();
}

void UserDefaultsView::pressAdd()
{
    // Needed besides the disabled button, since Return in the fields arrives here directly.
    if (!canAdd())
        return;
    const auto candidate = candidateValue();
    if (!candidate)
        return;
    const QPointer<UserDefaultsView> self(this);
    // The coroutine takes what it needs as parameters, which are copied into its frame. Captures
    // would live in the lambda object, which is gone once pressAdd returns while the task may
    // still be waiting.
    auto adding = [](QPointer<UserDefaultsView> view, QString key,
                     QCoro::Task<UserDefaultsOutcome> task) -> QCoro::Task<void> {
        const UserDefaultsOutcome outcome = co_await task;
        // The panel may have been closed during the wait, hence the guarded pointer. After a
        // failure the form stays open with what was typed, and the banner tells the outcome.
        if (view && !outcome.isFailure()) {
            // The form goes: the keyboard that was in it goes to the key it added.
            const bool held = EditorFocus::holds(view->m_addForm);
            // Whether the form held the keyboard is asked before it is hidden, as the answer would
            // be lost afterwards.
            view->m_isAdding = false;
            view->renderAddForm();
            if (held)
                view->focusKey(key);
        }
    };
    // The key is copied into the coroutine, so the row to focus is the one that was added even if
    // the field has changed since.
    start(adding(self, m_newKey, m_model.add(m_newKey, *candidate)));
}

void UserDefaultsView::focusKey(const QString& key)
{
    // The key may have no row, for example when the current search does not match it; the focus is
    // then left where it is.
    const QModelIndex row = m_keyRows ? m_keyRows->rows().indexOf(key) : QModelIndex();
    if (!row.isValid() || !m_keyRows->isVisible())
        return;
    m_keyRows->setCurrentIndex(row);
    m_keyRows->scrollTo(row);
    m_keyRows->setFocus(Qt::OtherFocusReason);
}

void UserDefaultsView::requestClearAll()
{
    m_model.requestClearAll();
}

void UserDefaultsView::syncClearAllConfirmation()
{
    const std::optional<UserDefaultsTarget>& pending = m_model.pendingClearAll();
    // The box mirrors the model's pending target: none closes it, one opens it, and a box already
    // open is kept as it is.
    if (!pending) {
        if (m_clearConfirmation)
            m_clearConfirmation->close();
        return;
    }
    if (m_clearConfirmation)
        return;
    // The confirmation acts on the target it names, whatever closes first.
    const UserDefaultsTarget target = *pending;
    auto* box = new QMessageBox(this);
    box->setAttribute(Qt::WA_DeleteOnClose);
    box->setWindowModality(Qt::WindowModal);
    box->setIcon(QMessageBox::Warning);
    box->setWindowTitle(clearAllTitle(target));
    box->setText(clearAllTitle(target));
    box->setInformativeText(clearAllMessage);
    QPushButton* clear = box->addButton(QStringLiteral("Clear All Preferences"), QMessageBox::DestructiveRole);
    QPushButton* cancel = box->addButton(QStringLiteral("Cancel"), QMessageBox::RejectRole);
    // Cancel is both the default and the Escape button, so neither a stray Return nor Escape
    // clears anything.
    box->setDefaultButton(cancel);
    box->setEscapeButton(cancel);
    // Any way out other than the destructive button, including a close from code, withdraws the
    // request in the model. Confirming passes the captured target, so the action applies to the
    // app and simulator named in the title even if the selection has moved on.
    connect(box, &QDialog::finished, this, [this, box, clear, target] {
        if (box->clickedButton() == clear)
            start(m_model.confirmClearAll(target));
        else
            m_model.setPendingClearAll(std::nullopt);
    });
    m_clearConfirmation = box;
    // open returns at once instead of running a nested event loop as exec would; the answer
    // arrives through finished.
    box->open();
}

// Works like the Clear All box, except that the pending key is held by the view, so callers have
// to call this after changing it.
void UserDefaultsView::syncDeleteConfirmation()
{
    if (!m_pendingDeleteKey) {
        if (m_deleteConfirmation)
            m_deleteConfirmation->close();
        return;
    }
    if (m_deleteConfirmation)
        return;
    // A copy is needed: the handler below resets m_pendingDeleteKey before it uses the key.
    const QString key = *m_pendingDeleteKey;
    auto* box = new QMessageBox(this);
    box->setAttribute(Qt::WA_DeleteOnClose);
    box->setWindowModality(Qt::WindowModal);
    box->setIcon(QMessageBox::Warning);
    box->setWindowTitle(deleteTitle(key));
    box->setText(deleteTitle(key));
    QPushButton* remove = box->addButton(QStringLiteral("Delete Key"), QMessageBox::DestructiveRole);
    QPushButton* cancel = box->addButton(QStringLiteral("Cancel"), QMessageBox::RejectRole);
    box->setDefaultButton(cancel);
    box->setEscapeButton(cancel);
    connect(box, &QDialog::finished, this, [this, box, remove, key] {
        // Reset for every answer, so that the next request, even for the same key, opens a new
        // box.
        m_pendingDeleteKey.reset();
        if (box->clickedButton() == remove)
            start(m_model.deleteKey(key));
    });
    m_deleteConfirmation = box;
    box->open();
}

// MARK: row actions

void UserDefaultsView::clickRow(const UserDefaultsEntry& entry)
{
    // The kind decides what a click does: a Boolean has its switch and ignores the click, a
    // read-only value opens or closes its contents, and any other value opens the editor.
    const std::optional<UserDefaultsEditableKind> kind = editableKind(entry.value);
    if (kind == UserDefaultsEditableKind::boolean)
        return;
    if (!kind) {
        // One key at most is expanded, so opening another closes the first. The edited key is
        // separate, so an editor can be open at the same time.
        if (m_expandedKey == entry.key)
            m_expandedKey.reset();
        else
            m_expandedKey = entry.key;
        renderRows();
        return;
    }
    beginEditing(entry);
}

void UserDefaultsView::beginEditing(const UserDefaultsEntry& entry)
{
    // Opening an editor is refused while the model cannot change values; an editor already open is
    // not affected by this.
    if (!m_model.canChange())
        return;
    const std::optional<QString> text = editableText(entry.value);
    if (!text)
        return;
    m_editText = *text;
    m_editingKey = entry.key;
    // The new number makes an editor that is already open on this key refill itself, so choosing
    // Edit Value again brings back the stored value in place of the typed one.
    ++m_editGeneration;
    renderRows();
}

void UserDefaultsView::setEditText(const QString& text)
{
    // Does not render, since the editor already shows the text. Keeping it here means that a later
    // render hands the row what was typed, not the stored value; the generation is unchanged, so
    // the open editor is not refilled.
    m_editText = text;
}

void UserDefaultsView::cancelEditing()
{
    // The typed text may stay in m_editText: it is ignored without an edited key, and beginEditing
    // overwrites it.
    m_editingKey.reset();
    renderRows();
}

void UserDefaultsView::saveEdit(const QString& key, const StructuredValue& value)
{
    const QPointer<UserDefaultsView> self(this);
    auto saving = [](QPointer<UserDefaultsView> view, QString key,
                     QCoro::Task<UserDefaultsOutcome> task) -> QCoro::Task<void> {
        const UserDefaultsOutcome outcome = co_await task;
        // The editor stays open until the result is known and remains so after a failure, with the
        // typed text intact. It is closed only if it still belongs to the saved key, as the user
        // may have cancelled or moved to another target during the wait.
        if (view && !outcome.isFailure() && view->m_editingKey == key) {
            view->m_editingKey.reset();
            view->renderRows();
        }
    };
    start(saving(self, key, m_model.setValue(value, key)));
}

void UserDefaultsView::flipSwitch(const QString& key)
{
    // Sets nothing in the view itself; the row follows the model's entries when they change.
    start(m_model.toggleBool(key));
}

void UserDefaultsView::toggleFavorite(const QString& key)
{
    // Uses the target the rows were read from, not the one now selected, because the two can
    // differ while a new target loads. The favourite is filed under the bundle identifier alone,
    // without the simulator.
    const std::optional<UserDefaultsTarget>& target = m_model.loadedTarget();
    if (!target)
        return;
    // The changed set reaches the list through favoritesChanged; it differs from the last rendered
    // one, so renderRows lists and sorts the rows again.
    m_model.setFavorites(m_model.favoritesStore().toggle(key, target->bundleIdentifier));
}

void UserDefaultsView::requestDelete(const QString& key)
{
    m_pendingDeleteKey = key;
    syncDeleteConfirmation();
}

// Returns null for a key that is not listed, which the caller has to check. The labels and enabled
// items show the row's state at the moment the menu is made and do not follow later changes.
QMenu* UserDefaultsView::makeRowMenu(const QString& key, QWidget* parent)
{
    const QModelIndex index = m_keyRowsModel->indexOf(key);
    if (!index.isValid())
        return nullptr;
    const UserDefaultsRowState& state = m_keyRowsModel->state(index.row());
    auto* menu = new QMenu(parent ? parent : this);
    // The state is a reference into the list model, whose rows may be replaced while the menu is
    // open. The actions therefore capture a copy of the entry.
    const UserDefaultsEntry entry = state.entry;
    UserDefaultsViewModel& model = m_model;
    QAction* copyKey = menu->addAction(QStringLiteral("Copy Key"));
    connect(copyKey, &QAction::triggered, this, [&model, entry] { model.copyKey(entry.key); });
    QAction* copyValue = menu->addAction(QStringLiteral("Copy Value"));
    connect(copyValue, &QAction::triggered, this, [&model, entry] { model.copyValue(entry.key, entry.value); });
    const std::optional<UserDefaultsEditableKind> kind = editableKind(entry.value);
    // A Boolean is changed by its switch and a read-only value not at all, so neither gets this
    // item.
    if (kind && *kind != UserDefaultsEditableKind::boolean) {
        QAction* edit = menu->addAction(QStringLiteral("Edit Value"));
        edit->setEnabled(state.canChange);
        // beginEditing checks again whether changes are possible, as that may have changed since
        // the menu was made.
        connect(edit, &QAction::triggered, this, [this, entry] { beginEditing(entry); });
    }
    QAction* favorite = menu->addAction(state.isFavorite ? QStringLiteral("Remove from Favorites")
                                                         : QStringLiteral("Add to Favorites"));
    connect(favorite, &QAction::triggered, this, [this, entry] { toggleFavorite(entry.key); });
    menu->addSeparator();
    QAction* remove = menu->addAction(QStringLiteral("Delete Key\u2026"));
    remove->setProperty("destructive", true);
    remove->setEnabled(state.canChange);
    // Opens the confirmation first; the key is deleted only from there.
    connect(remove, &QAction::triggered, this, [this, entry] { requestDelete(entry.key); });
    return menu;
}

} // namespace quorvel

#include "moc_UserDefaultsView.cpp"
