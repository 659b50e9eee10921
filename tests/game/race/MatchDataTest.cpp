/*
 * Reads match rows of comma-and-bracket text into MatchData and checks them both by attribute
 * name, through the RaceTest helpers, and through the typed getters. A row gives tournament id,
 * match id, timestamp text, level and player count, then one bracketed result player per count,
 * each opening with its bracketed player info, then winner id, tournament flag and PhysicVersion.
 * The tests cover reading again, Reset, bad and oversized counts, the tournament flag, timestamp
 * truncation, the log for a zero disc reason, the text encodings of player info and the round trip
 * through the serialized string.
 */
#include "game/race/MatchData.h"

#include "foundation/time/DateTime.h"
#include "foundation/reflection/AttributeBool.h"
#include "foundation/reflection/AttributeInt.h"
#include "foundation/reflection/AttributeObject.h"
#include "foundation/reflection/AttributeString.h"
#include "foundation/reflection/AttributeWstring.h"

#include "GameTest.h"
#include "race/RecordValues.h"
#include "support/LogCapture.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

using RaceTest::Objects;
using RaceTest::Value;
using Wm3::AttributeBool;
using Wm3::AttributeInt;
using Wm3::AttributeObject;
using Wm3::AttributeString;
using Wm3::AttributeWstring;
using Wm3::Object;
using Wm3::SmartPointer;
using Wm3::Menu::PlayerInfo;
using Wm3::Race::MatchData;
using Wm3::Race::MatchResultPlayer;

namespace
{

// Each result player opens with nick, edition and country, then nine ints in the order
// ExpectResultPlayer reads them; the trailing 11,0,3 are winner, tournament flag and
// PhysicVersion.
const std::u16string kExample = u"7,1001,20070315123045,2,2,((p1,std,49),1,1,120,5,1530,30,0,11,0),"
                                u"((p2,std,44),2,1,80,3,1480,-20,0,12,0),11,0,3";

// The low 32 bits of the seconds of a "%4d%2d%2d%2d%2d%2d" local time, as the
// records keep their timestamps.
int LowSeconds(const char* timestamp)
{
    Wm3::DateTime time;
    time.Parse(timestamp);
    // The uint32_t cast drops the high bits first; the int cast then turns values of 2^31 and
    // above negative.
    return static_cast<int>(static_cast<std::uint32_t>(time.GetSeconds()));
}

SmartPointer<MatchData> Read(const std::u16string& text)
{
    // EXPECT rather than ASSERT, so a failed read still returns the match for the caller to
    // inspect.
    SmartPointer<MatchData> match = new MatchData;
    EXPECT_TRUE(match->ReadCsv(text));
    return match;
}

struct ResultPlayer
{
    std::u16string nick;
    std::string edition;
    int country;
    std::vector<int> values;
};

void ExpectResultPlayer(Object* object, const ResultPlayer& expected)
{
    // An ASSERT in a void helper only returns from the helper; the calling test goes on.
    ASSERT_NE(DynamicCast<MatchResultPlayer>(object), nullptr);
    // The same order as the ints after the info in the text, so expected.values lines up with a
    // row.
    const char* names[] = {"Position", "DiscReason", "Score", "ActionPoints", "NewStrength", "StrengthChange",
        "Modifier", "PlayerId", "PercentageBadLatency"};
    std::vector<int> values;
    for (const char* name : names)
    {
        values.push_back(Value<AttributeInt>(*object, name));
    }
    EXPECT_EQ(values, expected.values);
    // The info is a nested object behind an object attribute; it must be a PlayerInfo before its
    // own attributes are read.
    SmartPointer<Object> info = Value<AttributeObject>(*object, "PlayerInfo");
    ASSERT_NE(DynamicCast<PlayerInfo>(info.Get()), nullptr);
    EXPECT_EQ(Value<AttributeWstring>(*info, "Nick"), expected.nick);
    EXPECT_STREQ(Value<AttributeString>(*info, "Edition").GetText(), expected.edition.c_str());
    EXPECT_EQ(Value<AttributeInt>(*info, "Country"), expected.country);
}

void ExpectExampleMatch(MatchData& match)
{
    EXPECT_EQ(Value<AttributeInt>(match, "TournamentId"), 7);
    EXPECT_EQ(Value<AttributeInt>(match, "MatchId"), 1001);
    // The expectation is derived from the same text rather than hard-coded, so it follows the
    // local time zone.
    EXPECT_EQ(Value<AttributeInt>(match, "Timestamp"), LowSeconds("20070315123045"));
    EXPECT_EQ(Value<AttributeInt>(match, "Level"), 2);
    EXPECT_EQ(Value<AttributeInt>(match, "NumPlayers"), 2);
    EXPECT_EQ(Value<AttributeInt>(match, "WinnerId"), 11);
    EXPECT_FALSE(Value<AttributeBool>(match, "IsTournament"));
    EXPECT_EQ(Value<AttributeInt>(match, "PhysicVersion"), 3);
    auto& players = Objects(match, "MatchResultPlayers");
    ASSERT_EQ(players.GetQuantity(), 2);
    ExpectResultPlayer(players[0], {u"p1", "std", 49, {1, 1, 120, 5, 1530, 30, 0, 11, 0}});
    ExpectResultPlayer(players[1], {u"p2", "std", 44, {2, 1, 80, 3, 1480, -20, 0, 12, 0}});
}

class MatchDataTest : public GameTest::ClassesTest
{
};

}

TEST_F(MatchDataTest, AWholeMatchReadsIntoItsAttributesAndResultPlayers)
{
    SmartPointer<MatchData> match = Read(kExample);
    ExpectExampleMatch(*match);
    EXPECT_EQ(match->GetNumPlayers(), 2);
    EXPECT_EQ(match->GetWinnerId(), 11);
    // Index 1 is the second player, whose StrengthChange of -20 shows that negative fields
    // survive.
    SmartPointer<MatchResultPlayer> second = DynamicCast<MatchResultPlayer>(match->GetMatchResultPlayers()[1].Get());
    ASSERT_NE(second.Get(), nullptr);
    EXPECT_EQ(second->GetStrengthChange(), -20);
    EXPECT_EQ(second->GetPlayerInfo()->GetCountry(), 44);
}

TEST_F(MatchDataTest, ReadingAgainReplacesTheResultPlayers)
{
    SmartPointer<MatchData> match = Read(kExample);
    // Reading into a match that already holds players leaves two, not four, so ReadCsv replaces
    // the list.
    ASSERT_TRUE(match->ReadCsv(kExample));
    EXPECT_EQ(match->GetMatchResultPlayers().GetQuantity(), 2);
    ExpectExampleMatch(*match);

    match->Reset();
    EXPECT_EQ(match->GetNumPlayers(), 0);
    EXPECT_EQ(match->GetTournamentId(), -1);
    // After Reset, TournamentId is -1, the same value a newly made match has.
    EXPECT_EQ(match->GetMatchResultPlayers().GetQuantity(), 2) << "Reset keeps the result players";
}

TEST_F(MatchDataTest, NoPlayerCountReadsNoResultPlayerAndGoesOnWithTheWinner)
{
    // Counts that are zero, negative or not a number read no player, and the fields after the
    // count still land in place: winner 11, tournament 1, version 4.
    for (const char16_t* count : {u"0", u"-3", u"x"})
    {
        SmartPointer<MatchData> match = Read(u"1,2,20070315123045,3," + std::u16string(count) + u",11,1,4");
        EXPECT_EQ(match->GetMatchResultPlayers().GetQuantity(), 0);
        EXPECT_EQ(match->GetWinnerId(), 11);
        EXPECT_TRUE(match->IsTournament());
        EXPECT_EQ(match->GetPhysicVersion(), 4);
    }
}

TEST_F(MatchDataTest, AHugePlayerCountMakesNoResultPlayerPastTheEndOfTheText)
{
    // The text holds two players where the count claims two billion; reading ends with the text,
    // so WinnerId and PhysicVersion find no field and stay 0.
    SmartPointer<MatchData> match = Read(u"1,2,20070315123045,3,2000000000,((a,b,1),1,1),((c,d,2),2,2)");
    EXPECT_EQ(match->GetNumPlayers(), 2000000000);
    ASSERT_EQ(match->GetMatchResultPlayers().GetQuantity(), 2);
    EXPECT_EQ(match->GetWinnerId(), 0);
    EXPECT_EQ(match->GetPhysicVersion(), 0);
}

TEST_F(MatchDataTest, OnlyOneMakesATournament)
{
    // Only the exact value 1 sets the flag; an empty field gives false like 0.
    const std::pair<const char16_t*, bool> cases[] = {{u"1", true}, {u"2", false}, {u"0", false}, {u"-1", false},
        {u"", false}};
    for (const auto& [field, expected] : cases)
    {
        SmartPointer<MatchData> match = Read(u"1,2,20070315123045,3,0,11," + std::u16string(field) + u",4");
        EXPECT_EQ(Value<AttributeBool>(*match, "IsTournament"), expected);
    }
}

TEST_F(MatchDataTest, TheTimestampKeepsTheLowThirtyTwoBitsOfItsSeconds)
{
    // The third text is shorter than the full pattern; whatever DateTime makes of it, the match
    // must agree.
    for (const std::string field : {"20070315123045", "22000101000000", "2007031512"})
    {
        SmartPointer<MatchData> match = Read(u"1,2," + std::u16string(field.begin(), field.end()) + u",3,0,11,1,4");
        EXPECT_EQ(match->GetTimestamp(), LowSeconds(field.c_str())) << field;
    }
    EXPECT_LT(LowSeconds("22000101000000"), 0) << "the year 2200 takes more than 31 bits";
}

TEST_F(MatchDataTest, ADiscReasonOfZeroIsLoggedAndKept)
{
    TestSupport::LogCapture capture;
    SmartPointer<MatchResultPlayer> player = new MatchResultPlayer;
    // Position 3, DiscReason 0 and Score 5; the zero is stored as read, not replaced by the -1
    // default.
    ASSERT_TRUE(player->ReadCsv(u"((p,e,1),3,0,5)"));
    EXPECT_EQ(player->GetDiscReason(), 0);
    EXPECT_EQ(player->GetScore(), 5);
    EXPECT_THAT(capture.Messages(), testing::ElementsAre("|Wm3MatchResultPlayer: discReason is 0 (not defined)"));
}

TEST_F(MatchDataTest, PlayerInformationKeepsTheNickWideAndTheEditionInUtf8)
{
    SmartPointer<PlayerInfo> info = new PlayerInfo;
    // Nick stays in UTF-16 as given, while Edition is converted to UTF-8, so the accented letter
    // becomes two bytes; the negative country reads as -7.
    ASSERT_TRUE(info->ReadCsv(u"(Zo\u00eb \u6f22,\u00e9dition,-7)"));
    EXPECT_EQ(info->GetNick(), u"Zo\u00eb \u6f22");
    EXPECT_STREQ(info->GetEdition().GetText(), "\xc3\xa9" "dition");
    EXPECT_EQ(info->GetCountry(), -7);

    // This row has no outer brackets, and ReadCsv still returns true though the edition is left as
    // it was.
    ASSERT_TRUE(info->ReadCsv(std::u16string(u"n,") + char16_t(0xD800) + u",1"));
    EXPECT_STREQ(info->GetEdition().GetText(), "\xc3\xa9" "dition") << "a text UTF-8 cannot hold changes nothing";
}

TEST_F(MatchDataTest, TheSerializedStringDecodesIntoAnEqualMatch)
{
    SmartPointer<MatchData> match = Read(kExample);
    // Decoding the serialized string and loading its object file must give a MatchData equal to
    // the one read.
    SmartPointer<Object> decoded = RaceTest::DecodeSerializedString(match->GetSerializedString().GetText());
    ASSERT_NE(DynamicCast<MatchData>(decoded.Get()), nullptr);
    ExpectExampleMatch(*static_cast<MatchData*>(decoded.Get()));
}
