// Reads each input, as UTF-16LE text, as a match and as a replay, then saves each
// record into an object file and loads it back. Besides memory errors it traps a
// record with more sub-records than its text has characters, and a record whose
// sub-records do not survive the object file.

#include "game/race/MatchData.h"
#include "game/race/MatchReplayData.h"

#include "foundation/object/Main.h"
#include "foundation/objectfile/Stream.h"

#include <cstdint>
#include <cstdlib>
#include <string>

namespace
{

using Records = Wm3::Array<Wm3::SmartPointer<Wm3::Object>>;

void CheckSavedAndLoaded(Wm3::Object* record, int subRecords, Records& (*subRecordsOf)(Wm3::Object*))
{
    Wm3::Stream saving;
    saving.Insert(record);
    saving.PrepareSave();
    char* buffer = nullptr;
    int size = 0;
    if (!saving.Save(buffer, size))
    {
        std::abort();
    }
    Wm3::Stream loading;
    const bool loaded = loading.Load(buffer, size) && loading.Link(nullptr);
    std::free(buffer);
    if (!loaded || loading.GetObjectQuantity() != 1 || subRecordsOf(loading.GetObjectAt(0)).GetQuantity() != subRecords)
    {
        std::abort();
    }
}

Records& ResultPlayers(Wm3::Object* record)
{
    return static_cast<Wm3::Race::MatchData*>(record)->GetMatchResultPlayers();
}

Records& ReplayPlayers(Wm3::Object* record)
{
    return static_cast<Wm3::Race::MatchReplayData*>(record)->GetPlayers();
}

}

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    Wm3::Main::Initialize();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    std::u16string text(size / 2, u'\0');
    for (std::size_t i = 0; i < text.size(); ++i)
    {
        text[i] = static_cast<char16_t>(data[2 * i] | data[2 * i + 1] << 8);
    }
    const int limit = static_cast<int>(text.size());

    Wm3::SmartPointer<Wm3::Race::MatchData> match = new Wm3::Race::MatchData;
    match->ReadCsv(text);
    const int results = match->GetMatchResultPlayers().GetQuantity();
    if (results > limit)
    {
        std::abort();
    }
    CheckSavedAndLoaded(match, results, &ResultPlayers);

    Wm3::SmartPointer<Wm3::Race::MatchReplayData> replay = new Wm3::Race::MatchReplayData;
    replay->ReadCsv(text);
    const int players = replay->GetPlayers().GetQuantity();
    if (players > limit)
    {
        std::abort();
    }
    CheckSavedAndLoaded(replay, players, &ReplayPlayers);
    return 0;
}
