/*
 * Checks the race record classes through the runtime type system: each is made by its registered
 * type name, reports a memory size over the Object base, declares its class attributes in a fixed
 * order with flags 2, and starts with its defaults. Further tests read replay data from text,
 * including a count larger than the text holds, and round-trip a CachedMatch that references a
 * match and a replay through its serialized string. Values are read by attribute name through the
 * RaceTest helpers.
 */
#include "game/race/CachedMatch.h"
#include "game/race/MatchData.h"
#include "game/race/MatchReplayData.h"
#include "game/race/MatchReplayPlayer.h"
#include "game/race/MatchResultPlayer.h"
#include "game/race/PlayerInfo.h"

#include "foundation/object/Rtti.h"
#include "foundation/reflection/AttributeInt.h"
#include "foundation/reflection/AttributeObject.h"
#include "foundation/reflection/AttributeString.h"
#include "foundation/reflection/ClassAttributeDeclaration.h"

#include "GameTest.h"
#include "race/RecordValues.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using RaceTest::Objects;
using RaceTest::Value;
using Wm3::AttributeInt;
using Wm3::AttributeObject;
using Wm3::AttributeString;
using Wm3::Object;
using Wm3::SmartPointer;
using Wm3::String;
using Wm3::Race::CachedMatch;
using Wm3::Race::MatchData;
using Wm3::Race::MatchReplayData;
using Wm3::Race::MatchReplayPlayer;

namespace
{

class RaceRecordsTest : public GameTest::ClassesTest
{
};

// One row per record class: its factory name, what it adds to the memory size of a named Object,
// and its attributes.
struct Record
{
    const char* typeName;
    // Added to the 64 that a bare object named "abc" reports.
    int memoryAdded;
    // The class attributes in declaration order, each as "name:attribute class".
    std::vector<std::string> attributes;
};

// The order of each list is also the index each declaration must report, so reordering a class's
// declarations changes its row.
const Record kRecords[] = {
    {"Wm3::Race.MatchData", 52,
        {"TournamentId:Wm3.AttributeInt", "MatchId:Wm3.AttributeInt", "Timestamp:Wm3.AttributeInt",
            "Level:Wm3.AttributeInt", "NumPlayers:Wm3.AttributeInt", "WinnerId:Wm3.AttributeInt",
            "IsTournament:Wm3.AttributeBool", "PhysicVersion:Wm3.AttributeInt",
            "MatchResultPlayers:Wm3.AttributeArray"}},
    {"Wm3::Menu.PlayerInfo", 52,
        {"Nick:Wm3.AttributeWstring", "Edition:Wm3.AttributeString", "Country:Wm3.AttributeInt"}},
    {"Wm3::Race.MatchResultPlayer", 40,
        {"PlayerInfo:Wm3.AttributeObject", "Position:Wm3.AttributeInt", "DiscReason:Wm3.AttributeInt",
            "Score:Wm3.AttributeInt", "ActionPoints:Wm3.AttributeInt", "NewStrength:Wm3.AttributeInt",
            "StrengthChange:Wm3.AttributeInt", "Modifier:Wm3.AttributeInt", "PlayerId:Wm3.AttributeInt",
            "PercentageBadLatency:Wm3.AttributeInt"}},
    {"Wm3::Race.MatchReplayPlayer", 28,
        {"PlayerId:Wm3.AttributeInt", "Settings:Wm3.AttributeString", "Appearance:Wm3.AttributeString",
            "InputData:Wm3.AttributeString"}},
    {"Wm3::Race.MatchReplayData", 24, {"NumPlayers:Wm3.AttributeInt", "Players:Wm3.AttributeArray"}},
    {"Wm3::Race.CachedMatch", 8, {"MatchData:Wm3.AttributeObject", "MatchReplayData:Wm3.AttributeObject"}},
};

}

TEST_F(RaceRecordsTest, EachRecordIsMadeByTypeNameWithItsAttributesAndMemorySize)
{
    for (const Record& record : kRecords)
    {
        // Object::New finds the class by this name; null means no factory is registered under it.
        SmartPointer<Object> object = Object::New(record.typeName);
        ASSERT_NE(object.Get(), nullptr) << record.typeName;
        EXPECT_STREQ(object->GetType().GetName(), record.typeName);
        // The expected sizes are measured with this three-letter name set.
        object->SetName("abc");
        EXPECT_EQ(object->GetMemorySize(), 64 + record.memoryAdded) << record.typeName;

        const Wm3::Rtti& type = object->GetType();
        std::vector<std::string> attributes;
        for (int i = 0; i < type.GetClassAttributeQuantity(); ++i)
        {
            const Wm3::ClassAttributeDeclaration* declaration = type.GetClassAttribute(i);
            EXPECT_EQ(declaration->GetIndex(), i) << record.typeName;
            EXPECT_EQ(declaration->GetFlags(), 2) << record.typeName;
            attributes.push_back(
                std::string(declaration->GetName().GetText()) + ":" + declaration->GetValueType()->GetName());
        }
        EXPECT_EQ(attributes, record.attributes) << record.typeName;
    }
}

TEST_F(RaceRecordsTest, TheCsvReaderBaseHasNoFactory)
{
    // CsvReaderWObject has type information but no factory, so making it by name gives null while
    // the RTTI lookup still finds it.
    EXPECT_EQ(Object::New("Wm3::Menu.CsvReaderWObject"), nullptr);
    EXPECT_NE(Wm3::LookupRtti("Wm3::Menu.CsvReaderWObject"), nullptr);
}

TEST_F(RaceRecordsTest, ValuesAfterConstructionAreTheRecordsDefaults)
{
    SmartPointer<Object> player = Object::New("Wm3::Race.MatchResultPlayer");
    // DiscReason and PlayerId start at -1, Position at 0, and no PlayerInfo exists until a row is
    // read.
    EXPECT_EQ(Value<AttributeInt>(*player, "DiscReason"), -1);
    EXPECT_EQ(Value<AttributeInt>(*player, "PlayerId"), -1);
    EXPECT_EQ(Value<AttributeInt>(*player, "Position"), 0);
    EXPECT_EQ(Value<AttributeObject>(*player, "PlayerInfo").Get(), nullptr);

    SmartPointer<Object> match = Object::New("Wm3::Race.MatchData");
    for (const char* name : {"TournamentId", "MatchId", "Level", "PhysicVersion"})
    {
        EXPECT_EQ(Value<AttributeInt>(*match, name), -1) << name;
    }
    // Timestamp starts at the current time rather than -1, so only nonzero is checked.
    EXPECT_NE(Value<AttributeInt>(*match, "Timestamp"), 0) << "now";
}

TEST_F(RaceRecordsTest, AReplayReadsItsPlayersOnceAndNoneMoreThanItsTextHolds)
{
    SmartPointer<MatchReplayData> replay = new MatchReplayData;
    // Each player is id, settings, appearance and input data; the second has an empty settings
    // field and a non-ASCII input character that must come out as two UTF-8 bytes.
    const std::u16string text = u"2,(11,fast,red,AAEC),(12,,blue,\u00ff)";
    // The second pass shows a read replaces the players rather than appending, leaving two, not
    // four.
    for (int read = 0; read < 2; ++read)
    {
        ASSERT_TRUE(replay->ReadCsv(text));
        EXPECT_EQ(replay->GetNumPlayers(), 2);
        auto& players = Objects(*replay, "Players");
        ASSERT_EQ(players.GetQuantity(), 2);
        EXPECT_EQ(Value<AttributeInt>(*players[0], "PlayerId"), 11);
        EXPECT_STREQ(Value<AttributeString>(*players[0], "Settings").GetText(), "fast");
        EXPECT_STREQ(Value<AttributeString>(*players[0], "InputData").GetText(), "AAEC");
        EXPECT_STREQ(Value<AttributeString>(*players[1], "Settings").GetText(), "");
        EXPECT_STREQ(Value<AttributeString>(*players[1], "Appearance").GetText(), "blue");
        EXPECT_STREQ(Value<AttributeString>(*players[1], "InputData").GetText(), "\xc3\xbf");
    }

    // The count far exceeds the players in the text; one player is read and the count is kept as
    // given.
    ASSERT_TRUE(replay->ReadCsv(u"2000000000,(1,a,b,c)"));
    EXPECT_EQ(replay->GetNumPlayers(), 2000000000);
    EXPECT_EQ(replay->GetPlayers().GetQuantity(), 1);
    // Reset zeroes NumPlayers while the player read above stays for the checks below.
    replay->Reset();
    EXPECT_EQ(replay->GetNumPlayers(), 0);
    EXPECT_EQ(replay->GetPlayers().GetQuantity(), 1) << "Reset keeps the players";

    SmartPointer<MatchReplayPlayer> player = DynamicCast<MatchReplayPlayer>(replay->GetPlayers()[0].Get());
    ASSERT_NE(player.Get(), nullptr);
    // The player's own Reset brings PlayerId back to -1 and empties Settings.
    player->Reset();
    EXPECT_EQ(player->GetPlayerId(), -1);
    EXPECT_TRUE(player->GetSettings().IsEmpty());
}

TEST_F(RaceRecordsTest, ACachedMatchSerializesWithItsMatchAndReplay)
{
    SmartPointer<MatchData> match = new MatchData;
    // One result player with three ints after its info, the third being Score 120.
    ASSERT_TRUE(match->ReadCsv(u"7,1001,20070315123045,2,1,((p1,std,49),1,1,120),11,0,3"));
    SmartPointer<MatchReplayData> replay = new MatchReplayData;
    ASSERT_TRUE(replay->ReadCsv(u"1,(11,fast,red,AAEC)"));
    SmartPointer<CachedMatch> cached = new CachedMatch;
    cached->SetMatchData(match);
    cached->SetMatchReplayData(replay);
    // Setting the same match again adds no reference: the two are the local pointer and the cached
    // match.
    cached->SetMatchData(match);
    EXPECT_EQ(match->GetReferences(), 2);
    EXPECT_EQ(cached->GetMatchData().Get(), match.Get());

    // The decoded object must carry both referenced records, loaded from one object file.
    SmartPointer<Object> decoded = RaceTest::DecodeSerializedString(cached->GetSerializedString().GetText());
    ASSERT_NE(DynamicCast<CachedMatch>(decoded.Get()), nullptr);
    SmartPointer<MatchData> decodedMatch = static_cast<CachedMatch*>(decoded.Get())->GetMatchData();
    SmartPointer<MatchReplayData> decodedReplay = static_cast<CachedMatch*>(decoded.Get())->GetMatchReplayData();
    ASSERT_NE(decodedMatch.Get(), nullptr);
    ASSERT_NE(decodedReplay.Get(), nullptr);
    EXPECT_EQ(decodedMatch->GetMatchId(), 1001);
    ASSERT_EQ(decodedMatch->GetMatchResultPlayers().GetQuantity(), 1);
    EXPECT_EQ(Value<AttributeInt>(*decodedMatch->GetMatchResultPlayers()[0], "Score"), 120);
    ASSERT_EQ(decodedReplay->GetPlayers().GetQuantity(), 1);
    EXPECT_STREQ(Value<AttributeString>(*decodedReplay->GetPlayers()[0], "Appearance").GetText(), "red");
}
