#include "ui-kit/SegmentedControl.h"

#include "ui-kit/AccessibleControls.h"
#include "ui-kit/ButtonFace.h"
#include "ui-kit/Theme.h"

#include <QAbstractButton>
#include <QApplication>
#include <QButtonGroup>
#include <QEvent>
#include <QFocusEvent>
#include <QPointer>

#include <algorithm>
#include <utility>

namespace quorvel {
namespace {

constexpr const char* segmentProperty = "quorvelSegment";

// The segments of the control `button` is one of: its group's, else the segments beside it.
QList<QAbstractButton*> segmentsOf(QAbstractButton* button)
{
    if (button->group())
        return button->group()->buttons();
    QList<QAbstractButton*> set;
    if (QWidget* parent = button->parentWidget())
        for (QAbstractButton* sibling : parent->findChildren<QAbstractButton*>(Qt::FindDirectChildrenOnly))
            if (sibling->property(segmentProperty).toBool())
                set << sibling;
    return set;
}

// The chosen segment of an exclusive set is its one Tab stop, as the checked radio button of a
// group is: Tab, Shift+Tab and a window coming to the front land on it, never first on another
// segment the keyboard must then be moved from (a screen reader hears both, the wrong one last). Qt
// itself keeps the segment last focused as the stop, which is the chosen one only once the
// keyboard has been in the set.
void keepTabStopOnChosen(QAbstractButton* button)
{
    if (!(button->group() ? button->group()->exclusive() : button->autoExclusive()))
        return;
    const QList<QAbstractButton*> set = segmentsOf(button);
    const auto chosen = std::ranges::find_if(set, [](QAbstractButton* segment) { return segment->isChecked(); });
    if (chosen == set.end())
        return;
    for (QAbstractButton* segment : set) {
        const Qt::FocusPolicy policy = segment->focusPolicy();
        segment->setFocusPolicy(segment == *chosen ? Qt::FocusPolicy(policy | Qt::TabFocus)
                                                   : Qt::FocusPolicy(policy & ~Qt::TabFocus));
    }
}

class SegmentPainter : public QObject {
public:
    using QObject::QObject;

    static SegmentPainter* shared()
    {
        static SegmentPainter* painter = [] {
            auto* made = new SegmentPainter(QCoreApplication::instance());
            connect(qApp, &QApplication::focusChanged, made, &SegmentPainter::focusChanged);
            return made;
        }();
        return painter;
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        auto* button = qobject_cast<QAbstractButton*>(watched);
        if (button && event->type() == QEvent::FocusIn) {
            const Qt::FocusReason reason = static_cast<QFocusEvent*>(event)->reason();
            // By Tab, or as its window comes to the front (a panel's first stop); a click chose its
            // own, and the keyboard given back to a segment after its press stays there.
            const bool entering = reason == Qt::TabFocusReason || reason == Qt::BacktabFocusReason
                || reason == Qt::ActiveWindowFocusReason;
            m_tabbedInto = entering ? button : nullptr;
            m_reason = reason;
        }
        // Qt moves the stop to a segment the keyboard lands on: back to the chosen one once the
        // keyboard leaves it.
        if (button && (event->type() == QEvent::FocusOut || event->type() == QEvent::Show))
            keepTabStopOnChosen(button);
        if (event->type() != QEvent::Paint || !button)
            return QObject::eventFilter(watched, event);
        const QPalette& palette = button->palette();
        const QPalette::ColorGroup group = button->isEnabled() ? QPalette::Active : QPalette::Disabled;
        const bool chosen = button->isChecked();
        QColor face = palette.color(group, chosen ? QPalette::Highlight : QPalette::Button);
        // A disabled control still shows which segment is chosen: its accent, dimmed.
        if (chosen && !button->isEnabled())
            face = Theme::withOpacity(palette.color(QPalette::Active, QPalette::Highlight), 0.45);
        paintButtonFace(*button, face, palette.color(group, chosen ? QPalette::HighlightedText : QPalette::ButtonText));
        return true;
    }

private:
    // Tab into the control lands on its chosen segment, as into a set of radio buttons, and so does
    // the keyboard the program puts there.
    void focusChanged(QWidget* old, QWidget* now)
    {
        QAbstractButton* entered = std::exchange(m_tabbedInto, nullptr);
        if (!entered || entered != now || entered->isChecked())
            return;
        const QList<QAbstractButton*> set = segmentsOf(entered);
        if (set.contains(qobject_cast<QAbstractButton*>(old)))
            return;
        for (QAbstractButton* segment : set)
            // In a group Qt keeps only the segment last focused as a stop: the chosen one becomes it.
            // Qt has just taken Tab off the others, which leaves a tool button (Tab its only way in)
            // with no focus policy at all, so the chosen one's policy says nothing here.
            if (segment->isChecked() && segment->isVisible() && segment->isEnabled()) {
                segment->setFocus(m_reason);
                return;
            }
    }

    QPointer<QAbstractButton> m_tabbedInto;
    Qt::FocusReason m_reason = Qt::OtherFocusReason;
};

} // namespace

void paintAsSegment(QAbstractButton* button)
{
    button->setAttribute(Qt::WA_Hover);
    button->setProperty(segmentProperty, true);
    button->installEventFilter(SegmentPainter::shared());
    QObject::connect(button, &QAbstractButton::toggled, SegmentPainter::shared(), [button](bool checked) {
        if (checked)
            keepTabStopOnChosen(button);
    });
    // One choice of the set, whether or not a group keeps the set exclusive.
    setAccessibleRole(button, QAccessible::RadioButton);
}

} // namespace quorvel
