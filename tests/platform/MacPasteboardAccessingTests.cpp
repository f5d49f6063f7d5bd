// The desktop pasteboard through the application's clipboard.
#include "platform/MacPasteboardAccessing.h"

#include <gtest/gtest.h>

#include <QClipboard>
#include <QGuiApplication>
#include <QMimeData>

using namespace quorvel;

TEST(GeneralMacPasteboardTest, WritesReadsBackAndClears)
{
    GeneralMacPasteboard pasteboard;
    ASSERT_TRUE(pasteboard.writeString(QStringLiteral("48.137154,11.576124")));
    EXPECT_EQ(pasteboard.readString(), QStringLiteral("48.137154,11.576124"));
    // QString() is a null string, yet the write has to report success, so a false result means a
    // failed write and not a lack of characters.
    EXPECT_TRUE(pasteboard.writeString(QString())) << "an empty text is a text too";

    // Whatever was there before, other kinds of data included, is replaced.
    auto* image = new QMimeData;
    image->setData(QStringLiteral("image/png"), QByteArray("png"));
    // The clipboard takes ownership of the QMimeData here, so the test must not delete it.
    QGuiApplication::clipboard()->setMimeData(image);
    EXPECT_EQ(pasteboard.readString(), std::nullopt) << "no plain text";
    ASSERT_TRUE(pasteboard.writeString(QStringLiteral("Gr\u00FC\u00DFe")));
    EXPECT_FALSE(QGuiApplication::clipboard()->mimeData()->hasFormat(QStringLiteral("image/png")));

    pasteboard.clear();
    EXPECT_EQ(pasteboard.readString(), std::nullopt);
}

TEST(GeneralMacPasteboardTest, ASecretCarriesThePasswordManagerHint)
{
    GeneralMacPasteboard pasteboard;
    const QString hint = QStringLiteral("x-kde-passwordManagerHint");
    ASSERT_TRUE(pasteboard.writeSecretString(QStringLiteral("s3cret")));
    EXPECT_EQ(pasteboard.readString(), QStringLiteral("s3cret"));
    // The hint is read from the clipboard itself, because readString() gives the same answer for a
    // secret as for an ordinary text.
    EXPECT_EQ(QGuiApplication::clipboard()->mimeData()->data(hint), QByteArray("secret"));

    // An ordinary text after it carries no hint.
    ASSERT_TRUE(pasteboard.writeString(QStringLiteral("plain")));
    // Tests for the format's presence, since data() returns an empty array both for a missing
    // format and for one without content.
    EXPECT_FALSE(QGuiApplication::clipboard()->mimeData()->hasFormat(hint));
}
