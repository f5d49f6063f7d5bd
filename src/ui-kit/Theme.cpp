#include "ui-kit/Theme.h"

#include "ui-kit/AccessibleControls.h"
#include "ui-kit/EditorFocus.h"
#include "ui-kit/FocusReturn.h"
#include "ui-kit/LongWordBreaks.h"

#include "ui-kit/PanelStyle.h"
#include "ui-kit/ReturnKey.h"
#include "ui-kit/TextRoom.h"

#include <QApplication>
#include <QEvent>
#include <QLabel>
#include <QLayout>
#include <QMessageBox>
#include <QScreen>

#include <algorithm>
#include <cmath>
#include <utility>

namespace quorvel::Theme {
namespace {

QFont::Weight qtWeight(FontWeight weight)
{
    switch (weight) {
    case FontWeight::regular:
        return QFont::Normal;
    case FontWeight::medium:
        return QFont::Medium;
    case FontWeight::semibold:
        return QFont::DemiBold;
    case FontWeight::bold:
        return QFont::Bold;
    }
    return QFont::Normal;
}

double linear(int value)
{
    const double c = value / 255.0;
    return c <= 0.04045 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4);
}

double luminance(const QColor& color)
{
    return 0.2126 * linear(color.red()) + 0.7152 * linear(color.green()) + 0.0722 * linear(color.blue());
}

// Light text on a darker window. (A palette made before the application has every colour black.)
bool isDark(const QPalette& palette)
{
    return palette.color(QPalette::Active, QPalette::WindowText).lightness()
        > palette.color(QPalette::Active, QPalette::Window).lightness();
}

QPalette makePanelPalette()
{
    const QColor white = Qt::white;
    const auto faded = [](qreal opacity) {
        return QColor::fromRgbF(1, 1, 1, float(opacity));
    };
    QPalette palette;
    for (auto group : {QPalette::Active, QPalette::Inactive}) {
        palette.setColor(group, QPalette::Window, QColor(30, 30, 30));
        palette.setColor(group, QPalette::WindowText, white);
        palette.setColor(group, QPalette::Base, QColor(40, 40, 40));
        palette.setColor(group, QPalette::AlternateBase, QColor(48, 48, 48));
        palette.setColor(group, QPalette::Text, white);
        palette.setColor(group, QPalette::PlaceholderText, faded(0.55));
        palette.setColor(group, QPalette::Button, QColor(58, 58, 58));
        palette.setColor(group, QPalette::ButtonText, white);
        palette.setColor(group, QPalette::BrightText, white);
        palette.setColor(group, QPalette::Light, QColor(90, 90, 90));
        palette.setColor(group, QPalette::Midlight, QColor(72, 72, 72));
        palette.setColor(group, QPalette::Mid, QColor(50, 50, 50));
        palette.setColor(group, QPalette::Dark, QColor(20, 20, 20));
        palette.setColor(group, QPalette::Shadow, Qt::black);
        palette.setColor(group, QPalette::Highlight, QColor(0, 88, 208));
        palette.setColor(group, QPalette::HighlightedText, white);
        palette.setColor(group, QPalette::Link, QColor(65, 156, 255));
        palette.setColor(group, QPalette::LinkVisited, QColor(160, 130, 255));
        palette.setColor(group, QPalette::ToolTipBase, QColor(40, 40, 40));
        palette.setColor(group, QPalette::ToolTipText, white);
    }
    // Disabled: the same surfaces a little flatter, the texts clearly dimmer than enabled ones.
    const QColor dim = faded(0.35);
    palette.setColor(QPalette::Disabled, QPalette::Window, QColor(30, 30, 30));
    palette.setColor(QPalette::Disabled, QPalette::WindowText, dim);
    palette.setColor(QPalette::Disabled, QPalette::Base, QColor(34, 34, 34));
    palette.setColor(QPalette::Disabled, QPalette::AlternateBase, QColor(40, 40, 40));
    palette.setColor(QPalette::Disabled, QPalette::Text, dim);
    palette.setColor(QPalette::Disabled, QPalette::PlaceholderText, faded(0.2));
    palette.setColor(QPalette::Disabled, QPalette::Button, QColor(50, 50, 50));
    palette.setColor(QPalette::Disabled, QPalette::ButtonText, dim);
    palette.setColor(QPalette::Disabled, QPalette::BrightText, dim);
    palette.setColor(QPalette::Disabled, QPalette::Light, QColor(70, 70, 70));
    palette.setColor(QPalette::Disabled, QPalette::Midlight, QColor(60, 60, 60));
    palette.setColor(QPalette::Disabled, QPalette::Mid, QColor(45, 45, 45));
    palette.setColor(QPalette::Disabled, QPalette::Dark, QColor(20, 20, 20));
    palette.setColor(QPalette::Disabled, QPalette::Shadow, Qt::black);
    palette.setColor(QPalette::Disabled, QPalette::Highlight, QColor(70, 70, 70));
    palette.setColor(QPalette::Disabled, QPalette::HighlightedText, dim);
    palette.setColor(QPalette::Disabled, QPalette::Link, dim);
    palette.setColor(QPalette::Disabled, QPalette::LinkVisited, dim);
    palette.setColor(QPalette::Disabled, QPalette::ToolTipBase, QColor(40, 40, 40));
    palette.setColor(QPalette::Disabled, QPalette::ToolTipText, dim);
    return palette;
}

// A message box is as wide as its text needs, and the window manager's title bar then cuts its
// title: the text column is given room for the title and the title bar's buttons. Up to half the
// screen: a longer title (a long name in it) is shortened in the middle in the title bar, and the
// box's text, which wraps, and its accessible name keep it whole. The first text's column is as
// wide as its widest word (a name in one word), which the box would otherwise cut at the width its
// second text sets; a word wider than the text can be in the widest box breaks where its line ends.
class MessageBoxWidth : public QObject {
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        const bool titled = event->type() == QEvent::WindowTitleChange && !m_shortening;
        // Shown again, its texts may have changed while hidden.
        const bool shown = event->type() == QEvent::Show && !event->spontaneous();
        if (event->type() == QEvent::Polish || titled || shown) {
            if (auto* box = qobject_cast<QMessageBox*>(watched); box && (!titled || box->isVisible()))
                fit(*box);
        } else if (event->type() == QEvent::Paint) {
            // A text set anew on a shown box is first drawn here: its long words break before that.
            auto* label = qobject_cast<QLabel*>(watched);
            if (label && label->objectName().startsWith(QLatin1String("qt_msgbox_")) && givenAnotherText(*label))
                if (auto* box = qobject_cast<QMessageBox*>(label->window()); box && texts(*box).contains(label))
                    fit(*box);
        }
        return QObject::eventFilter(watched, event);
    }

private:
    // Room for the title bar's icon and buttons.
    static constexpr int titleBarButtons = 140;
    static constexpr const char* wholeTitle = "quorvelWholeTitle";

    static QList<QLabel*> texts(const QMessageBox& box)
    {
        QList<QLabel*> found;
        for (const char* name : {"qt_msgbox_label", "qt_msgbox_informativelabel"})
            if (auto* label = box.findChild<QLabel*>(QLatin1String(name)))
                found << label;
        return found;
    }

    void fit(QMessageBox& box)
    {
        auto* text = box.findChild<QLabel*>(QStringLiteral("qt_msgbox_label"));
        if (!text)
            return;
        QFont titleFont = box.font();
        titleFont.setBold(true);
        const QFontMetrics metrics(titleFont);
        const QScreen* screen = box.screen();
        const int widest =
            std::max(300, std::min(screen ? screen->availableGeometry().width() / 2 : 500, int(500 * textScale())));
        const QString whole = box.windowTitle();
        if (metrics.horizontalAdvance(whole) + titleBarButtons > widest) {
            // Named by the whole title, also once it changes.
            if (box.accessibleName().isEmpty() || box.accessibleName() == box.property(wholeTitle).toString()) {
                box.setAccessibleName(whole);
                box.setProperty(wholeTitle, whole);
            }
            // Shortening may cut a name's direction isolate in two: the halves left are dropped,
            // the name having been neutralised before it was isolated.
            QString shortened = metrics.elidedText(whole, Qt::ElideMiddle, widest - titleBarButtons);
            shortened.removeIf([](QChar c) { return c.unicode() >= 0x2066 && c.unicode() <= 0x2069; });
            m_shortening = true;
            box.setWindowTitle(shortened);
            m_shortening = false;
        }
        // Laid out where it shows (before that, once here: never while a label draws).
        QLayout* layout = box.layout();
        if (layout && !box.isVisible())
            layout->activate();
        const int beside = (box.isRightToLeft() ? box.width() - 1 - text->geometry().right() : text->x())
                           + (layout ? layout->contentsMargins().right() : 0);
        for (QLabel* label : texts(box))
            breakLongWords(label, widestBox(screen) - beside);
        // Never narrower than an alert, nor than its text on one line up to the widest, nor than
        // its widest word: a minimum below the line would keep Qt from wrapping a long text, and
        // cut it, one below the word would cut the word.
        const int line = std::min(text->sizeHint().width(), widest);
        text->setMinimumWidth(std::max(
            {metrics.horizontalAdvance(box.windowTitle()) + titleBarButtons, line, widestWord(*text), 300}));
    }

    // As wide as Qt makes a message box for a long word before it breaks the word anywhere.
    static int widestBox(const QScreen* screen)
    {
        const int wide = screen ? screen->availableGeometry().width() : 1024;
        return wide <= 1024 ? wide : std::min(wide - 480, 1000);
    }

    bool m_shortening = false;
};

} // namespace

const QPalette& panelPalette()
{
    static const QPalette palette = makePanelPalette();
    return palette;
}

void usePanelPalette(QWidget* widget)
{
    widget->setPalette(panelPalette());
}

void useForApplication()
{
    if (!qApp)
        return;
    PanelStyle::useForApplication();
    QApplication::setPalette(panelPalette());
    static bool filtering = false;
    if (!std::exchange(filtering, true))
        qApp->installEventFilter(new MessageBoxWidth(qApp));
    FocusReturn::useForApplication();
    installAccessibleControls();
    ReturnKey::useForApplication();
    EditorFocus::useForApplication();
}

qreal textScale()
{
    // Qt's own default application font, for which the point sizes below were chosen.
    constexpr qreal defaultPointSize = 9;
    const QFont font = QApplication::font();
    // A font set in pixels counts at the 96 dpi that one point per pixel means here.
    const qreal points = font.pointSizeF() > 0 ? font.pointSizeF() : font.pixelSize() * 72.0 / 96.0;
    return points > 0 ? points / defaultPointSize : 1.0;
}

qreal scaled(qreal points)
{
    return points * textScale();
}

int roomForText(qreal points)
{
    return int(std::ceil(points * std::max<qreal>(1, textScale())));
}

QFont fixedSystemFont(qreal pointSize, FontWeight weight)
{
    QFont font = QApplication::font();
    font.setPixelSize(std::max(1, qRound(pointSize)));
    font.setWeight(qtWeight(weight));
    return font;
}

QFont systemFont(qreal pointSize, FontWeight weight)
{
    return fixedSystemFont(scaled(pointSize), weight);
}

QFont font(TextStyle style, FontWeight weight)
{
    switch (style) {
    case TextStyle::body:
        return systemFont(13, weight);
    case TextStyle::headline:
        return systemFont(13, weight == FontWeight::regular ? FontWeight::bold : weight);
    case TextStyle::subheadline:
        return systemFont(12, weight);
    case TextStyle::caption:
        return systemFont(11, weight);
    case TextStyle::caption2:
        return systemFont(10, weight);
    }
    return systemFont(13, weight);
}

QColor withOpacity(QColor color, qreal opacity)
{
    color.setAlphaF(static_cast<float>(color.alphaF() * opacity));
    return color;
}

double contrastRatio(const QColor& a, const QColor& b)
{
    const double la = luminance(a);
    const double lb = luminance(b);
    return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

QColor readable(const QColor& color, const QColor& against, double ratio)
{
    // Towards white on a dark colour, towards black on a light one, in small steps.
    const QColor end = luminance(against) < 0.18 ? QColor(Qt::white) : QColor(Qt::black);
    QColor moved = color;
    for (int step = 0; step <= 50 && contrastRatio(moved, against) < ratio; ++step) {
        const double t = step / 50.0;
        moved = QColor::fromRgbF(float(color.redF() + (end.redF() - color.redF()) * t),
                                 float(color.greenF() + (end.greenF() - color.greenF()) * t),
                                 float(color.blueF() + (end.blueF() - color.blueF()) * t), color.alphaF());
    }
    return moved;
}

QColor color(HierarchicalStyle style, const QPalette& palette)
{
    const QColor text = palette.color(QPalette::Active, QPalette::WindowText);
    switch (style) {
    case HierarchicalStyle::primary:
        return text;
    // Faded no further than text still reads at 4.5:1 on the panels.
    case HierarchicalStyle::secondary:
        return withOpacity(text, 0.7);
    case HierarchicalStyle::tertiary:
        return withOpacity(text, 0.5);
    case HierarchicalStyle::quaternary:
        return withOpacity(text, 0.18);
    }
    return text;
}

QColor color(NamedColor name, const QPalette& palette)
{
    const bool dark = isDark(palette);
    switch (name) {
    case NamedColor::red:
        return dark ? QColor(255, 69, 58) : QColor(255, 59, 48);
    case NamedColor::green:
        return dark ? QColor(50, 215, 75) : QColor(40, 205, 65);
    case NamedColor::orange:
        return dark ? QColor(255, 159, 10) : QColor(255, 149, 0);
    case NamedColor::blue:
        return dark ? QColor(10, 132, 255) : QColor(0, 122, 255);
    case NamedColor::secondary:
        return color(HierarchicalStyle::secondary, palette);
    case NamedColor::yellow:
        return dark ? QColor(255, 214, 10) : QColor(255, 204, 0);
    }
    return color(HierarchicalStyle::primary, palette);
}

} // namespace quorvel::Theme
