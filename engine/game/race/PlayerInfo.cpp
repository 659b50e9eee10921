/*
 * Fills a player's nick, edition and country either from a record or directly through Set.
 */
#include "game/race/PlayerInfo.h"

#include "foundation/reflection/AttributeInt.h"
#include "foundation/reflection/AttributeString.h"
#include "foundation/reflection/AttributeWstring.h"
#include "foundation/reflection/ClassAttributeDeclaration.h"
#include "foundation/application/System.h"

namespace Wm3::Menu
{

WM3_IMPLEMENT_RTTI(PlayerInfo, CsvReaderWObject, "Wm3::Menu.PlayerInfo");
WM3_IMPLEMENT_FACTORY(PlayerInfo);

void PlayerInfo::DeclareAttributes()
{
    Rtti& type = ClassType();
    DeclareClassAttribute<AttributeWstring, &PlayerInfo::mNick>(type, "Nick", 0);
    DeclareClassAttribute<AttributeString, &PlayerInfo::mEdition>(type, "Edition", 1);
    DeclareClassAttribute<AttributeInt, &PlayerInfo::mCountry>(type, "Country", 2);
}

PlayerInfo::PlayerInfo() = default;

bool PlayerInfo::ReadCsv(std::u16string_view text)
{
    if (!CsvReaderWObject::ReadCsv(text))
    {
        return false;
    }
    CsvTokenizer& tokenizer = GetTokenizer();
    // The nick stays wide, matching the AttributeWstring declared for it; only the edition is
    // converted to UTF-8.
    mNick = tokenizer.NextToken();
    System::WideToUtf8String(tokenizer.NextToken(), mEdition);
    // A missing country reads as 0, the same value a new object has.
    mCountry = tokenizer.NextInt();
    return true;
}

bool PlayerInfo::Set(const std::u16string& nick, const String& edition, int country)
{
    mNick = nick;
    mEdition = edition;
    mCountry = country;
    // Always true, because no argument is checked.
    return true;
}

int PlayerInfo::GetMemorySize() const
{
    return Object::GetMemorySize() + 52;
}

}
