/*
 * Shows a finished run as a header line with a symbol, a sentence and a Dismiss button, above a
 * row for each step. The constructor builds the whole widget from one result; there is no update
 * path, so a new result takes a new view. look() maps the overall outcome to symbol and tint, and
 * headerText() joins the scenario's name with the result's summary.
 */
#include "tools/scenarios/ScenarioResultSummaryView.h"

#include "ui-kit/PanelPieces.h"

#include "ui-kit/SymbolTable.h"
#include "ui-kit/Theme.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

namespace quorvel {

ScenarioOutcomeLook ScenarioResultSummaryView::look(ScenarioOverallOutcome outcome)
{
    using Tint = ScenarioOutcomeLook::Tint;
    switch (outcome) {
    case ScenarioOverallOutcome::succeeded:
        return {QStringLiteral("checkmark.circle.fill"), Tint::green, std::nullopt};
    case ScenarioOverallOutcome::partial:
        return {QStringLiteral("exclamationmark.circle.fill"), Tint::yellow, std::nullopt};
    case ScenarioOverallOutcome::failed:
        return {QStringLiteral("xmark.circle.fill"), Tint::red, std::nullopt};
    case ScenarioOverallOutcome::cancelled:
        return {QStringLiteral("slash.circle.fill"), Tint::secondary, std::nullopt};
    }
    // Reached just by a value outside the enum. The switch has no default, so a compiler that
    // warns about unhandled enumerators can point here when an outcome is added.
    return {};
}

QString ScenarioResultSummaryView::headerText(const ScenarioResult& result)
{
    return QStringLiteral("\u201C") + result.plan.scenarioName + QStringLiteral("\u201D: ") + result.summary();
}

ScenarioResultSummaryView::ScenarioResultSummaryView(const ScenarioResult& result, std::function<void()> onDismiss,
                                                     QWidget* parent)
    : QWidget(parent), m_result(result), m_look(look(result.overallOutcome()))
{
    setObjectName(QStringLiteral("resultSummary"));
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(6);

    auto* header = new QHBoxLayout;
    header->setSpacing(6);
    const QFont font = Theme::font(TextStyle::caption, FontWeight::semibold);
    // QFontInfo gives the real pixel size even where the font was set in points, for which
    // QFont::pixelSize() returns -1. The symbol is made 2 pixels larger than that.
    auto* symbol = SymbolTable::makeLabel(m_look.symbol, QFontInfo(font).pixelSize() + 2, m_look.color(this), this);
    symbol->setObjectName(QStringLiteral("symbol"));
    header->addWidget(symbol, 0, Qt::AlignTop);
    m_header = PanelPieces::text(headerText(result), font, palette().color(QPalette::WindowText), true, this);
    m_header->setObjectName(QStringLiteral("header"));
    header->addWidget(m_header, 1);
    // The view neither hides nor deletes itself here; taking it away is left to onDismiss.
    m_dismiss = new PlainTextButton(QStringLiteral("Dismiss"), TextStyle::caption2, PanelPieces::secondary(this),
                                    std::move(onDismiss), this);
    m_dismiss->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    header->addWidget(m_dismiss, 0, Qt::AlignTop);
    column->addLayout(header);

    for (const ScenarioStepResult& step : result.stepResults) {
        auto* row = new ScenarioStepRowView(step, this);
        m_rows << row;
        column->addWidget(row);
    }
}

} // namespace quorvel

#include "moc_ScenarioResultSummaryView.cpp"
