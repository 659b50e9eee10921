#pragma once

#include "foundation/object/SmartPointer.h"

#include <cstddef>
#include <cstdint>

namespace Wm3
{

class Image;

// Reads DDS files of DXT-compressed mipmap chains into Images, keeping the blocks
// for the renderer or expanding them with the block decoders below. The layout
// read (32-bit little-endian words of the 128-byte header):
//
//   0    magic "DDS " (0x20534444)
//   12   height
//   16   width
//   28   mipmap count; 0 stands for one level, as writers that store no chain
//        leave it
//   84   FourCC of the pixel format: "DXT1", "DXT3" or "DXT5"
//   128  the levels, level 0 first. Level i is (width >> i) x (height >> i),
//        sides at least 1, stored as whole 4 x 4 blocks, ceil(w / 4) across and
//        ceil(h / 4) down, row by row; a block is 8 bytes (DXT1) or 16 (DXT3,
//        DXT5). Bytes after the last level are ignored.
//
// The file is outside input. Its sides, its mipmap count (at most the levels its
// size allows) and the bytes of every level it announces are checked against
// the file before anything is allocated or read, and a file that fails is
// refused with one line on "imageloader". A wrong magic is only reported: the
// reader goes on as if it were right. No other header field is read.
//
// Expansion follows the DXT rules: 5:6:5 end points widened by bit replication
// (0xFFFF is white); a DXT1 block whose colour 0 is not above colour 1 is in the
// three-colour mode, its third colour the mean of the end points and its fourth
// transparent black (black in RGB); DXT5 colour blocks always use four colours,
// and DXT5 alpha uses eight values when alpha 0 is above alpha 1, else six with
// 0 and 255 added.

// Reads the DDS in bytes into image (which is cleared first). The top levels
// that mipmapsToOmit asks for are left out, more when the larger side exceeds a
// maximumSize above 0 (floor(log2(larger side / maximumSize)) levels), but the
// file's last level is always kept. With keepCompressed the image holds the
// blocks (format DXT1, DXT3 or DXT5); otherwise DXT1 expands to RGB888 and DXT5
// to RGBA8888, every level exactly its own size. True without an image for a
// file shorter than the header and for DXT3 data to expand, which no repair
// could mend; false for an unknown pixel format or a header that the data
// contradict.
bool ParseDdsImage(const std::uint8_t* bytes, std::size_t size, SmartPointer<Image>& image, bool keepCompressed,
    int maximumSize, int mipmapsToOmit);

// Decode one 4 x 4 block into four rows of four pixels: a DXT1 block (8 bytes)
// into RGB, a DXT5 block (16 bytes) into RGBA.
void DecodeDxt1Block(const std::uint8_t* block, std::uint8_t* const rows[4]);
void DecodeDxt5Block(const std::uint8_t* block, std::uint8_t* const rows[4]);

}
