// The order Tab takes through a panel: rows from the top, each from its leading side, and the
// controls of a group (a card beside another) together, before the ones beside it.
#include "ui-kit/TabPlace.h"

#include <QApplication>
#include <QPushButton>
#include <QVBoxLayout>

#include <gtest/gtest.h>

namespace quorvel {
namespace {

QStringList names(const QList<QWidget*>& widgets)
{
    QStringList texts;
    for (const QWidget* widget : widgets)
        texts << static_cast<const QPushButton*>(widget)->text();
    return texts;
}

TEST(TabPlaceTest, theStopsOfAGroupComeTogetherWhereTheGroupStands)
{
    struct Case {
        const char* name;
        bool cardsAreGroups;
        QStringList order;
    };
    const Case cases[] = {
        {"rows across the cards", false, {"Top", "A1", "B1", "A2", "B2", "Bottom"}},
        {"one card, then the next", true, {"Top", "A1", "A2", "B1", "B2", "Bottom"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A button above two cards side by side, each of two rows, and one below them.
        QWidget window;
        auto* column = new QVBoxLayout(&window);
        column->addWidget(new QPushButton(QStringLiteral("Top"), &window));
        auto* cards = new QHBoxLayout;
        for (const QString& card : {QStringLiteral("A"), QStringLiteral("B")}) {
            auto* box = new QWidget(&window);
            auto* rows = new QVBoxLayout(box);
            // Made bottom first: Qt's own chain would meet them in that order.
            rows->addWidget(new QPushButton(card + u'2', box));
            rows->insertWidget(0, new QPushButton(card + u'1', box));
            if (c.cardsAreGroups)
                TabPlace::markGroup(box);
            cards->addWidget(box);
        }
        column->addLayout(cards);
        column->addWidget(new QPushButton(QStringLiteral("Bottom"), &window));
        window.show();
        QApplication::setActiveWindow(&window);

        EXPECT_EQ(names(TabPlace::stopsInReadingOrder(&window)), c.order);
        // Tab takes that order, and Shift+Tab the other way.
        const QList<QWidget*> stops = TabPlace::stopsInReadingOrder(&window);
        stops.front()->setFocus(Qt::TabFocusReason);
        QList<QWidget*> met{stops.front()};
        for (qsizetype i = 1; i < stops.size(); ++i) {
            ASSERT_TRUE(TabPlace::moveInReadingOrder(&window, true));
            met << QApplication::focusWidget();
        }
        EXPECT_EQ(names(met), c.order);
        ASSERT_TRUE(TabPlace::moveInReadingOrder(&window, false));
        EXPECT_EQ(QApplication::focusWidget(), stops[stops.size() - 2]);
    }
}

} // namespace
} // namespace quorvel
