// A message that names a long folder path (the reveal's "it is in …") shows within its line's width
// wherever an operation's outcome is told: its words wrap, a word longer than a line is shortened
// in the middle so that both ends of the path stay, and the whole message is in the tool tip.
#include "ui-kit/StatusBanner.h"

#include "platform/FileManagerReveal.h"

#include <QApplication>
#include <QLabel>
#include <QLayout>
#include <QRegularExpression>

#include <gtest/gtest.h>

namespace quorvel {
namespace {

TEST(LongPathMessageTest, ABannerShortensAWordTooLongForItsLinesInTheMiddle)
{
    const QString folder = "/home/developer/" + QString(100, u'a') + "/" + QString(100, u'b') + "/Containers/Data";
    const QString message = RevealProblems::message(folder + "/Notes.app");
    for (const StatusBannerKind kind : {StatusBannerKind::info, StatusBannerKind::failure}) {
        StatusBanner banner(kind, message);
        banner.resize(320, banner.layout()->heightForWidth(320));
        banner.show();
        QApplication::processEvents();

        QLabel* shown = nullptr;
        for (QLabel* label : banner.findChildren<QLabel*>())
            if (label->text().startsWith("No file manager could show it"))
                shown = label;
        ASSERT_NE(shown, nullptr);
        const int width = shown->contentsRect().width();
        for (const QString& word : shown->text().split(QRegularExpression("\\s+"), Qt::SkipEmptyParts))
            EXPECT_LE(shown->fontMetrics().horizontalAdvance(word), width) << word.toStdString();
        EXPECT_TRUE(shown->text().contains("/home/developer/")) << "the path's start stays";
        EXPECT_TRUE(shown->text().endsWith("Containers/Data.")) << "and its end";
        EXPECT_TRUE(shown->text().contains(u'\u2026'));
        EXPECT_EQ(shown->toolTip(), message);
        EXPECT_EQ(banner.message(), message);

        // A message whose words fit is shown as it is, without a tool tip.
        StatusBanner fits(kind, RevealProblems::message("/tmp/Notes.app"));
        fits.resize(320, fits.layout()->heightForWidth(320));
        fits.show();
        QApplication::processEvents();
        for (QLabel* label : fits.findChildren<QLabel*>())
            if (label->text().startsWith("No file manager could show it")) {
                EXPECT_EQ(label->text(), RevealProblems::message("/tmp/Notes.app"));
                EXPECT_EQ(label->toolTip(), QString());
            }
    }
}

} // namespace
} // namespace quorvel
