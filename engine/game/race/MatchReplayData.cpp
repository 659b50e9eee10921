/*
 * Reads a replay record: a player count, then that many nested player records, each parsed by its
 * own MatchReplayPlayer.
 */
#include "game/race/MatchReplayData.h"

#include "foundation/reflection/AttributeArray.h"
#include "foundation/reflection/AttributeInt.h"
#include "foundation/reflection/ClassAttributeDeclaration.h"

namespace Wm3::Race
{

WM3_IMPLEMENT_RTTI(MatchReplayData, Menu::CsvReaderWObject, "Wm3::Race.MatchReplayData");
WM3_IMPLEMENT_FACTORY(MatchReplayData);

void MatchReplayData::DeclareAttributes()
{
    Rtti& type = ClassType();
    DeclareClassAttribute<AttributeInt, &MatchReplayData::mNumPlayers>(type, "NumPlayers", 0);
    DeclareClassAttribute<AttributeArray, &MatchReplayData::mPlayers>(type, "Players", 1);
}

MatchReplayData::MatchReplayData() = default;

bool MatchReplayData::ReadCsv(std::u16string_view text)
{
    if (!CsvReaderWObject::ReadCsv(text))
    {
        return false;
    }
    mNumPlayers = GetTokenizer().NextInt();
    // CreatePlayer is virtual, so a subclass can supply its own player class; the lambda calls it
    // once for each field read.
    ReadSubRecords(mNumPlayers, mPlayers, [this] { return CreatePlayer(); });
    return true;
}

void MatchReplayData::Reset()
{
    // Only the count is cleared, so GetPlayers still returns the players of the last read.
    mNumPlayers = 0;
}

SmartPointer<MatchReplayPlayer> MatchReplayData::CreatePlayer()
{
    return new MatchReplayPlayer;
}

int MatchReplayData::GetMemorySize() const
{
    return Object::GetMemorySize() + 24;
}

}
