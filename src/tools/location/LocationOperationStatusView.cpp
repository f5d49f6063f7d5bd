/*
 * Shows a command state and a side error as two independent lines in one column. Each of the
 * model's two signals rebuilds only its own line: the old widget is discarded, and a new one is
 * made if there is something to show. Both render methods end by setting the view's visibility
 * from the two pointers, so either may run first.
 */
#include "tools/location/LocationOperationStatusView.h"

#include "tools/location/LocationRoutesViewModel.h"
#include "tools/location/LocationViewPieces.h"

#include "ui-kit/PanelPieces.h"

#include <QHBoxLayout>
#include <QPushButton>
#include <QVBoxLayout>

namespace quorvel {

LocationOperationStatusView::LocationOperationStatusView(LocationRoutesViewModel& model, QWidget* parent)
    : QWidget(parent), m_model(model)
{
    m_column = new QVBoxLayout(this);
    m_column->setContentsMargins(0, 0, 0, 0);
    m_column->setSpacing(4);
    connect(&m_model, &LocationRoutesViewModel::operationStateChanged, this, &LocationOperationStatusView::renderState);
    connect(&m_model, &LocationRoutesViewModel::operationErrorChanged, this, &LocationOperationStatusView::renderError);
    // The signals report only later changes, so the model's present state is drawn once here.
    renderState();
    renderError();
}

void LocationOperationStatusView::renderState()
{
    PanelPieces::discard(m_stateLine);
    // Cleared before the branches, because an idle state matches none of them and must leave the
    // pointer null.
    m_stateLine = nullptr;
    const LocationRouteOperationState& state = m_model.operationState();
    if (state.is<LocationRouteOperationState::Starting>())
        m_stateLine = new ProgressLine(QStringLiteral("Sending to simulator\u2026"), this);
    else if (state.is<LocationRouteOperationState::Stopping>())
        m_stateLine = new ProgressLine(QStringLiteral("Stopping\u2026"), this);
    else if (const auto* success = state.as<LocationRouteOperationState::Success>())
        m_stateLine = new SymbolTextLine(QStringLiteral("checkmark.circle.fill"), success->message,
                                         LocationViewPieces::green(this), TextStyle::caption, false, this);
    else if (const auto* failure = state.as<LocationRouteOperationState::Failure>())
        m_stateLine = new SymbolTextLine(QStringLiteral("exclamationmark.triangle.fill"), failure->error.message(),
                                         LocationViewPieces::orange(this), TextStyle::caption, true, this);
    if (m_stateLine) {
        m_stateLine->setObjectName(QStringLiteral("operationState"));
        // Index 0 keeps the state above the error row, which is appended, whichever of them
        // appears first.
        m_column->insertWidget(0, m_stateLine);
        // A child added to a parent that is already visible stays hidden until it is shown.
        m_stateLine->show();
    }
    // Asks whether the lines exist, not whether they are visible: children of a hidden view count
    // as invisible, so the view could never come back.
    setVisible(m_stateLine || m_errorRow);
}

void LocationOperationStatusView::renderError()
{
    PanelPieces::discard(m_errorRow);
    m_errorRow = nullptr;
    // The button is a child of the discarded row, so its pointer is dropped with it.
    m_dismiss = nullptr;
    if (const auto& error = m_model.operationError()) {
        auto* row = new QWidget(this);
        row->setObjectName(QStringLiteral("operationError"));
        auto* layout = new QHBoxLayout(row);
        layout->setContentsMargins(0, 0, 0, 0);
        layout->addWidget(new SymbolTextLine(QStringLiteral("exclamationmark.triangle"), error->message(),
                                             LocationViewPieces::orange(this), TextStyle::caption, false, row),
                          1, Qt::AlignTop);
        // Dismiss clears the error in the model only; the row goes when operationErrorChanged
        // brings renderError() back.
        m_dismiss = LocationViewPieces::button(
            QStringLiteral("Dismiss"), ControlSize::mini, [this] { m_model.setOperationError(std::nullopt); }, row);
        layout->addWidget(m_dismiss, 0, Qt::AlignTop);
        row->setAccessibleName(error->message());
        m_errorRow = row;
        m_column->addWidget(row);
        row->show();
    }
    setVisible(m_stateLine || m_errorRow);
}

} // namespace quorvel

#include "moc_LocationOperationStatusView.cpp"
