/*
 * Lays out the target box of a tool panel: a simulator row and, where asked for and possible, an
 * app row. Both rows are built once in the constructor. Later changes of the chosen simulator only
 * show or hide the app row, so the app picker inside it is kept.
 */
#include "selection/TargetContext.h"

#include "ui-kit/SymbolTable.h"
#include "ui-kit/TextRoom.h"
#include "ui-kit/Theme.h"

#include <QHBoxLayout>
#include <QPainter>
#include <QPainterPath>
#include <QVBoxLayout>

namespace quorvel {
namespace {

// The fixed width gives both rows the same symbol column, so the pickers beside them line up.
QLabel* makeRowSymbol(const QString& symbol, const QString& help, QWidget* parent)
{
    QLabel* label =
        SymbolTable::makeLabel(symbol, 11, Theme::color(HierarchicalStyle::secondary, parent->palette()), parent);
    label->setFixedWidth(Theme::roomForText(14));
    label->setToolTip(help);
    return label;
}

} // namespace

// The factory is tested through the member because the parameter has been moved from. If an app is
// asked for without a factory, includesApp still returns true but appRow stays null.
TargetContext::TargetContext(SharedTargetSelection& selection, bool includesApp, AppPickerFactory makeAppPicker,
                             QWidget* parent)
    : QWidget(parent), m_selection(selection), m_includesApp(includesApp), m_makeAppPicker(std::move(makeAppPicker))
{
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(8, 6, 8, 6);
    column->setSpacing(4);

    auto* simulatorRow = new QHBoxLayout;
    simulatorRow->setSpacing(6);
    simulatorRow->addWidget(makeRowSymbol(QStringLiteral("iphone"), QStringLiteral("Simulator"), this), 0,
                            Qt::AlignTop);
    m_simulatorPicker = new SimulatorPicker(selection, this);
    simulatorRow->addWidget(m_simulatorPicker, 1);
    column->addLayout(simulatorRow);

    // Without an app picker there is nothing to put in an app row.
    if (m_includesApp && m_makeAppPicker) {
        m_appRow = new QWidget(this);
        auto* appRow = new QHBoxLayout(m_appRow);
        appRow->setContentsMargins(0, 0, 0, 0);
        appRow->setSpacing(6);
        appRow->addWidget(makeRowSymbol(QStringLiteral("app.fill"), QStringLiteral("App"), m_appRow), 0, Qt::AlignTop);
        // A factory may return null; the row then holds its symbol alone.
        if (QWidget* picker = m_makeAppPicker(m_appRow))
            appRow->addWidget(picker, 1);
        column->addWidget(m_appRow);
    }

    setAccessibleName(includesApp ? QStringLiteral("Target Simulator and app") : QStringLiteral("Target Simulator"));
    connect(&selection, &SharedTargetSelection::selectedSimulatorUDIDChanged, this, &TargetContext::render);
    render();
}

// isHidden reports the row's own state, whereas isVisible would also be false while the
// surrounding panel is not on screen.
QWidget* TargetContext::appRow() const
{
    return m_appRow && !m_appRow->isHidden() ? m_appRow : nullptr;
}

void TargetContext::render()
{
    if (m_appRow)
        m_appRow->setVisible(m_selection.selectedSimulatorUDID().has_value());
}

void TargetContext::paintEvent(QPaintEvent* event)
{
    QWidget::paintEvent(event);
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    QPainterPath shape;
    // The box is painted by the parent, so its faint fill lies beneath the rows.
    shape.addRoundedRect(QRectF(rect()), 7, 7);
    painter.fillPath(shape, Theme::withOpacity(Theme::color(NamedColor::secondary, palette()), 0.07));
}

} // namespace quorvel

#include "moc_TargetContext.cpp"
