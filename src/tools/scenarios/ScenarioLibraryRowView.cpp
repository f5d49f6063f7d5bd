/*
 * Builds one row of the scenario list and keeps its Run button in step with the view model. The
 * constructor creates either a read-only sentence or the full set of labels and buttons, whose
 * clicks call the model with the scenario's id or definition. After that, render() reads the
 * model's state and updates the button and spinner; the row doesn't subscribe to the model itself,
 * so its owner has to call render() when that state changes. A null m_run marks a read-only row
 * throughout.
 */
#include "tools/scenarios/ScenarioLibraryRowView.h"

#include "tools/scenarios/ScenariosViewModel.h"

#include "ui-kit/FocusReturn.h"
#include "ui-kit/PanelPieces.h"

#include "ui-kit/ElidedLabel.h"
#include "ui-kit/ProgressIndicator.h"
#include "ui-kit/QuorvelActionButton.h"
#include "ui-kit/SecondaryIconButton.h"
#include "ui-kit/SymbolTable.h"
#include "ui-kit/Theme.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>
#include <QVBoxLayout>

#include <algorithm>

namespace quorvel {

// The model is held by reference and must outlive the row, while the entry is copied.
ScenarioLibraryRowView::ScenarioLibraryRowView(const ScenarioLibrary::Entry& entry, ScenariosViewModel& model,
                                               QWidget* parent)
    : QWidget(parent), m_entry(entry), m_model(model)
{
    setObjectName(QStringLiteral("scenarioRow"));
    const QColor secondary = PanelPieces::secondary(this);
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(8, 6, 8, 6);
    row->setSpacing(6);

    if (const ScenarioLibrary::UnsupportedFormat* unsupported = entry.unsupported()) {
        const QFont font = Theme::font(TextStyle::caption2);
        row->addWidget(SymbolTable::makeLabel(QStringLiteral("questionmark.circle"), QFontInfo(font).pixelSize() + 2,
                                              secondary, this));
        m_unsupported = PanelPieces::text(unsupportedText(unsupported->schemaVersion), font, secondary, true, this);
        m_unsupported->setObjectName(QStringLiteral("unsupported"));
        row->addWidget(m_unsupported, 1);
        setAccessibleName(m_unsupported->text());
        // Leaves the other widget pointers null, so their getters return null for such a row, and
        // render() and paintEvent() test m_run to tell the two forms apart.
        return;
    }

    const ScenarioDefinition& scenario = *entry.scenario();
    auto* column = new QVBoxLayout;
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(1);
    auto* nameLine = new QHBoxLayout;
    nameLine->setSpacing(4);
    m_name = new ElidedLabel(scenario.name, Qt::ElideRight, this);
    m_name->setObjectName(QStringLiteral("name"));
    m_name->setFont(Theme::systemFont(12, FontWeight::semibold));
    m_name->setToolTip(scenario.name);
    nameLine->addWidget(m_name, 1);
    if (scenario.hasIrreversibleStep()) {
        const QFont font = Theme::font(TextStyle::caption2);
        m_warning = SymbolTable::makeLabel(QStringLiteral("exclamationmark.triangle.fill"), QFontInfo(font).pixelSize(),
                                           Theme::color(NamedColor::orange, palette()), this);
        m_warning->setObjectName(QStringLiteral("irreversible"));
        m_warning->setToolTip(QStringLiteral("Contains a step that is irreversible or cannot be verified."));
        m_warning->setAccessibleName(QStringLiteral("Contains an irreversible step"));
        nameLine->addWidget(m_warning);
    }
    column->addLayout(nameLine);
    m_stepCount = PanelPieces::text(stepCountText(scenario.steps.size()), Theme::font(TextStyle::caption2), secondary,
                                    false, this);
    m_stepCount->setObjectName(QStringLiteral("stepCount"));
    column->addWidget(m_stepCount);
    row->addLayout(column, 1);

    // Copied because the click handlers run long after the constructor's references to the entry
    // have ended.
    const QUuid id = scenario.id;
    // Builds the three small buttons alike and adds them in call order. The verb and the name form
    // the button's label text, for example "Edit Login" for a scenario named Login.
    const auto iconButton = [&](const QString& symbol, const QString& verb, std::function<void()> action) {
        auto* button = new SecondaryIconButton(symbol, verb + QLatin1Char(' ') + scenario.name,
                                               QuorvelActionRole::secondary, std::move(action), this);
        button->setFixedSize(20, 20);
        row->addWidget(button);
        return button;
    };
    m_edit = iconButton(QStringLiteral("pencil"), QStringLiteral("Edit"), [this, id] { m_model.editScenario(id); });
    m_duplicate = iconButton(QStringLiteral("plus.square.on.square"), QStringLiteral("Duplicate"),
                             [this, id] { m_model.duplicateScenario(id); });
    // Only marks the scenario as pending deletion in the model; the row itself removes nothing.
    m_delete =
        iconButton(QStringLiteral("trash"), QStringLiteral("Delete"), [this, id] { m_model.setPendingDeleteID(id); });
    FocusReturn::markDestructive(m_delete);

    m_run = new QuorvelActionButton(
        QStringLiteral("Run"), std::nullopt, QuorvelActionRole::primary,
        [this] {
            // Read from the row's own copy at click time, since the local reference above points
            // into the caller's entry. The run thus uses the definition this row was built with.
            if (const ScenarioDefinition* definition = m_entry.scenario())
                m_model.runScenario(*definition);
        },
        this);
    m_run->setObjectName(QStringLiteral("run"));
    m_run->setFont(Theme::font(TextStyle::caption, FontWeight::semibold)); // the small control size
    m_run->setToolTip(QStringLiteral("Run ") + scenario.name);
    m_run->setAccessibleName(QStringLiteral("Run ") + scenario.name);
    m_run->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    row->addWidget(m_run);
    // The spinner takes the symbol's place inside Run, so that nothing in the row moves.
    m_preparing = new ProgressIndicator(m_run);
    m_preparing->setAccessibleName(QStringLiteral("Preparing"));
    // Lets clicks on the spinner reach the button it lies on.
    m_preparing->setAttribute(Qt::WA_TransparentForMouseEvents);
    m_preparing->hide();
    // The layout sets the button's size after construction, so the spinner's place has to be
    // computed again on later resizes and font changes.
    m_run->installEventFilter(this);
    setAccessibleName(scenario.name);
    FocusReturn::markRow(this, id.toString());
    // Gives the new row its state at once; without it the Run button would have no icon until the
    // owner's next call.
    render();
}

QString ScenarioLibraryRowView::stepCountText(qsizetype count)
{
    return QString::number(count) + (count == 1 ? QStringLiteral(" step") : QStringLiteral(" steps"));
}

QString ScenarioLibraryRowView::unsupportedText(std::int64_t schemaVersion)
{
    return QStringLiteral("Saved by a newer Quorvel (schema ") + QString::number(schemaVersion)
        + QStringLiteral(") \u2014 kept, not editable here.");
}

// Can be called at any time and as often as needed, as it derives everything from the model's
// current state. On a read-only row it does nothing.
void ScenarioLibraryRowView::render()
{
    if (!m_run)
        return;
    // Only the row whose id matches shows the spinner, whereas the enabled state below is the same
    // for all scenario rows.
    const bool preparing = m_model.preparingScenarioID() == m_entry.id();
    m_preparing->setVisible(preparing);
    m_run->setAccessibleDescription(preparing ? QStringLiteral("Preparing") : QString());
    // One run at a time: while any scenario is running, being prepared or waiting as a pending
    // plan, no row can start another.
    m_run->setEnabled(!m_model.isRunning() && !m_model.isPreparing() && !m_model.pendingPlan());
    // The spinner stands in for the symbol while this scenario is prepared; a blank symbol keeps
    // the title where it was.
    if (preparing) {
        QPixmap blank(1, 1);
        blank.fill(Qt::transparent);
        m_run->setIcon(QIcon(blank));
    } else {
        m_run->setIcon(SymbolTable::icon(QStringLiteral("play.fill"), 11, m_run->labelColor()));
    }
    placePreparingIndicator();
}

// Only watches: the event is passed on to the base class, so the button still handles its own
// resize.
bool ScenarioLibraryRowView::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == m_run && (event->type() == QEvent::Resize || event->type() == QEvent::FontChange))
        placePreparingIndicator();
    return QWidget::eventFilter(watched, event);
}

// The spinner is a child of the button outside any layout, so it is placed by hand in the button's
// coordinates. For a button 60 wide with a symbol 11 wide and a title 21 wide, left is (60 - 11 -
// 4 - 21) / 2 = 12. This has to match how the button draws its face, or the spinner sits beside
// the symbol's place.
void ScenarioLibraryRowView::placePreparingIndicator()
{
    // Where the button's face draws its symbol: symbol and title centred together.
    const QSize symbol = m_run->iconSize();
    const QString title = m_run->text();
    const int titleWidth = m_run->fontMetrics().horizontalAdvance(title);
    const int gap = titleWidth > 0 ? 4 : 0;
    // The left edge never goes below 4, even when the title is wider than the button.
    const int left = std::max(4, (m_run->width() - symbol.width() - gap - titleWidth) / 2);
    const QRect place(QPoint(left, (m_run->height() - symbol.height()) / 2), symbol);
    // The spinner may differ in size from the symbol, so the two are matched by their centres and
    // not by a corner.
    QRect spinner(QPoint(0, 0), m_preparing->size());
    spinner.moveCenter(place.center());
    m_preparing->move(spinner.topLeft());
}

void ScenarioLibraryRowView::paintEvent(QPaintEvent* event)
{
    QWidget::paintEvent(event);
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    QPainterPath shape;
    shape.addRoundedRect(QRectF(rect()), 6, 6);
    // A read-only row gets a slightly fainter background, 4 instead of 6 percent.
    painter.fillPath(shape, Theme::withOpacity(PanelPieces::secondary(this), m_run ? 0.06 : 0.04));
}

} // namespace quorvel

#include "moc_ScenarioLibraryRowView.cpp"
