/*
 * Reads one replay player's id and three texts from its record, storing the texts as UTF-8 Strings
 * for the class attributes.
 */
#include "game/race/MatchReplayPlayer.h"

#include "foundation/reflection/AttributeInt.h"
#include "foundation/reflection/AttributeString.h"
#include "foundation/reflection/ClassAttributeDeclaration.h"
#include "foundation/application/System.h"

namespace Wm3::Race
{

WM3_IMPLEMENT_RTTI(MatchReplayPlayer, Menu::CsvReaderWObject, "Wm3::Race.MatchReplayPlayer");
WM3_IMPLEMENT_FACTORY(MatchReplayPlayer);

void MatchReplayPlayer::DeclareAttributes()
{
    Rtti& type = ClassType();
    DeclareClassAttribute<AttributeInt, &MatchReplayPlayer::mPlayerId>(type, "PlayerId", 0);
    DeclareClassAttribute<AttributeString, &MatchReplayPlayer::mSettings>(type, "Settings", 1);
    DeclareClassAttribute<AttributeString, &MatchReplayPlayer::mAppearance>(type, "Appearance", 2);
    DeclareClassAttribute<AttributeString, &MatchReplayPlayer::mInputData>(type, "InputData", 3);
}

MatchReplayPlayer::MatchReplayPlayer()
{
    // Called from the constructor, this runs MatchReplayPlayer's own Reset even in a subclass that
    // overrides it.
    Reset();
}

bool MatchReplayPlayer::ReadCsv(std::u16string_view text)
{
    if (!CsvReaderWObject::ReadCsv(text))
    {
        return false;
    }
    CsvTokenizer& tokenizer = GetTokenizer();
    // Each field is assigned without a Reset first. A missing id reads as 0, not the -1 of a new
    // player, and missing texts are converted from empty fields.
    mPlayerId = tokenizer.NextInt();
    System::WideToUtf8String(tokenizer.NextToken(), mSettings);
    System::WideToUtf8String(tokenizer.NextToken(), mAppearance);
    System::WideToUtf8String(tokenizer.NextToken(), mInputData);
    return true;
}

void MatchReplayPlayer::Reset()
{
    mPlayerId = -1;
    mSettings = String();
    mAppearance = String();
    mInputData = String();
}

int MatchReplayPlayer::GetMemorySize() const
{
    return Object::GetMemorySize() + 28;
}

}
