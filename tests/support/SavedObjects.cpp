/*
 * Helpers that turn objects into object-file bytes and back inside tests, plus a small Base64
 * decoder. A failed save becomes a test failure and a failed load becomes a null pointer.
 */
#include "support/SavedObjects.h"

#include "foundation/object/SmartPointer.h"
#include "foundation/objectfile/Stream.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>

namespace TestSupport
{

std::vector<char> SaveStream(Wm3::Stream& stream)
{
    stream.PrepareSave();
    char* buffer = nullptr;
    int size = 0;
    if (!stream.Save(buffer, size))
    {
        ADD_FAILURE() << "the save failed";
        return {};
    }
    // The buffer from Save is copied and then released with std::free.
    std::vector<char> bytes(buffer, buffer + size);
    std::free(buffer);
    return bytes;
}

std::vector<char> SaveObject(Wm3::Object* object)
{
    Wm3::Stream stream;
    stream.Insert(object);
    return SaveStream(stream);
}

Wm3::SmartPointer<Wm3::Object> LoadObject(const std::vector<char>& bytes)
{
    Wm3::Stream stream;
    // Short-circuiting means Link runs only on a stream that loaded, and the first object is read
    // only when at least one exists.
    if (!stream.Load(bytes.data(), static_cast<int>(bytes.size())) || !stream.Link(nullptr)
        || stream.GetObjectQuantity() < 1)
    {
        return nullptr;
    }
    return stream.GetObjectAt(0);
}

std::vector<char> DecodeBase64(const std::string& text)
{
    const std::string alphabet = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    std::vector<char> bytes;
    std::uint32_t buffer = 0;
    int bits = 0;
    for (char c : text)
    {
        if (c == '=')
        {
            break;
        }
        // Each character adds 6 bits, and once 8 or more are held the top byte is emitted. For
        // example, "TWE=" reads T=19 and W=22, giving 12 bits and the byte 0x4D; then E=4 gives 10
        // bits and the byte 0x61; '=' stops, giving "Ma".
        buffer = (buffer << 6) | static_cast<std::uint32_t>(alphabet.find(c));
        bits += 6;
        if (bits >= 8)
        {
            bits -= 8;
            bytes.push_back(static_cast<char>((buffer >> bits) & 0xFF));
        }
    }
    return bytes;
}

}
