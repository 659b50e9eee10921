/*
 * Tests the logging layer: how FormatLine lays out a line, how channels filter by level and widen
 * narrow text, how they find, create and lose targets, and that lines from several threads stay
 * whole. LogCapture registers a capturing target and reports each line, or each line reduced to
 * channel|message. The target registry and the built-in channels are process-wide state that lives
 * across tests. Tests that need a known registry therefore call LogTarget::DeleteAll first, and
 * the elapsed-time test runs in a fresh process.
 */
#include "foundation/logging/LogChannel.h"
#include "foundation/logging/LogTarget.h"
#include "foundation/time/UtcTime.h"

#include "support/FreshProcess.h"
#include "support/LogCapture.h"
#include "support/TestData.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <regex>
#include <thread>
#include <vector>

using TestSupport::LogCapture;
using TestSupport::ReadFile;
using testing::ElementsAre;
using Wm3::LogChannel;
using Wm3::LogTarget;
using Wm3::String;
using Wm3::UtcTime;

namespace
{

// Writes each UTF-16 unit low byte first, so a formatted line can be compared byte for byte with
// the .utf16le fixtures. For example u"A" (0x0041) becomes the bytes 0x41 0x00. A surrogate pair
// is written as two separate units.
std::string LittleEndianBytes(const std::u16string& text)
{
    std::string bytes;
    for (char16_t unit : text)
    {
        bytes += static_cast<char>(unit & 0xFF);
        bytes += static_cast<char>(unit >> 8);
    }
    return bytes;
}

// Turns a captured wide line into UTF-8 so that std::regex and narrow substr comparisons can work
// on it.
std::string Utf8(const std::u16string& text)
{
    std::string utf8;
    Wm3::System::WideToUtf8(text, utf8);
    return utf8;
}

// A narrow target that keeps its lines.
class NarrowTarget : public LogTarget
{
public:
    // Keeps only a pointer to the caller's vector, so the vector must outlive the target until
    // LogTarget::DeleteAll destroys it. These tests rely on false sending lines to WriteNarrow;
    // WriteWide fails the test if it is ever reached.
    explicit NarrowTarget(std::vector<std::string>* lines)
        : LogTarget(String(), false), mLines(lines)
    {
    }
    // Returns no target, so a channel that asks this target to make one for a file name gets
    // nothing back.
    LogTarget* Create(const String&, bool, bool) override { return nullptr; }
    // Building the std::string copies the text, so the caller's buffer need not outlive the call.
    void WriteNarrow(bool, const char* text) override { mLines->push_back(text); }
    void WriteWide(bool, std::u16string_view) override { ADD_FAILURE() << "a narrow target gets narrow lines"; }

private:
    std::vector<std::string>* mLines;
};

}

// FormatLine takes a UTC time, the elapsed seconds, a channel name and the message. The two
// fixtures fix its exact bytes: one with a named channel and non-ASCII text, one with an empty
// name and zero seconds.
TEST(LogChannelTest, LineBytesMatchTheFixtures)
{
    const std::u16string named = LogTarget::FormatLine(UtcTime::FromMilliseconds(1291712703042LL), 12.3456,
        u"objectsystem", u"Gr\u00FC\u00DFe \u2713");
    EXPECT_EQ(LittleEndianBytes(named), ReadFile(TestSupport::DataPath("foundation/log-line.utf16le")));

    const std::u16string unnamed =
        LogTarget::FormatLine(UtcTime::FromMilliseconds(1709251199999LL), 0.0, u"", u"hello");
    EXPECT_EQ(LittleEndianBytes(unnamed), ReadFile(TestSupport::DataPath("foundation/log-line-default.utf16le")));
}

TEST(LogChannelTest, WrittenLinesCarryUtcTimestampElapsedSecondsAndChannel)
{
    LogCapture capture;
    // LogInfo writes on the default channel, whose name is empty, so its line has nothing between
    // the two bars.
    Wm3::LogInfo("value %d", 7);
    LogChannel::GetObjectSystem().Error("broken %s", "thing");
    ASSERT_EQ(capture.WideLines().size(), 2u);
    // Matches a 17-digit timestamp beginning with 20, the elapsed seconds with exactly three
    // decimals in parentheses, the channel and the message between bars, then CRLF. Group 1 is the
    // channel and group 2 the message.
    const std::regex shape(R"(^20\d{15}\(\d+\.\d{3}\)\|([a-z]*)\|(.*)\r\n$)");
    std::smatch match;
    const std::string first = Utf8(capture.WideLines()[0]);
    ASSERT_TRUE(std::regex_match(first, match, shape)) << first;
    EXPECT_EQ(match[1], "");
    EXPECT_EQ(match[2], "value 7");
    const std::string second = Utf8(capture.WideLines()[1]);
    ASSERT_TRUE(std::regex_match(second, match, shape)) << second;
    EXPECT_EQ(match[1], "objectsystem");
    EXPECT_EQ(match[2], "broken thing");
}

TEST(LogChannelTest, FirstLineOfAProcessShowsZeroElapsedSeconds)
{
    // A new process means no earlier line has started the elapsed clock, so the first line reads
    // 0.000. substr(17) skips the 17-digit timestamp.
    EXPECT_IN_FRESH_PROCESS({
        LogCapture capture;
        Wm3::LogInfo("first");
        Wm3::LogInfo("second");
        ASSERT_EQ(capture.WideLines().size(), 2u);
        EXPECT_EQ(Utf8(capture.WideLines()[0]).substr(17), "(0.000)||first\r\n");
    });
}

TEST(LogChannelTest, LevelsAboveTheThresholdAreDropped)
{
    LogCapture capture;
    // The default channel drops debug but keeps info and warning, while objectsystem drops info
    // and keeps error, so each channel has its own threshold.
    Wm3::LogDebug("debug");
    Wm3::LogInfo("info");
    Wm3::LogWarning("warning");
    LogChannel::GetObjectSystem().Info("not on objectsystem");
    LogChannel::GetObjectSystem().Error("error");
    EXPECT_THAT(capture.Messages(), ElementsAre("|info", "|warning", "objectsystem|error"));
}

TEST(LogChannelTest, MessagesAreWidenedAsLatin1WhenPossibleElseAsUtf8)
{
    LogCapture capture;
    // Text that is already valid UTF-8 comes back unchanged. The lone high byte of the next
    // message comes back as a two-byte UTF-8 sequence.
    Wm3::LogInfo("%s", "caf\xC3\xA9");
    Wm3::LogInfo("%s", "\xE4rger");
    // Neither Latin-1 nor valid UTF-8: the E9 lead swallows the t, the last one is cut short.
    Wm3::LogInfo("%s", "\xE9t\xE9");
    // The wide variant takes UTF-16 arguments. Messages returns UTF-8, so the wide character comes
    // back as three bytes.
    Wm3::LogInfoW(u"%s=%d", u"\u2713", 3);
    EXPECT_THAT(capture.Messages(), ElementsAre("|caf\xC3\xA9", "|\xC3\xA4rger", "|?", "|\xE2\x9C\x93=3"));
}

TEST(LogChannelTest, ErrorLinesSetTheTargetsErrorFlagForGood)
{
    LogCapture capture;
    Wm3::LogInfo("fine");
    EXPECT_FALSE(capture.GetTarget()->HasError());
    // One error line sets the flag, and the later info line does not clear it.
    Wm3::LogError("bad");
    Wm3::LogInfo("fine again");
    EXPECT_TRUE(capture.GetTarget()->HasError());
}

TEST(LogChannelTest, ChannelsWithoutTargetDropMessagesAndLookAgainLater)
{
    LogChannel channel("lookup", 3);
    // Emptying the registry leaves the channel without a target, so the first message is dropped,
    // not held back.
    LogTarget::DeleteAll();
    channel.Info("dropped");
    EXPECT_EQ(channel.GetTarget(), nullptr);

    // A channel with no target looks again on its next write and picks up the capture's target.
    LogCapture capture;
    channel.Info("kept");
    EXPECT_THAT(capture.Messages(), ElementsAre("lookup|kept"));
    EXPECT_EQ(channel.GetTarget(), capture.GetTarget());
}

TEST(LogChannelTest, ChannelsWithAFileNameWriteToATargetTheDefaultCreates)
{
    LogCapture capture;
    // Both channels name one file. The first write has the default target create an other.log
    // target, and the second channel reuses it; LogInfo still goes to the default, whose name is
    // empty.
    LogChannel first("first", 2, "other.log");
    LogChannel second("second", 2, "other.log");
    first.Info("one");
    second.Info("two");
    Wm3::LogInfo("three");
    EXPECT_THAT(capture.TargetNames(), ElementsAre("other.log", "other.log", ""));
    EXPECT_EQ(first.GetTarget(), second.GetTarget());
    EXPECT_NE(first.GetTarget(), capture.GetTarget());
    EXPECT_STREQ(first.GetTarget()->GetName().GetText(), "other.log");
}

TEST(LogChannelTest, TargetsAreFoundByNameFromTheSecondOn)
{
    // A default target that happens to carry the name a channel asks for is not
    // that channel's target: the default makes one.
    class NamedTarget : public LogTarget
    {
    public:
        explicit NamedTarget(const String& name) : LogTarget(name, true) {}
        LogTarget* Create(const String& fileName, bool, bool) override { return new NamedTarget(fileName); }
        void WriteNarrow(bool, const char*) override {}
        void WriteWide(bool, std::u16string_view) override {}
    };
    // The registry starts empty, so the NamedTarget registered next is the only target and serves
    // as the default.
    LogTarget::DeleteAll();
    auto* first = new NamedTarget("app.log");
    LogTarget::Register(first);
    LogChannel channel("named", 2, "app.log");
    LogChannel other("other", 2, "app.log");
    channel.Info("one");
    other.Info("two");
    ASSERT_NE(channel.GetTarget(), nullptr);
    // Although the default already carries the name app.log, the first channel gets a fresh target
    // from Create, and the second channel then finds that one by name.
    EXPECT_NE(channel.GetTarget(), first);
    EXPECT_STREQ(channel.GetTarget()->GetName().GetText(), "app.log");
    EXPECT_EQ(other.GetTarget(), channel.GetTarget());
    // Clears the registry so that later tests do not inherit these targets.
    LogTarget::DeleteAll();
}

TEST(LogChannelTest, ATargetThatLogsAsItEndsWritesToNoTargetAlreadyGone)
{
    // The default target goes first; the second says goodbye on a channel that
    // wrote to the default one.
    class ClosingTarget : public LogTarget
    {
    public:
        ClosingTarget(const String& name, LogChannel& channel) : LogTarget(name, false), mChannel(channel) {}
        ~ClosingTarget() override { mChannel.Error("closing %s", GetName().GetText()); }
        LogTarget* Create(const String&, bool, bool) override { return nullptr; }
        void WriteNarrow(bool, const char*) override {}
        void WriteWide(bool, std::u16string_view) override {}

    private:
        LogChannel& mChannel;
    };
    std::vector<std::string> lines;
    LogChannel channel("closing", 2);
    LogTarget::DeleteAll();
    // Registered first, the NarrowTarget is the default, so the open line from the channel lands
    // in lines.
    LogTarget::Register(new NarrowTarget(&lines));
    LogTarget::Register(new ClosingTarget("second.log", channel));
    channel.Info("open");
    // The default target goes first. The closing error that ClosingTarget then logs finds the
    // channel's target gone and is dropped, so lines holds only the open line.
    LogTarget::DeleteAll();
    EXPECT_THAT(lines, ElementsAre(testing::HasSubstr("|closing|open")));
    // With the registry empty, the channel again finds no target.
    channel.Info("after");
    EXPECT_EQ(channel.GetTarget(), nullptr);
}

TEST(LogChannelTest, ChannelsAreNumberedInConstructionOrder)
{
    // Called first so that the default channel exists before a and b and has a lower index.
    LogChannel::GetDefault();
    LogChannel a("a", 0);
    LogChannel b("b", 0);
    EXPECT_EQ(b.GetIndex(), a.GetIndex() + 1);
    EXPECT_LT(LogChannel::GetDefault().GetIndex(), a.GetIndex());
}

TEST(LogChannelTest, NarrowTargetsGetAsciiAndChannelsWithoutTimestampGetTheBareText)
{
    std::vector<std::string> lines;
    LogTarget::DeleteAll();
    LogTarget::Register(new NarrowTarget(&lines));
    // With no file name and these three false flags, a line carries only the text and CRLF, with
    // no timestamp or channel name.
    LogChannel bare("bare", 2, nullptr, false, false, false);
    // On a narrow target the non-ASCII byte becomes ?.
    bare.Info("x\xE4y");
    bare.Info("plain");
    LogTarget::DeleteAll();
    EXPECT_THAT(lines, ElementsAre("x?y\r\n", "plain\r\n"));
}

TEST(LogChannelTest, LinesFromSeveralThreadsNeverInterleave)
{
    LogCapture capture;
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t)
    {
        // Four threads write 200 lines each, 800 in all. A line torn by another thread would break
        // the count or the whole-line match below.
        threads.emplace_back([t]
        {
            for (int i = 0; i < 200; ++i)
            {
                Wm3::LogInfo("thread %d line %d", t, i);
            }
        });
    }
    for (std::thread& thread : threads)
    {
        thread.join();
    }
    const std::vector<std::string> messages = capture.Messages();
    ASSERT_EQ(messages.size(), 800u);
    const std::regex shape(R"(^\|thread \d line \d+$)");
    for (const std::string& message : messages)
    {
        EXPECT_TRUE(std::regex_match(message, shape)) << message;
    }
}
