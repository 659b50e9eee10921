/*
 * Holds the tokenizer that a record's ReadCsv makes, from which the subclass then reads its fields
 * one by one.
 */
#include "game/race/CsvReaderWObject.h"

namespace Wm3::Menu
{

WM3_IMPLEMENT_RTTI(CsvReaderWObject, Object, "Wm3::Menu.CsvReaderWObject");

CsvReaderWObject::CsvReaderWObject() = default;

CsvReaderWObject::~CsvReaderWObject() = default;

bool CsvReaderWObject::ReadCsv(std::u16string_view text)
{
    // Each call replaces the tokenizer and drops the one from an earlier read, and GetTokenizer
    // can be used only after this call.
    mTokenizer = std::make_unique<CsvTokenizer>(text, u',', u'(', u')');
    return true;
}

String CsvReaderWObject::GetSerializedString()
{
    return SerializeToString(1);
}

}
