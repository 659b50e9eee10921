#pragma once

#include "foundation/core/Array.h"
#include "foundation/core/HashTable.h"
#include "foundation/core/String.h"

#include <string>
#include <vector>

namespace Wm3
{

// Localized texts in an ordered list of tables, searched in order. A text may
// refer to another text by its key in square brackets; the reference is replaced by
// that text, expanded in turn. A reference to a text that is being expanded (a
// text that refers to itself, directly or through others) stays as written, and is
// not expanded again where the text it stayed in is inserted, so every expansion
// ends.
class TextTable
{
public:
    using Table = HashTable<String, std::u16string>;

    TextTable() = default;
    TextTable(const TextTable&) = delete;
    TextTable& operator=(const TextTable&) = delete;
    virtual ~TextTable();

    // Appends an empty table, searched after the ones before it, for the caller to
    // fill.
    Table& AddTable(int tableSize = 128);

    // The expanded text of the key; when no table has the key, the key itself,
    // widened, and false. While a system with an application exists, the
    // application's text hook sees the text at every reference and may change it.
    bool GetText(std::u16string& text, const String& key) const;

private:
    bool Expand(std::u16string& text, const String& key, std::vector<String>& active) const;
    bool ExpandInTable(const Table& table, std::u16string& text, const String& key,
        std::vector<String>& active) const;

    Array<Table*> mTables;
};

}
