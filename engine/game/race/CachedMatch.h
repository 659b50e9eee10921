#pragma once

#include "foundation/object/Object.h"
#include "foundation/object/SmartPointer.h"
#include "game/race/MatchData.h"
#include "game/race/MatchReplayData.h"

namespace Wm3::Race
{

// A match kept together with its replay. Class attributes: "MatchData",
// "MatchReplayData".
class CachedMatch : public Object
{
    WM3_DECLARE_RTTI;
    WM3_DECLARE_FACTORY;

public:
    static void DeclareAttributes();

    CachedMatch();

    void SetMatchData(MatchData* matchData) { mMatchData = matchData; }
    void SetMatchReplayData(MatchReplayData* matchReplayData) { mMatchReplayData = matchReplayData; }
    // Null when none is set (or a loaded file put another kind of object there).
    SmartPointer<MatchData> GetMatchData() const;
    SmartPointer<MatchReplayData> GetMatchReplayData() const;
    // As CsvReaderWObject's.
    String GetSerializedString();

    // Object's + 8.
    int GetMemorySize() const override;

private:
    SmartPointer<Object> mMatchData;
    SmartPointer<Object> mMatchReplayData;
};

}

WM3_REGISTER_CLASS(Wm3::Race::CachedMatch);
