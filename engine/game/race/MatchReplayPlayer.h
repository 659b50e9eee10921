#pragma once

#include "game/race/CsvReaderWObject.h"

namespace Wm3::Race
{

// One player's recording in a replay: "playerId,settings,appearance,inputData",
// the three texts kept as UTF-8 (a text UTF-8 cannot hold leaves its value as it
// was). Class attributes: "PlayerId", "Settings", "Appearance", "InputData".
class MatchReplayPlayer : public Menu::CsvReaderWObject
{
    WM3_DECLARE_RTTI;
    WM3_DECLARE_FACTORY;

public:
    static void DeclareAttributes();

    MatchReplayPlayer();

    bool ReadCsv(std::u16string_view text) override;
    // PlayerId -1, the texts empty.
    virtual void Reset();
    int GetPlayerId() const { return mPlayerId; }
    String& GetSettings() { return mSettings; }
    String& GetAppearance() { return mAppearance; }
    String& GetInputData() { return mInputData; }

    // Object's + 28.
    int GetMemorySize() const override;

private:
    int mPlayerId = -1;
    String mSettings;
    String mAppearance;
    String mInputData;
};

}

WM3_REGISTER_CLASS(Wm3::Race::MatchReplayPlayer);
