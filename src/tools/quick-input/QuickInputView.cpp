/*
 * Shows one of three contents in a scrolling panel: the editor while a draft is open, the empty
 * state without profiles, the profile view otherwise. Signals of the model, the simulator
 * selection and device discovery lead to render(), which reads the state afresh, picks the content
 * and usually rebuilds it; an open editor is updated in place. The controls act on the model and
 * wait for its signals instead of changing the view themselves. Two things are kept here because
 * the model does not hold them: which secrets are revealed and whether deletion is being
 * confirmed. The rest of the work in render() is keeping the keyboard focus across a rebuild.
 */
#include "tools/quick-input/QuickInputView.h"

#include "ui-kit/PanelPieces.h"
#include "ui-kit/ProgressIndicator.h"

#include "tools/quick-input/QuickInputFieldRow.h"
#include "tools/quick-input/QuickInputPieces.h"
#include "tools/quick-input/QuickInputProfileEditor.h"
#include "tools/quick-input/QuickInputViewModel.h"

#include "selection/SimulatorPicker.h"
#include "simulator/SimulatorDiscoveryService.h"
#include "ui-kit/EditorFocus.h"
#include "ui-kit/PanelScrolling.h"
#include "ui-kit/QuorvelActionButton.h"
#include "ui-kit/SymbolTable.h"
#include "ui-kit/Theme.h"
#include "ui-kit/WrappingLabel.h"

#include <QAction>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QLabel>
#include <QMenu>
#include <QMessageBox>
#include <QProgressBar>
#include <QPushButton>
#include <QScrollArea>
#include <QToolButton>
#include <QVBoxLayout>

namespace quorvel {
namespace {

namespace P = QuickInputPieces;
using Outcome = QuickInputOutcome;

// Starts a task without waiting for it; its outcome shows through the model.
template <typename Task>
void start(Task task)
{
    [[maybe_unused]] auto running = std::move(task);
}

QVBoxLayout* column(QWidget* owner, int spacing)
{
    // Giving the owner to the constructor installs the layout on it. The margins are zero because
    // the scrolled content around it has its own.
    auto* layout = new QVBoxLayout(owner);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(spacing);
    return layout;
}

const QString howItWorks = QStringLiteral(
    "Copy writes the value directly to the selected Simulator's clipboard, not your computer's, and reports success only "
    "after reading it back to confirm the Simulator accepted it. Then paste it into the field in the Simulator \u2014 "
    "for example, tap the field and choose Paste. Quorvel can't type into apps or fill forms \u2014 no supported API "
    "allows that without extra permissions. If Device Hub's shared clipboard is on, Device Hub may also mirror the "
    "value to your computer. If a Simulator doesn't accept the direct write, Quorvel automatically retries once through "
    "your computer's clipboard, checks the value arrived, then removes it from your computer's clipboard \u2014 unless you've "
    "copied something else meanwhile.");

// A borderless menu button whose text shortens with an ellipsis where its row has not the room,
// the whole text then in its tool tip: a long profile name never widens the panel.
class ElidingMenuButton : public QToolButton {
public:
    using QToolButton::QToolButton;

    void setWholeText(const QString& text)
    {
        // Kept apart from text(), which may hold a shortened and escaped form. Sizes and the tool
        // tip are worked out from this one.
        m_whole = text;
        // Whole until laid out: the width it gets then decides.
        setText(QString(text).replace(u'&', QStringLiteral("&&")));
        setToolTip(QString());
        // Before the button is shown its width means nothing yet; the resize that comes with
        // layout calls fit() then. Once visible, a new text of the same width might bring no
        // resize, so it is fitted at once.
        if (testAttribute(Qt::WA_WState_Visible))
            fit();
    }

    // Asks for the room of the whole text even while a shortened one is drawn. Based on the drawn
    // text, a button once shortened would ask for the small width and not grow back.
    QSize sizeHint() const override { return withTextWidth(textWidth(m_whole)); }
    QSize minimumSizeHint() const override
    {
        // A name narrower than the ellipsis, or an empty one, keeps its own smaller width as the
        // minimum.
        return withTextWidth(std::min(textWidth(m_whole), textWidth(QStringLiteral("\u2026"))));
    }

protected:
    void resizeEvent(QResizeEvent* event) override
    {
        QToolButton::resizeEvent(event);
        // Runs after the base class has handled the event, so width() and the text agree from the
        // first paint at the new size.
        fit();
    }

private:
    int textWidth(const QString& text) const { return fontMetrics().horizontalAdvance(text); }
    // Qt's own hint for the shown text, with the text's width replaced.
    QSize withTextWidth(int width) const
    {
        // Qt's hint covers icon, padding and the drawn text; swapping the text's share leaves the
        // rest as the style wants it. With a hint of 120, drawn text of 80 and a wanted width of
        // 200, the result is 120 + 200 - 80 = 240.
        QSize hint = QToolButton::sizeHint();
        hint.rwidth() += width - textWidth(shown());
        return hint;
    }
    // The text as drawn: an "&" stands for itself, not for a shortcut.
    QString shown() const { return QString(text()).replace(QStringLiteral("&&"), QStringLiteral("&")); }
    void fit()
    {
        // What is left for text once icon and padding are taken off. With a hint of 120 for a
        // drawn text of 80, these need 40, so a button 160 wide has room for 120 and a name of 200
        // is shortened. In a very narrow button the result can be negative, which is why it is
        // raised to 0 before eliding.
        const int room = width() - (QToolButton::sizeHint().width() - textWidth(shown()));
        // Measured as the hint measures it: a text that fits whole by that count shows whole.
        const QString elided = textWidth(m_whole) <= room
            ? m_whole
            : fontMetrics().elidedText(m_whole, Qt::ElideRight, std::max(room, 0));
        // Escaped after shortening, so the cut cannot fall between the two halves of a doubled
        // "&". "Q&A" is set as "Q&&A" and drawn as "Q&A".
        const QString escaped = QString(elided).replace(u'&', QStringLiteral("&&"));
        // setText() asks for a new layout, which may resize the button and call fit() again;
        // leaving an equal text alone ends that round.
        if (text() != escaped)
            setText(escaped);
        const QString tip = elided == m_whole ? QString() : m_whole;
        if (toolTip() != tip)
            setToolTip(tip);
    }

    QString m_whole;
};

} // namespace

QuickInputView::QuickInputView(QuickInputViewModel& model, QWidget* parent) : QWidget(parent), m_model(model)
{
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Expanding);
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    auto* scroll = new QScrollArea(this);
    // The content follows the width of the viewport. As there is no horizontal scroll bar,
    // whatever is put in it has to wrap or shorten.
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    // Tab goes to the controls inside; a stop of its own would show nothing.
    passTabToContent(*scroll);
    scroll->viewport()->setAutoFillBackground(false);
    outer->addWidget(scroll);

    auto* content = new QWidget(scroll);
    content->setAutoFillBackground(false);
    auto* layout = new QVBoxLayout(content);
    layout->setContentsMargins(12, 12, 12, 12);
    layout->setSpacing(10);
    SharedTargetSelection& selection = m_model.sharedSelection();
    m_simulatorPicker = new SimulatorPicker(selection, content);
    layout->addWidget(m_simulatorPicker);
    layout->addWidget(PanelPieces::hairline(content));
    m_profilesNotice = PanelPieces::text(QString(), Theme::font(TextStyle::caption),
                                         Theme::color(NamedColor::orange, palette()), true, content,
                                         PanelPieces::OneLine::shrinks);
    m_profilesNotice->setObjectName(QStringLiteral("setAsideNotice"));
    layout->addWidget(m_profilesNotice);
    // Stands outside render(), so the notice has its own signal and survives the exchange of the
    // content below it. Called once by hand for the state the model already has.
    const auto showNotice = [this] {
        m_profilesNotice->setText(m_model.profilesNotice());
        m_profilesNotice->setAccessibleName(m_model.profilesNotice());
        m_profilesNotice->setVisible(!m_model.profilesNotice().isEmpty());
    };
    showNotice();
    connect(&m_model, &QuickInputViewModel::profilesNoticeChanged, this, showNotice);
    // The single place where render() puts the current content. The stretch after it takes the
    // spare height, so short content stays at the top.
    m_slot = new QVBoxLayout;
    m_slot->setContentsMargins(0, 0, 0, 0);
    layout->addLayout(m_slot);
    layout->addStretch(1);
    scroll->setWidget(content);

    // One braced list can hold these signals because they share a signature. Several may fire for
    // one action, so render() has to bear being called repeatedly with the same state.
    for (auto signal : {&QuickInputViewModel::profilesChanged, &QuickInputViewModel::selectedProfileIDChanged,
                        &QuickInputViewModel::outcomeChanged, &QuickInputViewModel::copyingFieldIDChanged,
                        &QuickInputViewModel::isClearingChanged, &QuickInputViewModel::draftChanged,
                        &QuickInputViewModel::isSavingDraftChanged, &QuickInputViewModel::sessionFieldIDsChanged,
                        &QuickInputViewModel::hasPendingCopyChanged, &QuickInputViewModel::pendingCopyIsSecretChanged})
        connect(&m_model, signal, this, &QuickInputView::render);
    connect(this, &QuickInputView::revealedChanged, this, &QuickInputView::render);
    // Copy follows whether the selected simulator is among the booted ones.
    connect(&selection, &SharedTargetSelection::selectedSimulatorUDIDChanged, this, &QuickInputView::render);
    connect(&selection.simulatorDiscovery(), &SimulatorDiscoveryService::devicesChanged, this, [this] {
        render();
        bootedDevicesChanged();
    });
    // The starting point for bootedDevicesChanged(), so that a first report with the same booted
    // devices does not count as a change.
    m_lastBooted = selection.simulatorDiscovery().bootedDevices();
    render();
}

QuickInputView::~QuickInputView() = default;

// MARK: accessors

QWidget* QuickInputView::emptyState() const
{
    // This and the accessors below check the content on show first, so a caller gets null, or an
    // empty value, for a control of another content.
    return m_contentKind == Content::empty ? m_content.data() : nullptr;
}

QPushButton* QuickInputView::emptyStateNewProfileButton() const
{
    return m_contentKind == Content::empty ? m_newProfile : nullptr;
}

QToolButton* QuickInputView::profileMenuButton() const
{
    return m_contentKind == Content::profile ? m_profileMenuButton : nullptr;
}

QMenu* QuickInputView::profileMenu() const
{
    return m_contentKind == Content::profile ? m_profileMenu : nullptr;
}

QPushButton* QuickInputView::editButton() const
{
    return m_contentKind == Content::profile ? m_edit : nullptr;
}

QToolButton* QuickInputView::deleteButton() const
{
    return m_contentKind == Content::profile ? m_delete : nullptr;
}

QLabel* QuickInputView::fieldsMessage() const
{
    // Also null while the selected profile has fields, since rows then stand in its place.
    return m_contentKind == Content::profile ? m_fieldsMessage : nullptr;
}

QList<QuickInputFieldRow*> QuickInputView::fieldRows() const
{
    return m_contentKind == Content::profile ? m_fieldRows : QList<QuickInputFieldRow*>();
}

QLabel* QuickInputView::outcomeLabel() const
{
    // Also null without an outcome, as the line is built only when there is one.
    return m_contentKind == Content::profile ? m_outcomeLabel : nullptr;
}

QString QuickInputView::outcomeSymbol() const
{
    return m_contentKind == Content::profile ? m_outcomeSymbol : QString();
}

QToolButton* QuickInputView::dismissButton() const
{
    return m_contentKind == Content::profile ? m_dismiss : nullptr;
}

QPushButton* QuickInputView::clearButton() const
{
    return m_contentKind == Content::profile ? m_clear : nullptr;
}

QProgressBar* QuickInputView::clearProgress() const
{
    // Also null unless a clear was running when the view was last built.
    return m_contentKind == Content::profile ? m_clearProgress : nullptr;
}

QuickInputProfileEditor* QuickInputView::editor() const
{
    return m_contentKind == Content::editor ? m_editor.data() : nullptr;
}

// MARK: view state

void QuickInputView::toggleRevealed(const QUuid& fieldID)
{
    // remove() tells whether the id was in the set: if it was, it is now hidden again, otherwise
    // it is added.
    if (!m_revealed.remove(fieldID))
        m_revealed.insert(fieldID);
    emit revealedChanged();
}

void QuickInputView::setConfirmDelete(bool show)
{
    // An unchanged flag does nothing, so a second click on Delete does not ask again.
    if (m_confirmDelete == show)
        return;
    m_confirmDelete = show;
    renderConfirmation();
}

QString QuickInputView::rowText(const QUuid& fieldID, RowText which) const
{
    const std::optional<QuickInputDraft>& draft = m_model.draft();
    const QuickInputDraft::Row* row = draft ? draft->row(fieldID) : nullptr;
    // No draft, or a row that has gone, gives an empty text.
    if (!row)
        return {};
    return which == RowText::label ? row->field.label() : row->value;
}

void QuickInputView::setRowText(const QUuid& fieldID, RowText which, const QString& text)
{
    // Looked up again at the moment of writing: a row removed meanwhile takes nothing.
    std::optional<QuickInputDraft> draft = m_model.draft();
    QuickInputDraft::Row* row = draft ? draft->row(fieldID) : nullptr;
    if (!row)
        return;
    if (which == RowText::label)
        row->field = row->field.withEditedLabel(text);
    else
        row->value = text;
    // The model's change signal leads back to render() and from there to the row's showTexts(),
    // which finds the typed text already in the field and leaves the cursor alone.
    m_model.setDraft(std::move(draft));
}

// MARK: rendering

void QuickInputView::render()
{
    const bool hasDraft = m_model.draft().has_value();
    // A closed editor forgets what it showed in clear.
    if (m_hadDraft && !hasDraft)
        m_revealed.clear();
    // Updated after the comparison above, which needs the value from the previous render().
    m_hadDraft = hasDraft;

    // A draft comes before everything else, so the editor shows even when there are no profiles
    // yet.
    const Content kind = hasDraft ? Content::editor : m_model.profiles().isEmpty() ? Content::empty : Content::profile;
    // Each keystroke in the editor changes the draft and ends up here. Building a new editor would
    // take the focus and cursor from the field being typed in, so the existing one is updated
    // instead.
    if (kind == Content::editor && m_contentKind == Content::editor && m_editor) {
        m_editor->render();
        return;
    }
    // The empty state shows nothing that depends on the model, so the one on show stays right and
    // keeps its focus.
    if (kind == Content::empty && m_contentKind == Content::empty && m_content)
        return;

    // The keyboard in content that goes stays in the view: an editor takes it on its name, and the
    // content after an editor on its first control.
    const bool hadKeyboard = EditorFocus::holds(m_content) || m_deletingByKeyboard;
    // Read before m_contentKind is overwritten below. With hadKeyboard it decides where the focus
    // goes: after an editor to Edit if that opened it, else to the profile menu, and to New
    // Profile when no profiles are left. A plain rebuild of the profile view moves nothing by
    // hand.
    const bool editorClosed = m_contentKind == Content::editor;
    // Edit that opened the editor by keyboard has the keyboard back once it closes.
    if (kind == Content::editor)
        m_editorFromEdit = m_edit && window()->focusWidget() == m_edit;
    // The questions about focus above must come before this, as they look at the widgets that go
    // here. The pointers below lead into the same content and are cleared with it; the builders
    // set again just those they create, so the others stay null.
    PanelPieces::discard(m_content);
    m_newProfile = nullptr;
    m_profileMenuButton = nullptr;
    m_profileMenu = nullptr;
    m_edit = nullptr;
    m_delete = nullptr;
    m_fieldsMessage = nullptr;
    m_fieldRows.clear();
    m_outcomeLabel = nullptr;
    m_outcomeSymbol.clear();
    m_dismiss = nullptr;
    m_clear = nullptr;
    m_clearProgress = nullptr;

    m_contentKind = kind;
    switch (kind) {
    case Content::editor: {
        // The constructor already renders the draft, so the editor is complete when it enters the
        // layout.
        auto* editor = new QuickInputProfileEditor(m_model, *this, this);
        m_editor = editor;
        m_content = editor;
        break;
    }
    case Content::empty:
        m_content = makeEmptyState();
        break;
    default:
        m_content = makeProfileView();
        break;
    }
    // Added before the focus is moved, so the control that receives it is already part of the
    // panel.
    m_slot->addWidget(m_content);
    // The last profile deleted by keyboard leaves it on the empty state's New Profile too, not on
    // whatever stood nearest the profile's Delete.
    if (kind == Content::editor)
        EditorFocus::enter(m_editor->nameField());
    else if (hadKeyboard && (editorClosed || kind == Content::empty))
        EditorFocus::enter(kind == Content::empty            ? static_cast<QWidget*>(m_newProfile)
                           : m_editorFromEdit && m_edit ? static_cast<QWidget*>(m_edit)
                                                        : m_profileMenuButton);
}

// Sets m_newProfile, which render() relies on when it gives the keyboard to the empty state.
QWidget* QuickInputView::makeEmptyState()
{
    auto* state = new QWidget(this);
    QVBoxLayout* layout = column(state, 8);
    QLabel* title = PanelPieces::text(QStringLiteral("No Quick Input profiles"), Theme::font(TextStyle::headline),
                                      Theme::color(HierarchicalStyle::primary, palette()), false, state,
                                      PanelPieces::OneLine::natural);
    layout->addWidget(title);
    layout->addWidget(
        PanelPieces::text(QStringLiteral("A profile holds the test values you enter again and again \u2014 email, "
                                         "username, password, phone, a one-time code. Passwords are kept in your "
                                         "keyring."),
                          Theme::font(TextStyle::caption), Theme::color(HierarchicalStyle::secondary, palette()), true,
                          state, PanelPieces::OneLine::natural));
    auto* newProfile = new QuorvelActionButton(
        QStringLiteral("New Profile"), std::nullopt, QuorvelActionRole::primary, [this] { m_model.createProfile(); },
        state);
    newProfile->setAccessibleName(QStringLiteral("New Profile"));
    m_newProfile = newProfile;
    layout->addWidget(newProfile, 0, Qt::AlignLeft);
    layout->addWidget(makeNote(state));
    return state;
}

// Built from the model's state at this moment and not updated later: a change of selection,
// copying, outcome or target brings a whole new view through render().
QWidget* QuickInputView::makeProfileView()
{
    auto* view = new QWidget(this);
    QVBoxLayout* layout = column(view, 4);
    layout->addWidget(makeProfileRow(view));

    // Points into the model, so it is used during the build and not captured by any handler.
    const QuickInputProfile* profile = m_model.selectedProfile();
    const QColor secondary = Theme::color(HierarchicalStyle::secondary, palette());
    // Three cases: no profile chosen, a profile without fields, and a profile with rows. The first
    // two set m_fieldsMessage and leave m_fieldRows empty; the third does the opposite.
    if (!profile) {
        m_fieldsMessage =
            PanelPieces::text(QStringLiteral("No Quick Input profile selected"), Theme::font(TextStyle::caption),
                              secondary, false, view, PanelPieces::OneLine::natural);
        layout->addWidget(m_fieldsMessage);
    } else if (profile->fields.isEmpty()) {
        m_fieldsMessage =
            PanelPieces::text(QStringLiteral("This profile has no fields \u2014 choose Edit to add some."),
                              Theme::font(TextStyle::caption), secondary, true, view, PanelPieces::OneLine::natural);
        layout->addWidget(m_fieldsMessage);
    } else {
        // The same for all rows, so it is asked once. It stays current because changes of the
        // selected simulator and of the devices also call render().
        const bool hasTarget = m_model.targetSimulator().has_value();
        for (const QuickInputField& field : profile->fields) {
            // No display value means nothing to copy, so Copy is off for that field. A busy model
            // or a missing target turns it off for all rows, while isCopying marks only the row
            // whose copy is running. The handler takes its own copy of the field, as the model's
            // list may have changed by the time of the click.
            const std::optional<QString> shown = m_model.displayValue(field);
            auto* row = new QuickInputFieldRow(
                field,
                {.displayValue = shown,
                 .isCopying = m_model.copyingFieldID() == field.id(),
                 .canCopy = shown.has_value() && !m_model.isBusy() && hasTarget},
                [this, field] { start(m_model.copy(field)); }, view);
            m_fieldRows << row;
            layout->addWidget(row);
        }
    }
    // makeOutcomeLine() reads the outcome without checking it, so this condition must stay in
    // front of it.
    if (m_model.outcome())
        layout->addWidget(makeOutcomeLine(view));
    // The row stays away until there is a copy to clear, so m_clear is null without one.
    if (m_model.hasPendingCopy())
        layout->addWidget(makeClearRow(view));
    layout->addWidget(PanelPieces::hairline(view));
    layout->addWidget(makeNote(view));
    return view;
}

QWidget* QuickInputView::makeProfileRow(QWidget* parent)
{
    auto* row = new QWidget(parent);
    auto* layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 0, 0, 0);
    const QuickInputProfile* selected = m_model.selectedProfile();

    // The local pointer keeps the derived type, which setWholeText() needs; the member knows it as
    // a plain tool button.
    auto* profileButton = new ElidingMenuButton(row);
    m_profileMenuButton = profileButton;
    m_profileMenuButton->setAutoRaise(true); // borderless
    m_profileMenuButton->setPopupMode(QToolButton::InstantPopup);
    m_profileMenuButton->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    m_profileMenuButton->setIcon(SymbolTable::icon(QStringLiteral("person.text.rectangle"), 14,
                                                   Theme::color(HierarchicalStyle::primary, palette())));
    m_profileMenuButton->setProperty("symbolName", QStringLiteral("person.text.rectangle"));
    // A tool button has a fixed width by default. Preferred lets the row press it down towards
    // minimumSizeHint(), and the resize then shortens the name.
    m_profileMenuButton->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    profileButton->setWholeText(selected ? selected->name : QStringLiteral("Choose a Profile"));
    m_profileMenuButton->setAccessibleName(QStringLiteral("Quick Input profile"));
    // The profile it shows, as the pickers give their choice.
    m_profileMenuButton->setAccessibleDescription(selected ? selected->name : QStringLiteral("Choose a Profile"));
    m_profileMenu = new QMenu(m_profileMenuButton);
    for (const QuickInputProfile& profile : m_model.profiles()) {
        QAction* item = PanelPieces::addNameEntry(m_profileMenu, profile.name);
        if (profile.id == m_model.selectedProfileID())
            PanelPieces::markChosenEntry(item);
        // The id is copied because the loop's profile is a reference into the model's list.
        connect(item, &QAction::triggered, this, [this, id = profile.id] { m_model.selectProfile(id); });
    }
    m_profileMenu->addSeparator();
    QAction* create = m_profileMenu->addAction(QStringLiteral("New Profile"));
    connect(create, &QAction::triggered, this, [this] { m_model.createProfile(); });
    m_profileMenuButton->setMenu(m_profileMenu);
    // The stretch gives the button's cell the spare width, pushing Edit and Delete to the right
    // edge; the left alignment keeps the button itself no wider than its hint.
    layout->addWidget(m_profileMenuButton, 1, Qt::AlignLeft | Qt::AlignVCenter);

    // Edit and Delete act on the selected profile, so both wait for a selection and for the model
    // to be idle.
    const bool canAct = selected && !m_model.isBusy();
    m_edit = P::smallButton(QStringLiteral("Edit"), row);
    m_edit->setEnabled(canAct);
    connect(m_edit, &QPushButton::clicked, this, [this] { m_model.editSelectedProfile(); });
    layout->addWidget(m_edit, 0, Qt::AlignVCenter);
    m_delete =
        PanelPieces::symbolButton(QStringLiteral("trash"), 14, Theme::color(HierarchicalStyle::secondary, palette()),
                                  QStringLiteral("Delete profile"), row, QStringLiteral("Delete this profile"));
    m_delete->setEnabled(canAct);
    // Only asks the question. The profile is deleted in the handler of the box, in
    // renderConfirmation().
    connect(m_delete, &QToolButton::clicked, this, [this] { setConfirmDelete(true); });
    layout->addWidget(m_delete, 0, Qt::AlignVCenter);
    return row;
}

// Needs an outcome to be present. Sets m_outcomeSymbol, m_outcomeLabel and m_dismiss for the
// accessors.
QWidget* QuickInputView::makeOutcomeLine(QWidget* parent)
{
    const Outcome& outcome = *m_model.outcome();
    QString symbol;
    QColor color;
    // A copied secret gets the lock and orange, any other copy the clipboard and green. A finished
    // or skipped clear is neutral. Whatever matches none of these is shown as a warning, so a new
    // kind of outcome appears as one until it has its own branch.
    if (const auto* copied = outcome.as<Outcome::Copied>()) {
        symbol = copied->isSecret ? QStringLiteral("lock.doc") : QStringLiteral("doc.on.clipboard");
        color = Theme::color(copied->isSecret ? NamedColor::orange : NamedColor::green, palette());
    } else if (outcome.is<Outcome::Cleared>()) {
        symbol = QStringLiteral("checkmark.circle");
        color = Theme::color(NamedColor::secondary, palette());
    } else if (outcome.is<Outcome::ClearSkipped>()) {
        symbol = QStringLiteral("info.circle");
        color = Theme::color(NamedColor::secondary, palette());
    } else {
        symbol = QStringLiteral("exclamationmark.triangle.fill");
        color = Theme::color(NamedColor::orange, palette());
    }
    m_outcomeSymbol = symbol;

    auto* line = new QWidget(parent);
    auto* layout = new QHBoxLayout(line);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(4);
    QLabel* mark = SymbolTable::makeLabel(symbol, 12, color, line);
    mark->setProperty("symbolName", symbol);
    layout->addWidget(mark, 0, Qt::AlignTop);
    // The message names the device: a name in one piece breaks where it reaches the panel's edge
    // rather than widening the panel's content past it.
    m_outcomeLabel = new WrappingLabel(outcome.message(), line);
    m_outcomeLabel->setFont(Theme::font(TextStyle::caption));
    PanelPieces::setTextColor(m_outcomeLabel, color);
    m_outcomeLabel->setAccessibleName(outcome.message());
    layout->addWidget(m_outcomeLabel, 1, Qt::AlignTop);
    m_dismiss =
        PanelPieces::symbolButton(QStringLiteral("xmark"), 10, Theme::color(HierarchicalStyle::secondary, palette()),
                                  QStringLiteral("Dismiss"), line);
    // Takes back the outcome in the model; the render() that follows builds the view without this
    // line.
    connect(m_dismiss, &QToolButton::clicked, this, [this] { m_model.setOutcome(std::nullopt); });
    layout->addWidget(m_dismiss, 0, Qt::AlignTop);
    return line;
}

QWidget* QuickInputView::makeClearRow(QWidget* parent)
{
    auto* row = new QWidget(parent);
    auto* layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(6);
    // The indicator exists only during a clear. Its end is reported by isClearingChanged, and the
    // rebuilt row leaves it out.
    if (m_model.isClearing()) {
        m_clearProgress = new ProgressIndicator(row);
        layout->addWidget(m_clearProgress, 0, Qt::AlignVCenter);
    }
    m_clear = P::smallButton(m_model.pendingCopyIsSecret() ? QStringLiteral("Clear Secret from Simulator Clipboard")
                                                           : QStringLiteral("Clear Simulator Clipboard"),
                             row);
    m_clear->setToolTip(
        QStringLiteral("Empties the Simulator's clipboard \u2014 only if it still holds what Quorvel copied"));
    // Off during any running work, not just during a clear, so a copy and a clear are not started
    // from here side by side.
    m_clear->setEnabled(!m_model.isBusy());
    connect(m_clear, &QPushButton::clicked, this, [this] { start(m_model.clearSimulatorClipboard()); });
    layout->addWidget(m_clear, 0, Qt::AlignVCenter);
    layout->addStretch(1);
    return row;
}

// Shared by the empty state and the profile view, so the explanation is there before the first
// profile exists.
QWidget* QuickInputView::makeNote(QWidget* parent)
{
    auto* note = new QWidget(parent);
    QVBoxLayout* layout = column(note, 4);
    layout->addWidget(PanelPieces::text(QStringLiteral("How it works"), Theme::font(TextStyle::caption),
                                        Theme::color(HierarchicalStyle::secondary, palette()), false, note,
                                        PanelPieces::OneLine::natural));
    layout->addWidget(PanelPieces::text(howItWorks, Theme::font(TextStyle::caption2),
                                        Theme::color(HierarchicalStyle::tertiary, palette()), true, note,
                                        PanelPieces::OneLine::natural));
    return note;
}

// Brings the message box in line with m_confirmDelete: closes it when the flag is down, opens one
// when it is up and none is open.
void QuickInputView::renderConfirmation()
{
    if (!m_confirmDelete) {
        if (QMessageBox* box = m_confirmation) {
            // Cleared before close(), which makes the box emit finished. The handler below then
            // sees a box that is no longer current and leaves the flag alone. Both call
            // deleteLater(), which is harmless: the object is still deleted once.
            m_confirmation = nullptr;
            box->close();
            box->deleteLater();
        }
        return;
    }
    if (m_confirmation)
        return;
    const QuickInputProfile* selected = m_model.selectedProfile();
    auto* box = new QMessageBox(this);
    box->setIcon(QMessageBox::Warning);
    // A selected profile "Work" gives "Delete Work?"; without a selection it reads "Delete
    // profile?".
    const QString title =
        QStringLiteral("Delete ") + (selected ? selected->name : QStringLiteral("profile")) + QStringLiteral("?");
    box->setWindowTitle(title);
    box->setText(title);
    box->setInformativeText(QStringLiteral("Its saved secrets are removed from the keyring."));
    QPushButton* remove = box->addButton(QStringLiteral("Delete Profile"), QMessageBox::DestructiveRole);
    // Both the default and the escape button, so neither Return nor Escape deletes anything by
    // itself.
    QPushButton* cancel = box->addButton(QStringLiteral("Cancel"), QMessageBox::RejectRole);
    // The panel style draws it red, readable on every face it takes.
    box->setDefaultButton(cancel);
    box->setEscapeButton(cancel);
    box->setWindowModality(Qt::WindowModal);
    // A click counts only for the box that is still current and only on Delete Profile; Cancel
    // needs no work here, because finished tidies up after either button.
    connect(box, &QMessageBox::buttonClicked, this, [this, box, remove](QAbstractButton* clicked) {
        if (m_confirmation != box || clicked != remove)
            return;
        // The profile selected at that moment; none: nothing.
        if (const std::optional<QUuid> id = m_model.selectedProfileID()) {
            // The box has the keyboard while the profile goes; the panel's is with its Delete.
            const QWidget* focus = window()->focusWidget();
            // focusWidget() of the panel's window remembers its focus while the box is the active
            // window. The flag carries this to render(), which treats it like focus held by the
            // content. It is up just for the length of the call, so renders after that go by the
            // real focus.
            m_deletingByKeyboard = m_content && focus && m_content->isAncestorOf(focus);
            start(m_model.deleteProfile(*id));
            m_deletingByKeyboard = false;
        }
    });
    // Closed in any way, the flag goes down.
    connect(box, &QDialog::finished, this, [this, box] {
        // Not deleted at once, because the box is still in the middle of emitting this signal.
        box->deleteLater();
        if (m_confirmation != box)
            return;
        m_confirmation = nullptr;
        // Lowered directly, since setConfirmDelete() would go on to renderConfirmation() and there
        // is no box left to close.
        m_confirmDelete = false;
    });
    // Set before open(), so the handlers recognise the box from its first signal. open() returns
    // at once and the answer comes through them.
    m_confirmation = box;
    box->open();
}

// MARK: the target simulator

void QuickInputView::bootedDevicesChanged()
{
    const QList<SimulatorDevice> booted = m_model.sharedSelection().simulatorDiscovery().bootedDevices();
    // Device reports that leave the booted list as it was stop here, so they do not disturb the
    // selection.
    if (booted == m_lastBooted)
        return;
    // Remembered even while the panel is hidden. If a simulator boots then, the selection is left
    // alone for now and reconciled by showEvent() when the panel appears.
    m_lastBooted = booted;
    if (isVisible())
        m_model.sharedSelection().reconcileSimulatorSelection();
}

void QuickInputView::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    m_lastBooted = m_model.sharedSelection().simulatorDiscovery().bootedDevices();
    // Done on each showing without comparing lists, because changes that came while the panel was
    // hidden were recorded but not acted on.
    m_model.sharedSelection().reconcileSimulatorSelection();
}

} // namespace quorvel

#include "moc_QuickInputView.cpp"
