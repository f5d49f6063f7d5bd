#include "ui-kit/FittingScrollArea.h"

#include <QScrollBar>

#include <algorithm>

namespace quorvel {

FittingScrollArea::FittingScrollArea(QWidget* parent) : QScrollArea(parent)
{
    setFrameShape(QFrame::NoFrame);
    setWidgetResizable(true);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    setFocusPolicy(Qt::NoFocus);
    viewport()->setAutoFillBackground(false);
    QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
}

bool FittingScrollArea::hasHeightForWidth() const
{
    return widget() != nullptr;
}

int FittingScrollArea::heightForWidth(int width) const
{
    const QWidget* content = widget();
    if (!content)
        return 0;
    // At the width left beside the scroll bar, which shows once the content is cut.
    const int room = std::max(1, width - verticalScrollBar()->sizeHint().width());
    return content->hasHeightForWidth() ? content->heightForWidth(room) : content->sizeHint().height();
}

QSize FittingScrollArea::sizeHint() const
{
    const QWidget* content = widget();
    if (!content)
        return QScrollArea::sizeHint();
    const int width = content->sizeHint().width() + verticalScrollBar()->sizeHint().width();
    return {width, heightForWidth(width)};
}

QSize FittingScrollArea::minimumSizeHint() const
{
    const QWidget* content = widget();
    const int width = content ? content->minimumSizeHint().width() + verticalScrollBar()->sizeHint().width() : 0;
    return {width, 3 * fontMetrics().height()};
}

} // namespace quorvel

#include "moc_FittingScrollArea.cpp"
