/*
 * Checks how a Qt window looks and returns one line of text for each fault it finds, so an empty
 * list means nothing was found. faults() paints the window once into an image and hands it to the
 * checks that judge pixels; the others read geometry, style metrics and item painting from the
 * widgets themselves. The pixel checks share one path: a widget's visible part is mapped to window
 * coordinates, scaled to image pixels, reduced to a background colour and compared by contrast
 * ratio. The image must therefore show the window in the state its widgets are still in. One check
 * moves the keyboard focus and then restores it, and drawnOutsideRows() is not part of faults()
 * and has to be called separately.
 */
#include "PanelLook.h"

#include "DrawnText.h"
#include "FocusMarkSupport.h"

#include "ui-kit/ElidedLabel.h"
#include "ui-kit/PanelStyle.h"
#include "ui-kit/SymbolTable.h"
#include "ui-kit/Theme.h"

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QAccessible>
#include <QAction>
#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QDir>
#include <QGroupBox>
#include <QHash>
#include <QHeaderView>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMessageBox>
#include <QPainter>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QRadioButton>
#include <QRegularExpression>
#include <QScrollArea>
#include <QScrollBar>
#include <QStyleOptionButton>
#include <QStyleOptionComboBox>
#include <QStyleOptionSlider>
#include <QTextBlock>
#include <QTextDocument>
#include <QTextEdit>
#include <QToolButton>
#include <QTreeView>

#include <algorithm>
#include <cmath>
#include <functional>
#include <optional>
#include <vector>

namespace quorvel::test::look {
namespace {

// Turns an sRGB channel of 0 to 255 into linear light from 0 to 1, the form in which channels may
// be weighted and added. For 128, c is 0.502 and the power branch gives about 0.216, well under
// half the light of 255.
double channel(int value)
{
    const double c = value / 255.0;
    return c <= 0.04045 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4);
}

// The weights add up to 1, so black gives 0 and white gives 1. Transparency is not looked at: a
// see-through colour has to go through over() first.
double luminance(const QColor& color)
{
    return 0.2126 * channel(color.red()) + 0.7152 * channel(color.green()) + 0.0722 * channel(color.blue());
}

// A colour with its transparency drawn over what is behind it.
QColor over(const QColor& color, const QColor& behind)
{
    // Each channel is mixed by the alpha, with `behind` taken as opaque. A red of 0 at alpha 0.6
    // over a red of 255 gives 0 * 0.6 + 255 * 0.4 = 102.
    const double a = color.alphaF();
    return QColor(int(std::lround(color.red() * a + behind.red() * (1 - a))),
                  int(std::lround(color.green() * a + behind.green() * (1 - a))),
                  int(std::lround(color.blue() * a + behind.blue() * (1 - a))));
}

// Gives the #rrggbb form used in the fault texts; any alpha is dropped.
QString hex(const QColor& color)
{
    return color.name(QColor::HexRgb);
}

// Where the widget shows in the window, cut by everything around it; empty when it does not show.
QRect shownRect(const QWidget* widget, const QWidget& window)
{
    // The visible region is in the widget's own coordinates and already clipped by its ancestors,
    // so a row scrolled out of a list comes out empty here although the row is not hidden.
    const QRegion visible = widget->visibleRegion();
    if (visible.isEmpty())
        return {};
    // A region in several pieces becomes one rectangle around them, which can take in a covered
    // gap between two visible pieces.
    const QRect local = visible.boundingRect();
    return QRect(widget->mapTo(&window, local.topLeft()), local.size()).intersected(QRect(QPoint(0, 0), window.size()));
}

// The image's own pixels under an area of the window, which are more than one each at a scale above 1.
QRect inImage(const QImage& shown, const QRect& area)
{
    // At a scale of 2 the area (10, 5) sized 20 x 8 becomes (20, 10) sized 40 x 16. Fractions are
    // rounded outwards, so no partly covered pixel is lost. The cut to the image's own rectangle
    // keeps the callers' scan line loops within the pixel data.
    const qreal scale = shown.devicePixelRatio();
    return QRectF(QPointF(area.topLeft()) * scale, QSizeF(area.size()) * scale)
        .toAlignedRect()
        .intersected(shown.rect());
}

// The colour most of an area is drawn in: the background behind a text or a control's face. Its
// edges (a control's outline) and slight shades (a gradient) do not count apart.
// With the ink given, the colour around it: a filled symbol can cover most of its own box.
std::optional<QColor> dominantColor(const QImage& shown, QRect area, bool withinOutline,
                                    std::optional<QColor> ink = std::nullopt)
{
    // The inset is in window units and is done before scaling, so it is equally thick at any
    // scale. The size test keeps it from eating the whole area: 9 x 9 still leaves 3 x 3, and an 8
    // x 8 area is taken as it is.
    if (withinOutline && area.width() > 8 && area.height() > 8)
        area.adjust(3, 3, -3, -3);
    area = inImage(shown, area);
    if (area.isEmpty())
        return std::nullopt;
    // Pixels gathered by their colour's top four bits a channel: 4,096 buckets, in an array rather
    // than a hash, as every shown text and control of every panel goes through here.
    struct Bucket {
        // The sums run beside the count so that the winning bucket can give its mean colour rather
        // than the coarse colour of its key.
        int count = 0;
        qint64 red = 0, green = 0, blue = 0;
    };
    // Packs the top four bits of each channel into 12 bits: 0x12, 0x34, 0xAB gives 0x13A. Shades
    // that differ only in the low four bits share a bucket, so a slight gradient mostly counts as
    // one colour.
    const auto keyOf = [](QRgb pixel) { return int((qRed(pixel) >> 4) << 8 | (qGreen(pixel) >> 4) << 4 | qBlue(pixel) >> 4); };
    std::vector<Bucket> buckets(4096);
    // Counts the buckets that hold a pixel, which decides below whether there is anything left
    // once the ink is taken out.
    int used = 0;
    for (int y = area.top(); y <= area.bottom(); ++y) {
        // Reading the line as QRgb needs a 32-bit image format, which renderPart() provides.
        const auto* line = reinterpret_cast<const QRgb*>(shown.constScanLine(y));
        for (int x = area.left(); x <= area.right(); ++x) {
            const QRgb pixel = line[x];
            Bucket& bucket = buckets[std::size_t(keyOf(pixel))];
            used += bucket.count == 0 ? 1 : 0;
            ++bucket.count;
            bucket.red += qRed(pixel);
            bucket.green += qGreen(pixel);
            bucket.blue += qBlue(pixel);
        }
    }
    // Text drawn in the colour behind it stays a fault: the ink is left out only when there is more.
    if (ink && used > 1)
        buckets[std::size_t(keyOf(ink->rgb()))] = Bucket{};
    const Bucket* best = nullptr;
    for (const Bucket& bucket : buckets)
        if (bucket.count > 0 && (!best || bucket.count > best->count))
            best = &bucket;
    // The mean of the pixels in the bucket. The area is known not to be empty, so the count is
    // above 0.
    return QColor(int(best->red / best->count), int(best->green / best->count), int(best->blue / best->count));
}

// Large text gets the lower contrast limit. pixelSize() is -1 for a font set in points, which is
// then converted at 96 dots per inch: 18 pt is 24 px, and 14 pt is 18.67 px, which just passes the
// limit for bold.
bool isLarge(const QFont& font)
{
    const double pixels = font.pixelSize() > 0 ? font.pixelSize() : font.pointSizeF() * 96.0 / 72.0;
    return pixels >= 24 || (pixels >= 18.66 && font.weight() >= QFont::Bold);
}

QString withoutMnemonic(QString text)
{
    // A doubled ampersand stands for a real one, so it is parked as a control character while the
    // single ones are removed. "Save && &Quit" becomes "Save \x01 Quit" and then "Save & Quit";
    // removing first would lose both.
    text.replace(QStringLiteral("&&"), QStringLiteral("\x01"));
    text.remove(QLatin1Char('&'));
    text.replace(QLatin1Char('\x01'), QLatin1Char('&'));
    return text;
}

// A label or button that shows a symbol of the icon font rather than words.
bool isSymbol(const QWidget* widget)
{
    // Either sign is enough: the dynamic property, or the icon font itself. Symbols are held to
    // the 3:1 limit in unreadableText() and left out of cutText(), where the width of words is
    // measured.
    return widget->property("symbolName").isValid() || widget->font().family() == SymbolTable::fontFamily();
}

// Whether a widget draws a surface of its own under its text: a field, a list, a button's face.
bool drawsSurface(const QWidget* widget)
{
    // The answer is passed to dominantColor() as `withinOutline`: a surface of its own has an
    // outline to step inside of, while a plain label is measured over its full area.
    if (widget->autoFillBackground() || qobject_cast<const QLineEdit*>(widget) || qobject_cast<const QComboBox*>(widget)
        || qobject_cast<const QAbstractScrollArea*>(widget))
        return true;
    // A flat button or one without text counts as standing on whatever is behind it.
    if (auto* button = qobject_cast<const QPushButton*>(widget))
        return !button->isFlat() && !button->text().isEmpty();
    return false;
}

// The text a widget draws and the palette role it draws it in; nothing when it draws none.
struct ShownText {
    QString text;
    // Looked up in the widget's palette for the ink, so it must be the role the widget really
    // paints its text with.
    QPalette::ColorRole role;
    QRect area; // in the widget
};

// The first matching type decides. Large contents are represented by a sample: an editor by its
// first block and a view by the first cell under its root, which is enough to judge one ink
// against one background.
std::optional<ShownText> shownText(const QWidget* widget)
{
    if (auto* label = qobject_cast<const QLabel*>(widget)) {
        if (label->text().isEmpty())
            return std::nullopt;
        // The text is passed on as set, so a rich text label keeps its markup here.
        return ShownText{label->text(), label->foregroundRole(), label->rect()};
    }
    if (auto* button = qobject_cast<const QAbstractButton*>(widget)) {
        if (button->text().isEmpty())
            return std::nullopt;
        return ShownText{withoutMnemonic(button->text()), button->foregroundRole(), button->rect()};
    }
    if (auto* field = qobject_cast<const QLineEdit*>(widget)) {
        // The placeholder is drawn only while the field is empty and has a palette role of its
        // own, so the two cases must not share one.
        if (!field->text().isEmpty())
            return ShownText{field->text(), QPalette::Text, field->rect()};
        if (!field->placeholderText().isEmpty())
            return ShownText{field->placeholderText(), QPalette::PlaceholderText, field->rect()};
        return std::nullopt;
    }
    if (auto* combo = qobject_cast<const QComboBox*>(widget)) {
        if (combo->currentText().isEmpty() || combo->isEditable())
            return std::nullopt; // an editable one is its line edit
        return ShownText{combo->currentText(), QPalette::ButtonText, combo->rect()};
    }
    if (auto* editor = qobject_cast<const QPlainTextEdit*>(widget)) {
        if (editor->document()->isEmpty())
            return std::nullopt;
        // The viewport's geometry leaves out the frame and the scroll bars, whose colours would
        // otherwise count towards the background.
        return ShownText{editor->document()->firstBlock().text(), QPalette::Text, editor->viewport()->geometry()};
    }
    if (auto* editor = qobject_cast<const QTextEdit*>(widget)) {
        if (editor->document()->isEmpty())
            return std::nullopt;
        return ShownText{editor->document()->firstBlock().text(), QPalette::Text, editor->viewport()->geometry()};
    }
    if (auto* view = qobject_cast<const QAbstractItemView*>(widget)) {
        // Rows are counted under the view's root index rather than the model's top, as a view may
        // show just one branch of its model.
        if (!view->model() || view->model()->rowCount(view->rootIndex()) == 0)
            return std::nullopt;
        return ShownText{view->model()->index(0, 0, view->rootIndex()).data().toString(), QPalette::Text,
                         view->viewport()->geometry()};
    }
    if (auto* box = qobject_cast<const QGroupBox*>(widget)) {
        if (box->title().isEmpty())
            return std::nullopt;
        return ShownText{box->title(), QPalette::WindowText, box->rect()};
    }
    return std::nullopt;
}

// Looks strictly between the widget and the window: neither of the two is tested, so a caller
// interested in the window itself has to ask about it separately.
bool hasShownAncestorIn(const QWidget* widget, const QWidget& window, const QList<const QWidget*>& among)
{
    for (const QWidget* up = widget->parentWidget(); up && up != &window; up = up->parentWidget())
        if (among.contains(up))
            return true;
    return false;
}

QList<QWidget*> shownWidgets(QWidget& window)
{
    QList<QWidget*> widgets;
    // isVisibleTo() asks whether the widget would show if the window did, so this also works
    // before the window is on screen. It still holds for widgets scrolled out of view; shownRect()
    // sorts those out. Child dialogs and popups are windows of their own and are left out.
    for (QWidget* widget : window.findChildren<QWidget*>())
        if (!widget->isWindow() && widget->isVisibleTo(&window))
            widgets << widget;
    return widgets;
}

// How much wider a button must be to draw its title and icon whole; 0 or less when it is wide enough.
int missingWidth(const QAbstractButton* button)
{
    // Measured without the mnemonic marks, which take no width. With a title of 60 px, an icon of
    // 16 + 4 px and 70 px of room, the result is 10 px missing.
    const int text = button->fontMetrics().horizontalAdvance(withoutMnemonic(button->text()));
    const int icon = button->icon().isNull() ? 0 : button->iconSize().width() + 4;
    const QStyle* style = button->style();
    // Starts from the full width; the branches below take off what the style keeps for the
    // indicator or the frame, or replace it with the style's own answer.
    int room = button->width();
    if (qobject_cast<const QCheckBox*>(button)) {
        room -= style->pixelMetric(QStyle::PM_IndicatorWidth, nullptr, button)
            + style->pixelMetric(QStyle::PM_CheckBoxLabelSpacing, nullptr, button);
    } else if (qobject_cast<const QRadioButton*>(button)) {
        room -= style->pixelMetric(QStyle::PM_ExclusiveIndicatorWidth, nullptr, button)
            + style->pixelMetric(QStyle::PM_RadioButtonLabelSpacing, nullptr, button);
    } else if (auto* push = qobject_cast<const QPushButton*>(button)) {
        // Where the style draws the label.
        QStyleOptionButton option;
        // The flat, default and menu flags are copied over because the style works from the option
        // and may give the contents a different rectangle for each.
        option.initFrom(push);
        option.features = push->isFlat() ? QStyleOptionButton::Flat : QStyleOptionButton::None;
        if (push->isDefault())
            option.features |= QStyleOptionButton::DefaultButton;
        if (push->menu())
            option.features |= QStyleOptionButton::HasMenu;
        option.text = push->text();
        option.icon = push->icon();
        option.iconSize = push->iconSize();
        room = style->subElementRect(QStyle::SE_PushButtonContents, &option, push).width();
    } else {
        // For the remaining kinds of button the style's default frame width is taken off on both
        // sides.
        room -= 2 * style->pixelMetric(QStyle::PM_DefaultFrameWidth, nullptr, button);
    }
    return text + icon - room;
}

// The width a label needs to draw every line whole.
int neededWidth(const QLabel* label)
{
    // With AutoText the label decides by its content whether it is rich text, so the same test is
    // needed here; measuring markup as plain text would count the tags.
    if (label->textFormat() == Qt::RichText
        || (label->textFormat() == Qt::AutoText && Qt::mightBeRichText(label->text()))) {
        QTextDocument document;
        document.setDefaultFont(label->font());
        // A QTextDocument has a margin of its own by default, which would be added to the width
        // and report labels that fit.
        document.setDocumentMargin(0);
        document.setHtml(label->text());
        return int(std::ceil(document.idealWidth()));
    }
    // Plain text breaks only at its own newlines here, so the widest single line sets the width.
    int widest = 0;
    for (const QString& line : label->text().split(QLatin1Char('\n')))
        widest = std::max(widest, label->fontMetrics().horizontalAdvance(line));
    return widest;
}

// The colour most of a band around an area is drawn in: what a control's part stands on.
std::optional<QColor> colorAround(const QImage& shown, const QRect& area, int band = 3)
{
    const QRect inner = inImage(shown, area);
    // The band is in window units and grows with the scale. Where the area touches the image's
    // edge the band is cut off on that side, and if nothing of it is left the result is empty.
    const QRect outer = inImage(shown, area.adjusted(-band, -band, band, band));
    QHash<QRgb, int> counts;
    QHash<QRgb, QRgb> sample;
    for (int y = outer.top(); y <= outer.bottom(); ++y)
        for (int x = outer.left(); x <= outer.right(); ++x) {
            if (inner.contains(x, y))
                continue;
            const QRgb pixel = shown.pixel(x, y);
            // Grouped by the top four bits of each channel, as in dominantColor(), with the alpha
            // masked out.
            ++counts[pixel & 0x00F0F0F0u];
            // Overwritten by each later pixel of the group, so the colour returned is one that was
            // really drawn rather than a mean.
            sample.insert(pixel & 0x00F0F0F0u, pixel);
        }
    if (counts.isEmpty())
        return std::nullopt;
    QRgb best = counts.constBegin().key();
    for (auto it = counts.constBegin(); it != counts.constEnd(); ++it)
        if (it.value() > counts.value(best))
            best = it.key();
    return QColor(sample.value(best));
}

// How far the pixel of an area that stands out most from `behind` stands out.
double strongestMark(const QImage& shown, const QRect& area, const QColor& behind)
{
    // 1 is the ratio of two equal colours and the smallest there is, so an empty area reads as not
    // standing out at all.
    double strongest = 1;
    const QRect pixels = inImage(shown, area);
    for (int y = pixels.top(); y <= pixels.bottom(); ++y)
        for (int x = pixels.left(); x <= pixels.right(); ++x)
            strongest = std::max(strongest, contrastRatio(shown.pixelColor(x, y), behind));
    return strongest;
}

// Whether a pixel is of the red of a destructive title.
bool isRed(const QColor& pixel)
{
    // Hue is a circle, so red lies at both ends of its range. A grey has hue -1 and passes the hue
    // test; the saturation test is what turns it away. The colour (220, 50, 47) has hue 1,
    // saturation about 200 and value 220, and counts as red.
    const int hue = pixel.hsvHue();
    return (hue <= 15 || hue >= 345) && pixel.hsvSaturation() > 60 && pixel.value() > 150;
}

// Whether an area shows the red of a destructive title.
bool showsRed(const QImage& shown, const QRect& area)
{
    // A single red pixel is enough, so the answer tells that red is present, not that the title
    // can be read.
    const QRect pixels = inImage(shown, area);
    for (int y = pixels.top(); y <= pixels.bottom(); ++y)
        for (int x = pixels.left(); x <= pixels.right(); ++x)
            if (isRed(shown.pixelColor(x, y)))
                return true;
    return false;
}

// A switch: a checkable button that is neither a check box, a radio button nor a push or tool button.
bool isSwitch(const QWidget* widget)
{
    auto* button = qobject_cast<const QAbstractButton*>(widget);
    // Switches are recognised by exclusion. Any new checkable button class derived straight from
    // QAbstractButton is therefore treated as a switch by faintControls().
    return button && button->isCheckable() && !qobject_cast<const QCheckBox*>(button)
        && !qobject_cast<const QRadioButton*>(button) && !qobject_cast<const QPushButton*>(button)
        && !qobject_cast<const QToolButton*>(button);
}

bool inDialogButtons(const QWidget* button)
{
    // Climbs to the very top without stopping at the window, since the window may itself be the
    // message box.
    for (const QWidget* up = button->parentWidget(); up; up = up->parentWidget())
        if (qobject_cast<const QMessageBox*>(up) || qobject_cast<const QDialogButtonBox*>(up))
            return true;
    return false;
}

} // namespace

// The order of the colours does not matter, as the lighter one always goes on top. The result runs
// from 1 for equal colours to 21 for black and white: (1 + 0.05) / (0 + 0.05).
double contrastRatio(const QColor& a, const QColor& b)
{
    const double la = luminance(a);
    const double lb = luminance(b);
    return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

// Builds the name that opens most fault texts: the class, then the accessible name or, failing
// that, the object name, then the start of the text it shows.
QString describe(const QWidget* widget)
{
    QString name = QString::fromLatin1(widget->metaObject()->className());
    if (!widget->accessibleName().isEmpty())
        name += QStringLiteral(" [%1]").arg(widget->accessibleName());
    else if (!widget->objectName().isEmpty())
        name += QStringLiteral(" #%1").arg(widget->objectName());
    // The text of a symbol would be a bare glyph of the icon font, so symbols are named by their
    // property instead. Long text is cut at 60 characters to keep a fault on one readable line.
    if (const auto text = shownText(widget); text && !isSymbol(widget))
        name += QStringLiteral(" \"%1\"").arg(text->text.left(60));
    if (isSymbol(widget))
        name += QStringLiteral(" symbol %1").arg(widget->property("symbolName").toString());
    return name;
}

namespace {

// Part of the window as it would show on the run script's mid-grey desktop.
QImage renderPart(QWidget& window, const QRect& part)
{
    // Transparent parts keep their alpha in this format, so they can blend with the grey backdrop
    // below.
    const QImage drawn = window.grab(part).toImage().convertToFormat(QImage::Format_ARGB32_Premultiplied);
    // An opaque 32-bit image, sized in real pixels, which is what the scan line reading in
    // dominantColor() counts on.
    QImage shown(drawn.size(), QImage::Format_RGB32);
    // Has to be set before painting. At a scale of 2 the drawn image carries ratio 2 as well, so
    // without this it would be painted at half its size into one corner.
    shown.setDevicePixelRatio(drawn.devicePixelRatio());
    shown.fill(QColor(0x80, 0x80, 0x80));
    QPainter painter(&shown);
    painter.drawImage(0, 0, drawn);
    return shown;
}

} // namespace

// The image starts at the window's own origin, so rectangles in window coordinates can be used on
// it directly. The checks that take an image rely on that.
QImage render(QWidget& window)
{
    return renderPart(window, window.rect());
}

// Takes the background from the image and the ink from the palette, since thin smoothed strokes
// seldom reach their full colour in the pixels. Widgets that are scrolled away, or show too little
// of their text to judge, are passed over.
QStringList unreadableText(QWidget& window, const QImage& shown)
{
    QStringList faults;
    for (QWidget* widget : shownWidgets(window)) {
        const auto text = shownText(widget);
        if (!text)
            continue;
        // The part of the text's own area that is really in sight, in window coordinates.
        const QRect area = shownRect(widget, window)
                               .intersected(QRect(widget->mapTo(&window, text->area.topLeft()), text->area.size()));
        // A sliver at the edge of a scrolled view shows its neighbour's lines, not the text's background.
        if (area.height() < widget->fontMetrics().height() / 2)
            continue;
        // A control's text stands on the middle of its face: a control cut above or below its line
        // by a scrolled view shows its edge, not the face behind the text.
        if (!qobject_cast<const QLabel*>(widget)) {
            const int line = widget->fontMetrics().height();
            const int middle = widget->mapTo(&window, text->area.center()).y();
            // With a line height of 16 and the middle at y = 50, the visible area must reach from
            // at most 42 to at least 57, one full line around the middle.
            if (area.top() > middle - line / 2 || area.bottom() < middle + line / 2 - 1)
                continue;
        }
        const QPalette& palette = widget->palette();
        const auto behind = dominantColor(shown, area, drawsSurface(widget), palette.color(text->role));
        if (!behind)
            continue;
        if (!widget->isEnabled()) {
            // A disabled control need not read at full contrast, but must not look enabled.
            const QColor disabled = over(palette.color(QPalette::Disabled, text->role), *behind);
            const QColor enabled = over(palette.color(QPalette::Active, text->role), *behind);
            if (contrastRatio(disabled, enabled) < 1.3)
                faults << QStringLiteral("%1: disabled, but drawn as enabled (%2 on %3)")
                              .arg(describe(widget), hex(disabled), hex(*behind));
            continue;
        }
        // Symbols and large text need 3:1 and other text 4.5:1, the minimum contrasts of the WCAG
        // guidelines.
        const double wanted = isSymbol(widget) || isLarge(widget->font()) ? 3.0 : 4.5;
        // Both groups are tested because the palette may hold another ink for a window that is not
        // active. The break below keeps it to one fault for each widget even when both fail.
        for (auto group : {QPalette::Active, QPalette::Inactive}) {
            const QColor ink = over(palette.color(group, text->role), *behind);
            const double ratio = contrastRatio(ink, *behind);
            if (ratio < wanted) {
                faults << QStringLiteral("%1: %2 on %3 is %4:1, under %5:1")
                              .arg(describe(widget), hex(ink), hex(*behind))
                              .arg(ratio, 0, 'f', 2)
                              .arg(wanted, 0, 'f', 1);
                break;
            }
        }
    }
    return faults;
}

namespace {

// Inside a strip made to scroll sideways (a path bar): what it holds lies past its edges by design.
bool inSidewaysStrip(const QWidget* widget, const QWidget& window)
{
    // Only ancestors are asked, so the strip itself is still held to its own parent's edges while
    // everything inside it is exempt.
    for (const QWidget* up = widget->parentWidget(); up && up != &window; up = up->parentWidget())
        if (qobject_cast<const QAbstractScrollArea*>(up) && up->property("scrollsSideways").toBool())
            return true;
    return false;
}

} // namespace

QStringList cutSideways(QWidget& window)
{
    QStringList faults;
    for (QWidget* widget : shownWidgets(window)) {
        if (inSidewaysStrip(widget, window))
            continue;
        const QWidget* parent = widget->parentWidget();
        // A widget's geometry is in its parent's coordinates, so each widget is held against its
        // direct parent and not against the window.
        const QRect frame = widget->geometry();
        if (frame.left() < 0)
            faults << QStringLiteral("%1: starts %2 px left of %3")
                          .arg(describe(widget))
                          .arg(-frame.left())
                          .arg(describe(parent));
        // right() is the last column inside the rectangle. In a parent 100 wide, a widget at 90
        // with a width of 20 has right() = 109, and the fault says 109 + 1 - 100 = 10 px.
        if (frame.right() >= parent->width()) {
            // What makes it that wide: the deepest shown widget inside that reaches that far.
            const QWidget* widest = widget;
            // The half-width condition keeps small parts that merely sit at the far edge from
            // being blamed. With the current candidate needing 300 px, a 40 px icon is passed
            // over, but a 200 px field takes its place and lowers the bar for the next one to 100
            // px.
            for (QWidget* inside : widget->findChildren<QWidget*>())
                if (inside->isVisibleTo(&window)
                    && inside->mapTo(parent, QPoint(inside->width(), 0)).x() >= parent->width()
                    && inside->minimumSizeHint().width() >= widest->minimumSizeHint().width() / 2)
                    widest = inside;
            faults << QStringLiteral("%1: ends %2 px past the right edge of %3 (widest inside: %4, %5 px at least)")
                          .arg(describe(widget))
                          .arg(frame.right() + 1 - parent->width())
                          .arg(describe(parent), describe(widest))
                          .arg(widest->minimumSizeHint().width());
        }
    }
    return faults;
}

QStringList hiddenSideways(QWidget& window)
{
    QStringList faults;
    // Goes by the scroll range and not by whether a bar shows, so an area whose horizontal bar is
    // switched off is caught too.
    for (QWidget* widget : shownWidgets(window))
        if (auto* area = qobject_cast<QAbstractScrollArea*>(widget);
            area && !area->property("scrollsSideways").toBool() && area->horizontalScrollBar()->maximum() > 0)
            faults << QStringLiteral("%1: %2 px of it are reached only by scrolling sideways")
                          .arg(describe(area))
                          .arg(area->horizontalScrollBar()->maximum());
    return faults;
}

// An area with something to scroll vertically passes if it takes Tab itself or if a shown, enabled
// widget within it does, as focus then gives the keyboard a way in.
QStringList scrolledOutOfReach(QWidget& window)
{
    QStringList faults;
    for (QWidget* widget : shownWidgets(window)) {
        auto* area = qobject_cast<QAbstractScrollArea*>(widget);
        // The Tab bit is also part of Qt::StrongFocus and Qt::WheelFocus, so testing the bit
        // accepts those policies as well.
        if (!area || area->verticalScrollBar()->maximum() <= 0 || (area->focusPolicy() & Qt::TabFocus))
            continue;
        const QList<QWidget*> inside = area->viewport()->findChildren<QWidget*>();
        if (std::ranges::none_of(inside, [&](const QWidget* part) {
                return part->isVisibleTo(&window) && part->isEnabled() && (part->focusPolicy() & Qt::TabFocus);
            }))
            faults << QStringLiteral("%1: %2 px of it are reached only by scrolling, and no key reaches it")
                          .arg(describe(area))
                          .arg(area->verticalScrollBar()->maximum());
    }
    return faults;
}

// Compares the room each label, button or combo box has with what its text needs. A text wider
// than its widget is clipped without any sign from Qt, so the sizes are worked out here from fonts
// and styles.
QStringList cutText(QWidget& window)
{
    QStringList faults;
    for (QWidget* widget : shownWidgets(window)) {
        if (isSymbol(widget))
            continue;
        if (auto* label = qobject_cast<QLabel*>(widget)) {
            if (label->text().isEmpty())
                continue;
            // Must come before the general label checks: an ElidedLabel is a QLabel too and would
            // be reported for not fitting its whole text.
            if (auto* elided = qobject_cast<ElidedLabel*>(label)) {
                // Shortened on purpose; the whole text must stay in reach.
                if (elided->shownText() != elided->text() && !elided->toolTip().contains(elided->text()))
                    faults << QStringLiteral("%1: shortened to \"%2\", the whole text not in its tool tip")
                                  .arg(describe(label), elided->shownText());
                continue;
            }
            // The room left for the text inside the label's frame, contents margins and margin.
            const QRect inside =
                label->contentsRect().adjusted(label->margin(), label->margin(), -label->margin(), -label->margin());
            if (label->wordWrap()) {
                // Wrapped text trades width for height, so the height at the present width is
                // asked for first. A width fault is looked for only when the height is enough.
                const int needed = label->heightForWidth(label->width());
                if (needed > label->height())
                    faults << QStringLiteral("%1: cut at the bottom, needs %2 px high, has %3")
                                  .arg(describe(label))
                                  .arg(needed)
                                  .arg(label->height());
                // A word wider than its line runs past the edge.
                else if (const int word = label->minimumSizeHint().width(); word > label->width())
                    faults << QStringLiteral("%1: a word cut at the edge, needs %2 px wide, has %3")
                                  .arg(describe(label))
                                  .arg(word)
                                  .arg(label->width());
            } else if (label->height() < label->fontMetrics().height()) {
                faults << QStringLiteral("%1: cut at the top and bottom, needs %2 px high, has %3")
                              .arg(describe(label))
                              .arg(label->fontMetrics().height())
                              .arg(label->height());
            } else if (const int needed = neededWidth(label); needed > inside.width()) {
                faults << QStringLiteral("%1: cut, needs %2 px wide, has %3")
                              .arg(describe(label))
                              .arg(needed)
                              .arg(inside.width());
            }
        } else if (auto* button = qobject_cast<QAbstractButton*>(widget)) {
            if (button->text().isEmpty())
                continue;
            // The amount is the shortfall from missingWidth(), so adding it to the button's width
            // makes the title fit.
            if (const int missing = missingWidth(button); missing > 0)
                faults << QStringLiteral("%1: cut, %2 px too narrow at %3 px")
                              .arg(describe(button))
                              .arg(missing)
                              .arg(button->width());
        } else if (auto* combo = qobject_cast<QComboBox*>(widget)) {
            if (combo->isEditable() || combo->currentText().isEmpty())
                continue;
            // Filled in by hand from the combo's public state, as its own initStyleOption() is
            // protected. The style then tells how much width the frame and arrow leave for the
            // text.
            QStyleOptionComboBox option;
            option.initFrom(combo);
            option.editable = false;
            option.frame = combo->hasFrame();
            option.currentText = combo->currentText();
            option.subControls = QStyle::SC_All;
            const QRect field =
                combo->style()->subControlRect(QStyle::CC_ComboBox, &option, QStyle::SC_ComboBoxEditField, combo);
            // The same 4 px gap between icon and text as in missingWidth().
            const int icon = combo->itemIcon(combo->currentIndex()).isNull() ? 0 : combo->iconSize().width() + 4;
            const int needed = combo->fontMetrics().horizontalAdvance(combo->currentText()) + icon;
            if (needed > field.width())
                faults << QStringLiteral("%1: cut, needs %2 px wide, has %3")
                              .arg(describe(combo))
                              .arg(needed)
                              .arg(field.width());
        }
    }
    return faults;
}

// Looks for pale grey or white faces. The window is put first in the list because shownWidgets()
// returns just what is inside it, and a flag on the window then silences the surfaces within.
QStringList lightSurfaces(QWidget& window, const QImage& shown)
{
    QStringList faults;
    QList<const QWidget*> flagged;
    QList<QWidget*> widgets = shownWidgets(window);
    widgets.prepend(&window);
    for (QWidget* widget : widgets) {
        if (widget != &window && !drawsSurface(widget))
            continue;
        const auto face = dominantColor(shown, widget == &window ? window.rect() : shownRect(widget, window), true);
        if (!face)
            continue;
        // The distance between the strongest and weakest channel tells a grey from a colour. (240,
        // 240, 236) has a spread of 4 and is judged; an accent blue such as (0, 122, 255) has 255
        // and is let through.
        const int spread =
            std::max({face->red(), face->green(), face->blue()}) - std::min({face->red(), face->green(), face->blue()});
        // A plain grey reaches a luminance of 0.35 at about 160 of 255. The backdrop from
        // renderPart(), at about 0.22, stays below it, so a see-through window does not count as
        // light.
        if (spread > 24 || luminance(*face) < 0.35)
            continue;
        // Keeps a light container from being reported again for each surface inside it. The window
        // needs its own test because hasShownAncestorIn() stops before it.
        if (hasShownAncestorIn(widget, window, flagged) || (widget != &window && flagged.contains(&window)))
            continue;
        flagged << widget;
        faults << QStringLiteral("%1: a light surface %2 on the dark panel").arg(describe(widget), hex(*face));
    }
    return faults;
}

// Collects sets of buttons that act as one choice, then compares the face of the checked button
// with each of the others. A set with nothing checked, or with a chosen button out of sight, has
// nothing to compare and is skipped.
QStringList hiddenChoices(QWidget& window, const QImage& shown)
{
    // The segments of each control: the buttons of a group, or checkable push and tool buttons
    // side by side under one parent.
    QList<QList<QAbstractButton*>> controls;
    QList<QAbstractButton*> grouped;
    for (QButtonGroup* group : window.findChildren<QButtonGroup*>()) {
        QList<QAbstractButton*> buttons;
        for (QAbstractButton* button : group->buttons())
            if (button->isVisibleTo(&window))
                buttons << button;
        // Hidden members are noted too, so no button of a group is gathered a second time by its
        // parent below.
        grouped += group->buttons();
        if (buttons.size() >= 2)
            controls << buttons;
    }
    QHash<QWidget*, QList<QAbstractButton*>> siblings;
    for (QWidget* widget : shownWidgets(window)) {
        auto* button = qobject_cast<QAbstractButton*>(widget);
        if (!button || !button->isCheckable() || grouped.contains(button))
            continue;
        // Segments read as one choice of a set; toggles side by side (a log's level filters) are
        // each on or off by themselves, shown by their own tint.
        const QAccessibleInterface* read = QAccessible::queryAccessibleInterface(button);
        // The accessible role tells a set of choices from independent toggles, so segments without
        // a button group must report themselves as radio buttons to be checked here.
        if ((qobject_cast<QPushButton*>(button) || qobject_cast<QToolButton*>(button)) && read
            && read->role() == QAccessible::RadioButton)
            siblings[button->parentWidget()] << button;
    }
    for (const auto& buttons : std::as_const(siblings))
        if (buttons.size() >= 2)
            controls << buttons;

    QStringList faults;
    for (const auto& buttons : std::as_const(controls)) {
        // The first checked button stands for the choice.
        const auto chosen = std::find_if(buttons.begin(), buttons.end(), [](auto* b) { return b->isChecked(); });
        if (chosen == buttons.end())
            continue;
        const auto chosenFace = dominantColor(shown, shownRect(*chosen, window), true);
        if (!chosenFace)
            continue;
        for (QAbstractButton* other : buttons) {
            if (other == *chosen)
                continue;
            const auto face = dominantColor(shown, shownRect(other, window), true);
            if (!face)
                continue;
            // The largest difference in any one channel. It catches a change of hue that contrast
            // misses, as two colours of equal lightness have a ratio near 1.
            const int difference =
                std::max({std::abs(face->red() - chosenFace->red()), std::abs(face->green() - chosenFace->green()),
                          std::abs(face->blue() - chosenFace->blue())});
            // Both measures must fail. Faces of grey 60 and grey 70 have a ratio of about 1.17 and
            // a difference of 10, so that is a fault; blue beside a dark grey passes on the
            // difference alone.
            if (contrastRatio(*face, *chosenFace) < 1.5 && difference < 60)
                faults << QStringLiteral("%1: chosen, but drawn as %2 like %3 beside it (%4)")
                              .arg(describe(*chosen), hex(*chosenFace), describe(other), hex(*face));
        }
    }
    return faults;
}

QStringList menuEntries(QWidget& window, const QImage& shown)
{
    QStringList faults;
    // Applies when the window itself is a menu; for any other window the list stays empty.
    auto* menu = qobject_cast<QMenu*>(&window);
    if (!menu)
        return faults;
    // Drawn text, as it shows: the pixel that stands out most from the entry's background.
    struct Entry {
        QString name;
        bool enabled;
        // The highest contrast ratio any pixel of the entry reaches against its background, 1 or
        // more.
        double ink;
        QColor behind;
    };
    QList<Entry> entries;
    for (QAction* action : menu->actions()) {
        if (action->isSeparator() || action->text().isEmpty() || !action->isVisible())
            continue;
        const QRect area = menu->actionGeometry(action);
        const auto behind = dominantColor(shown, area, false);
        if (!behind)
            continue;
        // Disabled entries are exempt, as they are expected to lose their red along with their
        // strength.
        if (action->isEnabled() && PanelStyle::isDestructive(action) && !showsRed(shown, area))
            faults << QStringLiteral("entry \"%1\" of %2: destructive, but not drawn in red")
                          .arg(withoutMnemonic(action->text()), describe(menu));
        double ink = 1;
        const QRect pixels = inImage(shown, area);
        for (int y = pixels.top(); y <= pixels.bottom(); ++y)
            for (int x = pixels.left(); x <= pixels.right(); ++x)
                ink = std::max(ink, contrastRatio(shown.pixelColor(x, y), *behind));
        entries.append({QStringLiteral("entry \"%1\" of %2").arg(withoutMnemonic(action->text()), describe(menu)),
                        action->isEnabled(), ink, *behind});
    }
    // Two passes are needed: a disabled entry is measured against the strongest enabled one, which
    // may come after it in the menu.
    double enabledInk = 0;
    for (const Entry& entry : entries)
        if (entry.enabled) {
            enabledInk = std::max(enabledInk, entry.ink);
            if (entry.ink < 4.5)
                faults << QStringLiteral("%1: its text stands out from %2 at %3:1 only, under 4.5:1")
                              .arg(entry.name, hex(entry.behind))
                              .arg(entry.ink, 0, 'f', 2);
        }
    // With the strongest enabled entry at 12:1, a disabled one at 8:1 just passes, since 8 * 1.5
    // is not above 12, while 9:1 gives 13.5 and is a fault. In a menu with no enabled entry there
    // is nothing to compare with.
    for (const Entry& entry : entries)
        if (!entry.enabled && enabledInk > 0 && entry.ink * 1.5 > enabledInk)
            faults << QStringLiteral("%1: disabled, but drawn as strongly as the enabled entries (%2:1 against %3:1)")
                          .arg(entry.name)
                          .arg(entry.ink, 0, 'f', 2)
                          .arg(enabledInk, 0, 'f', 2);
    return faults;
}

// Finds the part that makes each control recognisable, then measures it against the colour just
// around it. A disabled control may be faint and is left out.
QStringList faintControls(QWidget& window, const QImage& shown)
{
    QStringList faults;
    for (QWidget* widget : shownWidgets(window)) {
        if (!widget->isEnabled())
            continue;
        QRect part; // in the widget
        bool fill = false; // whether the part's fill is its mark, rather than its strongest pixel
        QString what;
        if (auto* box = qobject_cast<QCheckBox*>(widget)) {
            QStyleOptionButton option;
            option.initFrom(box);
            option.text = box->text();
            // The style is asked where it draws the indicator, so the label's text beside it does
            // not count as the box's mark.
            part = box->style()->subElementRect(QStyle::SE_CheckBoxIndicator, &option, box);
            what = QStringLiteral("its box");
        } else if (auto* radio = qobject_cast<QRadioButton*>(widget)) {
            QStyleOptionButton option;
            option.initFrom(radio);
            option.text = radio->text();
            part = radio->style()->subElementRect(QStyle::SE_RadioButtonIndicator, &option, radio);
            what = QStringLiteral("its ring");
        } else if (isSwitch(widget)) {
            part = widget->rect();
            fill = true;
            what = QStringLiteral("its track");
        } else if (auto* field = qobject_cast<QLineEdit*>(widget); field && field->hasFrame()) {
            // The left edge, clear of the text.
            part = QRect(0, field->height() / 4, 2, std::max(1, field->height() / 2));
            what = QStringLiteral("its border");
        } else {
            continue;
        }
        const QRect area(widget->mapTo(&window, part.topLeft()), part.size());
        // A part that is cut off or covered would be measured against the wrong surroundings, so
        // it must be visible as a whole.
        if (area.isEmpty() || !shownRect(widget, window).contains(area))
            continue;
        const auto behind = colorAround(shown, area, fill ? 2 : 3);
        if (!behind)
            continue;
        double ratio = 1;
        if (fill) {
            // White is passed as the ink, so a large white part of the switch is not taken for its
            // track. A switch drawn in nothing but white keeps it and is measured as white.
            const auto track = dominantColor(shown, area, false, QColor(Qt::white));
            if (!track)
                continue;
            ratio = contrastRatio(*track, *behind);
        } else {
            // An outline is thin and smoothed, so its strongest pixel stands for it rather than
            // the commonest colour.
            ratio = strongestMark(shown, area, *behind);
        }
        if (ratio < 3.0)
            faults << QStringLiteral("%1: %2 stands out from %3 at %4:1 only, under 3:1")
                          .arg(describe(widget), what, hex(*behind))
                          .arg(ratio, 0, 'f', 2);
    }
    return faults;
}

namespace {

// Whether a pixel of an area (in the images' coordinates) changed from one image to the other.
bool changedWithin(const QImage& plain, const QImage& focused, const QRect& area)
{
    const QRect pixels = inImage(focused, area);
    for (int y = pixels.top(); y <= pixels.bottom(); ++y)
        for (int x = pixels.left(); x <= pixels.right(); ++x)
            if (contrastRatio(focused.pixelColor(x, y), plain.pixelColor(x, y)) >= 1.5)
                return true;
    return false;
}

} // namespace

// Draws each scroll area that takes Tab once without and once with the keyboard on it, and judges
// the ring by the difference. The focus and the active window are changed on the way and put back
// at the end.
QStringList scrolledTextRings(QWidget& window)
{
    QStringList faults;
    if (qobject_cast<QMenu*>(&window))
        return faults;
    // Moving the focus runs the window's own handlers, which may delete widgets; a QPointer turns
    // null then, and the loop below skips it.
    QList<QPointer<QScrollArea>> controls;
    for (QWidget* widget : shownWidgets(window)) {
        auto* area = qobject_cast<QScrollArea*>(widget);
        if (!area || !area->isEnabled() || !(area->focusPolicy() & Qt::TabFocus))
            continue;
        // Whole in view, and clear of the window's edge by a ring's room: the keyboard on a part
        // itself scrolled partly away would scroll it.
        const QRect whole(area->mapTo(&window, QPoint()), area->size());
        // The 6 px match the margin rendered below, so the picture around the control lies fully
        // inside the window.
        if (shownRect(area, window) != whole || !window.rect().adjusted(6, 6, -6, -6).contains(whole))
            continue;
        controls << area;
    }
    if (controls.isEmpty())
        return faults;
    // Noted before anything changes, for restoring at the end.
    QWidget* const active = QApplication::activeWindow();
    const QPointer<QWidget> had = QApplication::focusWidget();
    // A widget gets the keyboard focus only in the active window; without this hasFocus() would
    // fail below and the controls would be skipped unseen.
    QApplication::setActiveWindow(&window);
    for (const QPointer<QScrollArea>& control : controls) {
        if (!control || !control->isVisible())
            continue;
        const QRect whole(control->mapTo(&window, QPoint()), control->size());
        const QRect part = whole.adjusted(-6, -6, 6, 6);
        // The plain picture must be taken before the focus is set, and the control may already
        // hold the focus from the start.
        control->clearFocus();
        const QImage plain = renderPart(window, part);
        control->setFocus(Qt::TabFocusReason);
        // The focus may have been refused or passed on to another widget, in which case there is
        // no ring of this control to measure.
        if (!control->hasFocus())
            continue;
        const QImage focused = renderPart(window, part);
        // Moved from window coordinates to those of the rendered part. As the part starts 6 px
        // further out, the control lies at (6, 6) in it.
        const QRect area = whole.translated(-part.topLeft());
        const double ratio = ringContrast(plain, focused, area);
        if (ratio < 3.0)
            faults << QStringLiteral("%1: its focus ring stands out at %2:1 only, under 3:1")
                          .arg(describe(control))
                          .arg(ratio, 0, 'f', 2);
        const QWidget* viewport = control->viewport();
        // The viewport in the same coordinates. A marked change inside it means the ring covers
        // the scrolled content.
        const QRect scrolled(viewport->mapTo(&window, QPoint()) - part.topLeft(), viewport->size());
        if (changedWithin(plain, focused, scrolled))
            faults << QStringLiteral("%1: its focus ring is drawn over what it scrolls, with no room between")
                          .arg(describe(control));
    }
    // If nothing had the focus before, what this check focused in the window is cleared, so no
    // ring stays behind.
    if (had)
        had->setFocus(Qt::OtherFocusReason);
    else if (QWidget* focus = QApplication::focusWidget(); focus && focus->window() == &window)
        focus->clearFocus();
    if (active)
        QApplication::setActiveWindow(active);
    return faults;
}

// Checks each scroll bar in sight for three things: something to scroll, no arrow buttons, and a
// place beside the content instead of on top of it.
QStringList idleScrollBars(QWidget& window)
{
    QStringList faults;
    for (QWidget* widget : shownWidgets(window)) {
        auto* bar = qobject_cast<QScrollBar*>(widget);
        if (!bar)
            continue;
        // QAbstractScrollArea keeps its bars in a small container widget, so the area to name is
        // the bar's grandparent.
        const QString name = describe(bar) + QStringLiteral(" of ")
            + (bar->parentWidget() && bar->parentWidget()->parentWidget()
                   ? describe(bar->parentWidget()->parentWidget())
                   : QStringLiteral("the window"));
        if (bar->minimum() >= bar->maximum())
            faults << QStringLiteral("%1: shown with nothing to scroll").arg(name);
        // The style answers from this option alone, so the range, position and steps are copied
        // from the bar. An empty rectangle for an arrow means the style gives it no room.
        QStyleOptionSlider option;
        option.initFrom(bar);
        option.orientation = bar->orientation();
        option.minimum = bar->minimum();
        option.maximum = bar->maximum();
        option.sliderPosition = bar->sliderPosition();
        option.sliderValue = bar->value();
        option.pageStep = bar->pageStep();
        option.singleStep = bar->singleStep();
        for (auto arrow : {QStyle::SC_ScrollBarAddLine, QStyle::SC_ScrollBarSubLine})
            if (!bar->style()->subControlRect(QStyle::CC_ScrollBar, &option, arrow, bar).isEmpty()) {
                faults << QStringLiteral("%1: has arrow buttons").arg(name);
                break;
            }
        // A bar that belongs to no scroll area ends with a null pointer; the cast below then gives
        // null and the overlap test is skipped.
        QWidget* up = bar->parentWidget();
        while (up && !qobject_cast<QAbstractScrollArea*>(up))
            up = up->parentWidget();
        if (auto* area = qobject_cast<QAbstractScrollArea*>(up)) {
            // Taken in the area's coordinates, the same ones the viewport's geometry is in, so the
            // two can be compared.
            const QRect onArea(bar->mapTo(area, QPoint()), bar->size());
            if (onArea.intersects(area->viewport()->geometry()))
                faults << QStringLiteral("%1: lies over what it scrolls").arg(name);
        }
    }
    return faults;
}

QStringList destructiveButtons(QWidget& window, const QImage& shown)
{
    QStringList faults;
    for (QWidget* widget : shownWidgets(window)) {
        auto* button = qobject_cast<QPushButton*>(widget);
        if (!button)
            continue;
        // Applies to any push button in a dialog, destructive or not, and so stands before the
        // destructive test.
        if (inDialogButtons(button) && !button->icon().isNull())
            faults << QStringLiteral("%1: a dialog button with an icon").arg(describe(button));
        if (!PanelStyle::isDestructive(button))
            continue;
        // Qt makes push buttons inside a QDialog auto-default unless told otherwise, so a
        // destructive one there has to switch it off explicitly.
        if (button->isDefault() || button->autoDefault())
            faults << QStringLiteral("%1: destructive, but Return may press it").arg(describe(button));
        const QRect area = shownRect(button, window);
        // The colour checks need a button that is enabled and at least half in sight; the checks
        // above hold whatever its state.
        if (!button->isEnabled() || area.height() < button->height() / 2)
            continue;
        if (!showsRed(shown, area))
            faults << QStringLiteral("%1: destructive, but not drawn in red").arg(describe(button));
        // Its red title, as drawn, on its face or on the panel.
        else if (const auto face = dominantColor(shown, area, drawsSurface(button)); face) {
            double strongest = 1;
            const QRect pixels = inImage(shown, area);
            for (int y = pixels.top(); y <= pixels.bottom(); ++y)
                for (int x = pixels.left(); x <= pixels.right(); ++x)
                    if (isRed(shown.pixelColor(x, y)))
                        strongest = std::max(strongest, contrastRatio(shown.pixelColor(x, y), *face));
            if (strongest < 4.5)
                faults << QStringLiteral("%1: its red title stands out from %2 at %3:1 only, under 4.5:1")
                              .arg(describe(button), hex(*face))
                              .arg(strongest, 0, 'f', 2);
        }
    }
    return faults;
}

// Works on the text as it reached the painter, then on the title and tool tips, which are not
// drawn in the window itself and are tested as strings.
QStringList reversedText(QWidget& window)
{
    QStringList faults;
    for (const DrawnText& drawn : drawnTexts(window)) {
        const bool letters = std::ranges::any_of(drawn.text, [](QChar c) { return c.isLetter(); });
        const bool rightToLeftLetters = std::ranges::any_of(
            drawn.text, [](QChar c) { return c.direction() == QChar::DirR || c.direction() == QChar::DirAL; });
        // "Open" drawn right to left is a fault, as it has letters and none of a right-to-left
        // script. A Hebrew or Arabic word is not, and neither is a plain number, which has no
        // letters.
        if ((drawn.rightToLeft && letters && !rightToLeftLetters) || hasDirectionControl(drawn.text))
            faults << QStringLiteral("\"%1\" is drawn reversed, or with a direction control in it").arg(drawn.text);
    }
    if (hasUnsafeDirectionControl(window.windowTitle()))
        faults << QStringLiteral("the window's title \"%1\" holds a direction control").arg(window.windowTitle());
    for (QWidget* widget : shownWidgets(window))
        if (hasUnsafeDirectionControl(widget->toolTip()))
            faults << QStringLiteral("%1: its tool tip \"%2\" holds a direction control")
                          .arg(describe(widget), widget->toolTip());
    return faults;
}

namespace {

// The view's own option for its items, and a header's section as it paints it.
struct ItemViewOptions : QAbstractItemView {
    using QAbstractItemView::initViewItemOption;
};
// No object of these two types is made. They only let the protected members be named: a pointer
// taken through the using-declaration is a pointer to the base class's member, so it can be called
// on any view or header, and the call is virtual and runs that object's own override.
struct HeaderSections : QHeaderView {
    using QHeaderView::paintSection;
};

// What `draw` paints outside `size` placed with far more room around it than any text of it
// needs; an empty text when nothing. There it would cover the rows, columns and views around it.
QString drawnOutside(QSize size, const std::function<void(QPainter&, const QRect&)>& draw)
{
    // The room on every side: a row 24 px high gets 400 px, a row 150 px high gets 600 px.
    const int room = 4 * std::max(size.height(), 100);
    const QRect inside(QPoint(room, room), size);
    QImage drawn(size + QSize(2 * room, 2 * room), QImage::Format_ARGB32_Premultiplied);
    // Starting fully transparent makes any pixel with an alpha above 0 a painted one.
    drawn.fill(Qt::transparent);
    {
        // The painter lives in a block of its own so that it has finished before the pixels are
        // read.
        QPainter painter(&drawn);
        draw(painter, inside);
    }
    int outside = 0;
    // Starts as the rectangle itself and only grows, so the four distances reported are 0 or more.
    // A topmost pixel at y = 397 above a rectangle starting at 400 reads as 3 above.
    QRect reach = inside;
    for (int y = 0; y < drawn.height(); ++y) {
        const auto* line = reinterpret_cast<const QRgb*>(drawn.constScanLine(y));
        for (int x = 0; x < drawn.width(); ++x)
            if (qAlpha(line[x]) != 0 && !inside.contains(x, y)) {
                ++outside;
                reach |= QRect(x, y, 1, 1);
            }
    }
    if (outside == 0)
        return {};
    return QStringLiteral("draws %1 pixels outside its %2 x %3 rectangle, up to %4 above, %5 below, %6 before and "
                          "%7 after it")
        .arg(outside)
        .arg(size.width())
        .arg(size.height())
        .arg(inside.top() - reach.top())
        .arg(reach.bottom() - inside.bottom())
        .arg(inside.left() - reach.left())
        .arg(reach.right() - inside.right());
}

// A header's sections in sight, each drawn as the header draws it.
void headerSectionsDrawnOutside(QHeaderView& header, QStringList& faults)
{
    if (!header.isVisible() || !header.model())
        return;
    const bool across = header.orientation() == Qt::Horizontal;
    // Length runs along the sections and thickness across them, so one loop serves both
    // orientations.
    const int length = across ? header.viewport()->width() : header.viewport()->height();
    const int thickness = across ? header.viewport()->height() : header.viewport()->width();
    for (int visual = 0; visual < header.count(); ++visual) {
        // Sections may have been moved by the user. The loop goes in the order shown, while
        // position, size and painting ask for the logical index.
        const int logical = header.logicalIndex(visual);
        const int at = header.sectionViewportPosition(logical);
        const int size = header.sectionSize(logical);
        // Leaves out sections scrolled off either end: with a length of 300, one starting at 300
        // or one ending at 0 is out of sight.
        if (header.isSectionHidden(logical) || size <= 0 || at >= length || at + size <= 0)
            continue;
        const QString fault = drawnOutside(across ? QSize(size, thickness) : QSize(thickness, size),
                                           [&](QPainter& painter, const QRect& rect) {
                                               (header.*(&HeaderSections::paintSection))(&painter, rect, logical);
                                           });
        if (!fault.isEmpty())
            faults << QStringLiteral("%1: the section \"%2\" %3")
                          .arg(describe(&header))
                          .arg(header.model()->headerData(logical, header.orientation()).toString().left(40), fault);
    }
}

} // namespace

// Paints each visible cell and header section alone on an empty canvas and reports pixels beyond
// its rectangle. It needs the window to be really shown, since isVisible() is false for the views
// of a hidden one.
QStringList drawnOutsideRows(QWidget& window)
{
    QStringList faults;
    for (QAbstractItemView* view : window.findChildren<QAbstractItemView*>()) {
        // A header is an item view too, but paints sections rather than items through a delegate,
        // so it is handled apart.
        if (auto* header = qobject_cast<QHeaderView*>(view)) {
            headerSectionsDrawnOutside(*header, faults);
            continue;
        }
        QAbstractItemModel* model = view->model();
        if (!view->isVisible() || !model)
            continue;
        const QRect seen = view->viewport()->rect();
        const auto* tree = qobject_cast<QTreeView*>(view);
        // A std::function instead of a plain lambda, so that it can call itself for the branches
        // of a tree.
        const std::function<void(const QModelIndex&)> rowsBelow = [&](const QModelIndex& parent) {
            for (int row = 0; row < model->rowCount(parent); ++row) {
                for (int column = 0; column < model->columnCount(parent); ++column) {
                    const QModelIndex index = model->index(row, column, parent);
                    const QRect item = view->visualRect(index);
                    QAbstractItemDelegate* delegate = view->itemDelegateForIndex(index);
                    // Passes over cells that are hidden or scrolled away, and those with a widget
                    // set on them, where the delegate's painting is not what shows.
                    if (item.isEmpty() || !item.intersects(seen) || view->indexWidget(index) || !delegate)
                        continue;
                    const QString fault = drawnOutside(item.size(), [&](QPainter& painter, const QRect& rect) {
                        QStyleOptionViewItem option;
                        (view->*(&ItemViewOptions::initViewItemOption))(&option);
                        // Replaces whatever rectangle the view filled in with the one on the
                        // canvas; otherwise the delegate would paint at its place in the view and
                        // count as outside.
                        option.rect = rect;
                        option.index = index;
                        // The selected look is added because a delegate may paint its highlight
                        // differently from its plain state.
                        if (view->selectionModel() && view->selectionModel()->isSelected(index))
                            option.state |= QStyle::State_Selected;
                        delegate->paint(&painter, option, index);
                    });
                    if (!fault.isEmpty())
                        faults << QStringLiteral("%1: the item at row %2, column %3 (\"%4\") %5")
                                      .arg(describe(view))
                                      .arg(row)
                                      .arg(column)
                                      .arg(index.data().toString().left(40), fault);
                }
                // Children hang from the first column in a QTreeView, so that index is asked.
                // Collapsed branches are not walked, as nothing of them shows.
                const QModelIndex first = model->index(row, 0, parent);
                if (tree && tree->isExpanded(first))
                    rowsBelow(first);
            }
        };
        rowsBelow(view->rootIndex());
    }
    return faults;
}

QStringList searchFields(QWidget& window)
{
    QStringList faults;
    const int caption = Theme::font(TextStyle::caption).pixelSize();
    for (QWidget* widget : shownWidgets(window)) {
        // Search fields are known by a placeholder or accessible name that starts with the English
        // word "Search", capital included.
        auto* field = qobject_cast<QLineEdit*>(widget);
        if (!field
            || !(field->placeholderText().startsWith(QStringLiteral("Search"))
                 || field->accessibleName().startsWith(QStringLiteral("Search"))))
            continue;
        // The glass and the clear button belong to the field, or to the box it sits in; a clear
        // button shows only with something to clear.
        const QWidget* box = field->parentWidget();
        // Looks at direct siblings of the field and leaves the field out. Whether they are visible
        // does not matter here, so a clear button hidden while the field is empty still counts.
        const auto inBox = [&](const auto& is) {
            const QList<QWidget*> siblings = box->findChildren<QWidget*>(Qt::FindDirectChildrenOnly);
            return std::ranges::any_of(siblings, [&](QWidget* w) { return w != field && is(w); });
        };
        const bool boxed =
            inBox([](QWidget* w) { return w->property("symbolName").toString() == QStringLiteral("magnifyingglass"); });
        const bool glass =
            boxed || std::ranges::any_of(field->actions(), [](const QAction* a) { return !a->icon().isNull(); });
        // Three ways count: Qt's built-in button, an action on the field, or a button beside it.
        // The last is accepted only with the glass in the same box, so an unrelated "Clear" button
        // next to a bare field does not pass.
        const bool clear =
            field->isClearButtonEnabled()
            || std::ranges::any_of(field->actions(),
                                   [](const QAction* a) { return a->text().startsWith(QStringLiteral("Clear")); })
            || (boxed && inBox([](QWidget* w) {
                    return qobject_cast<QAbstractButton*>(w) && w->accessibleName().startsWith(QStringLiteral("Clear"));
                }));
        if (!glass)
            faults << QStringLiteral("%1: a search field without the magnifying glass").arg(describe(field));
        if (!clear)
            faults << QStringLiteral("%1: a search field without a clear button").arg(describe(field));
        if (field->font().pixelSize() != caption)
            faults << QStringLiteral("%1: a search field in a %2 px font, not the caption's %3 px")
                          .arg(describe(field))
                          .arg(field->font().pixelSize())
                          .arg(caption);
    }
    return faults;
}

// Joins the results of the checks into one list. The picture is taken once, up front, and shared,
// so checks that use it see the window as it was before any of them ran.
QStringList faults(QWidget& window)
{
    const QImage shown = render(window);
    return unreadableText(window, shown) + cutSideways(window) + hiddenSideways(window) + scrolledOutOfReach(window)
        + cutText(window)
        + lightSurfaces(window, shown) + hiddenChoices(window, shown) + menuEntries(window, shown)
        + faintControls(window, shown) + idleScrollBars(window) + destructiveButtons(window, shown)
        + searchFields(window) + reversedText(window)
        // Last: it moves the keyboard.
        + scrolledTextRings(window);
}

void keepImage(QWidget& window, const QString& name)
{
    // Without this variable nothing is rendered or written, so callers can leave the call in place
    // at no cost.
    const QString folder = qEnvironmentVariable("QUORVEL_LOOK_IMAGES");
    if (folder.isEmpty())
        return;
    QDir().mkpath(folder);
    const QImage shown = render(window);
    QString file = name;
    // A run of other characters becomes a single underscore: "Sign in / Out" gives "Sign_in_Out".
    // Path separators go too, so the file stays in the folder; names that end up equal overwrite
    // one another.
    file.replace(QRegularExpression(QStringLiteral("[^A-Za-z0-9._-]+")), QStringLiteral("_"));
    // Keeps pictures taken at different scales apart: at a scale of 2 the name ends in "@2.png".
    if (shown.devicePixelRatio() != 1.0)
        file += QStringLiteral("@") + QString::number(shown.devicePixelRatio());
    shown.save(folder + u'/' + file + QStringLiteral(".png"));
}

} // namespace quorvel::test::look
