// The panel building blocks as a person reads them: symbols, banners, empty states, buttons and
// section headers, in the panel's palette.
#include "ui-kit/EmptyStateView.h"
#include "ui-kit/QuorvelActionButton.h"
#include "ui-kit/SearchField.h"
#include "ui-kit/SecondaryIconButton.h"
#include "ui-kit/SectionHeader.h"
#include "ui-kit/StatusBanner.h"
#include "ui-kit/SymbolTable.h"
#include "ui-kit/Theme.h"

#include <QCoreApplication>
#include <QFile>
#include <QLabel>
#include <QLayout>
#include <QProgressBar>
#include <QPushButton>
#include <QRawFont>
#include <QSignalSpy>
#include <QToolButton>

#include <gtest/gtest.h>

#include <algorithm>
#include <optional>
#include <vector>

namespace quorvel {
namespace {

// The named colours as the application's palette resolves them (not before it exists).
QColor red()
{
    // An empty QPalette takes the application's palette at the moment of the call, so the colour
    // is looked up anew each time instead of being kept in a constant.
    return Theme::color(NamedColor::red, QPalette());
}
QColor orange()
{
    return Theme::color(NamedColor::orange, QPalette());
}

// Clear buttons whose icon is one shared copy: an icon looked up anew walks the icon theme's
// folders, tens of milliseconds of an opening panel.
TEST(SearchFieldTest, clearsAsAnEditAndSharesOneClearIcon)
{
    QWidget window;
    QLineEdit* first = makeSearchField("Search", "Search", &window);
    QLineEdit* second = makeSearchField("Search", "Search", &window);
    // The clear button is found through its action's text, because a line edit holds its actions
    // as tool buttons among its children. Tool buttons without a default action are passed over
    // before their text is asked for.
    const auto clearButton = [](QLineEdit* field) -> QToolButton* {
        for (auto* button : field->findChildren<QToolButton*>())
            if (button->defaultAction() && button->defaultAction()->text() == "Clear search")
                return button;
        return nullptr;
    };
    QToolButton* clear = clearButton(second);
    ASSERT_NE(clear, nullptr);
    ASSERT_NE(clearButton(first), nullptr);
    // Copies of one QIcon have the same cache key, while two icons made separately differ even
    // when they look alike, so equal keys prove the sharing.
    EXPECT_EQ(clearButton(first)->defaultAction()->icon().cacheKey(), clear->defaultAction()->icon().cacheKey());

    // isVisible() is false for everything in a hidden window; without this the next check would
    // pass whatever the button did.
    window.show();
    EXPECT_FALSE(clear->isVisible()) << "nothing to clear";
    second->setText("abc");
    EXPECT_TRUE(clear->isVisible());
    // QLineEdit emits textEdited for a person's edits but not for setText(), so the spy tells
    // whether the click clears as an edit or merely replaces the text.
    QSignalSpy edits(second, &QLineEdit::textEdited);
    clear->click();
    EXPECT_TRUE(second->text().isEmpty());
    EXPECT_EQ(edits.count(), 1) << "a list filtered by edits shows everything again";
    EXPECT_FALSE(clear->isVisible());
    EXPECT_TRUE(first->text().isEmpty());
}

TEST(SymbolTableTest, everySymbolHasAGlyphInTheIconFont)
{
    // Stops here if the font is missing, since the checks below would then question some other
    // font and say nothing about the symbols.
    ASSERT_FALSE(SymbolTable::fontFamily().isEmpty()) << "the Material Design icon font did not load";
    // A QRawFont is one physical font without fallbacks, so supportsCharacter() cannot be
    // satisfied by a glyph from another installed font.
    const QRawFont font = QRawFont::fromFont(SymbolTable::font(24));
    for (const QString& name : SymbolTable::symbolNames()) {
        SCOPED_TRACE(name.toStdString());
        EXPECT_TRUE(font.supportsCharacter(SymbolTable::glyph(name)->codePoint));
    }
    // An unknown name yields no glyph and an empty text, not a placeholder; callers can test for
    // it.
    EXPECT_FALSE(SymbolTable::glyph("no.such.symbol"));
    EXPECT_TRUE(SymbolTable::text("no.such.symbol").isEmpty());
}

// The system also installs the icon font's web copies under the same name; decompressing the
// WOFF2 one cost each thread about 6 ms of its first symbol.
TEST(SymbolTableTest, symbolsAreDrawnFromTheTrueTypeFile)
{
    // Drawing comes first: it makes the process load the font, and only then can its file appear
    // among the mappings read below.
    ASSERT_FALSE(SymbolTable::pixmap(QStringLiteral("iphone.motion"), 22, Qt::white).isNull());
    // Linux lists here the files mapped into this very process, which shows the font file really
    // in use rather than the one asked for.
    QFile maps(QStringLiteral("/proc/self/maps"));
    ASSERT_TRUE(maps.open(QIODevice::ReadOnly));
    QStringList fontFiles;
    for (const QByteArray& line : maps.readAll().split('\n')) {
        // The path is the last column, so the text after the last space is kept. A path with a
        // space in it loses its beginning but not its suffix, which is all that is checked. One
        // file may be listed several times, which does no harm.
        if (line.contains("MaterialIcons"))
            fontFiles << QString::fromUtf8(line.mid(line.lastIndexOf(' ') + 1));
    }
    // Needed beside the check below, which an empty list would pass: the font must be mapped, and
    // from a .ttf file.
    EXPECT_TRUE(std::any_of(fontFiles.begin(), fontFiles.end(), [](const QString& file) {
        return file.endsWith(QStringLiteral(".ttf"));
    })) << fontFiles.join(' ').toStdString();
    // Matching ".woff" anywhere in the path covers ".woff2" as well.
    EXPECT_FALSE(std::any_of(fontFiles.begin(), fontFiles.end(), [](const QString& file) {
        return file.contains(QStringLiteral(".woff"));
    })) << fontFiles.join(' ').toStdString();
}

TEST(StatusBannerTest, eachKindHasItsIndicatorPrefixAndBackground)
{
    // What a banner of each kind must show; `symbol` is empty for progress, whose indicator is a
    // progress bar instead of a symbol.
    struct Row {
        StatusBannerKind kind;
        std::optional<QString> symbol;
        QString prefix;
        bool background;
    };
    const std::vector<Row> rows{
        {StatusBannerKind::progress, std::nullopt, "In progress", false},
        {StatusBannerKind::success, "checkmark.circle.fill", "Done", false},
        {StatusBannerKind::info, "info.circle", "Note", false},
        {StatusBannerKind::warning, "exclamationmark.triangle.fill", "Warning", true},
        {StatusBannerKind::failure, "xmark.octagon.fill", "Failed", true},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.prefix.toStdString());
        StatusBanner banner(row.kind, "Copied 3 files.", QString("to Documents"));
        // The prefix says in words what the symbol and colour show, so a warning is read as
        // "Warning: Copied 3 files."
        EXPECT_EQ(banner.accessibleName(), row.prefix + ": Copied 3 files."); // never the detail
        EXPECT_EQ(banner.indicatorSymbol(), row.symbol);
        EXPECT_EQ(banner.hasBackground(), row.background);
        // Only a banner with a background is inset, by 6 pixels; one without starts at 0, level
        // with its surroundings.
        EXPECT_EQ(banner.layout()->contentsMargins().left(), row.background ? 6 : 0);
        EXPECT_EQ(banner.message(), "Copied 3 files.");
        EXPECT_EQ(banner.detail(), "to Documents");
    }
}

TEST(StatusBannerTest, progressShowsAReadableIndicatorAndTrailingContent)
{
    QWidget panel;
    Theme::usePanelPalette(&panel);
    // Made without a parent; the banner adopts it, as checked below, so it is deleted along with
    // the panel.
    auto* trailing = new QLabel("Cancel");
    auto* banner = new StatusBanner(StatusBannerKind::progress, "Installing…", std::nullopt, trailing, &panel);
    // The cast gives null if the indicator is not a progress bar, and the test stops before using
    // it.
    auto* indicator = qobject_cast<QProgressBar*>(banner->indicator());
    ASSERT_NE(indicator, nullptr);
    EXPECT_EQ(indicator->accessibleName(), "In progress");
    EXPECT_EQ(trailing->parentWidget(), banner);
    EXPECT_FALSE(banner->detail());

    // As tall as the text beside it, and drawn in the panel's colours: something in it stands out
    // from the panel at 3:1 at least, and nothing is a light fill.
    panel.resize(300, 60);
    // The size and the drawing are only meaningful once the panel is shown and its pending layout
    // events have been handled.
    panel.show();
    QCoreApplication::processEvents();
    EXPECT_GE(indicator->height(), 12);
    EXPECT_GE(indicator->width(), 12);
    const QImage drawn = indicator->grab().toImage();
    const QColor panelColor = panel.palette().color(QPalette::Window);
    // 1 is the lowest contrast there is, that of a colour with itself. Keeping the maximum means
    // that pixels blended into the panel at soft edges do not count against the indicator.
    double strongest = 1;
    // Runs over the image's own size, not the widget's, so every pixel is also covered on a screen
    // with a scale factor.
    for (int y = 0; y < drawn.height(); ++y)
        for (int x = 0; x < drawn.width(); ++x)
            strongest = std::max(strongest, Theme::contrastRatio(drawn.pixelColor(x, y), panelColor));
    EXPECT_GE(strongest, 3.0);
}

TEST(EmptyStateViewTest, symbolFollowsTheKindUnlessGiven)
{
    // `given` replaces the symbol but not its colour, which follows the kind: an error given
    // "iphone" shows it in orange, an empty state given the same symbol does not.
    struct Row {
        EmptyStateKind kind;
        std::optional<QString> given;
        QString shown;
        bool orangeSymbol;
    };
    const std::vector<Row> rows{
        {EmptyStateKind::empty, std::nullopt, "tray", false},
        {EmptyStateKind::unavailable, std::nullopt, "iphone.slash", false},
        {EmptyStateKind::error, std::nullopt, "exclamationmark.triangle", true},
        {EmptyStateKind::error, "iphone", "iphone", true},
        {EmptyStateKind::empty, "iphone", "iphone", false},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.shown.toStdString());
        EmptyStateView view(row.kind, "No apps", std::nullopt, row.given);
        EXPECT_EQ(view.shownSymbol(), row.shown);
        EXPECT_EQ(view.symbolColor() == orange(), row.orangeSymbol);
    }
}

TEST(EmptyStateViewTest, textsAndActionReadAsTheyShow)
{
    int performed = 0;
    // The action counts through a reference to `performed`, which is declared first and so
    // outlives the view.
    EmptyStateView view(EmptyStateKind::unavailable, "No simulator booted", QString("Boot one to begin."), std::nullopt,
                        EmptyStateAction{"Refresh", [&] {
                                             ++performed;
                                         }});
    EXPECT_EQ(view.accessibleName(), "No simulator booted");
    EXPECT_EQ(view.message(), "Boot one to begin.");
    ASSERT_NE(view.actionButton(), nullptr);
    EXPECT_EQ(view.actionButton()->text(), "Refresh");
    view.actionButton()->click();
    EXPECT_EQ(performed, 1);
    EXPECT_GE(view.minimumHeight(), 80);

    // Without an action there is no button at all, and without a message none is reported, rather
    // than an empty one.
    EmptyStateView plain(EmptyStateKind::empty, "Nothing here");
    EXPECT_EQ(plain.actionButton(), nullptr);
    EXPECT_FALSE(plain.message());
}

// A destructive label is the red, moved only in lightness until it reads on the button's face.
void expectReadableRed(const QColor& label, const QWidget& panel)
{
    // The label may be translucent when dimmed; the comparison is about the colour itself, so its
    // alpha is left out.
    QColor opaque = label;
    opaque.setAlpha(255);
    const QColor reference = Theme::color(NamedColor::red, panel.palette());
    // Hue runs from 0 to 1 around the colour circle, so 0.02 allows a shift of about 7 degrees.
    EXPECT_NEAR(opaque.hueF(), reference.hueF(), 0.02);
    EXPECT_GE(Theme::contrastRatio(opaque, panel.palette().color(QPalette::Active, QPalette::Button)), 4.5);
}

TEST(QuorvelActionButtonTest, aDestructiveLabelReadsOnTheDarkPanelsToo)
{
    QWidget panel;
    // Set before the button is made, so that the label's colour is worked out against the panel's
    // palette and not the application's.
    Theme::usePanelPalette(&panel);
    auto* remove = new QuorvelActionButton("Uninstall", std::nullopt, QuorvelActionRole::destructive, {}, &panel);
    expectReadableRed(remove->labelColor(), panel);
}

TEST(QuorvelActionButtonTest, aDestructiveLabelDimsWhenTheEnvironmentDisablesIt)
{
    QWidget panel;
    int pressed = 0;
    // The three buttons share one parent, so a single call on the panel below disables or enables
    // them together.
    auto* remove = new QuorvelActionButton(
        "Uninstall", QString("xmark.octagon.fill"), QuorvelActionRole::destructive, [&] { ++pressed; }, &panel);
    auto* primary = new QuorvelActionButton("Install", std::nullopt, QuorvelActionRole::primary, {}, &panel);
    auto* secondary = new QuorvelActionButton("Format", std::nullopt, QuorvelActionRole::secondary, {}, &panel);

    expectReadableRed(remove->labelColor(), panel);
    // rgb() leaves out the alpha, so this can be compared with the dimmed label later, when only
    // the opacity should differ.
    const QRgb enabledRed = remove->labelColor().rgb();
    EXPECT_FLOAT_EQ(remove->labelColor().alphaF(), 1.0f);
    remove->click();
    EXPECT_EQ(pressed, 1);

    // Disables the buttons through their parent; none is disabled itself, so each has to notice
    // the change in its surroundings.
    panel.setEnabled(false);
    EXPECT_EQ(remove->labelColor().rgb(), enabledRed);
    EXPECT_NEAR(remove->labelColor().alphaF(), 0.4, 0.01);
    // A disabled primary or secondary keeps the style's own disabled look.
    EXPECT_EQ(primary->palette().color(QPalette::Disabled, QPalette::ButtonText),
              panel.palette().color(QPalette::Disabled, QPalette::ButtonText));
    EXPECT_EQ(secondary->palette().color(QPalette::Disabled, QPalette::ButtonText),
              panel.palette().color(QPalette::Disabled, QPalette::ButtonText));
    // click() does nothing on a disabled button, so the count stays at 1.
    remove->click();
    EXPECT_EQ(pressed, 1);

    // Enabling the parent brings back the children that were not disabled themselves, and the
    // label must return to full opacity.
    panel.setEnabled(true);
    EXPECT_FLOAT_EQ(remove->labelColor().alphaF(), 1.0f);
    EXPECT_EQ(remove->accessibleName(), "Uninstall");
}

TEST(SecondaryIconButtonTest, itsLabelIsTooltipAndAccessibleName)
{
    int pressed = 0;
    SecondaryIconButton button("xmark.octagon.fill", "Remove favorite", QuorvelActionRole::destructive,
                               [&] { ++pressed; });
    EXPECT_EQ(button.toolTip(), "Remove favorite");
    EXPECT_EQ(button.accessibleName(), "Remove favorite");
    // Holds before the button is ever shown, so the size does not come from a layout.
    EXPECT_EQ(button.size(), QSize(18, 18));
    // The button has no parent to take a palette from, so the application's red is the one to
    // expect.
    EXPECT_EQ(button.symbolColor(), red());
    button.click();
    EXPECT_EQ(pressed, 1);

    SecondaryIconButton secondary("info.circle", "Details", QuorvelActionRole::secondary, {});
    EXPECT_NE(secondary.symbolColor(), red());
}

TEST(SectionHeaderTest, titleDetailAndTrailing)
{
    auto* count = new QLabel("3");
    SectionHeader header("Steps", QString("Run in order"), count);
    EXPECT_EQ(header.title(), "Steps");
    EXPECT_EQ(header.titleLabel()->accessibleName(), "Steps");
    EXPECT_EQ(header.detail(), "Run in order");
    EXPECT_EQ(header.trailing(), count);
    // A header built without a detail reports none.
    EXPECT_FALSE(SectionHeader("Recent").detail());
}

} // namespace
} // namespace quorvel
