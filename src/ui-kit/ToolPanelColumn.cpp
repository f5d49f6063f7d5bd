#include "ui-kit/ToolPanelColumn.h"

#include "ui-kit/PanelScrolling.h"

#include <QCoreApplication>
#include <QEvent>
#include <QPointer>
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

// The column is laid out anew in one event and the area fits it to that in a later one: in between,
// the rows were drawn moved within a column of the old height, and then moved back when the area
// scrolled to fit, so at the end of a column that got shorter the rows showed twice in a moment.
// The area fits the column as soon as the column is laid out.
class FitAsLaidOut : public QObject {
public:
    FitAsLaidOut(QScrollArea& area, QWidget* content) : QObject(content), m_area(&area)
    {
        content->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::LayoutRequest && m_area && m_area->widget() == watched) {
            if (QLayout* layout = static_cast<QWidget*>(watched)->layout())
                layout->activate();
            QEvent fit(QEvent::LayoutRequest);
            QCoreApplication::sendEvent(m_area, &fit);
        }
        return QObject::eventFilter(watched, event);
    }

private:
    QPointer<QScrollArea> m_area;
};

// The scroll area makes content whose layout wraps text as tall as it asks at its width, which is
// its parts' own heights: this content asks only for its least, so that the parts that give way
// do so before it scrolls.
class LeastHeightContent : public QWidget {
public:
    using QWidget::QWidget;

    int heightForWidth(int width) const override
    {
        const QLayout* column = layout();
        return column && column->hasHeightForWidth() ? column->minimumHeightForWidth(width)
                                                      : QWidget::heightForWidth(width);
    }
};

} // namespace

ToolPanelColumn ToolPanelColumn::make(QScrollArea& area, Fit fit)
{
    area.setWidgetResizable(true);
    area.setFrameShape(QFrame::NoFrame);
    area.setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    area.setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // Tab goes to the controls inside; a stop of its own would show nothing.
    passTabToContent(area);
    auto* content = fit == Fit::leastHeight ? new LeastHeightContent(&area) : new QWidget(&area);
    auto* column = new QVBoxLayout(content);
    column->setContentsMargins(margin, margin, margin, margin);
    column->setSpacing(10);
    new BarInMargin(area.verticalScrollBar(), column);
    new FitAsLaidOut(area, content);
    return {content, column};
}

} // namespace quorvel
