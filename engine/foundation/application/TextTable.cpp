/*
 * Resolves a key to localized text by searching the tables in order and replacing the bracketed
 * keys in the found text with their own expansions. Expand and ExpandInTable call each other and
 * share one stack of keys under expansion, which GetText starts empty. A key already on that stack
 * is not looked up again, so its reference stays as written.
 */
#include "foundation/application/TextTable.h"

#include "foundation/application/Application.h"
#include "foundation/application/System.h"

#include <algorithm>

namespace Wm3
{

TextTable::~TextTable()
{
    for (int i = 0; i < mTables.GetQuantity(); ++i)
    {
        delete mTables[i];
    }
}

TextTable::Table& TextTable::AddTable(int tableSize)
{
    Table* table = new Table(tableSize);
    mTables.Append(table);
    return *table;
}

bool TextTable::GetText(std::u16string& text, const String& key) const
{
    std::vector<String> active;
    return Expand(text, key, active);
}

bool TextTable::Expand(std::u16string& text, const String& key, std::vector<String>& active) const
{
    // A key already under expansion skips the lookup and falls through to the widened-key answer
    // with false.
    if (std::find(active.begin(), active.end(), key) == active.end())
    {
        active.push_back(key);
        for (int i = 0; i < mTables.GetQuantity(); ++i)
        {
            if (ExpandInTable(*mTables[i], text, key, active))
            {
                // Popping before returning lets a later sibling reference to the same key expand
                // normally.
                active.pop_back();
                return true;
            }
        }
        active.pop_back();
    }
    System::NarrowToWide(key.GetText(), text);
    return false;
}

bool TextTable::ExpandInTable(const Table& table, std::u16string& text, const String& key,
    std::vector<String>& active) const
{
    const std::u16string* found = table.Find(key);
    if (!found)
    {
        return false;
    }
    text = *found;
    // An inserted text comes fully expanded; what references are left in it could
    // only be expanded by repeating a cycle, so they are not looked up again.
    std::size_t insertedEnd = 0;
    std::size_t start = 0;
    std::size_t open = text.find(u'[', start);
    std::size_t close = text.find(u']', start);
    while (open != std::u16string::npos && close != std::u16string::npos)
    {
        bool replaced = false;
        // open and close are found independently: in "a]b[c]" the first pass finds close 1 before
        // open 3, so it only moves start to 2, and the next pass pairs 3 with 5.
        if (!text.empty() && close > open + 1 && open >= insertedEnd)
        {
            String reference;
            System::WideToUtf8String(std::u16string_view(text).substr(open + 1, close - open - 1), reference);
            std::u16string inserted;
            if (!reference.IsEmpty() && Expand(inserted, reference, active))
            {
                text.replace(open, close - open + 1, inserted);
                insertedEnd = open + inserted.size();
                replaced = true;
            }
        }
        if (Application* application = System::GetApplication())
        {
            const std::u16string before = text;
            application->FilterText(text);
            replaced = replaced || text != before;
        }
        // After a replacement or a change by the filter, the scan restarts from the same start,
        // since the text at that point is new.
        if (!replaced)
        {
            start = close + 1;
        }
        open = text.find(u'[', start);
        close = text.find(u']', start);
    }
    return true;
}

}
