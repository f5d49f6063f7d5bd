#include "ui-kit/SegmentedControl.h"

#include "ui-kit/AccessibleControls.h"
#include "ui-kit/ButtonFace.h"
#include "ui-kit/Theme.h"

#include <QAbstractButton>
#include <QCoreApplication>
#include <QEvent>

namespace quorvel {
namespace {

class SegmentPainter : public QObject {
public:
    using QObject::QObject;

    static SegmentPainter* shared()
    {
        static SegmentPainter* painter = new SegmentPainter(QCoreApplication::instance());
        return painter;
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        auto* button = qobject_cast<QAbstractButton*>(watched);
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
};

} // namespace

void paintAsSegment(QAbstractButton* button)
{
    button->setAttribute(Qt::WA_Hover);
    button->installEventFilter(SegmentPainter::shared());
    // One choice of the set, whether or not a group keeps the set exclusive.
    setAccessibleRole(button, QAccessible::RadioButton);
}

} // namespace quorvel
