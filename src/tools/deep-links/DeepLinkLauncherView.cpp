/*
 * Builds and runs the panel in which a URL is typed, opened in the selected simulator and picked
 * again from recents or favorites. Controls call the model, and the model's signals call the
 * render functions, which redraw their part of the panel from the model's current state. The
 * constructor builds the lasting widgets once; scheme content, result line and list rows are
 * thrown away and made anew. showEvent starts the scheme read and the clock for relative times,
 * and hideEvent stops both. Dialogs open without blocking, and their member pointers are set only
 * while they are the current ones.
 */
#include "tools/deep-links/DeepLinkLauncherView.h"
#include "platform/ShownName.h"

#include "ui-kit/PanelPieces.h"
#include "ui-kit/ProgressIndicator.h"

#include "tools/deep-links/DeepLinkFavoriteRow.h"
#include "tools/deep-links/DeepLinkLauncherViewModel.h"
#include "tools/deep-links/DeepLinkPieces.h"
#include "tools/deep-links/DeepLinkRecentRow.h"
#include "tools/deep-links/FavoriteEditSheet.h"

#include "selection/AppPicker.h"
#include "ui-kit/ElidedLabel.h"

#include "platform/MacPasteboardAccessing.h"
#include "platform/UserDefaults.h"
#include "selection/SimulatorPicker.h"
#include "simulator/SimulatorDiscoveryService.h"
#include "ui-kit/PanelScrolling.h"
#include "ui-kit/QuorvelActionButton.h"
#include "ui-kit/SymbolTable.h"
#include "ui-kit/Theme.h"

#include <QAction>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMessageBox>
#include <QProgressBar>
#include <QPushButton>
#include <QScrollArea>
#include <QShortcut>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

namespace quorvel {
namespace {

namespace P = DeepLinkPieces;

const QString middleDot = QStringLiteral(" \u00B7 ");
// The recent rows' "5 min. ago" moves on while the panel shows.
constexpr int relativeTimeRefreshMs = 30 * 1000;

// Starts a task without waiting for it; its outcome shows through the model.
template <typename Task>
void start(Task task)
{
    // The local is destroyed at the return, so this relies on a task running on without its
    // handle, as QCoro tasks do.
    [[maybe_unused]] auto running = std::move(task);
}

// The colour is worked out from the palette at the time of the call; a widget coloured with it
// does not follow a later palette change by itself.
QColor secondary(const QWidget* widget)
{
    return Theme::color(HierarchicalStyle::secondary, widget->palette());
}

// A column that holds one section: its items 4 (or `spacing`) apart.
QVBoxLayout* sectionColumn(QWidget* section, int spacing)
{
    // The layout installs itself on `section`, which then owns it, so the widget passed in must
    // not have a layout yet.
    auto* column = new QVBoxLayout(section);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(spacing);
    return column;
}

QLabel* sectionTitle(const QString& title, QWidget* parent)
{
    // The colour comes from the parent's palette because the label does not exist yet when it is
    // needed.
    QLabel* label = PanelPieces::text(title, Theme::font(TextStyle::caption2), secondary(parent), false, parent,
                                      PanelPieces::OneLine::natural);
    label->setAccessibleName(title);
    return label;
}

// A symbol beside a text that wraps, aligned at the top: the failure rows.
QWidget* symbolRow(const QString& symbolName, const QColor& color, QLabel* text, QWidget* parent)
{
    auto* row = new QWidget(parent);
    auto* layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(4);
    QLabel* symbol = SymbolTable::makeLabel(symbolName, 12, color, row);
    symbol->setProperty("symbolName", symbolName);
    layout->addWidget(symbol, 0, Qt::AlignTop);
    // Callers make the label as a child of their content widget. From here it belongs to the row
    // and is deleted with it.
    text->setParent(row);
    layout->addWidget(text, 1, Qt::AlignTop);
    return row;
}

} // namespace

// Widgets are built first, then the signals are connected, then everything is rendered once. The
// render functions use the lasting widgets without null checks, so they must not run earlier. The
// model and the pasteboard are held by reference and must outlive the view.
DeepLinkLauncherView::DeepLinkLauncherView(DeepLinkLauncherViewModel& model, MacPasteboardAccessing& pasteboard,
                                           QWidget* parent)
    : QWidget(parent), m_model(model), m_pasteboard(pasteboard)
{
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Expanding);
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    auto* scroll = new QScrollArea(this);
    // The content follows the viewport's width and there is no horizontal bar to reach anything
    // beyond it, so long texts have to wrap or be elided.
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // Tab goes to the controls inside; a stop of its own would show nothing.
    passTabToContent(*scroll);
    scroll->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    scroll->viewport()->setAutoFillBackground(false);
    outer->addWidget(scroll);

    auto* content = new QWidget(scroll);
    content->setAutoFillBackground(false);
    auto* column = new QVBoxLayout(content);
    column->setContentsMargins(12, 12, 12, 12);
    column->setSpacing(10);

    SharedTargetSelection& selection = m_model.sharedSelection();
    m_simulatorPicker = new SimulatorPicker(selection, content);
    column->addWidget(m_simulatorPicker);
    m_appPicker = new AppPicker(selection, content);
    column->addWidget(m_appPicker);
    column->addWidget(PanelPieces::hairline(content));

    auto* schemes = new QWidget(content);
    QVBoxLayout* schemeColumn = sectionColumn(schemes, 4);
    schemeColumn->addWidget(sectionTitle(QStringLiteral("URL Scheme"), schemes));
    // An empty place that holds one widget at a time: renderSchemes puts the content for the
    // current phase here and discards the one before.
    m_schemeSlot = new QVBoxLayout;
    m_schemeSlot->setContentsMargins(0, 0, 0, 0);
    schemeColumn->addLayout(m_schemeSlot);
    column->addWidget(schemes);

    column->addWidget(makeURLSection(content));

    // This frame stays for the life of the view. renderResult exchanges the widget inside it,
    // which keeps the result line between the URL section and the lists.
    m_result = new QWidget(content);
    auto* result = new QVBoxLayout(m_result);
    result->setContentsMargins(0, 0, 0, 0);
    column->addWidget(m_result);

    column->addWidget(PanelPieces::hairline(content));
    column->addWidget(makeListSections(content));
    column->addStretch(1);
    scroll->setWidget(content);

    // Ctrl+Return opens while an open is possible; Ctrl+L is always there.
    m_openShortcut = new QShortcut(QKeySequence(Qt::CTRL | Qt::Key_Return), this);
    // Qt reports the Enter key of the number pad as a key of its own, so it needs a second
    // shortcut.
    m_openShortcutEnter = new QShortcut(QKeySequence(Qt::CTRL | Qt::Key_Enter), this);
    m_focusShortcut = new QShortcut(QKeySequence(Qt::CTRL | Qt::Key_L), this);
    // These two act only while the focus is in this view or in a widget inside it, so Ctrl+Return
    // elsewhere in the window is left alone.
    for (QShortcut* shortcut : {m_openShortcut, m_openShortcutEnter})
        shortcut->setContext(Qt::WidgetWithChildrenShortcut);
    // Also from the panel's own controls (Close) and from the panel itself.
    m_focusShortcut->setContext(Qt::WindowShortcut);
    connect(m_openShortcut, &QShortcut::activated, this, &DeepLinkLauncherView::openAction);
    connect(m_openShortcutEnter, &QShortcut::activated, this, &DeepLinkLauncherView::openAction);
    connect(m_focusShortcut, &QShortcut::activated, this, &DeepLinkLauncherView::focusURLField);

    m_relativeTimeTimer = new QTimer(this);
    // Only the interval is set here. showEvent starts the timer and hideEvent stops it, so a
    // hidden panel causes no ticks.
    m_relativeTimeTimer->setInterval(relativeTimeRefreshMs);
    connect(m_relativeTimeTimer, &QTimer::timeout, this, &DeepLinkLauncherView::refreshRelativeTimes);

    // The buttons depend on the text as well: each keystroke can change whether the URL can be
    // opened, kept as a favorite or copied.
    connect(&m_model, &DeepLinkLauncherViewModel::urlInputChanged, this, [this] {
        renderField();
        renderButtons();
    });
    connect(&m_model, &DeepLinkLauncherViewModel::stateChanged, this, [this] {
        renderButtons();
        renderResult();
    });
    connect(&m_model, &DeepLinkLauncherViewModel::stateSimulatorUDIDChanged, this, &DeepLinkLauncherView::renderResult);
    connect(&m_model, &DeepLinkLauncherViewModel::schemeRecordChanged, this, &DeepLinkLauncherView::renderSchemes);
    connect(&m_model, &DeepLinkLauncherViewModel::recentsChanged, this, &DeepLinkLauncherView::renderRecents);
    connect(&m_model, &DeepLinkLauncherViewModel::favoritesChanged, this, &DeepLinkLauncherView::renderFavorites);
    connect(&m_model, &DeepLinkLauncherViewModel::favoritesNoticeChanged, this,
            &DeepLinkLauncherView::renderFavorites);
    connect(&m_model, &DeepLinkLauncherViewModel::operationErrorChanged, this, &DeepLinkLauncherView::renderAlert);
    // The buttons, the result line and the scheme section are all drawn again, because each is
    // worked out with the selected simulator in mind. The scheme read is looked at last and starts
    // over only when its request key has changed.
    connect(&selection, &SharedTargetSelection::selectedSimulatorUDIDChanged, this, [this] {
        renderButtons();
        renderResult();
        renderSchemes();
        followSchemeRequestKey();
    });
    connect(&selection, &SharedTargetSelection::selectedAppChanged, this, [this] {
        renderSchemes();
        followSchemeRequestKey();
    });
    // A new app listing can change the request key without changing the selection. Nothing is
    // drawn here; what a new read finds arrives through schemeRecordChanged.
    connect(&selection, &SharedTargetSelection::appListingRevisionChanged, this,
            &DeepLinkLauncherView::followSchemeRequestKey);
    connect(&selection.simulatorDiscovery(), &SimulatorDiscoveryService::devicesChanged, this,
            &DeepLinkLauncherView::bootedDevicesChanged);

    // Signals tell only of later changes, so what the model already holds has to be drawn once by
    // hand, including an error that is waiting to be shown.
    renderSchemes();
    renderField();
    renderButtons();
    renderResult();
    renderRecents();
    renderFavorites();
    renderAlert();
}

DeepLinkLauncherView::~DeepLinkLauncherView()
{
    // Covers a view that is destroyed while its scheme read still runs. The stop is only
    // requested; nothing waits here for the read to end.
    m_schemeTask.request_stop();
}

// MARK: building

QWidget* DeepLinkLauncherView::makeURLSection(QWidget* parent)
{
    auto* section = new QWidget(parent);
    QVBoxLayout* column = sectionColumn(section, 6);
    column->addWidget(sectionTitle(QStringLiteral("URL"), section));

    auto* fieldRow = new QHBoxLayout;
    fieldRow->setSpacing(6);
    m_urlField = new QLineEdit(section);
    m_urlField->setPlaceholderText(QStringLiteral("myapp://score/123"));
    m_urlField->setAccessibleName(QStringLiteral("URL"));
    m_urlField->installEventFilter(this);
    // textEdited comes from the user's typing only, not from setText, so a text that renderField
    // writes into the field is not sent back to the model.
    connect(m_urlField, &QLineEdit::textEdited, this, [this](const QString& text) { m_model.setUrlInput(text); });
    // Return is not held back by the Open button's state: the model says what is wrong.
    connect(m_urlField, &QLineEdit::returnPressed, this, &DeepLinkLauncherView::openAction);
    fieldRow->addWidget(m_urlField, 1, Qt::AlignVCenter);
    m_open = new QuorvelActionButton(
        QStringLiteral("Open"), std::nullopt, QuorvelActionRole::primary, [this] { openAction(); }, section);
    m_open->setAccessibleName(QStringLiteral("Open"));
    // Measured while the button still says "Open". renderButtons empties the text during an open,
    // and without this minimum the button would shrink and the field beside it would jump.
    m_open->setMinimumWidth(m_open->sizeHint().width());
    m_openProgress = new ProgressIndicator(m_open);
    // The button gets a layout of its own so that the indicator sits in its middle, where the text
    // was.
    auto* openLayout = new QHBoxLayout(m_open);
    openLayout->setContentsMargins(0, 0, 0, 0);
    openLayout->addWidget(m_openProgress, 0, Qt::AlignCenter);
    m_openProgress->hide();
    fieldRow->addWidget(m_open, 0, Qt::AlignVCenter);
    column->addLayout(fieldRow);

    auto* buttonRow = new QHBoxLayout;
    buttonRow->setSpacing(6);
    // Both actions read the model's input when clicked, not when built. renderButtons decides when
    // they can be clicked.
    m_favorite = new QuorvelActionButton(
        QStringLiteral("Favorite"), QStringLiteral("star"), QuorvelActionRole::secondary,
        [this] { setFavoriteSheetTarget(FavoriteSheetTarget::Add{m_model.urlInput()}); }, section);
    m_copy = new QuorvelActionButton(
        QStringLiteral("Copy"), QStringLiteral("doc.on.doc"), QuorvelActionRole::secondary,
        [this] { copyURL(m_model.urlInput()); }, section);
    for (QuorvelActionButton* button : {m_favorite, m_copy}) {
        button->setFont(Theme::font(TextStyle::caption)); // small controls
        button->setAccessibleName(button->text());
        buttonRow->addWidget(button, 0, Qt::AlignVCenter);
    }
    buttonRow->addStretch(1);
    column->addLayout(buttonRow);
    return section;
}

QWidget* DeepLinkLauncherView::makeListSections(QWidget* parent)
{
    auto* lists = new QWidget(parent);
    QVBoxLayout* column = sectionColumn(lists, 10);

    auto* recents = new QWidget(lists);
    // renderRecents appends its rows to this column, so the header and the "No recent URLs" label,
    // added here first, stay above them. The favorites column below works the same way.
    m_recentColumn = sectionColumn(recents, 4);
    auto* header = new QHBoxLayout;
    header->setContentsMargins(0, 0, 0, 0);
    header->addWidget(sectionTitle(QStringLiteral("RECENT"), recents), 0, Qt::AlignVCenter);
    header->addStretch(1);
    m_clearRecents = new QPushButton(QStringLiteral("Clear"), recents);
    m_clearRecents->setFlat(true); // plain
    m_clearRecents->setFont(Theme::font(TextStyle::caption2));
    PanelPieces::setTextColor(m_clearRecents, secondary(recents));
    // Push buttons take their text colour from the ButtonText role. It is changed on a copy of the
    // button's palette, so the other roles stay as they are.
    m_clearRecents->setPalette([&] {
        QPalette palette = m_clearRecents->palette();
        palette.setColor(QPalette::ButtonText, secondary(recents));
        return palette;
    }());
    m_clearRecents->setAccessibleName(QStringLiteral("Clear"));
    m_clearRecents->setCursor(Qt::PointingHandCursor);
    // The click only raises the question; nothing is removed until the destructive button in
    // renderConfirmation is chosen.
    connect(m_clearRecents, &QPushButton::clicked, this, [this] { setShowClearRecentsConfirmation(true); });
    header->addWidget(m_clearRecents, 0, Qt::AlignVCenter);
    m_recentColumn->addLayout(header);
    m_noRecents = PanelPieces::text(QStringLiteral("No recent URLs"), Theme::font(TextStyle::caption),
                                    Theme::color(HierarchicalStyle::tertiary, palette()), false, recents,
                                    PanelPieces::OneLine::natural);
    m_recentColumn->addWidget(m_noRecents);
    column->addWidget(recents);

    column->addWidget(PanelPieces::hairline(lists));

    auto* favorites = new QWidget(lists);
    m_favoriteColumn = sectionColumn(favorites, 4);
    m_favoriteColumn->addWidget(sectionTitle(QStringLiteral("FAVORITES"), favorites));
    // Made empty and filled by renderFavorites, which also hides it whenever the model has no
    // notice. The text can wrap, as it may be longer than the panel is wide.
    m_favoritesNotice = PanelPieces::text(QString(), Theme::font(TextStyle::caption),
                                          Theme::color(NamedColor::orange, palette()), true, favorites,
                                          PanelPieces::OneLine::shrinks);
    m_favoritesNotice->setObjectName(QStringLiteral("setAsideNotice"));
    m_favoriteColumn->addWidget(m_favoritesNotice);
    m_noFavorites = PanelPieces::text(QStringLiteral("No favorites yet"), Theme::font(TextStyle::caption),
                                      Theme::color(HierarchicalStyle::tertiary, palette()), false, favorites,
                                      PanelPieces::OneLine::natural);
    m_favoriteColumn->addWidget(m_noFavorites);
    column->addWidget(favorites);
    return lists;
}

// MARK: accessors

QLabel* DeepLinkLauncherView::schemeMessage() const
{
    // The label is handed out only while the content around it exists. renderSchemes also sets it
    // to null for phases that show no message, such as Loading. The scheme accessors below follow
    // the same rule.
    return m_schemeContent ? m_schemeMessage : nullptr;
}

QLabel* DeepLinkLauncherView::schemeLoadingLabel() const
{
    return m_schemeContent ? m_schemeLoading : nullptr;
}

QToolButton* DeepLinkLauncherView::schemeRetryButton() const
{
    return m_schemeContent ? m_schemeRetry : nullptr;
}

QToolButton* DeepLinkLauncherView::schemeMenuButton() const
{
    return m_schemeContent ? m_schemeMenuButton : nullptr;
}

QMenu* DeepLinkLauncherView::schemeMenu() const
{
    return m_schemeContent ? m_schemeMenu : nullptr;
}

QLabel* DeepLinkLauncherView::schemeTitleLabel() const
{
    return m_schemeContent ? m_schemeTitle : nullptr;
}

QLabel* DeepLinkLauncherView::schemeDetailLabel() const
{
    return m_schemeContent ? m_schemeDetail : nullptr;
}

QPushButton* DeepLinkLauncherView::openButton() const
{
    return m_open;
}

QProgressBar* DeepLinkLauncherView::openProgress() const
{
    // isHidden asks whether the widget itself was hidden, not whether it can be seen now, so the
    // answer also holds while the whole panel is off screen. The accessors below that call
    // isHidden rely on this too.
    return m_openProgress->isHidden() ? nullptr : m_openProgress;
}

QPushButton* DeepLinkLauncherView::favoriteButton() const
{
    return m_favorite;
}

QPushButton* DeepLinkLauncherView::copyButton() const
{
    return m_copy;
}

QLabel* DeepLinkLauncherView::resultLabel() const
{
    return m_resultContent && !m_result->isHidden() ? m_resultLabel : nullptr;
}

QString DeepLinkLauncherView::resultSymbol() const
{
    // Also empty while an open runs: renderResult clears the symbol and sets it again only for a
    // success or a failure.
    return m_resultContent && !m_result->isHidden() ? m_resultSymbol : QString();
}

QPushButton* DeepLinkLauncherView::clearRecentsButton() const
{
    return m_clearRecents->isHidden() ? nullptr : m_clearRecents;
}

QLabel* DeepLinkLauncherView::noRecentsLabel() const
{
    return m_noRecents->isHidden() ? nullptr : m_noRecents;
}

QLabel* DeepLinkLauncherView::noFavoritesLabel() const
{
    return m_noFavorites->isHidden() ? nullptr : m_noFavorites;
}

QMessageBox* DeepLinkLauncherView::clearRecentsConfirmation() const
{
    // Null while no question is open, since the dialog's finished handler clears the pointer. The
    // error alert and the favorite sheet below are tracked in the same way.
    return m_confirmation;
}

QMessageBox* DeepLinkLauncherView::errorAlert() const
{
    return m_alert;
}

FavoriteEditSheet* DeepLinkLauncherView::favoriteSheet() const
{
    return m_sheet;
}

// MARK: rendering

void DeepLinkLauncherView::renderSchemes()
{
    // Choosing a menu item renders again while that item's menu is still on the stack: the old
    // content goes at the next turn of the event loop.
    PanelPieces::discard(m_schemeContent);
    // Each phase makes only some of these widgets. The others must be null, or the accessors would
    // hand out parts of the discarded content, which can still exist until the event loop turns.
    m_schemeMessage = m_schemeLoading = m_schemeTitle = m_schemeDetail = nullptr;
    m_schemeRetry = m_schemeMenuButton = nullptr;
    m_schemeMenu = nullptr;

    // Starts as a child of the view; adding it to the slot at the end moves it into the section
    // that holds the slot.
    auto* content = new QWidget(this);
    m_schemeContent = content;
    const QFont caption = Theme::font(TextStyle::caption);
    // This copy must last through the whole chain of branches, because `failed` and `loaded` point
    // into it.
    const DeepLinkSchemePhase phase = m_model.schemePhase();
    if (phase.is<DeepLinkSchemePhase::NoApp>()) {
        auto* column = new QVBoxLayout(content);
        column->setContentsMargins(0, 0, 0, 0);
        m_schemeMessage =
            PanelPieces::text(QStringLiteral("Select an app to discover its URL schemes, or enter a full URL below."),
                              caption, secondary(content), true, content, PanelPieces::OneLine::natural);
        column->addWidget(m_schemeMessage);
    } else if (phase.is<DeepLinkSchemePhase::Loading>()) {
        auto* row = new QHBoxLayout(content);
        row->setContentsMargins(0, 0, 0, 0);
        row->setSpacing(4);
        row->addWidget(new ProgressIndicator(content), 0, Qt::AlignVCenter);
        m_schemeLoading = PanelPieces::text(QStringLiteral("Reading URL schemes") + QChar(0x2026), caption,
                                            secondary(content), false, content, PanelPieces::OneLine::natural);
        row->addWidget(m_schemeLoading, 0, Qt::AlignVCenter);
        row->addStretch(1);
    } else if (const auto* failed = phase.as<DeepLinkSchemePhase::Failed>()) {
        auto* row = new QHBoxLayout(content);
        row->setContentsMargins(0, 0, 0, 0);
        row->setSpacing(4);
        m_schemeMessage = PanelPieces::text(failed->error.message(), caption, secondary(content), true, content,
                                            PanelPieces::OneLine::natural);
        row->addWidget(symbolRow(QStringLiteral("exclamationmark.triangle.fill"),
                                 Theme::color(NamedColor::orange, palette()), m_schemeMessage, content),
                       1, Qt::AlignTop);
        // The caption's size at the default font; the button grows with the font as the caption does.
        m_schemeRetry = PanelPieces::symbolButton(QStringLiteral("arrow.clockwise"), 10,
                                                  Theme::color(HierarchicalStyle::primary, palette()),
                                                  QStringLiteral("Retry reading URL schemes"), content);
        connect(m_schemeRetry, &QToolButton::clicked, this, [this] { start(m_model.loadSchemes()); });
        row->addWidget(m_schemeRetry, 0, Qt::AlignTop);
    } else if (const auto* loaded = phase.as<DeepLinkSchemePhase::Loaded>(); loaded->schemes.isEmpty()) {
        // Loaded is taken as the only case left after NoApp, Loading and Failed, and `loaded` is
        // read without a null check. A further phase would need its own branch before this one.
        auto* column = new QVBoxLayout(content);
        column->setContentsMargins(0, 0, 0, 0);
        m_schemeMessage =
            PanelPieces::text(shownName(m_model.selectedAppName().value_or(QString()))
                                  + QStringLiteral(" declares no custom URL schemes. Enter a full URL below."),
                              caption, secondary(content), true, content, PanelPieces::OneLine::natural);
        column->addWidget(m_schemeMessage);
    } else {
        renderSchemeMenu(content, loaded->schemes);
    }
    m_schemeSlot->addWidget(content);
}

// Builds the scheme chooser for a list that is not empty: a tool button covered by labels for the
// selected scheme, with a menu of all schemes behind it. renderSchemes calls it with a new content
// widget that has no layout yet, after setting the old widget pointers to null.
void DeepLinkLauncherView::renderSchemeMenu(QWidget* content, const QList<DeclaredURLScheme>& schemes)
{
    const std::optional<DeclaredURLScheme> selected = m_model.selectedScheme();
    auto* column = new QVBoxLayout(content);
    column->setContentsMargins(0, 0, 0, 0);
    m_schemeMenuButton = new QToolButton(content);
    // Made anew with each choice: the keyboard finds it again by this name.
    m_schemeMenuButton->setObjectName(QStringLiteral("urlSchemeMenu"));
    m_schemeMenuButton->setAutoRaise(true); // borderless
    m_schemeMenuButton->setPopupMode(QToolButton::InstantPopup);
    m_schemeMenuButton->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    // The button's own menu arrow is taken away because the row built below ends in a chevron
    // symbol.
    m_schemeMenuButton->setStyleSheet(QStringLiteral("QToolButton::menu-indicator { image: none; width: 0px; }"));

    QStringList details;
    if (selected && selected->urlName)
        details << *selected->urlName;
    if (selected && selected->isWebScheme())
        details << QStringLiteral("Web scheme");
    // A blank detail line keeps the label's height.
    const QString detail = details.isEmpty() ? QStringLiteral(" ") : details.join(middleDot);
    const QString title = selected ? shownName(selected->scheme) : QString();
    m_schemeMenuButton->setAccessibleName(QStringLiteral("URL scheme: ") + title);

    auto* row = new QHBoxLayout(m_schemeMenuButton);
    row->setContentsMargins(2, 2, 2, 2);
    row->setSpacing(4);
    auto* lines = new QVBoxLayout;
    lines->setSpacing(0);
    auto* titleLabel = new ElidedLabel(title, Qt::ElideRight, m_schemeMenuButton);
    titleLabel->setFont(Theme::systemFont(12, FontWeight::medium));
    auto* detailLabel = new ElidedLabel(detail, Qt::ElideRight, m_schemeMenuButton);
    detailLabel->setFont(Theme::font(TextStyle::caption2));
    PanelPieces::setTextColor(detailLabel, secondary(content));
    m_schemeTitle = titleLabel;
    m_schemeDetail = detailLabel;
    lines->addWidget(titleLabel);
    lines->addWidget(detailLabel);
    row->addLayout(lines, 1);
    row->addWidget(
        SymbolTable::makeLabel(QStringLiteral("chevron.up.chevron.down"), 9, secondary(content), m_schemeMenuButton), 0,
        Qt::AlignVCenter);
    // The labels cover the button and would catch its clicks, so the mouse has to pass through
    // them. This must run before the menu is made: the menu is a child of the button as well, and
    // findChildren would include it.
    for (QWidget* child : m_schemeMenuButton->findChildren<QWidget*>())
        child->setAttribute(Qt::WA_TransparentForMouseEvents);
    // A tool button's size hint comes from its own text and icon, which are empty here, and not
    // from the layout on it. Without this height the two lines would be cut off.
    m_schemeMenuButton->setMinimumHeight(row->sizeHint().height());

    m_schemeMenu = new QMenu(m_schemeMenuButton);
    for (const DeclaredURLScheme& scheme : schemes) {
        // A single '&' in a menu text marks the next letter as a keyboard mnemonic and is not
        // drawn. Doubled, as in "a&&b", it shows as "a&b".
        QString text = shownName(scheme.scheme).replace(u'&', QStringLiteral("&&"));
        if (scheme.isWebScheme())
            text += QStringLiteral("  (web scheme)");
        QAction* item = PanelPieces::addNameEntry(m_schemeMenu, text);
        if (selected && scheme == *selected)
            PanelPieces::markChosenEntry(item);
        // The scheme is captured by value because the list belongs to a local copy in
        // renderSchemes, which is gone by the time an item is chosen.
        connect(item, &QAction::triggered, this, [this, scheme] { m_model.selectScheme(scheme); });
    }
    // setMenu takes no ownership. The menu is deleted with the button, its parent.
    m_schemeMenuButton->setMenu(m_schemeMenu);
    column->addWidget(m_schemeMenuButton);
}

void DeepLinkLauncherView::renderField()
{
    // Only a change from elsewhere is written back, so typing keeps its cursor.
    if (m_urlField->text() != m_model.urlInput())
        m_urlField->setText(m_model.urlInput());
}

void DeepLinkLauncherView::renderButtons()
{
    const bool canOpen = m_model.canOpen();
    // The raw state: an open still running shows here even while another simulator is selected.
    const bool opening = m_model.state().is<DeepLinkOpenState::Opening>();
    m_open->setEnabled(canOpen);
    // The text makes way for the indicator. The accessible name was set separately, so assistive
    // tools still find "Open".
    m_open->setText(opening ? QString() : QStringLiteral("Open"));
    m_openProgress->setVisible(opening);
    m_openShortcut->setEnabled(canOpen);
    m_openShortcutEnter->setEnabled(canOpen);
    // A favorite has to be a valid URL, while copying needs only some text: "score/123" has no
    // scheme, so it can be copied but not kept.
    m_favorite->setEnabled(DeepLinkLauncherService::validate(m_model.urlInput()).has_value());
    m_copy->setEnabled(!m_model.urlInput().trimmed().isEmpty());
}

void DeepLinkLauncherView::renderResult()
{
    // The old content goes in every case, and the label and symbol are reset before the state is
    // looked at, so the Idle return below leaves nothing behind for the accessors.
    PanelPieces::discard(m_resultContent);
    m_resultLabel = nullptr;
    m_resultSymbol.clear();
    // renderButtons takes the raw state and this takes the displayed one, so the two can differ:
    // the button can show a running open while this line does not.
    const DeepLinkOpenState shown = m_model.displayedState();
    if (shown.is<DeepLinkOpenState::Idle>()) {
        m_result->hide(); // takes no room
        return;
    }
    auto* content = new QWidget(m_result);
    m_resultContent = content;
    auto* row = new QHBoxLayout(content);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(4);
    const QFont caption = Theme::font(TextStyle::caption);
    if (shown.is<DeepLinkOpenState::Opening>()) {
        row->addWidget(new ProgressIndicator(content), 0, Qt::AlignVCenter);
        m_resultLabel = PanelPieces::text(QStringLiteral("Opening") + QChar(0x2026), caption, secondary(content), false,
                                          content, PanelPieces::OneLine::natural);
        row->addWidget(m_resultLabel, 0, Qt::AlignVCenter);
    } else if (const auto* success = shown.as<DeepLinkOpenState::Success>()) {
        m_resultSymbol = QStringLiteral("checkmark.circle.fill");
        row->addWidget(SymbolTable::makeLabel(m_resultSymbol, 12, Theme::color(NamedColor::green, palette()), content),
                       0, Qt::AlignVCenter);
        m_resultLabel = PanelPieces::text(QStringLiteral("URL sent to ") + shownName(success->simulatorName), caption,
                                          secondary(content), true, content, PanelPieces::OneLine::natural);
        row->addWidget(m_resultLabel, 1, Qt::AlignVCenter);
    } else {
        // Idle, Opening and Success are dealt with above, so Failure is taken as the case left and
        // read without a null check. A further state would need its own branch before this one.
        m_resultSymbol = QStringLiteral("exclamationmark.triangle.fill");
        m_resultLabel = PanelPieces::text(shown.as<DeepLinkOpenState::Failure>()->error.message(), caption,
                                          secondary(content), true, content, PanelPieces::OneLine::natural);
        row->addWidget(symbolRow(m_resultSymbol, Theme::color(NamedColor::orange, palette()), m_resultLabel, content),
                       1, Qt::AlignTop);
    }
    row->addStretch(0);
    m_result->layout()->addWidget(content);
    // An earlier Idle may have hidden the frame, and new content alone would not bring it back.
    m_result->show();
}

void DeepLinkLauncherView::renderRecents()
{
    for (DeepLinkRecentRow* row : std::as_const(m_recentRows))
        PanelPieces::discard(row);
    // The list is emptied at once because the rows in it are already given up.
    // refreshRelativeTimes walks this list and must meet only current rows.
    m_recentRows.clear();
    const QList<DeepLinkHistoryEntry>& recents = m_model.recents();
    m_clearRecents->setVisible(!recents.isEmpty());
    m_noRecents->setVisible(recents.isEmpty());
    // The label was made as a child of the recents section, so its parent is the widget the new
    // rows belong to.
    QWidget* section = m_noRecents->parentWidget();
    // One time is used for all rows, so entries opened at the same moment show the same age.
    const QDateTime now = QDateTime::currentDateTimeUtc();
    for (const DeepLinkHistoryEntry& entry : recents) {
        // The actions keep copies of the entry's values. `recents` refers to the model's own list,
        // which can be replaced before a button is clicked.
        DeepLinkRecentRow::Actions actions{
            .onOpen =
                [this, url = entry.urlString] {
                    // The URL goes into the input first, so the field shows what is being opened
                    // and the buttons are worked out for that same text.
                    m_model.setUrlInput(url);
                    start(m_model.openCurrentURL(url));
                },
            .onEdit =
                [this, entry] {
                    m_model.editRecent(entry);
                    focusURLField();
                },
            .onCopy = [this, url = entry.urlString] { copyURL(url); },
            .onFavorite = [this, url = entry.urlString] { setFavoriteSheetTarget(FavoriteSheetTarget::Add{url}); },
            .onRemove =
                [this, id = entry.id] {
                    // The store reports nothing, so the list is read back from it: the rows then
                    // show what is really stored, even if the removal did not take effect.
                    m_model.historyStore().remove(id);
                    m_model.setRecents(m_model.historyStore().load());
                },
        };
        auto* row = new DeepLinkRecentRow(entry, std::move(actions), now, section);
        m_recentColumn->addWidget(row);
        m_recentRows.append(row);
    }
}

// Runs for a change of the favorites and for a change of the notice. Both paths rebuild all rows,
// so no row pointer may be kept across either signal.
void DeepLinkLauncherView::renderFavorites()
{
    for (DeepLinkFavoriteRow* row : std::as_const(m_favoriteRows))
        PanelPieces::discard(row);
    m_favoriteRows.clear();
    const QList<DeepLinkFavorite>& favorites = m_model.favorites();
    m_favoritesNotice->setText(m_model.favoritesNotice());
    m_favoritesNotice->setAccessibleName(m_model.favoritesNotice());
    m_favoritesNotice->setVisible(!m_model.favoritesNotice().isEmpty());
    m_noFavorites->setVisible(favorites.isEmpty());
    QWidget* section = m_noFavorites->parentWidget();
    for (const DeepLinkFavorite& favorite : favorites) {
        // Editing differs from the recents: a recent goes back into the URL field, while a
        // favorite opens the sheet with a copy of the whole entry.
        DeepLinkFavoriteRow::Actions actions{
            .onOpen =
                [this, url = favorite.urlString] {
                    m_model.setUrlInput(url);
                    start(m_model.openCurrentURL(url));
                },
            .onEdit = [this, favorite] { setFavoriteSheetTarget(FavoriteSheetTarget::Edit{favorite}); },
            .onCopy = [this, url = favorite.urlString] { copyURL(url); },
            .onRemove =
                [this, id = favorite.id] {
                    // As with the recents, the change is made in the store and the model then gets
                    // the list read back from it.
                    m_model.favoriteStore().remove(id);
                    m_model.setFavorites(m_model.favoriteStore().load());
                },
        };
        auto* row = new DeepLinkFavoriteRow(favorite, std::move(actions), section);
        m_favoriteColumn->addWidget(row);
        m_favoriteRows.append(row);
    }
}

void DeepLinkLauncherView::refreshRelativeTimes()
{
    // Only the texts of the existing rows change. Rebuilding the rows at every tick would take the
    // keyboard focus away from a button inside them.
    const QDateTime now = QDateTime::currentDateTimeUtc();
    for (DeepLinkRecentRow* row : std::as_const(m_recentRows))
        row->refreshRelativeTime(now);
}

void DeepLinkLauncherView::renderAlert()
{
    const std::optional<DeepLinkError>& error = m_model.operationError();
    if (!error) {
        if (QMessageBox* alert = m_alert) {
            // The pointer is cleared before close(), which can run the finished handler at once.
            // The handler then sees that this alert is no longer the current one and leaves the
            // model's error alone.
            m_alert = nullptr;
            alert->close();
            alert->deleteLater();
        }
        return;
    }
    if (m_alert) {
        m_alert->setText(error->message());
        return;
    }
    auto* alert = new QMessageBox(this);
    alert->setIcon(QMessageBox::Warning);
    alert->setWindowTitle(QStringLiteral("Error"));
    // The title shows in the dialog itself too, whatever the window manager draws.
    alert->setText(QStringLiteral("Error"));
    alert->setInformativeText(error->message());
    QPushButton* ok = alert->addButton(QStringLiteral("OK"), QMessageBox::AcceptRole);
    // OK is the only button, and it answers to Return and Escape alike.
    alert->setDefaultButton(ok);
    alert->setEscapeButton(ok);
    alert->setWindowModality(Qt::WindowModal);
    // Closed in any way, the error is seen.
    connect(alert, &QDialog::finished, this, [this, alert] {
        alert->deleteLater();
        if (m_alert != alert)
            return;
        // The pointer goes first because clearing the error can lead straight back into
        // renderAlert through operationErrorChanged, which must then find no alert to close.
        m_alert = nullptr;
        m_model.setOperationError(std::nullopt);
    });
    // Set before open() because the finished handler compares against it. open() returns at once,
    // so the outcome is dealt with in that handler and not here.
    m_alert = alert;
    alert->open();
}

void DeepLinkLauncherView::renderConfirmation()
{
    if (!m_showClearRecentsConfirmation) {
        if (QMessageBox* box = m_confirmation) {
            // Cleared before close() for the same reason as in renderAlert: the finished handler
            // must take this box for one already given up.
            m_confirmation = nullptr;
            box->close();
            box->deleteLater();
        }
        return;
    }
    // The question is already on screen, and a second box would replace the only pointer to the
    // first.
    if (m_confirmation)
        return;
    auto* box = new QMessageBox(this);
    box->setIcon(QMessageBox::Warning);
    const QString title = QStringLiteral("Clear all recent URLs?");
    box->setWindowTitle(title);
    box->setText(title);
    box->setInformativeText(QStringLiteral("Favorites aren't affected."));
    QPushButton* clear = box->addButton(QStringLiteral("Clear Recent URLs"), QMessageBox::DestructiveRole);
    QPushButton* cancel = box->addButton(QStringLiteral("Cancel"), QMessageBox::RejectRole);
    // Cancel answers to both Return and Escape, so a key pressed without thinking removes nothing.
    box->setDefaultButton(cancel);
    box->setEscapeButton(cancel);
    box->setWindowModality(Qt::WindowModal);
    connect(box, &QMessageBox::buttonClicked, this, [this, box, clear](QAbstractButton* clicked) {
        // Only the destructive button of the current box clears the list. Cancel, Escape and
        // closing the window pass through here or the handler below without touching the recents.
        if (m_confirmation == box && clicked == clear)
            clearRecents();
    });
    // Closed in any way, the flag goes down.
    connect(box, &QDialog::finished, this, [this, box] {
        box->deleteLater();
        if (m_confirmation != box)
            return;
        m_confirmation = nullptr;
        // Lowered directly, not through the setter, as the box is already closing. If it stayed
        // up, the next click on Clear would find the flag unchanged and open nothing.
        m_showClearRecentsConfirmation = false;
    });
    m_confirmation = box;
    box->open();
}

// MARK: actions

void DeepLinkLauncherView::openAction()
{
    // Shared by the Open button, Return in the field and both open shortcuts. The text comes from
    // the model, which textEdited keeps in step with the field.
    start(m_model.openCurrentURL(m_model.urlInput()));
}

void DeepLinkLauncherView::copyURL(const QString& text)
{
    // White space is cut at the ends only; the rest is copied as typed, valid URL or not. Blank
    // text returns early and leaves the clipboard as it was. A failed write becomes an operation
    // error, which renderAlert shows.
    const QString trimmed = text.trimmed();
    if (trimmed.isEmpty())
        return;
    if (!m_pasteboard.writeString(trimmed))
        m_model.setOperationError(DeepLinkError::ClipboardFailed{});
}

void DeepLinkLauncherView::clearRecents()
{
    // No empty list is written: a store without the key reads as no recents.
    m_model.historyStore().defaults()->remove(DeepLinkHistoryStore::key());
    // The model does not watch the store, so its list is emptied here by hand to match the removed
    // key.
    m_model.setRecents({});
}

void DeepLinkLauncherView::setFavoriteSheetTarget(std::optional<FavoriteSheetTarget> target)
{
    // The sheet is keyed by its target's identity: the same one stays, another one replaces it.
    if (target && m_sheet && m_favoriteSheetTarget && m_favoriteSheetTarget->id() == target->id()) {
        m_favoriteSheetTarget = std::move(target);
        return;
    }
    if (FavoriteEditSheet* old = m_sheet) {
        // The old sheet stops being the current one before it closes, so its finished handler
        // cannot reset the target that is about to be set.
        m_sheet = nullptr;
        old->close();
        old->deleteLater();
    }
    m_favoriteSheetTarget = std::move(target);
    // Without a target the call only closes the sheet that was open.
    if (!m_favoriteSheetTarget)
        return;
    auto* sheet = new FavoriteEditSheet(*m_favoriteSheetTarget, m_model, this);
    connect(sheet, &QDialog::finished, this, [this, sheet] {
        sheet->deleteLater();
        // A replaced sheet can finish after its successor is in place. Only the current sheet may
        // clear the pointer and the target.
        if (m_sheet != sheet)
            return;
        m_sheet = nullptr;
        m_favoriteSheetTarget.reset();
    });
    // Set before open(), since the finished handler recognises the current sheet by this pointer.
    m_sheet = sheet;
    sheet->open();
}

void DeepLinkLauncherView::setShowClearRecentsConfirmation(bool show)
{
    if (m_showClearRecentsConfirmation == show)
        return;
    m_showClearRecentsConfirmation = show;
    renderConfirmation();
}

void DeepLinkLauncherView::focusURLField()
{
    // A line edit that gains the focus for this reason selects its whole text, so typing replaces
    // the old URL at once.
    m_urlField->setFocus(Qt::ShortcutFocusReason);
}

// MARK: following the selection

void DeepLinkLauncherView::followSchemeRequestKey()
{
    // One change of selection can raise several signals that lead here. Only a key different from
    // the one last read for starts a new read, and while the panel is hidden none starts;
    // showEvent makes up for that.
    if (m_schemeTaskActive && m_model.schemeRequestKey() != m_schemeRequestKey)
        restartSchemeTask();
}

void DeepLinkLauncherView::restartSchemeTask()
{
    // The read for the old key is told to stop before its source is replaced. A stop source cannot
    // be reset once stop was requested, so each read gets a new one.
    m_schemeTask.request_stop();
    m_schemeTask = std::stop_source();
    m_schemeTaskActive = true;
    // The key is noted before the read starts. If the read raises a signal at once,
    // followSchemeRequestKey then finds the key unchanged and does not start over.
    m_schemeRequestKey = m_model.schemeRequestKey();
    // Whether a read runs is the model's decision.
    start(m_model.loadSchemes(m_schemeTask.get_token()));
}

void DeepLinkLauncherView::bootedDevicesChanged()
{
    const QList<SimulatorDevice> booted = m_model.sharedSelection().simulatorDiscovery().bootedDevices();
    // devicesChanged can also come for devices that are not booted. Comparing the booted list
    // keeps such news from touching the selection.
    if (booted == m_lastBooted)
        return;
    m_lastBooted = booted;
    // A hidden panel leaves the shared selection alone and only remembers the list; showEvent
    // reconciles in any case.
    if (isVisible())
        m_model.sharedSelection().reconcileSimulatorSelection();
}

// MARK: events

void DeepLinkLauncherView::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    // Only hideEvent lowers this flag, so a second show event with no hide in between starts
    // nothing twice.
    if (m_schemeTaskActive)
        return;
    m_lastBooted = m_model.sharedSelection().simulatorDiscovery().bootedDevices();
    // Reconciling comes before the scheme read, so the key is taken from the settled selection.
    // The flag is still down here, and signals raised by the change therefore start no read of
    // their own.
    m_model.sharedSelection().reconcileSimulatorSelection();
    restartSchemeTask();
    // The first tick is a full interval away, and the rows may still show ages from before the
    // panel was hidden.
    refreshRelativeTimes();
    m_relativeTimeTimer->start();
}

void DeepLinkLauncherView::hideEvent(QHideEvent* event)
{
    QWidget::hideEvent(event);
    // With the flag down, changes of the selection start no reads until the panel is shown again,
    // and showEvent then always starts a new one.
    m_schemeTaskActive = false;
    m_schemeTask.request_stop();
    m_relativeTimeTimer->stop();
}

bool DeepLinkLauncherView::eventFilter(QObject* watched, QEvent* event)
{
    // Ctrl+Return belongs to the shortcut, which is off while no open is possible: the field must
    // not take it as a plain Return then.
    if (watched == m_urlField && event->type() == QEvent::KeyPress) {
        // An enabled shortcut takes its key before the field gets a key press, so what arrives
        // here is a Ctrl+Return that the shortcut left over. Let through, it would raise
        // returnPressed and call openAction. Ctrl together with further modifiers is held back
        // too.
        const auto* key = static_cast<QKeyEvent*>(event);
        if ((key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) && key->modifiers() & Qt::ControlModifier)
            return true;
    }
    return QWidget::eventFilter(watched, event);
}

} // namespace quorvel

#include "moc_DeepLinkLauncherView.cpp"
