/*
 * Gives the application's widgets one look by wrapping the current Qt style in a proxy that
 * replaces some sizes, hit areas and drawings and hands the rest down. Qt calls the proxy with a
 * style option, and the colours come from the palette in that option, so the style holds no state
 * of its own. A red destructive button or menu entry is recognised by a dynamic property that the
 * marking functions set, or by the role its dialog gave the button. Scroll bar geometry is
 * computed in one place, which painting and hit testing both read. The installing function needs
 * an existing application object and lays this proxy over the focus ring's style.
 */
#include "ui-kit/PanelStyle.h"

#include "ui-kit/FocusRing.h"
#include "ui-kit/SymbolTable.h"
#include "ui-kit/Theme.h"

#include <QAction>
#include <QApplication>
#include <QDialogButtonBox>
#include <QMenu>
#include <QMessageBox>
#include <QPainter>
#include <QPainterPath>
#include <QProxyStyle>
#include <QPushButton>
#include <QStyleOption>
#include <QToolButton>
#include <QToolTip>

#include <algorithm>

namespace quorvel::PanelStyle {
namespace {

// Dynamic property name shared by the marking functions and both isDestructive overloads, for
// buttons and actions alike; writer and reader must use the same key.
const char* const destructiveProperty = "destructive";
// Read by pixelMetric and by scrollBarExtent(), so that layouts which reserve room for a bar agree
// with the style.
constexpr int scrollBarThickness = 10;
// Used for the metric Qt asks for and in scrollBarPart, which does the real sizing; the two must
// stay equal.
constexpr int scrollBarSliderMin = 24;

// What the base style fills a button's face with, at its lightest (under the pointer).
QColor buttonFace(const QPalette& palette)
{
    return palette.color(QPalette::Active, QPalette::Button).lighter(135);
}

// Reads the Active group, as the other colour helpers here do, so that the result does not shift
// when the window loses activation.
QColor windowOf(const QPalette& palette)
{
    return palette.color(QPalette::Active, QPalette::Window);
}

// A drop-down button: a titled tool button whose whole face opens its menu. It shows a chevron
// after its title, with room between them. (One with a style sheet of its own draws its own.)
bool isDropDown(const QWidget* widget)
{
    // MenuButtonPopup is left out because there the arrow is a separate part of the button. An
    // icon-only button without an icon still counts, since Qt then shows its text.
    const auto* button = qobject_cast<const QToolButton*>(widget);
    return button && button->popupMode() != QToolButton::MenuButtonPopup
        && (button->menu() || !button->actions().isEmpty()) && !button->text().isEmpty()
        && (button->toolButtonStyle() != Qt::ToolButtonIconOnly || button->icon().isNull())
        && button->styleSheet().isEmpty();
}

// A menu button whose face is laid out by widgets of its own (the target pickers) draws its chevron
// among them: the base style's small arrow would sit in the corner, under that chevron.
bool laysOutItsOwnFace(const QWidget* widget)
{
    // Having a layout is the test: a plain tool button has none, so one that does holds child
    // widgets on its face.
    const auto* button = qobject_cast<const QToolButton*>(widget);
    return button && button->layout() && button->popupMode() != QToolButton::MenuButtonPopup;
}

// A bordered push button of a panel, not a dialog's: the panels' one button metric.
bool isPanelButton(const QStyleOption* option, const QWidget* widget)
{
    // The cast gives null for a null option or one of another type, so a true result also tells
    // the caller that both option and widget can be dereferenced.
    const auto* button = qstyleoption_cast<const QStyleOptionButton*>(option);
    if (!button || (button->features & QStyleOptionButton::Flat) || button->text.isEmpty() || !widget
        || !widget->styleSheet().isEmpty())
        return false;
    // Climbs the whole parent chain, since a button may sit several containers deep inside the
    // message box or button box.
    for (const QWidget* up = widget->parentWidget(); up; up = up->parentWidget())
        if (qobject_cast<const QMessageBox*>(up) || qobject_cast<const QDialogButtonBox*>(up))
            return false;
    return true;
}

// Three quarters of the line height in whole pixels, but at least 8: a height of 16 gives 12,
// while 10 would give 7 and is raised to 8. Sizing and drawing both call this, so the room
// reserved is the room used.
int chevronSize(const QFontMetrics& metrics)
{
    return std::max(8, metrics.height() * 3 / 4);
}

// Overrides work on copies of the const option they are given and pass the copy to the QProxyStyle
// implementation, which reaches the wrapped style without coming back into the same override.
class Style : public QProxyStyle {
public:
    using QProxyStyle::QProxyStyle;

    void polish(QWidget* widget) override
    {
        // The base polishes first, so what it sets up on the widget is there before the button's
        // default flags are cleared. Marking also stores the property, which spares later paints
        // the search through the parents.
        QProxyStyle::polish(widget);
        // A confirmation's destructive button is never its default either.
        if (auto* button = qobject_cast<QPushButton*>(widget); button && isDestructive(button))
            markDestructive(button);
    }

    int styleHint(StyleHint hint, const QStyleOption* option, const QWidget* widget,
                  QStyleHintReturn* returned) const override
    {
        switch (hint) {
        case SH_DialogButtonBox_ButtonsHaveIcons:
            return 0; // a dialog's buttons are their words, as in the panels
        case SH_ScrollBar_Transient:
            // Transient bars would float over the content and fade; a permanent bar takes its own
            // strip, which fits the zero overlap in pixelMetric.
            return 0; // a bar never lies over what it scrolls
        default:
            return QProxyStyle::styleHint(hint, option, widget, returned);
        }
    }

    int pixelMetric(PixelMetric metric, const QStyleOption* option, const QWidget* widget) const override
    {
        switch (metric) {
        case PM_ScrollBarExtent:
            return scrollBarThickness;
        case PM_ScrollBarSliderMin:
            return scrollBarSliderMin;
        case PM_ScrollView_ScrollBarOverlap:
            return 0;
        default:
            return QProxyStyle::pixelMetric(metric, option, widget);
        }
    }

    QSize sizeFromContents(ContentsType type, const QStyleOption* option, const QSize& size,
                           const QWidget* widget) const override
    {
        // The incoming size is that of the contents alone. With a line height of 16 the sides add
        // 2 * (10 + 1) = 22 and top and bottom 2 * (4 + 1) = 10, so a 40 by 16 title gives a 62 by
        // 26 button. The base style is not asked at all, so its minimum width does not apply.
        if (type == CT_PushButton && isPanelButton(option, widget)) {
            // One padding for every button of the panels, from the font: the base style pads a
            // short title to a dialog button's width and leaves a long one cramped.
            const int line = option->fontMetrics.height();
            const int frame = 1;
            return QSize(size.width() + 2 * (line * 2 / 3 + frame),
                         size.height() + 2 * (std::max(3, line / 4) + frame));
        }
        QSize result = QProxyStyle::sizeFromContents(type, option, size, widget);
        // Adds exactly the gap and chevron that drawDropDownLabel later takes off the label's
        // width; change one and the title is cut short or sits in too much room.
        if (type == CT_ToolButton && isDropDown(widget))
            result.rwidth() += chevronGap + chevronSize(option->fontMetrics);
        return result;
    }

    QRect subControlRect(ComplexControl control, const QStyleOptionComplex* option, SubControl part,
                         const QWidget* widget) const override
    {
        // scrollBarPart works left to right; visualRect then mirrors a horizontal bar in a
        // right-to-left layout. A vertical part spans the full width, so mirroring leaves it where
        // it is.
        if (control == CC_ScrollBar)
            if (const auto* bar = qstyleoption_cast<const QStyleOptionSlider*>(option))
                return visualRect(bar->direction, bar->rect, scrollBarPart(*bar, part));
        return QProxyStyle::subControlRect(control, option, part, widget);
    }

    SubControl hitTestComplexControl(ComplexControl control, const QStyleOptionComplex* option, const QPoint& point,
                                     const QWidget* widget) const override
    {
        if (control == CC_ScrollBar) {
            // Asks subControlRect for the same rectangles that painting uses, so a press lands on
            // what is seen. The three parts do not overlap, so their order does not affect the
            // answer.
            for (SubControl part : {SC_ScrollBarSlider, SC_ScrollBarSubPage, SC_ScrollBarAddPage})
                if (subControlRect(control, option, part, widget).contains(point))
                    return part;
            return SC_None;
        }
        return QProxyStyle::hitTestComplexControl(control, option, point, widget);
    }

    void drawComplexControl(ComplexControl control, const QStyleOptionComplex* option, QPainter* painter,
                            const QWidget* widget) const override
    {
        if (control == CC_ScrollBar) {
            if (const auto* bar = qstyleoption_cast<const QStyleOptionSlider*>(option)) {
                drawScrollBar(*bar, painter, widget);
                return;
            }
        }
        if (control == CC_ToolButton) {
            if (const auto* button = qstyleoption_cast<const QStyleOptionToolButton*>(option);
                button && (isDropDown(widget) || laysOutItsOwnFace(widget))) {
                // The base style's own arrow sits in the corner, on the title: the label draws the chevron.
                QStyleOptionToolButton plain = *button;
                // The menu flag is what makes the base style add its arrow. It is cleared on the
                // copy alone; the button's menu still opens as before.
                plain.features &= ~QStyleOptionToolButton::HasMenu;
                QProxyStyle::drawComplexControl(control, &plain, painter, widget);
                return;
            }
        }
        QProxyStyle::drawComplexControl(control, option, painter, widget);
    }

    void drawControl(ControlElement element, const QStyleOption* option, QPainter* painter,
                     const QWidget* widget) const override
    {
        if (element == CE_ToolButtonLabel) {
            // A button that paints its own title hands over none: it draws its own chevron too.
            if (const auto* button = qstyleoption_cast<const QStyleOptionToolButton*>(option);
                button && isDropDown(widget) && !button->text.isEmpty()) {
                // The base style reaches this element while it draws the whole tool button, after
                // drawComplexControl above has taken the menu flag away.
                drawDropDownLabel(*button, painter, widget);
                return;
            }
        }
        if (element == CE_PushButtonLabel && isDestructive(widget)) {
            if (const auto* button = qstyleoption_cast<const QStyleOptionButton*>(option)) {
                QStyleOptionButton red = *button;
                // Changes the palette of the copy, so the red reaches this one label and not the
                // button's own palette.
                setInk(red.palette, destructiveInk(button->palette));
                QProxyStyle::drawControl(element, &red, painter, widget);
                return;
            }
        }
        if (element == CE_MenuItem) {
            // Without a QMenu there is no way to find the entry's action, so such items fall
            // through to the base style unchanged.
            const auto* menu = qobject_cast<const QMenu*>(widget);
            const auto* item = qstyleoption_cast<const QStyleOptionMenuItem*>(option);
            if (menu && item) {
                QStyleOptionMenuItem drawn = *item;
                // An entry shown chosen by its checkmark symbol shows nothing else: the base style
                // would add its radio dot or a pressed frame behind the symbol.
                if (drawn.checkType != QStyleOptionMenuItem::NotCheckable && !drawn.icon.isNull()) {
                    // Both fields are reset: the type stops the base style from drawing an
                    // indicator, the flag stops it from framing the icon as pressed.
                    drawn.checkType = QStyleOptionMenuItem::NotCheckable;
                    drawn.checked = false;
                }
                // Red on the panel's menu; a chosen entry keeps its text on the selection, a
                // disabled one the dimmed text of every disabled entry.
                if ((item->state & State_Enabled) && !(item->state & State_Selected)
                    && isDestructive(menu->actionAt(item->rect.center())))
                    setInk(drawn.palette, destructiveInk(item->palette));
                QProxyStyle::drawControl(element, &drawn, painter, widget);
                return;
            }
        }
        QProxyStyle::drawControl(element, option, painter, widget);
    }

    void drawPrimitive(PrimitiveElement element, const QStyleOption* option, QPainter* painter,
                       const QWidget* widget) const override
    {
        switch (element) {
        // Check boxes in item views share the drawing of the standalone ones, so a list and a form
        // beside it match.
        case PE_IndicatorCheckBox:
        case PE_IndicatorItemViewItemCheck:
            drawIndicator(*option, painter, false);
            return;
        case PE_IndicatorRadioButton:
            drawIndicator(*option, painter, true);
            return;
        case PE_FrameLineEdit:
            drawFieldBorder(*option, painter);
            return;
        case PE_PanelTipLabel:
            drawTipPanel(*option, painter);
            return;
        default:
            QProxyStyle::drawPrimitive(element, option, painter, widget);
        }
    }

private:
    // Sets three text roles because the base style picks a different one for buttons, menu entries
    // and plain labels. The disabled group gets the same ink at 0.4 opacity, so a disabled button
    // is still dimmed.
    static void setInk(QPalette& palette, const QColor& ink)
    {
        for (auto group : {QPalette::Active, QPalette::Inactive}) {
            palette.setColor(group, QPalette::ButtonText, ink);
            palette.setColor(group, QPalette::Text, ink);
            palette.setColor(group, QPalette::WindowText, ink);
        }
        palette.setColor(QPalette::Disabled, QPalette::ButtonText, Theme::withOpacity(ink, 0.4));
        palette.setColor(QPalette::Disabled, QPalette::Text, Theme::withOpacity(ink, 0.4));
        palette.setColor(QPalette::Disabled, QPalette::WindowText, Theme::withOpacity(ink, 0.4));
    }

    // Splits the bar, in left-to-right coordinates, into page area, slider and page area. For a
    // length of 200, a range of 0 to 300 and a page step of 100, the slider is 200 * 100 / 400 =
    // 50 long; at position 150 it starts at 75, so the parts are 0 to 75, 75 to 125 and 125 to
    // 200.
    static QRect scrollBarPart(const QStyleOptionSlider& bar, SubControl part)
    {
        const bool horizontal = bar.orientation == Qt::Horizontal;
        const QRect all = bar.rect;
        const int length = horizontal ? all.width() : all.height();
        // Widened before subtracting, since a maximum and minimum far apart could overflow an int;
        // the multiplication below is widened for the same reason.
        const qint64 range = qint64(bar.maximum) - bar.minimum;
        int slider = length;
        if (range > 0) {
            slider = int(qint64(length) * std::max(bar.pageStep, 1) / (range + std::max(bar.pageStep, 1)));
            // The lower bound is capped at the length because std::clamp needs its low bound no
            // higher than its high one. A bar 15 pixels long gets a 15 pixel slider, not one of
            // 24.
            slider = std::clamp(slider, std::min(length, scrollBarSliderMin), length);
        }
        // Takes sliderPosition rather than the value, so the slider follows the pointer during a
        // drag even when tracking is off. An empty range gives 0, and the slider fills the bar.
        const int start =
            sliderPositionFromValue(bar.minimum, bar.maximum, bar.sliderPosition, length - slider, bar.upsideDown);
        // Spans run up to but not including `to`, so neighbouring parts touch without sharing a
        // pixel.
        const auto span = [&](int from, int to) {
            return horizontal ? QRect(all.left() + from, all.top(), to - from, all.height())
                              : QRect(all.left(), all.top() + from, all.width(), to - from);
        };
        switch (part) {
        case SC_ScrollBarGroove:
            return all;
        case SC_ScrollBarSlider:
            return span(start, start + slider);
        case SC_ScrollBarSubPage:
            return span(0, start);
        case SC_ScrollBarAddPage:
            return span(start + slider, length);
        default:
            return {}; // no arrow buttons
        }
    }

    void drawScrollBar(const QStyleOptionSlider& bar, QPainter* painter, const QWidget* widget) const
    {
        // Nothing to scroll: nothing shown.
        if (!(bar.state & State_Enabled) || bar.minimum >= bar.maximum)
            return;
        const bool horizontal = bar.orientation == Qt::Horizontal;
        // Goes through subControlRect rather than scrollBarPart, to get the mirrored rectangle
        // that hit testing uses.
        QRectF thumb = subControlRect(CC_ScrollBar, &bar, SC_ScrollBarSlider, widget);
        // Insets the painted thumb inside its hit area: of the 10 pixels across, 5 are painted,
        // and one pixel is left free at each end. The full width still takes the mouse.
        thumb = horizontal ? thumb.adjusted(1, 2.5, -1, -2.5) : thumb.adjusted(2.5, 1, -2.5, -1);
        // activeSubControls names the part under the pointer, so pressing in the page area does
        // not darken the thumb. Pressed is tested before hovered because both can hold at once.
        const bool pressed = (bar.activeSubControls & SC_ScrollBarSlider) && (bar.state & State_Sunken);
        const bool hovered = (bar.activeSubControls & SC_ScrollBarSlider) && (bar.state & State_MouseOver);
        const qreal opacity = pressed ? 0.65 : hovered ? 0.55 : 0.4;
        painter->save();
        painter->setRenderHint(QPainter::Antialiasing);
        const qreal radius = std::min(thumb.width(), thumb.height()) / 2;
        QPainterPath shape;
        shape.addRoundedRect(thumb, radius, radius);
        painter->fillPath(shape,
                          Theme::withOpacity(bar.palette.color(QPalette::Active, QPalette::WindowText), opacity));
        painter->restore();
    }

    void drawDropDownLabel(const QStyleOptionToolButton& button, QPainter* painter, const QWidget* widget) const
    {
        const int chevron = chevronSize(button.fontMetrics);
        QStyleOptionToolButton label = button;
        // The title and its chevron, centred together.
        const int titleWidth = std::min(label.rect.width() - chevron - chevronGap,
                                        button.fontMetrics.horizontalAdvance(button.text)
                                            + (button.icon.isNull() || button.toolButtonStyle == Qt::ToolButtonTextOnly
                                                   ? 0
                                                   : button.iconSize.width() + 4));
        // Never negative, so in a button too narrow for both the title starts at the left edge
        // instead of outside it.
        const int left = label.rect.left() + std::max(0, (label.rect.width() - titleWidth - chevronGap - chevron) / 2);
        label.rect = QRect(left, label.rect.top(), titleWidth, label.rect.height());
        // Mirrored only after `left` is fixed: the chevron's rectangle below is built from `left`,
        // not from this rectangle, and is then mirrored itself, which puts it on the title's other
        // side in a right-to-left layout.
        label.rect = visualRect(button.direction, button.rect, label.rect);
        QProxyStyle::drawControl(CE_ToolButtonLabel, &label, painter, widget);
        QRect mark(left + titleWidth + chevronGap, button.rect.top() + (button.rect.height() - chevron) / 2, chevron,
                   chevron);
        mark = visualRect(button.direction, button.rect, mark);
        const QColor ink = button.palette.color(button.state & State_Enabled ? QPalette::Active : QPalette::Disabled,
                                                QPalette::ButtonText);
        painter->save();
        // Save and restore keep the symbol font and pen from leaking into what the caller paints
        // next with the same painter.
        painter->setFont(SymbolTable::font(chevron));
        painter->setPen(ink);
        painter->drawText(mark, Qt::AlignCenter, SymbolTable::text(QStringLiteral("chevron.down")));
        painter->restore();
    }

    // Draws the box or circle, its outline and then the mark, all scaled from the rectangle the
    // style was given, so it follows whatever indicator size the base style reports.
    static void drawIndicator(const QStyleOption& option, QPainter* painter, bool radio)
    {
        const QPalette& palette = option.palette;
        const bool enabled = option.state & State_Enabled;
        // A partly checked box counts as on for its fill and outline; the mark further down tells
        // the two states apart.
        const bool on = option.state & (State_On | State_NoChange);
        // On whole pixels, so that the one-pixel outline is drawn crisp rather than blended away.
        const int whole = std::min(option.rect.width(), option.rect.height());
        // Centres the largest square that fits: in a 16 by 13 rectangle it is 13 wide and starts 1
        // pixel in.
        const QRect square(option.rect.left() + (option.rect.width() - whole) / 2,
                           option.rect.top() + (option.rect.height() - whole) / 2, whole, whole);
        // Half a pixel in on each side puts the one-pixel pen on pixel centres, and keeps the
        // outline inside the rectangle.
        const QRectF box = QRectF(square).adjusted(0.5, 0.5, -0.5, -0.5);
        const qreal side = box.width();
        painter->save();
        painter->setRenderHint(QPainter::Antialiasing);
        if (!enabled)
            painter->setOpacity(painter->opacity() * 0.45);
        QPainterPath shape;
        if (radio)
            shape.addEllipse(box);
        else
            shape.addRoundedRect(box, 3, 3);
        QColor outline = on ? controlAccent(palette) : controlOutline(palette);
        if (enabled && (option.state & State_Sunken))
            outline = outline.lighter(125);
        painter->fillPath(shape, on ? controlAccent(palette) : palette.color(QPalette::Active, QPalette::Base));
        painter->setPen(QPen(outline, 1));
        painter->drawPath(shape);
        // The mark in white or black, whichever stands out from the accent.
        const QColor accent = controlAccent(palette);
        // Compares both contrasts with the accent rather than fixing a colour, since the accent
        // comes from the palette's highlight and may be light or dark; a tie goes to white.
        const QColor mark = Theme::contrastRatio(Qt::white, accent) >= Theme::contrastRatio(Qt::black, accent)
            ? QColor(Qt::white)
            : QColor(Qt::black);
        // The order matters: NoChange also sets `on`, so the dash has to be tested before the tick
        // or a partly checked box would show a tick.
        if (on && radio) {
            const qreal dot = side * 0.4;
            painter->setPen(Qt::NoPen);
            painter->setBrush(mark);
            painter->drawEllipse(QRectF(box.center() - QPointF(dot / 2, dot / 2), QSizeF(dot, dot)));
        } else if (option.state & State_NoChange) {
            // Line width grows with the box but stays at 1.5 or more: a 13 pixel square has a side
            // of 12, and 12 / 8 gives just 1.5.
            painter->setPen(QPen(mark, std::max(1.5, side / 8), Qt::SolidLine, Qt::RoundCap));
            painter->drawLine(QPointF(box.left() + side * 0.28, box.center().y()),
                              QPointF(box.right() - side * 0.28, box.center().y()));
        } else if (on) {
            // Points are fractions of the side. At a side of 12 the tick runs from about (3, 6.2)
            // down to (5.2, 8.4) and up to (9.1, 3.8), measured from the box's corner.
            QPainterPath tick;
            tick.moveTo(box.left() + side * 0.25, box.top() + side * 0.52);
            tick.lineTo(box.left() + side * 0.43, box.top() + side * 0.70);
            tick.lineTo(box.left() + side * 0.76, box.top() + side * 0.32);
            painter->setPen(QPen(mark, std::max(1.5, side / 8), Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
            painter->setBrush(Qt::NoBrush);
            painter->drawPath(tick);
        }
        painter->restore();
    }

    // Outline only: with no brush, what is already painted in the field stays. Multiplying the
    // opacity keeps any fade the caller has set on the painter.
    static void drawFieldBorder(const QStyleOption& option, QPainter* painter)
    {
        painter->save();
        painter->setRenderHint(QPainter::Antialiasing);
        if (!(option.state & State_Enabled))
            painter->setOpacity(painter->opacity() * 0.45);
        painter->setPen(QPen(controlOutline(option.palette), 1));
        painter->setBrush(Qt::NoBrush);
        painter->drawRoundedRect(QRectF(option.rect).adjusted(0.5, 0.5, -0.5, -0.5), 3, 3);
        painter->restore();
    }

    // The colours come from the palette Qt passes for the tip, which is the one useForApplication
    // sets on QToolTip.
    static void drawTipPanel(const QStyleOption& option, QPainter* painter)
    {
        painter->save();
        painter->fillRect(option.rect, option.palette.color(QPalette::Active, QPalette::ToolTipBase));
        painter->setPen(controlOutline(option.palette));
        painter->drawRect(QRectF(option.rect).adjusted(0.5, 0.5, -0.5, -0.5));
        painter->restore();
    }
};

} // namespace

// Clears both flags because Qt may make an auto-default button the dialog's default once it takes
// the focus, and Enter would then press it. Calling it again changes nothing, which polish relies
// on.
void markDestructive(QPushButton* button)
{
    button->setProperty(destructiveProperty, true);
    button->setDefault(false);
    button->setAutoDefault(false);
}

// The menu entry's red is decided at paint time from this property, so the action itself needs no
// palette or widget.
void markDestructive(QAction* action)
{
    action->setProperty(destructiveProperty, true);
}

// The property answers first; without it, a push button is judged by the role it has in an
// enclosing dialog. A property set to false does not override that role. A null pointer gives
// false, which lets paint code pass its widget unchecked.
bool isDestructive(const QWidget* button)
{
    if (!button)
        return false;
    if (button->property(destructiveProperty).toBool())
        return true;
    auto* push = qobject_cast<const QPushButton*>(button);
    if (!push)
        return false;
    // Goes from the nearest parent outwards. A message box's answer is final, while a button box
    // that does not call the button destructive lets the search go on to the message box around
    // it.
    for (const QObject* up = push->parent(); up; up = up->parent()) {
        if (auto* box = qobject_cast<const QMessageBox*>(up))
            return box->buttonRole(const_cast<QPushButton*>(push)) == QMessageBox::DestructiveRole;
        if (auto* buttons = qobject_cast<const QDialogButtonBox*>(up))
            if (buttons->buttonRole(const_cast<QPushButton*>(push)) == QDialogButtonBox::DestructiveRole)
                return true;
        // Tested after the message box cast, because a message box is usually a window itself and
        // would otherwise end the search before its role was asked.
        if (up->isWidgetType() && static_cast<const QWidget*>(up)->isWindow())
            break;
    }
    return false;
}

// Accepts null because QMenu::actionAt returns null where no action lies.
bool isDestructive(const QAction* action)
{
    return action && action->property(destructiveProperty).toBool();
}

// Runs the red through Theme::readable twice, the first result feeding the second, so that both
// the hovered and the resting face are taken into account.
QColor destructiveInk(const QPalette& palette)
{
    // On the face at its lightest, and on the plain button colour.
    return Theme::readable(Theme::readable(Theme::color(NamedColor::red, palette), buttonFace(palette)),
                           palette.color(QPalette::Active, QPalette::Button));
}

// Takes the lighter of the panel and field backgrounds as the one to stand out from. std::max
// returns a reference to one of its arguments, so the result is stored by value and does not
// outlive a temporary.
QColor controlOutline(const QPalette& palette)
{
    // On the panel and on the lighter boxes and fields inside it, with a little to spare for the
    // edge pixels of a round shape.
    const QColor lighter = std::max(windowOf(palette), palette.color(QPalette::Active, QPalette::Base),
                                    [](const QColor& a, const QColor& b) { return a.lightness() < b.lightness(); });
    return Theme::readable(palette.color(QPalette::Active, QPalette::Light), lighter, 3.2);
}

// Measured against the window colour alone, unlike the outline, and also used as the outline of a
// control that is on, so fill and edge match.
QColor controlAccent(const QPalette& palette)
{
    return Theme::readable(palette.color(QPalette::Active, QPalette::Highlight), windowOf(palette), 3.0);
}

int scrollBarExtent()
{
    return scrollBarThickness;
}

// Must run after the application object exists; before that it does nothing. The tool tip palette
// is set before the check for an installed style, so a repeated call still refreshes it.
void useForApplication()
{
    if (!qApp)
        return;
    // Tool tips keep a palette of their own, the platform's light one, unless given the panels'.
    QToolTip::setPalette(Theme::panelPalette());
    // Looks at the outermost style, so that a second call does not wrap this proxy in another.
    // Style declares no Q_OBJECT, hence dynamic_cast rather than qobject_cast.
    if (dynamic_cast<Style*>(QApplication::style()))
        return;
    // Has to come first, since the style read just below becomes the base of this one.
    FocusRing::useForApplication();
    // Over the focus ring's style, which it takes over; the palette stays.
    const QPalette palette = QApplication::palette();
    // The new proxy takes ownership of the style it wraps, and the application takes ownership of
    // the proxy, so nothing is deleted here.
    QApplication::setStyle(new Style(QApplication::style()));
    // Installing a style can replace the application palette with the style's standard one, so the
    // palette saved before is set again.
    QApplication::setPalette(palette);
}

} // namespace quorvel::PanelStyle
