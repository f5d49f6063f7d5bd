/*
 * Draws named symbols as glyphs of an icon font, either into pixmaps and icons or as the text of a
 * label. A name goes through the fixed table to a code point, text() turns that into a
 * one-character string, and font() supplies the family that maps the character to a picture. The
 * family is loaded once, on first use, and needs the QGuiApplication to exist by then. Pixmaps are
 * shared through Qt's global pixmap cache, while labels hold live text and are recoloured through
 * their palette. An unknown name yields empty text or a blank image, not an error.
 */
#include "ui-kit/SymbolTable.h"

#include "ui-kit/Theme.h"

#include <QFile>
#include <QFontDatabase>
#include <QHash>
#include <QPainter>
#include <QPixmapCache>
#include <QStandardPaths>

namespace quorvel::SymbolTable {
namespace {

// Drawing uses the code point; the ligature name only travels with it in the Glyph. Several names
// may share a glyph, as "doc" and "doc.text" share 0xe873, so a code point can't be traced back to
// one name. If a name is listed twice, the later entry replaces the earlier, so repeats such as
// "circle" must agree.
const QHash<QString, Glyph>& table()
{
    static const QHash<QString, Glyph> glyphs{
        {QStringLiteral("iphone.motion"), {QStringLiteral("vibration"), 0xe62d}},
        {QStringLiteral("iphone"), {QStringLiteral("smartphone"), 0xe32c}},
        {QStringLiteral("iphone.slash"), {QStringLiteral("mobile_off"), 0xe201}},
        {QStringLiteral("app.fill"), {QStringLiteral("apps"), 0xe5c3}},
        {QStringLiteral("checkmark"), {QStringLiteral("check"), 0xe5ca}},
        {QStringLiteral("checkmark.circle.fill"), {QStringLiteral("check_circle"), 0xe86c}},
        {QStringLiteral("info.circle"), {QStringLiteral("info_outline"), 0xe88f}},
        {QStringLiteral("exclamationmark.triangle"), {QStringLiteral("warning_amber"), 0xf083}},
        {QStringLiteral("exclamationmark.triangle.fill"), {QStringLiteral("warning"), 0xe002}},
        {QStringLiteral("xmark.octagon.fill"), {QStringLiteral("dangerous"), 0xe99a}},
        {QStringLiteral("tray"), {QStringLiteral("inbox"), 0xe156}},
        {QStringLiteral("arrow.down.doc"), {QStringLiteral("file_download"), 0xe2c4}},
        {QStringLiteral("exclamationmark.circle.fill"), {QStringLiteral("error"), 0xe000}},
        // The Workspaces panel's warning lines.
        {QStringLiteral("exclamationmark.circle"), {QStringLiteral("error_outline"), 0xe001}},
        {QStringLiteral("xmark"), {QStringLiteral("close"), 0xe5cd}},
        {QStringLiteral("chevron.up.chevron.down"), {QStringLiteral("unfold_more"), 0xe5d7}},
        // The data inspector's value rows.
        {QStringLiteral("pencil"), {QStringLiteral("edit"), 0xe3c9}},
        // The toolbar's tools.
        {QStringLiteral("folder"), {QStringLiteral("folder"), 0xe2c7}},
        {QStringLiteral("shippingbox"), {QStringLiteral("inventory_2"), 0xe1a1}},
        {QStringLiteral("square.grid.2x2"), {QStringLiteral("grid_view"), 0xe9b0}},
        {QStringLiteral("arrow.counterclockwise"), {QStringLiteral("restore"), 0xe8b3}},
        {QStringLiteral("switch.2"), {QStringLiteral("toggle_on"), 0xe9f6}},
        {QStringLiteral("camera.viewfinder"), {QStringLiteral("center_focus_strong"), 0xe3b4}},
        {QStringLiteral("record.circle"), {QStringLiteral("radio_button_checked"), 0xe837}},
        {QStringLiteral("link"), {QStringLiteral("link"), 0xe157}},
        {QStringLiteral("paperplane"), {QStringLiteral("send"), 0xe163}},
        {QStringLiteral("location"), {QStringLiteral("near_me"), 0xe569}},
        {QStringLiteral("hand.raised"), {QStringLiteral("pan_tool"), 0xe925}},
        {QStringLiteral("character.cursor.ibeam"), {QStringLiteral("text_fields"), 0xe262}},
        {QStringLiteral("list.bullet.rectangle"), {QStringLiteral("list_alt"), 0xe0ee}},
        {QStringLiteral("slider.horizontal.3"), {QStringLiteral("tune"), 0xe429}},
        {QStringLiteral("terminal"), {QStringLiteral("terminal"), 0xeb8e}},
        {QStringLiteral("gearshape"), {QStringLiteral("settings"), 0xe8b8}},
        {QStringLiteral("square.stack.3d.up"), {QStringLiteral("layers"), 0xe53b}},
        // The toolbar's and the tool panel's controls.
        {QStringLiteral("chevron.right"), {QStringLiteral("chevron_right"), 0xe5cc}},
        {QStringLiteral("chevron.left"), {QStringLiteral("chevron_left"), 0xe5cb}},
        {QStringLiteral("chevron.backward"), {QStringLiteral("arrow_back_ios"), 0xe5e0}},
        {QStringLiteral("chevron.up"), {QStringLiteral("expand_less"), 0xe5ce}},
        {QStringLiteral("chevron.down"), {QStringLiteral("expand_more"), 0xe5cf}},
        {QStringLiteral("sidebar.left"), {QStringLiteral("view_sidebar"), 0xf114}},
        {QStringLiteral("plus"), {QStringLiteral("add"), 0xe145}},
        {QStringLiteral("nosign"), {QStringLiteral("block"), 0xe14b}},
        // The Scenarios tool's rows and step states.
        {QStringLiteral("plus.square.on.square"), {QStringLiteral("library_add"), 0xe02e}},
        {QStringLiteral("questionmark.circle"), {QStringLiteral("help_outline"), 0xe8fd}},
        {QStringLiteral("circle"), {QStringLiteral("radio_button_unchecked"), 0xe836}},
        {QStringLiteral("circle.dotted"), {QStringLiteral("data_usage"), 0xe1af}},
        {QStringLiteral("slash.circle"), {QStringLiteral("do_not_disturb"), 0xe612}},
        {QStringLiteral("slash.circle.fill"), {QStringLiteral("do_not_disturb_on"), 0xe644}},
        {QStringLiteral("ellipsis"), {QStringLiteral("more_horiz"), 0xe5d3}},
        {QStringLiteral("pin"), {QStringLiteral("push_pin"), 0xf10d}},
        {QStringLiteral("pin.slash"), {QStringLiteral("block"), 0xe14b}},
        {QStringLiteral("checkmark.square.fill"), {QStringLiteral("check_box"), 0xe834}},
        {QStringLiteral("square"), {QStringLiteral("check_box_outline_blank"), 0xe835}},
        {QStringLiteral("arrow.up.left.and.arrow.down.right"), {QStringLiteral("open_in_full"), 0xf1ce}},
        {QStringLiteral("xmark.circle.fill"), {QStringLiteral("cancel"), 0xe5c9}},
        {QStringLiteral("minus.circle"), {QStringLiteral("remove_circle_outline"), 0xe15d}},
        {QStringLiteral("cup.and.saucer"), {QStringLiteral("local_cafe"), 0xe541}},
        // The app picker and app icons.
        {QStringLiteral("arrow.clockwise"), {QStringLiteral("refresh"), 0xe5d5}},
        {QStringLiteral("gearshape.2.fill"), {QStringLiteral("miscellaneous_services"), 0xf10c}},
        {QStringLiteral("app.dashed"), {QStringLiteral("crop_din"), 0xe3c1}},
        // The tool panels.
        {QStringLiteral("arrow.turn.up.right"), {QStringLiteral("shortcut"), 0xf060}},
        {QStringLiteral("camera"), {QStringLiteral("photo_camera"), 0xe412}},
        {QStringLiteral("checkmark.circle"), {QStringLiteral("check_circle_outline"), 0xe92d}},
        {QStringLiteral("doc"), {QStringLiteral("description"), 0xe873}},
        {QStringLiteral("doc.on.doc"), {QStringLiteral("content_copy"), 0xe14d}},
        {QStringLiteral("doc.text"), {QStringLiteral("description"), 0xe873}},
        {QStringLiteral("eye"), {QStringLiteral("visibility"), 0xe8f4}},
        {QStringLiteral("eye.circle"), {QStringLiteral("preview"), 0xf1c5}},
        {QStringLiteral("figure.walk.motion"), {QStringLiteral("directions_walk"), 0xe536}},
        {QStringLiteral("magnifyingglass"), {QStringLiteral("search"), 0xe8b6}},
        {QStringLiteral("pause.fill"), {QStringLiteral("pause"), 0xe034}},
        {QStringLiteral("hourglass"), {QStringLiteral("hourglass_empty"), 0xe88b}},
        {QStringLiteral("dot.radiowaves.left.and.right"), {QStringLiteral("sensors"), 0xe51e}},
        {QStringLiteral("play.fill"), {QStringLiteral("play_arrow"), 0xe037}},
        {QStringLiteral("point.topleft.down.to.point.bottomright.curvepath"), {QStringLiteral("route"), 0xeacd}},
        {QStringLiteral("square.and.arrow.down"), {QStringLiteral("save_alt"), 0xe171}},
        {QStringLiteral("square.and.arrow.down.on.square"), {QStringLiteral("save"), 0xe161}},
        {QStringLiteral("square.dashed"), {QStringLiteral("crop_free"), 0xe3c2}},
        {QStringLiteral("star.fill"), {QStringLiteral("star"), 0xe838}},
        {QStringLiteral("stop.fill"), {QStringLiteral("stop"), 0xe047}},
        {QStringLiteral("tablecells"), {QStringLiteral("table_chart"), 0xe265}},
        {QStringLiteral("trash"), {QStringLiteral("delete"), 0xe872}},
        {QStringLiteral("video"), {QStringLiteral("videocam"), 0xe04b}},
        {QStringLiteral("xmark.circle"), {QStringLiteral("highlight_off"), 0xe888}},
        // The Open URL tool.
        {QStringLiteral("star"), {QStringLiteral("star_border"), 0xe83a}},
        {QStringLiteral("arrow.up.forward.circle"), {QStringLiteral("open_in_new"), 0xe89e}},
        {QStringLiteral("ellipsis.circle"), {QStringLiteral("pending"), 0xef64}},
        // Quick Input.
        {QStringLiteral("envelope"), {QStringLiteral("mail"), 0xe158}},
        {QStringLiteral("person"), {QStringLiteral("person"), 0xe7fd}},
        {QStringLiteral("key"), {QStringLiteral("vpn_key"), 0xe0da}},
        {QStringLiteral("phone"), {QStringLiteral("phone"), 0xe0cd}},
        {QStringLiteral("number"), {QStringLiteral("tag"), 0xe9ef}},
        {QStringLiteral("text.cursor"), {QStringLiteral("short_text"), 0xe261}},
        {QStringLiteral("person.text.rectangle"), {QStringLiteral("badge"), 0xea67}},
        {QStringLiteral("doc.on.clipboard"), {QStringLiteral("content_paste"), 0xe14f}},
        {QStringLiteral("lock.doc"), {QStringLiteral("lock"), 0xe897}},
        {QStringLiteral("eye.slash"), {QStringLiteral("visibility_off"), 0xe8f5}},
        // The command palette's rows.
        {QStringLiteral("moon.fill"), {QStringLiteral("dark_mode"), 0xe51c}},
        {QStringLiteral("sun.max.fill"), {QStringLiteral("light_mode"), 0xe518}},
        {QStringLiteral("location.slash"), {QStringLiteral("location_off"), 0xe0c7}},
        {QStringLiteral("location.fill"), {QStringLiteral("place"), 0xe55f}},
        {QStringLiteral("stop.circle"), {QStringLiteral("stop_circle"), 0xef71}},
        {QStringLiteral("doc.text.magnifyingglass"), {QStringLiteral("find_in_page"), 0xe880}},
        {QStringLiteral("clipboard"), {QStringLiteral("assignment"), 0xe85d}},
        // The UserDefaults editor.
        {QStringLiteral("lock.fill"), {QStringLiteral("lock"), 0xe897}},
        // The screenshot session panel.
        {QStringLiteral("largecircle.fill.circle"), {QStringLiteral("radio_button_checked"), 0xe837}},
        {QStringLiteral("circle"), {QStringLiteral("radio_button_unchecked"), 0xe836}},
        {QStringLiteral("arrow.triangle.2.circlepath"), {QStringLiteral("autorenew"), 0xe863}},
        {QStringLiteral("camera.fill"), {QStringLiteral("photo_camera"), 0xe412}},
        {QStringLiteral("square.on.square"), {QStringLiteral("filter_none"), 0xe3e0}},
        // The screenshot session gallery.
        {QStringLiteral("photo.on.rectangle"), {QStringLiteral("photo_library"), 0xe413}},
        // The program's own commands.
        {QStringLiteral("power"), {QStringLiteral("power_settings_new"), 0xe8ac}},
    };
    return glyphs;
}

// Tries the candidate files in order and returns the family name of the first one that Qt can
// load, or an empty string if none will.
QString loadFontFamily()
{
    const QString relative = QStringLiteral("fonts/truetype/material-design-icons-iconfont/MaterialIcons-Regular.ttf");
    QStringList candidates = QStandardPaths::locateAll(QStandardPaths::GenericDataLocation, relative);
    // Covers an environment whose data directories leave out /usr/share. If they do include it,
    // the path is listed twice, and the second copy matters only when the first failed to load.
    candidates << QStringLiteral("/usr/share/") + relative;
    for (const QString& path : candidates) {
        // locateAll() returns files that exist, but the path appended by hand may not.
        if (!QFile::exists(path))
            continue;
        // The system lists this family from its web-font copies too. Registered after the system's
        // fonts, the TrueType file is the one drawn; before them, a WOFF2 copy wins and each thread
        // decompresses the whole font when it first draws a symbol.
        QFontDatabase::families();
        // The id is negative when Qt can't read the file as a font; the loop then moves on to the
        // next candidate.
        const int id = QFontDatabase::addApplicationFont(path);
        if (id < 0)
            continue;
        // The name is taken from the loaded file, so font() asks for exactly the family that was
        // registered.
        const QStringList families = QFontDatabase::applicationFontFamilies(id);
        if (!families.isEmpty())
            return families.first();
    }
    return {};
}

} // namespace

// Matches the whole name, case included: "Checkmark" finds nothing, though "checkmark" does.
std::optional<Glyph> glyph(const QString& symbolName)
{
    const auto it = table().constFind(symbolName);
    if (it == table().constEnd())
        return std::nullopt;
    return *it;
}

QStringList symbolNames()
{
    QStringList names = table().keys();
    // A QHash has no fixed order and may differ from run to run; sorting makes the list
    // repeatable.
    names.sort();
    return names;
}

QString fontFamily()
{
    // Initialised by the first caller, with other threads waiting for it. A failed load is
    // remembered too: the empty name stays until the program restarts, even if the font is
    // installed meanwhile.
    static const QString family = loadFontFamily();
    return family;
}

QFont font(qreal pixelSize)
{
    QFont font(fontFamily());
    // QFont takes whole pixels and refuses sizes of 0 or less, so 13.4 becomes 13 and 0.3 is
    // raised to 1.
    font.setPixelSize(qMax(1, qRound(pixelSize)));
    // The code points lie in Unicode's private use area, where another font may hold an unrelated
    // picture. Without merging, Qt does not fetch a missing glyph from such a font.
    font.setStyleStrategy(QFont::NoFontMerging);
    return font;
}

QString text(const QString& symbolName)
{
    const auto found = glyph(symbolName);
    if (!found)
        return {};
    const char32_t codePoint = found->codePoint;
    // The length of 1 is required: without it, fromUcs4() reads on until it meets a zero, and a
    // single code point has none after it.
    return QString::fromUcs4(&codePoint, 1);
}

// Looks in the cache first and draws only on a miss. The size is in logical pixels; the image
// holds size times ratio device pixels on each side.
QPixmap pixmap(const QString& symbolName, int size, const QColor& color, qreal devicePixelRatio)
{
    // A size of 12 at ratio 2 gives 24 device pixels. The minimum of 1 avoids a null pixmap, which
    // can't be painted on.
    const int pixels = qMax(1, qRound(size * devicePixelRatio));
    // Lists draw the same few symbols on every row each time they are made anew; drawing one
    // renders a glyph through the font engine.
    const QString key = QStringLiteral("quorvel.symbol:%1:%2:%3:%4")
                            .arg(symbolName)
                            .arg(pixels)
                            .arg(color.rgba(), 0, 16)
                            .arg(devicePixelRatio);
    QPixmap image;
    if (QPixmapCache::find(key, &image))
        return image;
    image = QPixmap(pixels, pixels);
    // A new pixmap's content is undefined until it is filled, and the glyph covers only part of
    // it.
    image.fill(Qt::transparent);
    const QString glyphText = text(symbolName);
    // With an unknown name or no icon font the image stays transparent. It still has the requested
    // size, so layouts don't shift, and it is cached like any other.
    if (!glyphText.isEmpty() && !fontFamily().isEmpty()) {
        QPainter painter(&image);
        painter.setRenderHint(QPainter::TextAntialiasing);
        painter.setFont(font(pixels));
        painter.setPen(color);
        painter.drawText(QRect(0, 0, pixels, pixels), Qt::AlignCenter, glyphText);
    }
    // Set only after painting. While the ratio is 1, the painter works in device pixels, as the
    // font size and the rectangle do; set earlier, it would scale a 24-pixel glyph to 48 at ratio
    // 2.
    image.setDevicePixelRatio(devicePixelRatio);
    // The cache is limited in size and may drop the entry later; the next call then simply draws
    // it again.
    QPixmapCache::insert(key, image);
    return image;
}

QIcon icon(const QString& symbolName, int size, const QColor& color)
{
    QIcon result;
    // The style's own dimming greys a light symbol on a dark panel into one that looks enabled.
    const QColor disabled = Theme::withOpacity(color, disabledOpacity);
    // Renders each mode at both ratios, so a size of 16 gives images of 16 and 32 pixels and QIcon
    // can pick the closer one for the screen. Supplying the disabled images keeps Qt from
    // generating its own.
    for (const qreal ratio : {1.0, 2.0}) {
        result.addPixmap(pixmap(symbolName, size, color, ratio), QIcon::Normal);
        result.addPixmap(pixmap(symbolName, size, disabled, ratio), QIcon::Disabled);
    }
    return result;
}

// Holds one image for an entry at rest and one for the highlighted entry, which styles request in
// Active mode. Without the second, the mark would keep the plain text colour on top of the
// highlight.
QIcon menuCheckmark(const QPalette& menuPalette)
{
    QIcon result;
    const QString name = QStringLiteral("checkmark");
    for (const qreal ratio : {1.0, 2.0}) {
        // The Active colour group is named outright, so the result does not depend on the group
        // the palette currently has selected.
        result.addPixmap(pixmap(name, 12, menuPalette.color(QPalette::Active, QPalette::Text), ratio), QIcon::Normal);
        result.addPixmap(pixmap(name, 12, menuPalette.color(QPalette::Active, QPalette::HighlightedText), ratio),
                         QIcon::Active);
    }
    return result;
}

// Shows the symbol as text in the icon font, not as a pixmap, so it stays sharp at any pixel ratio
// and can be recoloured without drawing a new image. An unknown name leaves the label empty.
QLabel* makeLabel(const QString& symbolName, qreal pixelSize, const QColor& color, QWidget* parent)
{
    auto* label = new QLabel(parent);
    // The label's text is a private code point that tells a reader nothing, so the object name,
    // such as "symbol:checkmark", and the property keep the symbol's name where findChild() or
    // property() can get at it.
    label->setObjectName(QStringLiteral("symbol:") + symbolName);
    label->setProperty("symbolName", symbolName);
    // Beside text, as large as the application's font makes the text.
    label->setFont(font(Theme::scaled(pixelSize)));
    label->setText(text(symbolName));
    label->setTextFormat(Qt::PlainText);
    label->setAlignment(Qt::AlignCenter);
    // Goes through the shared setter so that the symbolColor property is there from the start.
    setLabelColor(label, color);
    return label;
}

void setLabelColor(QLabel* label, const QColor& color)
{
    QPalette palette = label->palette();
    // Applies to the active, inactive and disabled groups together, so disabling the label does
    // not dim the symbol; a caller who wants that passes a dimmed colour.
    palette.setColor(QPalette::WindowText, color);
    label->setPalette(palette);
    // Records the colour as it was passed in, so it can be read back without searching the
    // palette. Changing the palette directly would leave this value behind.
    label->setProperty("symbolColor", color);
}

} // namespace quorvel::SymbolTable
