#pragma once

namespace Wm3
{

// A renderer's 8-byte name for the graphics-API object that stands for an engine
// resource; opaque to everything but the renderer that wrote it. Byte counts above
// 8 are taken as 8.
class ResourceId
{
public:
    static constexpr int SIZE = 8;

    void Clear();
    // Zeroes the id and copies the first count bytes in.
    void Set(int count, const void* source);
    // Copies the first count bytes out.
    void Get(int count, void* destination) const;

private:
    unsigned char mBytes[SIZE] = {};
};

}
