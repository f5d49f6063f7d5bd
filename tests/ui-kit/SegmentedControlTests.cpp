// Tab into a segmented control lands on its chosen segment, from either side, whether a group keeps
// it exclusive or not.
#include "RunEventsUntil.h"

#include "ui-kit/SegmentedControl.h"

#include <QApplication>
#include <QButtonGroup>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QTest>
#include <QToolButton>
#include <QVBoxLayout>

#include <gtest/gtest.h>

#include <array>

namespace quorvel {
namespace {

// A field, the segments "One", "Two" and "Three" with "Two" chosen, and a field.
struct Picker {
    // Declared first because members initialise in order and both fields take it as parent. It
    // owns every widget below through Qt's parent chain, so the raw pointers need no delete.
    QWidget window;
    QLineEdit* before = new QLineEdit(&window);
    QLineEdit* after = nullptr;
    std::array<QToolButton*, 3> segments{};

    explicit Picker(bool grouped)
    {
        auto* column = new QVBoxLayout(&window);
        column->addWidget(before);
        auto* control = new QWidget(&window);
        auto* line = new QHBoxLayout(control);
        // A QButtonGroup is exclusive by default. Without one the segments check independently, so
        // the chosen segment has to be found from its checked state alone.
        auto* group = grouped ? new QButtonGroup(control) : nullptr;
        const std::array titles{"One", "Two", "Three"};
        for (size_t i = 0; i < titles.size(); ++i) {
            auto* segment = new QToolButton(control);
            segment->setText(QString::fromLatin1(titles[i]));
            segment->setCheckable(true);
            segment->setFocusPolicy(Qt::StrongFocus);
            // The only ui-kit call made on the segments, with or without a group.
            paintAsSegment(segment);
            if (group)
                group->addButton(segment);
            line->addWidget(segment);
            segments[i] = segment;
        }
        // The middle one, because plain tab order would stop at "One" coming from the field before
        // and at "Three" coming from the field after.
        segments[1]->setChecked(true);
        column->addWidget(control);
        // Created after the segments, since Qt's default tab chain follows creation order and
        // Shift+Tab from here must meet them.
        after = new QLineEdit(&window);
        column->addWidget(after);
        window.show();
        window.activateWindow();
    }
};

// Buttons answer with their text and other widgets with their object name, so a failed check shows
// where the keyboard went.
std::string focusName()
{
    const QWidget* focus = QApplication::focusWidget();
    if (const auto* button = qobject_cast<const QToolButton*>(focus))
        return button->text().toStdString();
    return focus ? focus->objectName().toStdString() : "nothing";
}

TEST(SegmentedControlTest, tabIntoTheControlLandsOnItsChosenSegment)
{
    for (const bool grouped : {true, false}) {
        SCOPED_TRACE(grouped ? "in a group" : "without a group");
        Picker picker(grouped);
        // QApplication has no focus widget until one of its windows is active.
        ASSERT_TRUE(test::eventually([&] { return picker.window.isActiveWindow(); }, "the window in front"));
        picker.before->setObjectName(QStringLiteral("before"));
        picker.after->setObjectName(QStringLiteral("after"));

        // From either side, twice: the segment that had the keyboard last does not keep the stop.
        for (int round = 0; round < 2; ++round) {
            picker.before->setFocus(Qt::TabFocusReason);
            QTest::keyClick(&picker.window, Qt::Key_Tab);
            EXPECT_EQ(focusName(), "Two") << "Tab from the field before";
            // Makes "One" the last segment focused, so Shift+Tab below must pass over it to reach
            // "Two".
            picker.segments[0]->setFocus(Qt::MouseFocusReason);
            picker.after->setFocus(Qt::TabFocusReason);
            QTest::keyClick(&picker.window, Qt::Key_Backtab);
            EXPECT_EQ(focusName(), "Two") << "Shift+Tab from the field after";
            // Leaves "Three" as the last one focused for the Tab of the second round.
            picker.segments[2]->setFocus(Qt::MouseFocusReason);
        }
    }
}

} // namespace
} // namespace quorvel
