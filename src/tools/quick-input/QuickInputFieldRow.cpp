/*
 * Lays out one field of the panel from left to right: symbol, label above value, an optional
 * progress indicator, and the Copy button. The constructor reads the field and its state once and
 * keeps only the field's id and the child widgets, so the row does not follow later changes by
 * itself. A click on Copy just runs the callback it was given; the copying itself happens
 * elsewhere.
 */
#include "tools/quick-input/QuickInputFieldRow.h"

#include "ui-kit/PanelPieces.h"
#include "ui-kit/ProgressIndicator.h"

#include "tools/quick-input/QuickInputPieces.h"

#include "ui-kit/ElidedLabel.h"

#include "ui-kit/SymbolTable.h"
#include "ui-kit/TextRoom.h"
#include "ui-kit/Theme.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QVBoxLayout>

namespace quorvel {

namespace P = QuickInputPieces;

QuickInputFieldRow::QuickInputFieldRow(const QuickInputField& field, const State& state, std::function<void()> onCopy,
                                       QWidget* parent)
    : QWidget(parent), m_fieldID(field.id())
{
    const QPalette& colors = palette();
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(8);

    // The child widgets take this row as parent, so Qt deletes them together with it.
    QLabel* symbol =
        SymbolTable::makeLabel(symbolName(field.kind()), 13, Theme::color(HierarchicalStyle::secondary, colors), this);
    // A fixed width makes labels start at the same place in each row, however wide the symbol is.
    symbol->setFixedWidth(Theme::roomForText(16));
    symbol->setAlignment(Qt::AlignCenter);
    symbol->setProperty("symbolName", symbolName(field.kind()));
    row->addWidget(symbol, 0, Qt::AlignVCenter);

    auto* lines = new QVBoxLayout;
    lines->setSpacing(1);
    auto* labelLine = new QHBoxLayout;
    labelLine->setSpacing(4);
    // A long label shortens, whole in its tool tip, rather than widening the panel.
    m_label = new ElidedLabel(field.label(), Qt::ElideRight, Theme::font(TextStyle::caption),
                              Theme::color(HierarchicalStyle::secondary, colors), this);
    // The stretch gives the label the free width, leaving the session tag at its own size at the
    // end of the line.
    labelLine->addWidget(m_label, 1);
    // For a saved field no tag is made and m_sessionTag stays null.
    if (!field.savesValue()) {
        m_sessionTag = PanelPieces::text(QStringLiteral("this session"), Theme::font(TextStyle::caption2),
                                         Theme::color(HierarchicalStyle::tertiary, colors), false, this,
                                         PanelPieces::OneLine::natural);
        labelLine->addWidget(m_sessionTag);
    }
    lines->addLayout(labelLine);
    // The middle is elided so that both ends of a long value stay visible, unlike the label, which
    // loses its end.
    m_value = new ElidedLabel(state.displayValue.value_or(QStringLiteral("Not set")), Qt::ElideMiddle, this);
    m_value->setFont(P::valueFont());
    // The dimmer colour marks the "Not set" placeholder; a display value that is present but empty
    // still counts as set.
    PanelPieces::setTextColor(
        m_value, Theme::color(state.displayValue ? HierarchicalStyle::primary : HierarchicalStyle::tertiary, colors));
    // The panel never shows a secret in clear: its value line is the model's bullets.
    m_value->setAccessibleName(field.label() + QStringLiteral(" value"));
    lines->addWidget(m_value);
    row->addLayout(lines, 1);
    row->addSpacing(4);

    // Created only while this field's copy runs, so m_progress is otherwise null and takes no room
    // in the row.
    if (state.isCopying) {
        m_progress = new ProgressIndicator(this);
        row->addWidget(m_progress, 0, Qt::AlignVCenter);
    }
    m_copy = P::smallButton(QStringLiteral("Copy"), this);
    m_copy->setToolTip(QStringLiteral("Copy ") + field.label()
                       + QStringLiteral(" to the selected Simulator's clipboard"));
    m_copy->setAccessibleName(QStringLiteral("Copy ") + field.label());
    m_copy->setEnabled(state.canCopy);
    // The lambda owns the callback, so it lives as long as the connection. The callback must not
    // be empty, as calling an empty std::function throws.
    connect(m_copy, &QPushButton::clicked, this, [onCopy = std::move(onCopy)] { onCopy(); });
    row->addWidget(m_copy, 0, Qt::AlignVCenter);
}

} // namespace quorvel

#include "moc_QuickInputFieldRow.cpp"
