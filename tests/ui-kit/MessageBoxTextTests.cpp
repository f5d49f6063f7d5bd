// A message box's texts as a person sees and hears them: a name in one word in its first text is
// never cut, whether the second text is narrower or the name is wider than the screen, also once the
// shown box is given another text; a screen reader reads each text as written.

#include "RunEventsUntil.h"

#include "ui-kit/Theme.h"

#include <gtest/gtest.h>

#include <QAccessible>
#include <QApplication>
#include <QLabel>
#include <QMessageBox>
#include <QScreen>

namespace quorvel {
namespace {

QString oneWord(int length)
{
    return QStringLiteral("NotesWithAVeryLongName").repeated(length / 22 + 1).left(length);
}

QString readName(QLabel* label)
{
    QAccessibleInterface* read = QAccessible::queryAccessibleInterface(label);
    return read ? read->text(QAccessible::Name) : QString();
}

// How far the label's text, laid out as the label lays it out at its width, runs past it.
QSize overflow(const QLabel& label)
{
    const QRect room = label.contentsRect();
    const int width = label.wordWrap() ? room.width() : QWIDGETSIZE_MAX;
    const QRect needed = label.fontMetrics().boundingRect(QRect(0, 0, width, QWIDGETSIZE_MAX),
                                                          label.wordWrap() ? Qt::TextWordWrap : 0, label.text());
    return {needed.width() - room.width(), needed.height() - room.height()};
}

TEST(MessageBoxTextTest, aNameInOneWordIsNeverCutAndIsReadAsWritten)
{
    Theme::useForApplication();
    QMessageBox box(QMessageBox::Warning, QString(), QString());
    auto* text = box.findChild<QLabel*>(QStringLiteral("qt_msgbox_label"));
    ASSERT_NE(text, nullptr);
    // Once drawn, the whole text inside its label and the box inside the screen.
    const auto fits = [&] {
        const QSize over = overflow(*text);
        return text->isVisible() && over.width() <= 0 && over.height() <= 0
            && box.screen()->availableGeometry().contains(box.geometry());
    };

    // Wider than the second text's widest word, narrower than the screen.
    const QString first = QStringLiteral("Uninstall ") + oneWord(80) + u'?';
    box.setText(first);
    box.setInformativeText(QStringLiteral("com.example.Notes will be removed from iPhone 15, along with its data."));
    box.show();
    WAIT_UNTIL(fits());
    EXPECT_EQ(readName(text), first);

    // Given, shown, a name wider than the screen.
    const QString wider = QStringLiteral("Uninstall ") + oneWord(300) + u'?';
    box.setText(wider);
    WAIT_UNTIL(fits());
    EXPECT_EQ(readName(text), wider);

    // And then a short text: read as it is, no longer as the name before it.
    box.setText(QStringLiteral("Uninstall Notes?"));
    WAIT_UNTIL(readName(text) == QStringLiteral("Uninstall Notes?"));
    EXPECT_TRUE(fits());
}

} // namespace
} // namespace quorvel
