#include "ui-kit/ToolPanelColumn.h"

#include "ui-kit/PanelScrolling.h"

#include <QEvent>
#include <QScrollBar>

namespace quorvel {
namespace {

constexpr int margin = 12;

// The bar, shown only while the column is taller than the panel, takes its width from the
// column's right margin: the column's width stays put and the bar never covers a control.
class BarInMargin : public QObject {
public:
    BarInMargin(QScrollBar* bar, QVBoxLayout* column) : QObject(bar), m_bar(bar), m_column(column)
    {
        bar->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (watched == m_bar && (event->type() == QEvent::Show || event->type() == QEvent::Hide))
            m_column->setContentsMargins(
                margin, margin, std::max(0, margin - (m_bar->isVisible() ? m_bar->sizeHint().width() : 0)), margin);
        return QObject::eventFilter(watched, event);
    }

private:
    QScrollBar* m_bar;
    QVBoxLayout* m_column;
};

} // namespace

ToolPanelColumn ToolPanelColumn::make(QScrollArea& area)
{
    area.setWidgetResizable(true);
    area.setFrameShape(QFrame::NoFrame);
    area.setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    area.setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // Tab goes to the controls inside; a stop of its own would show nothing.
    passTabToContent(area);
    auto* content = new QWidget(&area);
    auto* column = new QVBoxLayout(content);
    column->setContentsMargins(margin, margin, margin, margin);
    column->setSpacing(10);
    new BarInMargin(area.verticalScrollBar(), column);
    return {content, column};
}

} // namespace quorvel
