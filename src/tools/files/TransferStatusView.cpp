/*
 * Draws the state of the model's transfer as one child widget, built anew at each change: a busy
 * row, an error card or a result card, and nothing while idle. The model holds the state; Dismiss
 * and Cancel act on the model, whose signals lead back to render(). Below that widget is a note
 * that is kept across redraws and filled when RevealProblems reports a failed reveal. A reveal has
 * to be announced through expectReveal() before it is handed over, since failures are matched by
 * the path kept there.
 */
#include "tools/files/TransferStatusView.h"

#include "ui-kit/FocusReturn.h"

#include "platform/FileManagerReveal.h"
#include "platform/MacPasteboardAccessing.h"
#include "platform/ShownName.h"

#include "tools/files/FileBridgeViewModel.h"
#include "ui-kit/PanelPieces.h"

#include "ui-kit/ElidedLabel.h"
#include "ui-kit/ProgressIndicator.h"
#include "ui-kit/SymbolTable.h"
#include "ui-kit/WordWrapLabel.h"
#include "ui-kit/Theme.h"
#include "ui-kit/WrappingLabel.h"

#include <QFileInfo>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QVBoxLayout>

namespace quorvel {

namespace {

const QColor yellow(255, 204, 0);

// Shown under an item that succeeded without a destination, where there is no path to reveal or
// copy.
QString openDocumentGuidance()
{
    return QStringLiteral("iOS accepted it. If a Save to Files sheet appears in the simulator, choose a location and "
                          "tap Save. Otherwise the app iOS chose decides whether to import it.");
}

} // namespace

TransferStatusView::TransferStatusView(FileBridgeViewModel& model, Actions actions, QWidget* parent)
    : QWidget(parent), m_model(model), m_actions(std::move(actions))
{
    // Filled in once here, so the button handlers can call both functions without testing them: an
    // empty std::function throws when called.
    if (!m_actions.reveal)
        m_actions.reveal = &revealInFileManager;
    if (!m_actions.copyPath)
        m_actions.copyPath = [](const QString& path) { GeneralMacPasteboard().writeString(path); };
    m_layout = new QVBoxLayout(this);
    m_layout->setContentsMargins(0, 0, 0, 0);
    // Below the card, so that nothing above it moves when it shows.
    // A long folder path is shortened in the middle rather than cut, the whole of it in the tool tip.
    m_revealNote = new WordWrapLabel(QString(), this);
    m_revealNote->setFont(Theme::font(TextStyle::caption2));
    PanelPieces::setTextColor(m_revealNote, PanelPieces::secondary(this));
    m_revealNote->setObjectName(QStringLiteral("revealNote"));
    m_revealNote->setTextInteractionFlags(Qt::TextSelectableByMouse);
    // Starts hidden, and explicitly so: render() reads isHidden() to decide whether the view has
    // anything to show.
    m_revealNote->hide();
    m_layout->addWidget(m_revealNote);
    connect(&m_model, &FileBridgeViewModel::transferStateChanged, this, [this] {
        // A new state is a new step: an old note would tell of something else.
        m_revealNote->hide();
        // With the path forgotten, a late failure of the earlier reveal no longer matches and is
        // ignored.
        m_revealedPath.clear();
        // Comes after the note is hidden, because render() keeps the view visible as long as the
        // note is not hidden.
        render();
    });
    // The busy row has a Cancel button only while there is an active transfer, so it is rebuilt
    // when that changes even if the state does not.
    connect(&m_model, &FileBridgeViewModel::activeTransferChanged, this, &TransferStatusView::render);
    // The file manager answers long after the button: only a reveal asked for here is told here.
    connect(&RevealProblems::shared(), &RevealProblems::failed, this,
            [this](const QString& path, const QString& message) {
                // The empty test matters because m_revealedPath is empty when no reveal is
                // awaited, and an empty path would otherwise match it.
                if (path.isEmpty() || path != m_revealedPath)
                    return;
                // One failure answers one reveal; a second report for the same path is ignored
                // until expectReveal() is called again.
                m_revealedPath.clear();
                m_revealNote->setText(message);
                m_revealNote->show();
                // While idle the view itself is hidden, and showing the note alone would leave it
                // invisible inside a hidden parent.
                show();
            });
    // The model may already be past idle when the view is made, so the first drawing does not wait
    // for a signal.
    render();
}

void TransferStatusView::expectReveal(const QString& path)
{
    m_revealedPath = path;
    if (m_revealNote->isHidden())
        return;
    m_revealNote->hide();
    // The note may have been all that kept the view visible, so idle now hides it again; in other
    // states the card stays.
    setVisible(!m_model.transferState().is<FileTransferState::Idle>());
}

void TransferStatusView::render()
{
    // The old widget goes first in every case, idle included, so two states are never shown
    // together.
    PanelPieces::discard(m_content);
    m_content = nullptr;
    const FileTransferState& state = m_model.transferState();
    // isHidden() tells whether the note was hidden explicitly; isVisible() would also be false
    // while the view itself is hidden, and could not bring it back.
    setVisible(!state.is<FileTransferState::Idle>() || !m_revealNote->isHidden());
    if (state.is<FileTransferState::Idle>())
        return;

    const QColor secondary = PanelPieces::secondary(this);
    const QColor accent = PanelPieces::accent(this);
    // Makes the button for both cards. It only sets the model to idle; the card goes when
    // transferStateChanged leads back to render(). The click handler captures the view alone, so
    // it does not depend on this local lambda once render() has returned.
    const auto dismiss = [this](QWidget* parent) {
        auto* button = new PlainTextButton(
            QStringLiteral("Dismiss"), TextStyle::caption2, PanelPieces::secondary(this),
            [this] { m_model.setTransferState(FileTransferState{FileTransferState::Idle{}}); }, parent);
        return button;
    };

    if (state.isBusy()) {
        auto* row = new QWidget(this);
        auto* layout = new QHBoxLayout(row);
        layout->setContentsMargins(0, 0, 0, 0);
        layout->setSpacing(6);
        layout->addWidget(new ProgressIndicator(row), 0, Qt::AlignVCenter);
        // Null in a busy state that is not yet transferring, which then reads "Preparing" and has
        // no Cancel.
        const auto* transferring = state.as<FileTransferState::Transferring>();
        const QString text = transferring ? transferring->progress.text() : QStringLiteral("Preparing\u2026");
        auto* label = PanelPieces::text(text, Theme::font(TextStyle::caption), secondary, false, row);
        label->setObjectName(QStringLiteral("busyText"));
        layout->addWidget(label, 1);
        if (transferring && m_model.activeTransfer()) {
            auto* cancel = new PlainTextButton(
                QStringLiteral("Cancel"), TextStyle::caption2, accent,
                [this] {
                    // Asked for again at the click, since the transfer may have ended after the
                    // button was made.
                    if (const auto& task = m_model.activeTransfer())
                        task->cancel();
                },
                row);
            layout->addWidget(cancel);
            // The keyboard left on the busy Transfer button goes to Cancel while the transfer runs.
            FocusReturn::sharePlace({m_startButton, cancel});
        }
        m_content = row;
    } else if (const auto* failure = state.as<FileTransferState::Failure>()) {
        auto* card = new RoundedPanel(0.08, 6, this);
        card->setObjectName(QStringLiteral("errorCard"));
        auto* layout = new QHBoxLayout(card);
        layout->setContentsMargins(8, 8, 8, 8);
        layout->setSpacing(6);
        layout->addWidget(SymbolTable::makeLabel(QStringLiteral("xmark.circle.fill"), 13,
                                                 Theme::color(NamedColor::red, palette()), card),
                          0, Qt::AlignTop);
        auto* message =
            PanelPieces::text(failure->error.message(), Theme::font(TextStyle::caption), secondary, true, card);
        message->setObjectName(QStringLiteral("errorMessage"));
        layout->addWidget(message, 1, Qt::AlignTop);
        layout->addWidget(dismiss(card), 0, Qt::AlignTop);
        card->setAccessibleName(failure->error.message());
        m_content = card;
    } else if (const auto* success = state.as<FileTransferState::Success>()) {
        const FileTransferResult& result = success->result;
        auto* card = new RoundedPanel(0.08, 6, this);
        card->setObjectName(QStringLiteral("resultCard"));
        auto* column = new QVBoxLayout(card);
        column->setContentsMargins(8, 8, 8, 8);
        column->setSpacing(6);

        const int total = int(result.perFile.size());
        const int ok = result.succeededCount();
        QString symbol = QStringLiteral("exclamationmark.circle.fill");
        QColor symbolColor = yellow;
        // With 3 items, 3 successes give green, 0 give red, and 1 or 2 keep yellow. The total is
        // tested too because with no items ok equals total at 0, which would otherwise pass for a
        // full success.
        if (total > 0 && ok == total) {
            symbol = QStringLiteral("checkmark.circle.fill");
            symbolColor = Theme::color(NamedColor::green, palette());
        } else if (total > 0 && ok == 0) {
            symbol = QStringLiteral("xmark.circle.fill");
            symbolColor = Theme::color(NamedColor::red, palette());
        }
        auto* header = new QHBoxLayout;
        header->addWidget(SymbolTable::makeLabel(symbol, 13, symbolColor, card));
        auto* summary = new WrappingLabel(result.summary(), card);
        summary->setFont(Theme::font(TextStyle::caption, FontWeight::semibold));
        PanelPieces::setTextColor(summary, palette().color(QPalette::WindowText));
        summary->setObjectName(QStringLiteral("summary"));
        header->addWidget(summary, 1);
        header->addWidget(dismiss(card));
        column->addLayout(header);

        for (const auto& entry : result.perFile) {
            auto* row = new QHBoxLayout;
            row->setSpacing(6);
            auto* texts = new QVBoxLayout;
            texts->setSpacing(1);
            texts->addWidget(new ElidedLabel(shownName(entry.file.filename), Qt::ElideMiddle,
                                             Theme::font(TextStyle::caption2), palette().color(QPalette::WindowText),
                                             card));
            if (const auto* delivered = entry.outcome.succeeded()) {
                row->addWidget(SymbolTable::makeLabel(QStringLiteral("checkmark"), 10,
                                                      Theme::color(NamedColor::green, palette()), card),
                               0, Qt::AlignTop);
                if (!delivered->destination && result.action == FileBridgeAction::openDocument)
                    texts->addWidget(PanelPieces::text(openDocumentGuidance(), Theme::font(TextStyle::caption2),
                                                       secondary, true, card));
                if (const auto& destination = delivered->destination) {
                    // A long path keeps its start and its file name.
                    auto* pathLabel = new ElidedLabel(shownName(*destination), Qt::ElideMiddle, card);
                    pathLabel->setObjectName(QStringLiteral("destination"));
                    pathLabel->setToolTip(shownName(*destination));
                    pathLabel->setAccessibleName(shownName(*destination));
                    pathLabel->setFont(Theme::font(TextStyle::caption2));
                    QPalette pathPalette = pathLabel->palette();
                    pathPalette.setColor(QPalette::WindowText, secondary);
                    pathLabel->setPalette(pathPalette);
                    texts->addWidget(pathLabel);
                    auto* buttons = new QHBoxLayout;
                    buttons->setSpacing(8);
                    // Copied into both handlers, because destination refers into the model's
                    // state, which may be replaced while the buttons exist. They get this raw
                    // path, not the shownName() text used in the labels.
                    const QString path = *destination;
                    auto* reveal = new PlainTextButton(
                        QStringLiteral("Reveal in File Manager"), TextStyle::caption2, accent,
                        [this, path] {
                            // Must come before the action: a failure reported during the call
                            // would otherwise find no awaited path and be dropped.
                            expectReveal(path);
                            m_actions.reveal(path);
                        },
                        card);
                    auto* copy = new PlainTextButton(
                        QStringLiteral("Copy Path"), TextStyle::caption2, accent,
                        [this, path] { m_actions.copyPath(path); }, card);
                    // Each copied file has its own pair: their names say which file they act on.
                    const QString file = shownName(QFileInfo(path).fileName());
                    reveal->setAccessibleName(QStringLiteral("Reveal ") + file + QStringLiteral(" in File Manager"));
                    copy->setAccessibleName(QStringLiteral("Copy Path of ") + file);
                    reveal->setAccessibleDescription(shownName(path));
                    copy->setAccessibleDescription(shownName(path));
                    buttons->addWidget(reveal);
                    buttons->addWidget(copy);
                    buttons->addStretch();
                    texts->addLayout(buttons);
                }
            } else {
                row->addWidget(
                    SymbolTable::makeLabel(QStringLiteral("xmark"), 10, Theme::color(NamedColor::red, palette()), card),
                    0, Qt::AlignTop);
                texts->addWidget(PanelPieces::text(entry.outcome.error()->message(), Theme::font(TextStyle::caption2),
                                                   secondary, true, card));
            }
            row->addLayout(texts, 1);
            column->addLayout(row);
        }
        card->setAccessibleName(result.summary());
        m_content = card;
    }
    if (m_content) {
        // Index 0 keeps the content above the note, which the constructor put in the layout.
        m_layout->insertWidget(0, m_content);
        m_content->show(); // at once, not when the layout gets round to it
    }
}

} // namespace quorvel

#include "moc_TransferStatusView.cpp"
