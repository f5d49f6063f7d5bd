/*
 * Shows a scenario while it runs: progress indicator, header sentence, Cancel and step rows. The
 * constructor lays out the fixed parts once and then hands over to setActivity(), which fills in
 * what changes and can be called again with a newer snapshot. The activity itself isn't kept, and
 * cancelling goes straight to the model.
 */
#include "tools/scenarios/ScenarioRunView.h"

#include "tools/scenarios/ScenarioStepRowView.h"

#include "ui-kit/PanelPieces.h"

#include "ui-kit/ProgressIndicator.h"
#include "ui-kit/Theme.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

namespace quorvel {

ScenarioRunView::ScenarioRunView(ScenariosViewModel& model, const ScenarioRunActivity& activity, QWidget* parent)
    : QWidget(parent), m_model(model)
{
    setObjectName(QStringLiteral("runView"));
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(6);

    auto* header = new QHBoxLayout;
    header->setSpacing(6);
    auto* progress = new ProgressIndicator(this);
    progress->setAccessibleName(QStringLiteral("Running"));
    header->addWidget(progress, 0, Qt::AlignVCenter);
    m_header = PanelPieces::text({}, Theme::font(TextStyle::caption), PanelPieces::secondary(this), true, this);
    m_header->setObjectName(QStringLiteral("header"));
    header->addWidget(m_header, 1);
    // The click handler uses m_model, which is held by reference, so the model has to outlive this
    // view.
    m_cancel = new PlainTextButton(
        QStringLiteral("Cancel"), TextStyle::caption2, PanelPieces::accent(this), [this] { m_model.cancelRun(); },
        this);
    m_cancel->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    header->addWidget(m_cancel, 0, Qt::AlignVCenter);
    column->addLayout(header);

    m_rowsLayout = new QVBoxLayout;
    m_rowsLayout->setContentsMargins(0, 0, 0, 0);
    m_rowsLayout->setSpacing(4);
    column->addLayout(m_rowsLayout);
    // Comes last because it writes to m_header, m_cancel and m_rowsLayout.
    setActivity(activity);
}

// The first running step wins by position. With none running, the steps past pending are counted:
// one of three done gives min(3, 1 + 1) = 2, and three of three done gives min(3, 4) = 3, not 4.
// An empty list gives 0.
qsizetype ScenarioRunView::currentStepNumber(const QList<ScenarioStepResult>& stepResults)
{
    using Kind = ScenarioStepOutcome::Kind;
    const qsizetype total = stepResults.size();
    if (total == 0)
        return 0;
    qsizetype finished = 0;
    for (qsizetype i = 0; i < total; ++i) {
        const Kind kind = stepResults[i].outcome.kind;
        if (kind == Kind::running)
            return i + 1;
        if (kind != Kind::pending)
            ++finished;
    }
    return std::min(total, finished + 1);
}

QString ScenarioRunView::headerText(const ScenarioRunActivity& activity)
{
    return QStringLiteral("Running \u201C") + activity.plan.scenarioName + QStringLiteral("\u201D \u2014 step ")
        + QString::number(currentStepNumber(activity.stepResults)) + QStringLiteral(" of ")
        + QString::number(activity.stepResults.size());
}

void ScenarioRunView::setActivity(const ScenarioRunActivity& activity)
{
    m_header->setText(headerText(activity));
    m_cancel->setEnabled(activity.canCancel);
    // Rows are rebuilt, not updated. Deleting a widget also takes it out of its layout, and the
    // list is cleared so that it holds no dangling pointers. Row pointers taken from rows()
    // earlier are invalid after this.
    for (ScenarioStepRowView* row : std::as_const(m_rows))
        delete row;
    m_rows.clear();
    for (const ScenarioStepResult& step : activity.stepResults) {
        auto* row = new ScenarioStepRowView(step, this);
        m_rows << row;
        m_rowsLayout->addWidget(row);
    }
}

} // namespace quorvel

#include "moc_ScenarioRunView.cpp"
