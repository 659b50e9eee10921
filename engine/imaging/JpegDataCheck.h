#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace Wm3
{

// Reads a JPEG's compressed data through to its end, the way the decoder will,
// to find data the JPEG library calls corrupt. The library only warns of such
// data and decodes it into garbage, which the image library then reports as a
// good image.
class JpegDataCheck
{
public:
    // False, with the library's words in error, when the data is corrupt (a bad
    // Huffman or arithmetic code, a scan cut short, a lost restart marker) or
    // cannot be read at all. Stray bytes between segments are not corruption.
    [[nodiscard]] static bool Check(const std::uint8_t* bytes, std::size_t size, std::string& error);
};

}
