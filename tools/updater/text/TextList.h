#pragma once

#include "foundation/core/Array.h"
#include "foundation/core/String.h"

namespace Updater
{

// A list of texts that grows by formatting.
class TextList
{
public:
    TextList();

    // Formats with the C printf rules and appends the text.
    void AppendFormatted(const char* format, ...) __attribute__((format(printf, 2, 3)));

    int GetQuantity() const { return mTexts.GetQuantity(); }
    const Wm3::String& operator[](int index) const { return mTexts[index]; }
    const Wm3::Array<Wm3::String>& GetTexts() const { return mTexts; }

private:
    Wm3::Array<Wm3::String> mTexts;
};

}
