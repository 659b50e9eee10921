#pragma once

#include "game/race/CsvReaderWObject.h"
#include "game/race/MatchResultPlayer.h"

namespace Wm3::Race
{

// A match's result: "tournamentId,matchId,timestamp,level,numPlayers, then
// numPlayers result players as nested records, winnerId,isTournament,
// physicVersion". The timestamp is fourteen digits "YYYYMMDDhhmmss" of local time,
// kept as the low 32 bits of its seconds since 1970; isTournament is true only for
// 1. Class attributes: "TournamentId", "MatchId", "Timestamp", "Level",
// "NumPlayers", "WinnerId", "IsTournament", "PhysicVersion", "MatchResultPlayers".
class MatchData : public Menu::CsvReaderWObject
{
    WM3_DECLARE_RTTI;
    WM3_DECLARE_FACTORY;

public:
    static void DeclareAttributes();

    MatchData();

    bool ReadCsv(std::u16string_view text) override;
    // The values back to their construction values, the timestamp to now; the
    // result players stay.
    virtual void Reset();
    int GetTournamentId() const { return mTournamentId; }
    int GetMatchId() const { return mMatchId; }
    int GetTimestamp() const { return mTimestamp; }
    int GetLevel() const { return mLevel; }
    int GetNumPlayers() const { return mNumPlayers; }
    int GetWinnerId() const { return mWinnerId; }
    bool IsTournament() const { return mIsTournament; }
    int GetPhysicVersion() const { return mPhysicVersion; }
    // Result players as read; a loaded file may hold other objects in it.
    Array<SmartPointer<Object>>& GetMatchResultPlayers() { return mMatchResultPlayers; }
    // A new result player for each sub-record read.
    virtual SmartPointer<MatchResultPlayer> CreateResultPlayer();

    // Object's + 52.
    int GetMemorySize() const override;

private:
    int mTournamentId = -1;
    int mMatchId = -1;
    int mTimestamp = 0;
    int mLevel = -1;
    int mNumPlayers = 0;
    int mWinnerId = 0;
    bool mIsTournament = false;
    int mPhysicVersion = -1;
    Array<SmartPointer<Object>> mMatchResultPlayers{0, 1};
};

}

WM3_REGISTER_CLASS(Wm3::Race::MatchData);
