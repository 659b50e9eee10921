#pragma once

#include "foundation/core/String.h"
#include "foundation/object/Object.h"

namespace Wm3
{

class FileLocator;

// A named resource read whole into memory when the stream is made, with a read
// position. Reads copy out of that memory; nothing is read from disk afterwards.
class FileStream : public Object
{
public:
    // Reads the resource through the locator (search path or archive entry,
    // descrambled when found under a scrambled entry). A failed read leaves the
    // stream empty and reports nothing itself. The locator is used only while the
    // stream is made: the stream keeps no reference to it, so an archive that its
    // locator keeps does not keep the locator alive in turn.
    FileStream(const String& name, FileLocator* locator);
    ~FileStream() override;

    const String& GetName() const { return mName; }
    // Null when the resource could not be read.
    const char* GetData() const { return mData; }
    int GetSize() const { return mSize; }
    unsigned int GetPosition() const { return mPosition; }

    // Moves the position to the offset when it lies below the size.
    [[nodiscard]] bool Seek(unsigned int offset);
    // Copies count bytes from the position into a new buffer from Allocate, which
    // the caller frees; the position does not move. False, with nothing allocated,
    // when the bytes run past the end.
    [[nodiscard]] bool Read(unsigned int count, char*& buffer);

protected:
    unsigned int mPosition = 0;
    char* mData = nullptr;
    int mSize = 0;
    String mName;
};

}
