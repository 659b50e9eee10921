#pragma once

#include "game/race/CsvReaderWObject.h"
#include "game/race/MatchReplayPlayer.h"

namespace Wm3::Race
{

// A match's replay: "numPlayers, then numPlayers replay players as nested
// records". Class attributes: "NumPlayers", "Players".
class MatchReplayData : public Menu::CsvReaderWObject
{
    WM3_DECLARE_RTTI;
    WM3_DECLARE_FACTORY;

public:
    static void DeclareAttributes();

    MatchReplayData();

    bool ReadCsv(std::u16string_view text) override;
    // NumPlayers 0; the players stay.
    virtual void Reset();
    int GetNumPlayers() const { return mNumPlayers; }
    // Replay players as read; a loaded file may hold other objects in it.
    Array<SmartPointer<Object>>& GetPlayers() { return mPlayers; }
    // A new replay player for each sub-record read.
    virtual SmartPointer<MatchReplayPlayer> CreatePlayer();

    // Object's + 24.
    int GetMemorySize() const override;

private:
    int mNumPlayers = 0;
    Array<SmartPointer<Object>> mPlayers{0, 1};
};

}

WM3_REGISTER_CLASS(Wm3::Race::MatchReplayData);
