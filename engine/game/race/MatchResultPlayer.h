#pragma once

#include "game/race/CsvReaderWObject.h"
#include "game/race/PlayerInfo.h"

namespace Wm3::Race
{

// One player's result in a match: "(player information),position,discReason,
// score,actionPoints,newStrength,strengthChange,modifier,playerId,
// percentageBadLatency", the player information a nested record. A DiscReason of 0
// is logged as undefined and kept. Class attributes: "PlayerInfo", "Position",
// "DiscReason", "Score", "ActionPoints", "NewStrength", "StrengthChange",
// "Modifier", "PlayerId", "PercentageBadLatency".
class MatchResultPlayer : public Menu::CsvReaderWObject
{
    WM3_DECLARE_RTTI;
    WM3_DECLARE_FACTORY;

public:
    static void DeclareAttributes();

    MatchResultPlayer();

    bool ReadCsv(std::u16string_view text) override;
    // Drops the player information; every value back to its construction value.
    virtual void Reset();
    int GetPosition() const { return mPosition; }
    int GetDiscReason() const { return mDiscReason; }
    int GetScore() const { return mScore; }
    int GetActionPoints() const { return mActionPoints; }
    int GetNewStrength() const { return mNewStrength; }
    int GetStrengthChange() const { return mStrengthChange; }
    int GetPlayerId() const { return mPlayerId; }
    int GetPercentageBadLatency() const { return mPercentageBadLatency; }
    int GetModifier() const { return mModifier; }
    // Null when none is set (or a loaded file put another kind of object there).
    SmartPointer<Menu::PlayerInfo> GetPlayerInfo() const;
    void SetPlayerInfo(Menu::PlayerInfo* playerInfo);

    // Object's + 40.
    int GetMemorySize() const override;

private:
    SmartPointer<Object> mPlayerInfo;
    int mPosition = 0;
    int mDiscReason = -1;
    int mScore = 0;
    int mActionPoints = 0;
    int mNewStrength = 0;
    int mStrengthChange = 0;
    int mModifier = 0;
    int mPlayerId = -1;
    int mPercentageBadLatency = 0;
};

}

WM3_REGISTER_CLASS(Wm3::Race::MatchResultPlayer);
