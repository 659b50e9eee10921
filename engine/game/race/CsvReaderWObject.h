#pragma once

#include "foundation/core/Array.h"
#include "foundation/object/Object.h"
#include "foundation/object/SmartPointer.h"
#include "game/race/CsvTokenizer.h"

#include <memory>
#include <string_view>

namespace Wm3::Menu
{

// The base of the records that the game server sends as wide CSV text: one record
// per text, fields separated by ',', each nested record as one field in
// parentheses. A whole match reads, for example,
//
//   7,1001,20070315123045,2,2,((p1,std,49),1,1,120,5,1530,30,0,11,0),((p2,std,44),...),11,0,3
//
// The text is outside input. Reading never fails on its content: a missing number
// reads as 0, a missing text as empty, a malformed number as the value of its
// leading digits (saturated to the int range). A record's sub-records replace
// those of an earlier read, and no sub-record is made past the end of the text, so
// a record's count field may exceed the sub-records it holds.
//
// The records keep their values in class attributes; saving them is Object's.
class CsvReaderWObject : public Object
{
    WM3_DECLARE_RTTI;

public:
    CsvReaderWObject();
    ~CsvReaderWObject() override;

    // Starts reading the text with a new tokenizer; subclasses then read their
    // fields from it. False when no tokenizer could be made.
    virtual bool ReadCsv(std::u16string_view text);

    // The Base64 text of the compressed record (Object::SerializeToString with the
    // prefix 1).
    String GetSerializedString();

protected:
    CsvTokenizer& GetTokenizer() { return *mTokenizer; }

    // Empties the array, then reads up to count fields of the record, each into a
    // new sub-record from create, appended in order; stops at the end of the text.
    template <class Create>
    void ReadSubRecords(int count, Array<SmartPointer<Object>>& records, Create create);

private:
    std::unique_ptr<CsvTokenizer> mTokenizer;
};

template <class Create>
void CsvReaderWObject::ReadSubRecords(int count, Array<SmartPointer<Object>>& records, Create create)
{
    records.RemoveAll();
    for (int i = 0; i < count && !mTokenizer->AtEnd(); ++i)
    {
        const std::u16string field = mTokenizer->NextToken();
        const SmartPointer<CsvReaderWObject> record = create();
        record->ReadCsv(field);
        records.Append(record.Get());
    }
}

}
