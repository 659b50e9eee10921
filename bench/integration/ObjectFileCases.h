#pragma once

#include <cstdint>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

// Object files written byte by byte for the benchmarks of loading: the writer and
// the worst-case file of every class whose record holds a collection.
namespace ObjectFileCases
{

// Object-file bytes, little-endian.
class Writer
{
public:
    explicit Writer(std::size_t target)
        : mTarget(target)
    {
        mBytes.reserve(target + 4096);
    }

    bool Full(std::size_t reserve = 0) const { return mBytes.size() + reserve >= mTarget; }
    std::size_t Size() const { return mBytes.size(); }
    std::vector<char>& Bytes() { return mBytes; }

    Writer& Byte(int value)
    {
        mBytes.push_back(static_cast<char>(value));
        return *this;
    }
    Writer& Int(std::int64_t value)
    {
        const auto word = static_cast<std::uint32_t>(value);
        for (int i = 0; i < 4; ++i)
        {
            mBytes.push_back(static_cast<char>(word >> (8 * i)));
        }
        return *this;
    }
    Writer& Float(float value)
    {
        std::uint32_t word;
        std::memcpy(&word, &value, 4);
        return Int(word);
    }
    Writer& Double(double value)
    {
        std::uint64_t word;
        std::memcpy(&word, &value, 8);
        return Int(static_cast<std::uint32_t>(word)).Int(static_cast<std::uint32_t>(word >> 32));
    }
    Writer& Text(const std::string& text)
    {
        Int(static_cast<std::int64_t>(text.size()));
        mBytes.insert(mBytes.end(), text.begin(), text.end());
        return *this;
    }
    // Patches an int32 written earlier.
    void Patch(std::size_t at, std::int64_t value)
    {
        const auto word = static_cast<std::uint32_t>(value);
        for (int i = 0; i < 4; ++i)
        {
            mBytes[at + static_cast<std::size_t>(i)] = static_cast<char>(word >> (8 * i));
        }
    }

    // The header of version 1.09, its flag, no external references and no class
    // definitions.
    Writer& Header()
    {
        for (const char c : "Corvantisel Object File 1.09")
        {
            Byte(c);
        }
        return Int(0);
    }
    Writer& EmptyTables() { return Int(0).Int(0); }
    // The Object part: type name, id, name.
    Writer& Object(const char* type, std::uint32_t id, bool top = false)
    {
        if (top)
        {
            Text("Top Level");
        }
        return Text(type).Int(id).Text("");
    }
    // The instance-attribute count that ends every object.
    Writer& End() { return Int(0); }
    // The SceneObject part without controllers.
    Writer& Scene(const char* type, std::uint32_t id, bool top = false) { return Object(type, id, top).Int(0); }
    Writer& Identity()
    {
        for (float value : {1.0f, 0.0f, 0.0f, 0.0f, 1.0f, 0.0f, 0.0f, 0.0f, 1.0f, 0.0f, 0.0f, 0.0f, 1.0f})
        {
            Float(value);
        }
        Float(1.0f).Float(1.0f);
        return Byte(1).Byte(1).Byte(1);
    }
    // The Spatial part without states, lights and effects.
    Writer& Spatial(const char* type, std::uint32_t id, bool top = false)
    {
        Scene(type, id, top).Identity().Identity().Byte(0).Byte(0).Byte(0).Int(0);
        return Int(0).Int(0).Int(0).Int(0);
    }
    Writer& Controller(const char* type, std::uint32_t id, bool top = false)
    {
        Scene(type, id, top).Int(0).Double(0.0).Double(1.0).Double(0.0).Double(1.0).Byte(1);
        return Int(0);
    }

private:
    std::size_t mTarget;
    std::vector<char> mBytes;
};

// A worst-case file: write(writer, target) writes a file of about target bytes
// that costs its class the most per byte (the largest collection the bytes can
// hold, names and hashes that a fixed-bucket table would chain, records in the
// order a check walks furthest).
struct Case
{
    std::string mName;
    std::function<void(Writer&, std::size_t)> mWrite;
};

std::vector<Case> Cases();

}
