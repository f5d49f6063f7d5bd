/*
 * Shows the model's active operations as rows and rebuilds all of them whenever that list changes;
 * a change of the command state only enables or disables the Stop buttons. A Stop passes its
 * operation to the model, and the rows change only when the model signals back. m_stopButtons and
 * m_shown describe the same rows in the same order. The next render compares them with the new
 * list to learn whether the operation under the keyboard has gone and whether one was added.
 */
#include "tools/location/LocationActiveOperationsView.h"

#include "ui-kit/PanelPieces.h"

#include "tools/location/LocationFormats.h"
#include "tools/location/LocationRoutesViewModel.h"
#include "tools/location/LocationViewPieces.h"

#include "platform/ShownName.h"
#include "ui-kit/EditorFocus.h"
#include "ui-kit/ElidedLabel.h"
#include "ui-kit/PanelScrolling.h"
#include "ui-kit/SymbolTable.h"

#include <QHBoxLayout>
#include <QPointer>
#include <QPushButton>
#include <QVBoxLayout>

#include <algorithm>
#include <optional>

namespace quorvel {

LocationActiveOperationsView::LocationActiveOperationsView(LocationRoutesViewModel& model, QWidget* parent)
    : QWidget(parent), m_model(model)
{
    m_column = new QVBoxLayout(this);
    m_column->setContentsMargins(0, 0, 0, 0);
    connect(&m_model, &LocationRoutesViewModel::activeOperationsChanged, this, &LocationActiveOperationsView::render);
    connect(&m_model, &LocationRoutesViewModel::operationStateChanged, this,
            &LocationActiveOperationsView::renderEnabled);
    render();
}

void LocationActiveOperationsView::render()
{
    // Has to run before the old rows are hidden, which takes the focus from them, and while
    // m_shown still holds the operations those buttons belong to.
    std::optional<LocationActiveOperation> stoppedByKeyboard;
    for (qsizetype i = 0; i < m_stopButtons.size() && i < m_shown.size(); ++i)
        if (EditorFocus::holds(m_stopButtons[i]))
            stoppedByKeyboard = m_shown[i];
    if (m_content) {
        // Hiding and unparenting take the old rows out of the layout at once. Deletion waits for
        // the event loop, because a render set off while a Stop is still handling its click would
        // otherwise destroy that button under its own handler.
        m_content->hide();
        m_content->setParent(nullptr);
        m_content->deleteLater();
    }
    m_content = nullptr;
    m_stopButtons.clear();
    const QList<LocationActiveOperation>& operations = m_model.activeOperations();
    setVisible(!operations.isEmpty());
    // The comparison covers every field, the start time included, so a new start on the same
    // simulator counts as another operation. At this point stopButtons() is already empty.
    if (stoppedByKeyboard && !operations.contains(*stoppedByKeyboard))
        emit stopLeftKeyboard();
    if (operations.isEmpty()) {
        // With nothing remembered, whatever appears next counts as just started.
        m_shown.clear();
        return;
    }

    auto* content = new QWidget(this);
    auto* column = new QVBoxLayout(content);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(6);
    const QColor secondary = PanelPieces::secondary(this);
    column->addWidget(LocationViewPieces::heading(QStringLiteral("Started by Quorvel"), content));
    // The button handlers hold the model weakly and do nothing once it is gone.
    const QPointer<LocationRoutesViewModel> weakModel(&m_model);
    for (const LocationActiveOperation& operation : operations) {
        auto* row = new QWidget(content);
        row->setAccessibleName(operation.name());
        auto* layout = new QHBoxLayout(row);
        layout->setContentsMargins(0, 0, 0, 0);
        layout->setSpacing(6);
        const QString symbol = operation.isScenario()
            ? QStringLiteral("figure.walk.motion")
            : QStringLiteral("point.topleft.down.to.point.bottomright.curvepath");
        auto* icon = SymbolTable::makeLabel(symbol, 14, PanelPieces::accent(this), row);
        icon->setObjectName(QStringLiteral("kindSymbol"));
        icon->setProperty("symbol", symbol);
        layout->addWidget(icon, 0, Qt::AlignVCenter);
        auto* texts = new QVBoxLayout;
        texts->setSpacing(1);
        texts->addWidget(new ElidedLabel(shownName(operation.name()), Qt::ElideRight,
                                         Theme::systemFont(12, FontWeight::medium),
                                         palette().color(QPalette::WindowText), row));
        // A long device name gives way in the middle: the start time stays.
        texts->addWidget(new ElidedLabel(QStringLiteral("on ") + shownName(operation.simulatorName)
                                             + QStringLiteral(" \u00B7 started ")
                                             + LocationFormats::shortTimeText(operation.startedAt),
                                         Qt::ElideMiddle, Theme::font(TextStyle::caption2), secondary, row));
        layout->addLayout(texts, 1);
        auto* stop = LocationViewPieces::button(
            QStringLiteral("Stop"), ControlSize::small,
            [weakModel, operation] {
                if (weakModel)
                    weakModel->stop(operation);
            },
            row);
        stop->setToolTip(QStringLiteral("Stops it on ") + shownName(operation.simulatorName)
                         + QStringLiteral(" and clears the simulated location"));
        // Heard apart from the row it stands in: what it stops, and where, as one route may run on
        // two simulators.
        stop->setAccessibleName(
            (operation.isScenario() ? QStringLiteral("Stop Scenario ") : QStringLiteral("Stop Route "))
            + shownName(operation.name()) + QStringLiteral(" on ") + shownName(operation.simulatorName));
        m_stopButtons.append(stop);
        layout->addWidget(stop, 0, Qt::AlignVCenter);
        column->addWidget(row);
    }
    column->addWidget(PanelPieces::text(
        QStringLiteral("Quorvel can't observe progress or completion. After the last point the simulator holds that "
                       "location until you Stop, Clear, or Set another. Stop clears the simulated location."),
        Theme::font(TextStyle::caption2), secondary, true, content, PanelPieces::OneLine::shrinks));
    m_content = content;
    m_column->addWidget(content);
    content->show();
    // New buttons start out enabled, so a rebuild in the middle of a command has to apply the busy
    // state again.
    renderEnabled();
    // One just started comes into view: the list stands below the buttons that start them.
    const bool started = std::ranges::any_of(
        operations, [this](const LocationActiveOperation& operation) { return !m_shown.contains(operation); });
    m_shown = operations;
    if (started)
        bringIntoView(content);
}

void LocationActiveOperationsView::renderEnabled()
{
    // A command in progress blocks the Stop of every row, not only the one that was pressed.
    for (QPushButton* stop : m_stopButtons)
        stop->setEnabled(!m_model.operationState().isBusy());
}

} // namespace quorvel

#include "moc_LocationActiveOperationsView.cpp"
