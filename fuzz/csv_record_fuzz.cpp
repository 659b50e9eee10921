// Reads each input, as UTF-16LE text, as a match and as a replay, then saves each
// record into an object file and loads it back. Besides memory errors it traps a
// record with more sub-records than its text has characters, and a record whose
// sub-records do not survive the object file.

#include "InputLength.h"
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

// Reads the text into a new record, checks how many sub-records it made, saves it
// alone into an object file and checks the sub-records of the record loaded back.
template <class Record>
void ReadSaveAndLoad(const std::u16string& text, Records& (Record::*subRecordsOf)())
{
    Wm3::SmartPointer<Record> record = new Record;
    record->ReadCsv(text);
    const int subRecords = ((*record).*subRecordsOf)().GetQuantity();
    if (subRecords > static_cast<int>(text.size()))
    {
        std::abort();
    }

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
    Record* copy = loaded ? Wm3::DynamicCast<Record>(loading.GetObjectAt(0)) : nullptr;
    if (!copy || (copy->*subRecordsOf)().GetQuantity() != subRecords)
    {
        std::abort();
    }
}

}

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv)
{
    UseTargetInputLength(argc, argv);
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
    ReadSaveAndLoad(text, &Wm3::Race::MatchData::GetMatchResultPlayers);
    ReadSaveAndLoad(text, &Wm3::Race::MatchReplayData::GetPlayers);
    return 0;
}
