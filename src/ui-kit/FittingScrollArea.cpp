/*
 * Sizes a scroll area from its content, so that a layout can give it the content's full height and
 * scrolling starts only when it gets less. The size methods set aside the vertical bar's width
 * whether or not the bar shows. Each change of the bar's range decides anew whether the area
 * itself takes the keyboard.
 */
#include "ui-kit/FittingScrollArea.h"

#include <QLabel>
#include <QScrollBar>
#include <QTextDocumentFragment>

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
    connect(verticalScrollBar(), &QScrollBar::rangeChanged, this, &FittingScrollArea::takeKeyboardWhereCut);
}

void FittingScrollArea::takeKeyboardWhereCut()
{
    QWidget* content = widget();
    const auto takesKeyboard = [](const QWidget* part) { return bool(part->focusPolicy() & Qt::TabFocus); };
    // Hidden children count as well, since only their focus policy is asked.
    const bool controls =
        content && (takesKeyboard(content) || std::ranges::any_of(content->findChildren<QWidget*>(), takesKeyboard));
    // The bar's maximum is above 0 only when the content is taller than the viewport.
    const bool cut = verticalScrollBar()->maximum() > 0;
    setFocusPolicy(cut && !controls ? Qt::StrongFocus : Qt::NoFocus);
    if (const auto* label = qobject_cast<const QLabel*>(content)) {
        const QString text = label->text();
        // Markup is turned into plain text, so that no tags end up in the name.
        setAccessibleName(Qt::mightBeRichText(text) ? QTextDocumentFragment::fromHtml(text).toPlainText() : text);
    }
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
    // With a bar 15 wide, a width of 300 measures the content at 285; a width of 10 is held at 1
    // rather than going negative.
    return content->hasHeightForWidth() ? content->heightForWidth(room) : content->sizeHint().height();
}

QSize FittingScrollArea::sizeHint() const
{
    const QWidget* content = widget();
    if (!content)
        return QScrollArea::sizeHint();
    // heightForWidth() takes the bar's width off again: content 200 wide and a bar of 15 ask for
    // 215, and the height is measured at 200.
    const int width = content->sizeHint().width() + verticalScrollBar()->sizeHint().width();
    return {width, heightForWidth(width)};
}

QSize FittingScrollArea::minimumSizeHint() const
{
    const QWidget* content = widget();
    const int width = content ? content->minimumSizeHint().width() + verticalScrollBar()->sizeHint().width() : 0;
    // Three lines of text is the least height, however tall the content is, so a layout can shrink
    // the area and let it scroll.
    return {width, 3 * fontMetrics().height()};
}

} // namespace quorvel

#include "moc_FittingScrollArea.cpp"
