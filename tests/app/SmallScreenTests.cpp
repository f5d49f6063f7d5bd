// A tool panel on a screen as small as a laptop's at twice the scale, or smaller, where its content
// scrolls: what the keyboard lands on after an action, and the line telling how it went, lie in view.
#include "KeyboardDemo.h"

#include "tools/push-privacy/PushSenderView.h"
#include "tools/quick-input/QuickInputProfileEditor.h"
#include "tools/quick-input/QuickInputView.h"

#include <QLabel>

#ifdef QUORVEL_STANDIN_XCRUN

namespace quorvel::test::keyboard {
namespace {

class SmallScreenTest : public PanelActions {
protected:
    SmallScreenTest() { onASmallScreen(); }
};

// The editor's buttons and the line below them sit past the foot of the panel; the profile menu
// that Cancel hands the keyboard to sits at its top.
TEST_F(SmallScreenTest, quickInputShowsARefusedSaveAndTheMenuCancelReturnsTo)
{
    ASSERT_TRUE(open(EdgeTool::quickInput));
    ASSERT_NO_FATAL_FAILURE(refusedSave(*this));
    ASSERT_TRUE(quiet());
    auto* view = panel()->findChild<QuickInputView*>();
    ASSERT_TRUE(view && view->editor());

    QWidget* save = focusControl(QStringLiteral("Save"));
    ASSERT_TRUE(save);
    ASSERT_EQ(areaHiding(save), nullptr) << "Tab shows Save";
    ASSERT_NO_FATAL_FAILURE(press(Qt::Key_Space));
    ASSERT_TRUE(quietAnd([&] { return environment().quickInput().outcome().has_value(); }, "the save to fail"));
    ASSERT_TRUE(eventually([&] { return view->editor() && view->editor()->failureLabel(); }, "the failure line"));
    EXPECT_EQ(areaHiding(view->editor()->failureLabel()), nullptr)
        << "\"" << view->editor()->failureLabel()->text().toStdString() << "\" is out of view";

    ASSERT_TRUE(focusControl(QStringLiteral("Cancel")));
    ASSERT_NO_FATAL_FAILURE(press(Qt::Key_Space));
    ASSERT_TRUE(
        quietAnd([&] { return view->profileMenuButton() && QApplication::focusWidget() == view->profileMenuButton(); },
                 "the keyboard on the profile menu"));
    EXPECT_EQ(areaHiding(view->profileMenuButton()), nullptr) << "the profile menu is out of view";
}

// As an 800 × 600 screen with fonts at 144 dots per inch: 533 × 400 of Qt's pixels.
class SmallerScreenTest : public PanelActions {
protected:
    SmallerScreenTest()
    {
        m_screen = Rect(0, 0, 533, 400);
        m_simulatorWindow = Rect(200, 0, 300, 400);
    }
};

// The line telling how a push went appears below Send, at the foot of the panel: it comes into
// view.
TEST_F(SmallerScreenTest, pushShowsHowTheSendWent)
{
    ASSERT_TRUE(open(EdgeTool::push));
    ASSERT_TRUE(quiet());
    auto* view = panel()->findChild<PushSenderView*>();
    ASSERT_TRUE(view);
    ASSERT_TRUE(focusControl(QStringLiteral("Send")));
    ASSERT_NO_FATAL_FAILURE(press(Qt::Key_Space));
    QLabel* status = nullptr;
    ASSERT_TRUE(quietAnd(
        [&] {
            status = view->findChild<QLabel*>(QStringLiteral("status"));
            return status && status->isVisible() && !status->text().isEmpty()
                && !status->text().startsWith(QStringLiteral("Sending"));
        },
        "the send to end"));
    EXPECT_EQ(areaHiding(status), nullptr) << "\"" << status->text().toStdString() << "\" is out of view";
}

} // namespace
} // namespace quorvel::test::keyboard

#endif

// KeyboardDemo.h has no source file of its own.
#include "moc_KeyboardDemo.cpp"
