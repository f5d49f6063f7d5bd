// The inspector's user messages, and how long a reason from elsewhere may be.
#include "TestSupport.h"

#include "platform/TruncatedErrorMessage.h"
#include "tools/data-inspector/DataInspectorError.h"

#include <gtest/gtest.h>

using namespace quorvel;

namespace {

using E = DataInspectorError;

TEST(DataInspectorErrorMessages, EveryCaseReadsExactlyWithItsPayloadUnquoted)
{
    // Pairs each case with its whole text. A payload is inserted as it stands, without quotation
    // marks; for ReadOnly the payload is the entire message, with no prefix.
    const std::vector<std::pair<E, QString>> cases{
        {E::AppNotInstalled{"com.example.Notes"}, "com.example.Notes isn't installed on this simulator."},
        {E::ContainerUnavailable{"com.example.Notes"}, "Couldn't resolve a data container for com.example.Notes."},
        {E::MalformedPlist{"bad"}, "This property list couldn't be parsed: bad"},
        {E::MalformedJSON{"bad"}, "This JSON couldn't be parsed: bad"},
        {E::SQLiteOpenFailed{"no"}, "Couldn't open this database: no"},
        {E::SQLiteQueryFailed{"no"}, "Query failed: no"},
        {E::ReadOnly{"Just because."}, "Just because."},
        {E::ValidationFailed{"why"}, "Couldn't save: why"},
        {E::ReplaceFailed{"why"}, "Save failed: why"},
        {E::StaleTarget{}, "The simulator, app, or container changed \u2014 reopen this item."},
        {E::SimulatorNotBooted{}, "The selected simulator is no longer booted."},
        {E::ContainerChanged{}, "The app's data container changed (reinstall or reset) \u2014 reopen this item."},
        {E::ItemNotFound{}, "That item is no longer there."},
        {E::PathEscapesContainer{}, "That path is outside the app's sandbox."},
        {E::ExternalSymlinkBlocked{}, "That symbolic link points outside the app's sandbox and can't be opened."},
        {E::UnsupportedFormat{}, "This file isn't a format Quorvel can inspect. Use Quick Look or Export instead."},
        {E::FileTooLarge{}, "This file is larger than the 64 MiB Quorvel can inspect. Use Quick Look or Export instead."},
        {E::SQLiteBusy{}, "The database is locked by another process. Try again."},
        {E::TerminationRequired{}, "Terminate the app before editing this file."},
        {E::StaleData{}, "This file changed on disk since it was loaded \u2014 reload to see the current content."},
        {E::Cancelled{}, "Cancelled."},
        {E::MutationInProgress{},
         "Another operation (Reset App Data or a running scenario) is in progress on this simulator."},
    };
    // Ties the table to the variant: a case added to the error without a row here stops the test
    // before the loop.
    ASSERT_EQ(cases.size(), std::variant_size_v<E::Case>);
    for (const auto& [error, message] : cases)
        EXPECT_EQ(error.message(), message);
}

TEST(DataInspectorErrorMessages, EqualOnlyWithTheSameCaseAndText)
{
    EXPECT_EQ(E(E::MalformedJSON{"x"}), E(E::MalformedJSON{"x"}));
    EXPECT_NE(E(E::MalformedJSON{"x"}), E(E::MalformedJSON{"y"}));
    // The same text in another case is a different error, so equality can't rest on the message's
    // payload alone.
    EXPECT_NE(E(E::MalformedJSON{"x"}), E(E::MalformedPlist{"x"}));
    // Neither case has a payload, so only the case itself can tell them apart.
    EXPECT_NE(E(E::StaleData{}), E(E::StaleTarget{}));
}

TEST(TruncatedErrorMessage, KeepsTheFirst200UserPerceivedCharacters)
{
    // Exactly at the limit the text stays whole. One more character is dropped without an
    // ellipsis, so the result equals the first 200.
    const QString exact(200, u'a');
    EXPECT_EQ(truncatedErrorMessage(exact), exact);
    EXPECT_EQ(truncatedErrorMessage(exact + u'b'), exact);
    // Characters of two code units, or of a letter and a combining mark, count once.
    const QString astral = QString::fromUtf8("\xf0\x9f\x98\x80");
    // Each face is a surrogate pair, so 250 of them take 500 code units. The first 200 take 400,
    // which is the length expected; counting code units instead would leave only 100 faces.
    QString faces;
    for (int i = 0; i < 250; ++i)
        faces += astral;
    EXPECT_EQ(truncatedErrorMessage(faces), faces.left(400));
    QString accented;
    // Here 201 letters, each followed by its combining accent, make 402 code units. Dropping the
    // last letter must take its accent too, leaving 400.
    for (int i = 0; i < 201; ++i)
        accented += QString::fromUtf8("e\xcc\x81");
    EXPECT_EQ(truncatedErrorMessage(accented), accented.left(400));
    // Empty input has nothing to cut and stays empty.
    EXPECT_EQ(truncatedErrorMessage(QString()), QString());
}

} // namespace
