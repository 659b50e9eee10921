#pragma once

#include "updater/text/ByteWriter.h"

namespace Updater
{

// A ByteWriter that appends to an array of its own (growth step 1).
class ArrayByteWriter : public ByteWriter
{
public:
    explicit ArrayByteWriter(bool bigEndian);

    void WriteByte(char byte) override;
    const Wm3::Array<char>& GetArray() const { return mOutput; }

private:
    Wm3::Array<char> mOutput;
};

}
