#include "ui-kit/FocusRing.h"

#include "ui-kit/FittingScrollArea.h"
#include "ui-kit/RowFocusMark.h"
#include "ui-kit/Theme.h"

#include <QAbstractButton>
#include <QApplication>
#include <QCheckBox>
#include <QFocusFrame>
#include <QPainter>
#include <QPainterPath>
#include <QPlainTextEdit>
#include <QPointer>
#include <QProxyStyle>
#include <QRadioButton>
#include <QStyleOption>
#include <QTextEdit>

#include <algorithm>
#include <cmath>

namespace quorvel {

namespace FocusRing {
namespace {

// A part that scrolls a text (an alert's long message): its ring goes round it, outside, where a
// ring along its edge would touch the text's first letters. The application's focus frame draws
// it, so that the text keeps its place.
bool ringGoesOutside(const QWidget* widget)
{
    return qobject_cast<const FittingScrollArea*>(widget) != nullptr;
}

// Between the ring and what it goes round, as wide as the ring.
constexpr int outsideRoom = 2 * int(width);

// The style the platform chose, with the focus ring drawn over the controls it draws. The
// style's own focus marks are a faint tint, shown only after a Tab.
class RingStyle : public QProxyStyle {
public:
    using QProxyStyle::QProxyStyle;

    void drawPrimitive(PrimitiveElement element, const QStyleOption* option, QPainter* painter,
                       const QWidget* widget) const override
    {
        if (element == PE_FrameFocusRect && (qobject_cast<const QCheckBox*>(widget)
                                             || qobject_cast<const QRadioButton*>(widget))) {
            // Around the label, where the style would put its own mark.
            if (widget->hasFocus())
                ring(painter, QRectF(option->rect).adjusted(-2, -1, 2, 1), 3, option->palette, {});
            return;
        }
        if (element == PE_FrameFocusRect && leavesRoomForARing(widget)) {
            // A button drawn by a style sheet asks for the style's faint mark around its title: the
            // ring along its edge instead, as on every other button.
            if (widget->hasFocus())
                ring(painter, QRectF(widget->rect()), 4, option->palette, {});
            return;
        }
        QProxyStyle::drawPrimitive(element, option, painter, widget);
        if (element == PE_PanelLineEdit && focused(option))
            ring(painter, option->rect, 4, option->palette, option->palette.color(QPalette::Active, QPalette::Base));
    }

    void drawControl(ControlElement element, const QStyleOption* option, QPainter* painter,
                     const QWidget* widget) const override
    {
        if (element == CE_FocusFrame) {
            if (ringGoesOutside(tracked(option))) {
                // On the window, round the text and its room: the whole frame.
                ring(painter, widget ? QRectF(widget->rect()) : QRectF(option->rect), 4, option->palette, {});
                return;
            }
            ring(painter, option->rect, 4, option->palette, option->palette.color(QPalette::Active, QPalette::Base));
            return;
        }
        const auto* button = qstyleoption_cast<const QStyleOptionButton*>(option);
        if (element != CE_PushButton || !button || !focused(option))
            return QProxyStyle::drawControl(element, option, painter, widget);
        QStyleOptionButton plain = *button;
        plain.state &= ~State_HasFocus;
        QProxyStyle::drawControl(element, &plain, painter, widget);
        const bool flat = button->features & QStyleOptionButton::Flat;
        ring(painter, option->rect, 5, option->palette, flat ? QColor() : styledFace(option->palette));
    }

    void drawComplexControl(ComplexControl control, const QStyleOptionComplex* option, QPainter* painter,
                            const QWidget* widget) const override
    {
        if (focused(option)) {
            if (const auto* tool = qstyleoption_cast<const QStyleOptionToolButton*>(option);
                tool && control == CC_ToolButton) {
                QStyleOptionToolButton plain = *tool;
                plain.state &= ~State_HasFocus;
                QProxyStyle::drawComplexControl(control, &plain, painter, widget);
                ring(painter, option->rect, 4, option->palette, {});
                return;
            }
            if (const auto* combo = qstyleoption_cast<const QStyleOptionComboBox*>(option);
                combo && control == CC_ComboBox) {
                QStyleOptionComboBox plain = *combo;
                plain.state &= ~State_HasFocus;
                QProxyStyle::drawComplexControl(control, &plain, painter, widget);
                ring(painter, option->rect, 5, option->palette,
                     combo->editable ? option->palette.color(QPalette::Active, QPalette::Base)
                                     : styledFace(option->palette));
                return;
            }
        }
        QProxyStyle::drawComplexControl(control, option, painter, widget);
    }

    // A text editor's ring is a focus frame over its inside edge, as a field's ring is drawn: the
    // editor's viewport would cover a ring drawn with the editor itself. A scrolled text's lies
    // outside it, with room between.
    int pixelMetric(PixelMetric metric, const QStyleOption* option, const QWidget* widget) const override
    {
        if (metric == PM_FocusFrameHMargin || metric == PM_FocusFrameVMargin)
            return ringGoesOutside(tracked(option)) ? outsideRoom : 0;
        return QProxyStyle::pixelMetric(metric, option, widget);
    }
    int styleHint(StyleHint hint, const QStyleOption* option, const QWidget* widget,
                  QStyleHintReturn* data) const override
    {
        if (hint == SH_FocusFrame_AboveWidget)
            return true;
        return QProxyStyle::styleHint(hint, option, widget, data);
    }

private:
    // A button whose title lies clear of its edge by a ring's width, as its style sheet's border and
    // padding place it: a ring along the edge would cross the letters of one drawn edge to edge.
    static bool leavesRoomForARing(const QWidget* widget)
    {
        const auto* button = qobject_cast<const QAbstractButton*>(widget);
        if (!button)
            return false;
        QStyleOptionButton option;
        option.initFrom(button);
        option.text = button->text();
        const QRect title = button->style()->subElementRect(SE_PushButtonContents, &option, button);
        const QRect edge = button->rect();
        const int room = int(std::ceil(FocusRing::width));
        return title.left() - edge.left() >= room && edge.right() - title.right() >= room
            && title.top() - edge.top() >= room && edge.bottom() - title.bottom() >= room;
    }

    // The control whose focus frame an option was made for.
    static const QWidget* tracked(const QStyleOption* option)
    {
        const auto* frame = option ? qobject_cast<const QFocusFrame*>(option->styleObject) : nullptr;
        return frame ? frame->widget() : nullptr;
    }

    // A busy control keeps the keyboard while its work runs, disabled: it shows the ring too.
    static bool focused(const QStyleOption* option) { return option->state & State_HasFocus; }

    // The style shades a button's face up to about the palette's light colour.
    static QColor styledFace(const QPalette& palette) { return palette.color(QPalette::Active, QPalette::Light); }

    static void ring(QPainter* painter, const QRectF& rect, qreal radius, const QPalette& palette, const QColor& face)
    {
        FocusRing::paint(*painter, rect, radius, palette, face);
    }
};

// Puts the application's one focus frame on the text editor or scrolled text that has the keyboard:
// the style draws no focus for editors, and there is no room for it inside a scrolled text.
class FrameRings : public QObject {
public:
    using QObject::QObject;
    ~FrameRings() override
    {
        if (m_frame && !m_frame->parentWidget())
            delete m_frame.data();
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::FocusIn
            && (qobject_cast<QPlainTextEdit*>(watched) || qobject_cast<QTextEdit*>(watched)
                || (watched->isWidgetType() && ringGoesOutside(static_cast<QWidget*>(watched))))) {
            if (!m_frame)
                m_frame = new QFocusFrame;
            m_frame->setWidget(static_cast<QWidget*>(watched));
        } else if (event->type() == QEvent::FocusOut && m_frame && m_frame->widget() == watched) {
            m_frame->setWidget(nullptr);
        }
        return false;
    }

private:
    QPointer<QFocusFrame> m_frame;
};

} // namespace

QColor color(const QPalette& palette, const QColor& face)
{
    return RowFocusMark::color(palette, face);
}

void paint(QPainter& painter, const QRectF& control, qreal radius, const QPalette& palette, const QColor& face)
{
    RowFocusMark::outline(painter, control, radius, color(palette, face), width);
}

void useForApplication()
{
    if (!qApp || dynamic_cast<RingStyle*>(QApplication::style()))
        return;
    // The proxy takes the style over; the application keeps the palette it was given.
    const QPalette palette = QApplication::palette();
    QApplication::setStyle(new RingStyle(QApplication::style()->name()));
    QApplication::setPalette(palette);
    static QPointer<FrameRings> frameRings;
    if (!frameRings) {
        frameRings = new FrameRings(qApp);
        qApp->installEventFilter(frameRings);
    }
}

} // namespace FocusRing

namespace RowSelectionMark {

QColor fill(const QPalette& palette, qreal opacity)
{
    return Theme::withOpacity(palette.color(QPalette::Active, QPalette::Highlight), opacity);
}

void paint(QPainter& painter, const QRectF& row, qreal radius, const QPalette& palette, qreal opacity)
{
    paint(painter, row, radius, palette, fill(palette, opacity));
}

void paint(QPainter& painter, const QRectF& row, qreal radius, const QPalette& palette, const QColor& tint)
{
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    QPainterPath shape;
    shape.addRoundedRect(row, radius, radius);
    painter.fillPath(shape, tint);
    // Clear of the rounded corners and of the focus mark along the edge.
    constexpr qreal barWidth = 3;
    const qreal margin = std::min(std::max(radius, 4.0), row.height() / 4);
    const QRectF bar(row.left() + 2.5, row.top() + margin, barWidth, row.height() - 2 * margin);
    QPainterPath capsule;
    capsule.addRoundedRect(bar, barWidth / 2, barWidth / 2);
    painter.fillPath(capsule, FocusRing::color(palette, tint));
    painter.restore();
}

} // namespace RowSelectionMark
} // namespace quorvel
