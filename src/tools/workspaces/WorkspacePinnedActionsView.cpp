/*
 * Shows a workspace's pinned commands as a card of buttons, with the target above them and the
 * outcome of the latest run below. The constructor builds everything once from its arguments, so a
 * change in pins, target or run needs a new view. A click only hands the pin to the caller's
 * closure; running the command and reporting back happen outside. The outcome returns as lastRun
 * to a later view, where pinnedRunStatus() turns it into text, symbol and colour.
 */
#include "tools/workspaces/WorkspacePinnedActionsView.h"

#include "ui-kit/PanelPieces.h"

#include "platform/Overloaded.h"

#include "tools/workspaces/WorkspaceViewPieces.h"

#include "ui-kit/ElidedLabel.h"
#include "ui-kit/PanelStyle.h"
#include "ui-kit/SymbolTable.h"
#include "ui-kit/TextRoom.h"

#include <QHBoxLayout>
#include <QVBoxLayout>

namespace quorvel {

// An outcome that asks for something or did not run is orange, a failure is red, and an opened
// tool or a completed command is in the quiet secondary colour. The title is used only for failed
// and completed runs: "Take Screenshot" with the reason "disk full" reads "Take Screenshot failed:
// disk full".
WorkspacePinnedRunStatus pinnedRunStatus(const QString& title, const CommandExecutionResult& result)
{
    using R = CommandExecutionResult;
    const QString done = QStringLiteral("checkmark.circle");
    const QString notice = QStringLiteral("exclamationmark.circle");
    // Each kind of result has its own lambda and there is no catch-all, so a kind added to the
    // variant does not compile until it is worded here.
    return std::visit(
        Overloaded{
            [&](const R::OpenedTool& opened) {
                return WorkspacePinnedRunStatus{QStringLiteral("Opened ") + quorvel::title(opened.tool) + u'.', done,
                                                NamedColor::secondary};
            },
            [&](const R::RequiresConfirmation& confirm) {
                return WorkspacePinnedRunStatus{QStringLiteral("Confirm in ") + quorvel::title(confirm.tool) + u'.',
                                                notice, NamedColor::orange};
            },
            [&](const R::Unavailable& unavailable) {
                return WorkspacePinnedRunStatus{unavailable.reason, notice, NamedColor::orange};
            },
            [&](const R::Failed& failed) {
                return WorkspacePinnedRunStatus{title + QStringLiteral(" failed: ") + failed.reason,
                                                QStringLiteral("exclamationmark.triangle.fill"), NamedColor::red};
            },
            [&](const R::Completed&) {
                return WorkspacePinnedRunStatus{title + QStringLiteral(" \u2014 done."), done, NamedColor::secondary};
            },
        },
        result.value);
}

WorkspacePinnedActionsView::WorkspacePinnedActionsView(QList<WorkspacePinnedAction> pins, const QString& targetLine,
                                                       const std::optional<WorkspacePinnedActionRun>& lastRun,
                                                       bool isRunning, RunAction onRun, QWidget* parent)
    : QWidget(parent)
{
    namespace P = WorkspaceViewPieces;
    setObjectName(QStringLiteral("workspacePinnedActions"));
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    // Filled in by P::card() through the pointer; the rows below go into this layout, not into
    // outer.
    QBoxLayout* column = nullptr;
    QWidget* card = P::card(this, &column);
    outer->addWidget(card);

    const QFont font = Theme::font(TextStyle::caption2);
    column->addWidget(PanelPieces::text(QStringLiteral("Quick Actions"),
                                        Theme::font(TextStyle::caption2, FontWeight::semibold),
                                        PanelPieces::secondary(this), false, card, PanelPieces::OneLine::natural));
    auto* target = new ElidedLabel(targetLine, Qt::ElideMiddle, card);
    target->setObjectName(QStringLiteral("targetLine"));
    target->setFont(font);
    QPalette targetPalette = target->palette();
    targetPalette.setColor(QPalette::WindowText, PanelPieces::tertiary(this));
    target->setPalette(targetPalette);
    column->addWidget(target);

    // One closure shared by all the buttons, so that each connection copies a pointer instead of
    // the function and what it captured. It must hold a callable, because a click calls it without
    // a test.
    auto shared = std::make_shared<RunAction>(std::move(onRun));
    for (const WorkspacePinnedAction& pin : pins) {
        const bool runnable = pin.canRun();
        auto* button = new QPushButton(card);
        button->setObjectName(QStringLiteral("pin:") + pin.id.raw);
        button->setFlat(true);
        // In a dialog, an auto-default button can be pressed by the Enter key; a pinned command
        // should run only when it is chosen itself.
        button->setAutoDefault(false);
        button->setCursor(Qt::PointingHandCursor);
        auto* row = new QHBoxLayout(button);
        row->setContentsMargins(0, 1, 0, 1);
        row->setSpacing(6);
        // Without an entry nothing tells whether the command is destructive, so the icon gets the
        // ordinary colour and the slashed pin.
        const bool destructive = pin.entry && pin.entry->action.isDestructive;
        const QString symbol = pin.entry ? pin.entry->action.symbolName : QStringLiteral("pin.slash");
        QLabel* icon = SymbolTable::makeLabel(
            symbol, 13, destructive ? PanelStyle::destructiveInk(palette()) : PanelPieces::secondary(this), button);
        icon->setObjectName(QStringLiteral("symbol:") + symbol);
        icon->setFixedWidth(Theme::roomForText(14));
        icon->setAlignment(Qt::AlignCenter);
        row->addWidget(icon, 0, Qt::AlignTop);
        auto* texts = new QVBoxLayout;
        texts->setSpacing(0);
        auto* title = new ElidedLabel(pin.title, Qt::ElideMiddle, button);
        title->setObjectName(QStringLiteral("pinTitle"));
        title->setFont(font);
        QPalette titlePalette = title->palette();
        titlePalette.setColor(QPalette::WindowText,
                              runnable ? PanelPieces::accent(this) : PanelPieces::secondary(this));
        title->setPalette(titlePalette);
        texts->addWidget(title);
        // The reason is tested on its own, not through canRun(): a pin with an entry can be
        // unavailable too, and then keeps its own symbol beside the reason.
        if (pin.unavailableReason) {
            QLabel* reason =
                PanelPieces::text(QStringLiteral("Unavailable \u2014 ") + *pin.unavailableReason, font,
                                  PanelPieces::secondary(this), false, button, PanelPieces::OneLine::natural);
            reason->setObjectName(QStringLiteral("pinReason"));
            texts->addWidget(reason);
        }
        row->addLayout(texts, 1);
        // Inside a button a label would take the button's text colour.
        for (QLabel* label : button->findChildren<QLabel*>()) {
            // The labels cover most of the button, so the mouse has to pass through them for hover
            // and clicks to reach it.
            label->setAttribute(Qt::WA_TransparentForMouseEvents);
            label->setForegroundRole(QPalette::WindowText);
        }
        // A push button works out its size hint from its own text and icon, not from a layout set
        // on it. Without this minimum the two text lines of an unavailable pin could be cut off.
        button->setMinimumHeight(row->sizeHint().height());

        // While a command runs no pin can be clicked, but colour and accessible name still follow
        // runnable alone, so a pin does not read as unavailable just because another is running.
        button->setEnabled(runnable && !isRunning);
        button->setToolTip(pin.unavailableReason ? pin.title + QStringLiteral(" \u2014 ") + *pin.unavailableReason
                                                 : pin.title);
        button->setAccessibleName(runnable ? QStringLiteral("Run ") + pin.title
                                           : pin.title + QStringLiteral(", unavailable"));
        button->setAccessibleDescription(pin.unavailableReason.value_or(QString()));
        // The pin is captured by value because the loop variable ends with its turn and the click
        // comes later. With the button as context, the connection ends when the button is
        // destroyed.
        connect(button, &QPushButton::clicked, button, [shared, pin] { (*shared)(pin); });
        column->addWidget(button);
        m_buttons << button;
    }

    if (lastRun) {
        const WorkspacePinnedRunStatus status = pinnedRunStatus(lastRun->title, lastRun->result);
        QWidget* line =
            P::symbolLine(status.symbolName, status.message, font, P::named(status.color, this), true, card);
        line->setObjectName(QStringLiteral("pinnedRunStatus"));
        // The text, not the symbol: the symbol label comes first.
        const QList<QLabel*> labels = line->findChildren<QLabel*>(QString(), Qt::FindDirectChildrenOnly);
        // last() needs at least one direct child label, so this relies on symbolLine() making the
        // labels direct children of the line, with the text after the symbol.
        m_status = labels.last();
        // Caps a long failure reason at two lines of text plus 2 pixels: with a line spacing of 13
        // the limit is 28.
        m_status->setMaximumHeight(QFontMetrics(font).lineSpacing() * 2 + 2);
        column->addWidget(line);
    }
}

} // namespace quorvel

#include "moc_WorkspacePinnedActionsView.cpp"
