// The panels' text follows the application's font: a desktop set to larger text gets larger panel
// text, in the same proportions as at the default size.
#include "ApplicationFont.h"

#include "ui-kit/MonospacedFont.h"
#include "ui-kit/PanelPieces.h"
#include "ui-kit/SecondaryIconButton.h"
#include "ui-kit/SymbolTable.h"
#include "ui-kit/TextRoom.h"
#include "ui-kit/Theme.h"

#include <memory>

#include <gtest/gtest.h>

namespace quorvel {
namespace {

using namespace test;

TEST(TextSizeTest, theTextStylesGrowWithTheApplicationFont)
{
    struct Row {
        qreal points;
        int body, headline, subheadline, caption, caption2, system12, mono10;
    };
    // At Qt's default 9 pt the sizes the panels were laid out with.
    const std::vector<Row> table{
        {9, 13, 13, 12, 11, 10, 12, 10},
        {11, 16, 16, 15, 13, 12, 15, 12},
        {14, 20, 20, 19, 17, 16, 19, 16},
        {18, 26, 26, 24, 22, 20, 24, 20},
    };
    for (const Row& row : table) {
        SCOPED_TRACE(testing::Message() << row.points << " pt");
        ScopedApplicationFont font(row.points);
        EXPECT_EQ(Theme::font(TextStyle::body).pixelSize(), row.body);
        EXPECT_EQ(Theme::font(TextStyle::headline).pixelSize(), row.headline);
        EXPECT_EQ(Theme::font(TextStyle::subheadline).pixelSize(), row.subheadline);
        EXPECT_EQ(Theme::font(TextStyle::caption).pixelSize(), row.caption);
        EXPECT_EQ(Theme::font(TextStyle::caption2).pixelSize(), row.caption2);
        EXPECT_EQ(Theme::systemFont(12, FontWeight::semibold).pixelSize(), row.system12);
        EXPECT_EQ(monospacedFont(10).pixelSize(), row.mono10);
        // Labels inside the toolbar's fixed shapes keep their size.
        EXPECT_EQ(Theme::fixedSystemFont(11).pixelSize(), 11);
    }
}

TEST(TextSizeTest, symbolsBesideTextAndRoomsForTextGrowWithTheApplicationFont)
{
    struct Row {
        qreal points;
        int symbol12, room300;
    };
    const std::vector<Row> table{
        {7, 9, 300}, // a room never shrinks below what the default font needs
        {9, 12, 300},
        {14, 19, 467},
        {18, 24, 600},
    };
    for (const Row& row : table) {
        SCOPED_TRACE(testing::Message() << row.points << " pt");
        ScopedApplicationFont font(row.points);
        const std::unique_ptr<QLabel> symbol(SymbolTable::makeLabel(QStringLiteral("iphone"), 12, Qt::white));
        EXPECT_EQ(symbol->font().pixelSize(), row.symbol12);
        EXPECT_EQ(Theme::roomForText(300), row.room300);
        // Symbols drawn into the toolbar's fixed shapes keep their size.
        EXPECT_EQ(SymbolTable::font(12).pixelSize(), 12);
    }
}

TEST(TextSizeTest, iconOnlyButtonsGrowWithTheApplicationFont)
{
    struct Row {
        qreal points;
        int box, symbol, symbol12;
    };
    const std::vector<Row> table{
        {9, 18, 14, 12}, // as they were laid out at the default font
        {14, 28, 22, 19},
    };
    for (const Row& row : table) {
        SCOPED_TRACE(testing::Message() << row.points << " pt");
        ScopedApplicationFont font(row.points);
        // The symbol is drawn at the size it shows at, not scaled up from a smaller one.
        const auto drawnAt = [](const QAbstractButton& button, int size) {
            return button.iconSize() == QSize(size, size) && button.icon().availableSizes().contains(QSize(size, size));
        };
        const SecondaryIconButton close(QStringLiteral("xmark.circle.fill"), QStringLiteral("Close"),
                                        QuorvelActionRole::secondary, {});
        EXPECT_EQ(close.size(), QSize(row.box, row.box));
        EXPECT_EQ(close.minimumSize(), close.maximumSize());
        EXPECT_TRUE(drawnAt(close, row.symbol)) << close.iconSize().width();
        const std::unique_ptr<QToolButton> retry(PanelPieces::symbolButton(
            QStringLiteral("arrow.clockwise"), 12, Qt::white, QStringLiteral("Retry"), nullptr));
        EXPECT_TRUE(drawnAt(*retry, row.symbol12)) << retry->iconSize().width();
        EXPECT_GE(retry->sizeHint().height(), row.symbol12);
    }
}

TEST(TextSizeTest, anApplicationFontSetInPixelsCountsAsItsPoints)
{
    const QFont old = QApplication::font();
    QFont font = old;
    font.setPixelSize(24); // 18 pt
    QApplication::setFont(font);
    EXPECT_EQ(Theme::font(TextStyle::body).pixelSize(), 26);
    EXPECT_EQ(Theme::font(TextStyle::caption2).pixelSize(), 20);
    QApplication::setFont(old);
}

} // namespace
} // namespace quorvel
