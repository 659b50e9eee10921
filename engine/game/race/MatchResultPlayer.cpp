/*
 * Reads one player's result: the nested player information goes into a new PlayerInfo, followed by
 * nine numbers in fixed order. The information is kept as an untyped object attribute and cast
 * back to PlayerInfo by its getter.
 */
#include "game/race/MatchResultPlayer.h"

#include "foundation/reflection/AttributeInt.h"
#include "foundation/reflection/AttributeObject.h"
#include "foundation/reflection/ClassAttributeDeclaration.h"
#include "foundation/logging/LogChannel.h"

namespace Wm3::Race
{

WM3_IMPLEMENT_RTTI(MatchResultPlayer, Menu::CsvReaderWObject, "Wm3::Race.MatchResultPlayer");
WM3_IMPLEMENT_FACTORY(MatchResultPlayer);

void MatchResultPlayer::DeclareAttributes()
{
    Rtti& type = ClassType();
    DeclareClassAttribute<AttributeObject, &MatchResultPlayer::mPlayerInfo>(type, "PlayerInfo", 0);
    DeclareClassAttribute<AttributeInt, &MatchResultPlayer::mPosition>(type, "Position", 1);
    DeclareClassAttribute<AttributeInt, &MatchResultPlayer::mDiscReason>(type, "DiscReason", 2);
    DeclareClassAttribute<AttributeInt, &MatchResultPlayer::mScore>(type, "Score", 3);
    DeclareClassAttribute<AttributeInt, &MatchResultPlayer::mActionPoints>(type, "ActionPoints", 4);
    DeclareClassAttribute<AttributeInt, &MatchResultPlayer::mNewStrength>(type, "NewStrength", 5);
    DeclareClassAttribute<AttributeInt, &MatchResultPlayer::mStrengthChange>(type, "StrengthChange", 6);
    DeclareClassAttribute<AttributeInt, &MatchResultPlayer::mModifier>(type, "Modifier", 7);
    DeclareClassAttribute<AttributeInt, &MatchResultPlayer::mPlayerId>(type, "PlayerId", 8);
    DeclareClassAttribute<AttributeInt, &MatchResultPlayer::mPercentageBadLatency>(type, "PercentageBadLatency", 9);
}

MatchResultPlayer::MatchResultPlayer() = default;

bool MatchResultPlayer::ReadCsv(std::u16string_view text)
{
    if (!CsvReaderWObject::ReadCsv(text))
    {
        return false;
    }
    CsvTokenizer& tokenizer = GetTokenizer();
    // Each read makes a new PlayerInfo and replaces the stored one instead of refilling it, so an
    // object taken earlier from GetPlayerInfo keeps its old values.
    const SmartPointer<Menu::PlayerInfo> playerInfo = new Menu::PlayerInfo;
    // The field keeps its brackets, for example "(p1,std,49)". PlayerInfo's tokenizer strips them
    // and reads nick p1, edition std and country 49.
    playerInfo->ReadCsv(tokenizer.NextToken());
    mPlayerInfo = playerInfo.Get();
    mPosition = tokenizer.NextInt();
    mDiscReason = tokenizer.NextInt();
    // A missing field also reads as 0 and is logged the same way. The value is stored in either
    // case.
    if (mDiscReason == 0)
    {
        LogError("Wm3MatchResultPlayer: discReason is 0 (not defined)");
    }
    mScore = tokenizer.NextInt();
    mActionPoints = tokenizer.NextInt();
    mNewStrength = tokenizer.NextInt();
    mStrengthChange = tokenizer.NextInt();
    mModifier = tokenizer.NextInt();
    // Missing trailing fields read as 0, so a short record gives a PlayerId of 0 rather than the
    // -1 of a new object.
    mPlayerId = tokenizer.NextInt();
    mPercentageBadLatency = tokenizer.NextInt();
    return true;
}

void MatchResultPlayer::Reset()
{
    // Releases this object's reference to the player information.
    mPlayerInfo = nullptr;
    mPosition = 0;
    mDiscReason = -1;
    mScore = 0;
    mActionPoints = 0;
    mNewStrength = 0;
    mStrengthChange = 0;
    mModifier = 0;
    mPlayerId = -1;
    mPercentageBadLatency = 0;
}

SmartPointer<Menu::PlayerInfo> MatchResultPlayer::GetPlayerInfo() const
{
    return DynamicCast<Menu::PlayerInfo>(mPlayerInfo.Get());
}

void MatchResultPlayer::SetPlayerInfo(Menu::PlayerInfo* playerInfo)
{
    mPlayerInfo = playerInfo;
}

int MatchResultPlayer::GetMemorySize() const
{
    return Object::GetMemorySize() + 40;
}

}
