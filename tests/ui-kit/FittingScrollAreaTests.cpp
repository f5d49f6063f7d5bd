// A fitting scroll area whose content is cut: a text alone there (an alert's long message) is
// reached by Tab, ringed with room round it, read by its words and scrolled by the keys; a text that fits, or content with
// controls of its own (the area follows them), adds no Tab stop.

#include "RunEventsUntil.h"

#include "ui-kit/FittingScrollArea.h"
#include "ui-kit/FocusRing.h"

#include <gtest/gtest.h>

#include <QAccessible>
#include <QImage>
#include <QLabel>
#include <QPushButton>
#include <QScrollBar>
#include <QTest>
#include <QVBoxLayout>

#include <functional>

namespace quorvel {
namespace {

struct FittingCase {
    const char* name;
    std::function<QWidget*()> content;
    bool takesKeyboard;
};

void PrintTo(const FittingCase& c, std::ostream* out)
{
    *out << c.name;
}

QString manyLines()
{
    QString text;
    for (int line = 1; line <= 40; ++line)
        text += QStringLiteral("Line %1 of a message too long for its alert.\n").arg(line);
    return text.trimmed();
}

class FittingScrollAreaTest : public ::testing::TestWithParam<FittingCase> { };

TEST_P(FittingScrollAreaTest, takesTheKeyboardOnlyForCutTextAlone)
{
    const FittingCase& c = GetParam();
    FocusRing::useForApplication();
    QWidget window;
    auto* layout = new QVBoxLayout(&window);
    auto* area = new FittingScrollArea(&window);
    area->setWidget(c.content());
    // On the window's own background, as an alert holds its text.
    area->widget()->setAutoFillBackground(false);
    layout->addWidget(area);
    auto* button = new QPushButton(QStringLiteral("Cancel"), &window);
    layout->addWidget(button);
    window.setFixedSize(320, 160);
    window.show();
    window.activateWindow();
    button->setFocus(Qt::OtherFocusReason);
    WAIT_UNTIL(window.isActiveWindow() && button->hasFocus());
    const QImage plain = window.grab().toImage();

    QTest::keyClick(button, Qt::Key_Tab);
    EXPECT_EQ(area->hasFocus(), c.takesKeyboard);
    if (!c.takesKeyboard)
        return;
    // The ring goes round the text and its scroll bar, with room between: where the text shows,
    // nothing changes as the keyboard comes.
    const QImage focused = window.grab().toImage();
    const QRect text(area->viewport()->mapTo(&window, QPoint()), area->viewport()->size());
    const QRect whole = QRect(area->mapTo(&window, QPoint()), area->size()).adjusted(-6, -6, 6, 6);
    int ring = 0;
    int overText = 0;
    for (int y = whole.top(); y <= whole.bottom(); ++y)
        for (int x = whole.left(); x <= whole.right(); ++x)
            if (plain.pixel(x, y) != focused.pixel(x, y))
                ++(text.adjusted(-1, -1, 1, 1).contains(x, y) ? overText : ring);
    EXPECT_GT(ring, 0) << "no ring drawn";
    EXPECT_EQ(overText, 0) << "the ring touches the text";
    EXPECT_TRUE(area->accessibleName().startsWith(QStringLiteral("Line 1 of a message")))
        << area->accessibleName().toStdString();
    EXPECT_EQ(QAccessible::queryAccessibleInterface(area)->text(QAccessible::Name), area->accessibleName());
    QTest::keyClick(area, Qt::Key_Down);
    EXPECT_GT(area->verticalScrollBar()->value(), 0);
    QTest::keyClick(area, Qt::Key_PageDown);
    const int afterPage = area->verticalScrollBar()->value();
    EXPECT_GT(afterPage, area->verticalScrollBar()->singleStep());
    QTest::keyClick(area, Qt::Key_Up);
    EXPECT_LT(area->verticalScrollBar()->value(), afterPage);
}

INSTANTIATE_TEST_SUITE_P(
    Contents, FittingScrollAreaTest,
    ::testing::Values(FittingCase{"aTextTooLong", [] { return new QLabel(manyLines()); }, true},
                      FittingCase{"aTextThatFits", [] { return new QLabel(QStringLiteral("Reset Notes?")); }, false},
                      FittingCase{"controlsTooMany",
                                  [] {
                                      auto* column = new QWidget;
                                      auto* rows = new QVBoxLayout(column);
                                      for (int row = 1; row <= 20; ++row)
                                          rows->addWidget(new QPushButton(QStringLiteral("Row %1").arg(row)));
                                      return column;
                                  },
                                  false}),
    [](const ::testing::TestParamInfo<FittingCase>& info) { return std::string(info.param.name); });

} // namespace
} // namespace quorvel
