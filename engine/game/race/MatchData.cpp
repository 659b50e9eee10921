/*
 * Reads a match record field by field in order through the shared tokenizer, hands the players'
 * nested records to ReadSubRecords, and turns the timestamp text into seconds. Every field is
 * taken by position, so the player count decides how many of the following fields are read as
 * players and which field becomes the winner id.
 */
#include "game/race/MatchData.h"

#include "foundation/reflection/AttributeArray.h"
#include "foundation/reflection/AttributeBool.h"
#include "foundation/reflection/AttributeInt.h"
#include "foundation/reflection/ClassAttributeDeclaration.h"
#include "foundation/time/DateTime.h"
#include "foundation/application/System.h"

#include <cstdint>
#include <string>

namespace Wm3::Race
{

WM3_IMPLEMENT_RTTI(MatchData, Menu::CsvReaderWObject, "Wm3::Race.MatchData");
WM3_IMPLEMENT_FACTORY(MatchData);

namespace
{

int LowSeconds(const DateTime& time)
{
    // Keeps the low 32 bits of the seconds, reinterpreted as a signed int.
    return static_cast<int>(static_cast<std::uint32_t>(time.GetSeconds()));
}

int ParseTimestamp(const std::u16string& text)
{
    std::string utf8;
    // Converted first, since DateTime::Parse takes narrow text.
    System::WideToUtf8(text, utf8);
    DateTime time;
    time.Parse(utf8.c_str());
    return LowSeconds(time);
}

}

void MatchData::DeclareAttributes()
{
    Rtti& type = ClassType();
    DeclareClassAttribute<AttributeInt, &MatchData::mTournamentId>(type, "TournamentId", 0);
    DeclareClassAttribute<AttributeInt, &MatchData::mMatchId>(type, "MatchId", 1);
    DeclareClassAttribute<AttributeInt, &MatchData::mTimestamp>(type, "Timestamp", 2);
    DeclareClassAttribute<AttributeInt, &MatchData::mLevel>(type, "Level", 3);
    DeclareClassAttribute<AttributeInt, &MatchData::mNumPlayers>(type, "NumPlayers", 4);
    DeclareClassAttribute<AttributeInt, &MatchData::mWinnerId>(type, "WinnerId", 5);
    DeclareClassAttribute<AttributeBool, &MatchData::mIsTournament>(type, "IsTournament", 6);
    DeclareClassAttribute<AttributeInt, &MatchData::mPhysicVersion>(type, "PhysicVersion", 7);
    DeclareClassAttribute<AttributeArray, &MatchData::mMatchResultPlayers>(type, "MatchResultPlayers", 8);
}

// Starts the timestamp at construction time, overriding the member's default of 0.
MatchData::MatchData()
    : mTimestamp(LowSeconds(DateTime::Now()))
{
}

bool MatchData::ReadCsv(std::u16string_view text)
{
    if (!CsvReaderWObject::ReadCsv(text))
    {
        return false;
    }
    CsvTokenizer& tokenizer = GetTokenizer();
    mTournamentId = tokenizer.NextInt();
    mMatchId = tokenizer.NextInt();
    mTimestamp = ParseTimestamp(tokenizer.NextToken());
    mLevel = tokenizer.NextInt();
    mNumPlayers = tokenizer.NextInt();
    // Must run here, between the count and the winner id, to keep the positions of the fields
    // after it. Players from an earlier read are dropped first.
    ReadSubRecords(mNumPlayers, mMatchResultPlayers, [this] { return CreateResultPlayer(); });
    mWinnerId = tokenizer.NextInt();
    // Any value other than 1, such as 2 or a missing field, gives false.
    mIsTournament = tokenizer.NextInt() == 1;
    // For "3,5,t,1,1,(...),4,1,2" this read gives tournament 3, match 5, level 1, one player,
    // winner 4, a tournament, and physics version 2.
    mPhysicVersion = tokenizer.NextInt();
    return true;
}

void MatchData::Reset()
{
    mTournamentId = -1;
    mMatchId = -1;
    mTimestamp = LowSeconds(DateTime::Now());
    mLevel = -1;
    mNumPlayers = 0;
    mWinnerId = 0;
    mIsTournament = false;
    mPhysicVersion = -1;
}

SmartPointer<MatchResultPlayer> MatchData::CreateResultPlayer()
{
    return new MatchResultPlayer;
}

int MatchData::GetMemorySize() const
{
    return Object::GetMemorySize() + 52;
}

}
