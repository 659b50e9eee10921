#pragma once

#include "system/MotherOfAllGenerator.h"

#include <cstddef>
#include <cstdint>

namespace Wm3
{

class String;

// The path-keyed scrambler applied to a file piece by piece: pieces of any sizes,
// handed over in file order, change exactly as ScrambleFileData changes the whole
// file at once. It lets a reader scramble or descramble a large file as it streams
// it, in constant memory.
class ScrambleStream
{
public:
    explicit ScrambleStream(const String& path);

    // XORs the next size bytes of the file with the key stream, in place.
    void Apply(char* data, std::size_t size);

private:
    MotherOfAllGenerator mGenerator;
    // The current draw, and how many of its four bytes are used (4: none left).
    std::uint32_t mDraw = 0;
    int mUsed = 4;
};

}
