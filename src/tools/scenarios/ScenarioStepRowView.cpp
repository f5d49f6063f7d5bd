/*
 * Draws one step of a run as a row: a tinted symbol beside a title, with a detail line below when
 * the outcome has one. The constructor turns the step's outcome into a look through the static
 * mapping, then builds its labels from that look. The look holds a tint name rather than a colour,
 * so the real colour is worked out only once there is a widget whose palette can be read.
 */
#include "tools/scenarios/ScenarioStepRowView.h"

#include "ui-kit/PanelPieces.h"

#include "ui-kit/ElidedLabel.h"
#include "ui-kit/SymbolTable.h"
#include "ui-kit/Theme.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

namespace quorvel {

QColor ScenarioOutcomeLook::color(const QWidget* widget) const
{
    // With no widget the application's default palette stands in, so the theme colours still
    // resolve.
    const QPalette palette = widget ? widget->palette() : QPalette();
    switch (tint) {
    case Tint::green:
        return Theme::color(NamedColor::green, palette);
    case Tint::yellow:
        return Theme::color(NamedColor::yellow, palette);
    case Tint::red:
        return Theme::color(NamedColor::red, palette);
    case Tint::secondary:
        return Theme::color(HierarchicalStyle::secondary, palette);
    case Tint::accent:
        return PanelPieces::accent(widget);
    }
    // Reached only by a value outside the enumerators; the result is then an invalid colour.
    return {};
}

ScenarioOutcomeLook ScenarioStepRowView::look(const ScenarioStepOutcome& outcome)
{
    using Kind = ScenarioStepOutcome::Kind;
    using Tint = ScenarioOutcomeLook::Tint;
    switch (outcome.kind) {
    case Kind::succeeded:
        return {QStringLiteral("checkmark"), Tint::green, outcome.text};
    case Kind::partial:
        return {QStringLiteral("exclamationmark.triangle"), Tint::yellow, outcome.text};
    case Kind::failed:
        return {QStringLiteral("xmark"), Tint::red, outcome.text};
    // Pending and not run share symbol and tint, so only the "Not run" line tells them apart.
    case Kind::pending:
        return {QStringLiteral("circle"), Tint::secondary, std::nullopt};
    case Kind::running:
        return {QStringLiteral("circle.dotted"), Tint::accent, std::nullopt};
    case Kind::notRun:
        return {QStringLiteral("circle"), Tint::secondary, QStringLiteral("Not run")};
    case Kind::cancelled:
        return {QStringLiteral("slash.circle"), Tint::secondary, QStringLiteral("Cancelled")};
    }
    return {};
}

ScenarioStepRowView::ScenarioStepRowView(const ScenarioStepResult& step, QWidget* parent)
    : QWidget(parent), m_step(step), m_look(look(step.outcome))
{
    setObjectName(QStringLiteral("stepRow"));
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(6);
    const QFont font = Theme::font(TextStyle::caption2);
    // QFontInfo gives the pixel size really used; QFont::pixelSize() is -1 for a font sized in
    // points.
    auto* symbol = SymbolTable::makeLabel(m_look.symbol, QFontInfo(font).pixelSize(), m_look.color(this), this);
    symbol->setObjectName(QStringLiteral("symbol"));
    row->addWidget(symbol, 0, Qt::AlignTop);

    auto* column = new QVBoxLayout;
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(1);
    m_title = new ElidedLabel(step.title, Qt::ElideRight, this);
    m_title->setObjectName(QStringLiteral("title"));
    m_title->setFont(font);
    column->addWidget(m_title);
    // Pending and running steps carry no detail, so m_detail stays null for them and callers of
    // detailLabel() must check.
    if (m_look.detail) {
        m_detail = PanelPieces::text(*m_look.detail, font, PanelPieces::secondary(this), true, this);
        m_detail->setObjectName(QStringLiteral("detail"));
        column->addWidget(m_detail);
    }
    row->addLayout(column, 1);
    setAccessibleName(step.title);
}

} // namespace quorvel

#include "moc_ScenarioStepRowView.cpp"
