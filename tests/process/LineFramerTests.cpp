// Cutting a pipe's bytes into lines: chunk boundaries, line endings, the oversized-line cut and
// the repair of ill-formed UTF-8.
#include "process/LineFramer.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace quorvel {
namespace {

using Lines = std::vector<std::string>;

// Exactly as long as a line may get, so the cases can sit on the limit or one byte past it.
const std::string cut(LineFramer::maximumLineBytes, 'x');
const std::string marker(LineFramer::truncationMarker);
// U+FFFD in UTF-8, the replacement character expected wherever ill-formed bytes are repaired.
const std::string fffd = "\xEF\xBF\xBD";

// Where the chunks are split is part of the case, since a framer carries its unfinished line from
// one append to the next; pending is compared only after the last chunk.
struct FramingCase {
    const char* name;
    std::vector<std::string> chunks;
    Lines lines; // every line the appends returned, in order
    std::string pending;
};

// GoogleTest finds this by its name and argument type, and so prints the short case name instead
// of chunks that can be as long as the limit.
void PrintTo(const FramingCase& c, std::ostream* out)
{
    *out << c.name;
}

class Framing : public ::testing::TestWithParam<FramingCase> { };

TEST_P(Framing, returnsEachCompleteLineOnceAndKeepsTheRestPending)
{
    LineFramer framer;
    Lines lines;
    for (const std::string& chunk : GetParam().chunks)
        for (std::string& line : framer.append(chunk))
            lines.push_back(std::move(line));
    EXPECT_EQ(lines, GetParam().lines);
    // Without this check, a remainder that was lost or kept twice would go unnoticed when no later
    // chunk completes it.
    EXPECT_EQ(framer.pendingBytes(), GetParam().pending);
}

// A cut leaves nothing to skip: after the limit plus "y" the "y" is gone, and "yz" in the next
// chunk starts a new line. The character cut in two has its first byte, C3, as the last one within
// the limit, so that byte alone is replaced before the marker. F0 90 80 is a valid start and gets
// one replacement, while 80 can't follow E0, so both bytes are replaced. Literals are split before
// "b" and "A" because these would otherwise be read as hex digits of the escape.
INSTANTIATE_TEST_SUITE_P(
    LineFramer, Framing,
    ::testing::Values(
        FramingCase{"lineSplitAcrossTwoChunks", {"{\"event", "Message\":1}\n"}, {"{\"eventMessage\":1}"}, ""},
        FramingCase{"threeLineFeedsInOneChunk", {"a\nb\nc\nd"}, {"a", "b", "c"}, "d"},
        FramingCase{"lineInThreeChunks", {"ab", "cd", "ef\ng"}, {"abcdef"}, "g"},
        FramingCase{"carriageReturnStays", {"line\r\n"}, {"line\r"}, ""},
        FramingCase{"twoLineFeedsGiveAnEmptyLine", {"a\n\nb\n"}, {"a", "", "b"}, ""},
        FramingCase{"emptyChunkChangesNothing", {"abc", ""}, {}, "abc"},
        FramingCase{"exactlyTheCutWaits", {cut}, {}, cut},
        FramingCase{"oneByteOverIsCutAndTheByteDropped", {cut + "y"}, {cut + marker}, ""},
        FramingCase{"cutReachedAcrossChunks", {std::string(600'000, 'x'), std::string(400'001, 'x')}, {cut + marker},
                    ""},
        FramingCase{"restOfACutLineIsALineOfItsOwn", {cut + "y", "yz\nnext\n"}, {cut + marker, "yz", "next"}, ""},
        FramingCase{"linesBeforeAnOversizedRemainderComeFirst", {"short\n" + cut + "y"}, {"short", cut + marker}, ""},
        FramingCase{"cutInsideAMultiByteCharacter",
                    {std::string(LineFramer::maximumLineBytes - 1, 'a') + "\xC3\xA9"},
                    {std::string(LineFramer::maximumLineBytes - 1, 'a') + fffd + marker},
                    ""},
        FramingCase{"characterSplitAcrossChunksIsDecodedWhole", {"caf\xC3", "\xA9\n"}, {"caf\xC3\xA9"}, ""},
        FramingCase{"invalidByteBecomesAReplacement", {"a\xFF" "b\n"}, {"a" + fffd + "b"}, ""},
        FramingCase{"overlongLeadAndItsTrailEachReplaced", {"\xE0\x80!\n"}, {fffd + fffd + "!"}, ""},
        FramingCase{"truncatedSequenceIsOneReplacement", {"\xF0\x90\x80" "A\n"}, {fffd + "A"}, ""},
        FramingCase{"surrogateIsReplacedByteByByte", {"\xED\xA0\x80\n"}, {fffd + fffd + fffd}, ""},
        FramingCase{"validFourByteCharacterStays", {"\xF0\x9F\x98\x80\n"}, {"\xF0\x9F\x98\x80"}, ""}),
    [](const ::testing::TestParamInfo<FramingCase>& info) { return std::string(info.param.name); });

TEST(LineFramerTest, flushReturnsThePartialLineOnceAndRepairsIt)
{
    LineFramer framer;
    EXPECT_EQ(framer.flush(), std::nullopt);
    EXPECT_EQ(framer.append("done\nlast words\xC3"), Lines{"done"});
    EXPECT_EQ(framer.flush(), "last words" + fffd); // no line feed needed, no marker added
    EXPECT_EQ(framer.flush(), std::nullopt);
    // Had the flush left its bytes behind, they would come back in front of "again".
    EXPECT_EQ(framer.append("again\n"), Lines{"again"});
}

TEST(LineFramerTest, repairLeavesValidTextAlone)
{
    const std::string text = "plain ASCII, caf\xC3\xA9, \xE2\x80\xA6 and \xF0\x9F\x98\x80";
    EXPECT_EQ(decodeUtf8WithRepair(text), text);
    EXPECT_EQ(decodeUtf8WithRepair("\xC0\xAF"), fffd + fffd); // an overlong slash is never a slash
    // After F4 the second byte may be at most 8F, so no two of these bytes belong together and
    // each is replaced.
    EXPECT_EQ(decodeUtf8WithRepair("\xF4\x90\x80\x80"), fffd + fffd + fffd + fffd); // above U+10FFFF
}

} // namespace
} // namespace quorvel
