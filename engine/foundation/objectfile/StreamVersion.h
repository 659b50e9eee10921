#pragma once

namespace Wm3
{

// An object file's format version, ordered by major * 100 + minor. Valid versions
// have 1 <= major <= 99 and 0 <= minor <= 99; the current one is 1.09.
class StreamVersion
{
public:
    static constexpr int CURRENT_MAJOR = 1;
    static constexpr int CURRENT_MINOR = 9;
    // "Corvantisel Object File 1.09" and its terminating zero.
    static constexpr int HEADER_SIZE = 29;

    constexpr StreamVersion(int major = CURRENT_MAJOR, int minor = CURRENT_MINOR) : mMajor(major), mMinor(minor) {}

    // Parses the header at the start of a buffer of at least HEADER_SIZE bytes: a
    // 28-character text (zero 29th byte) that begins "Corvantisel Object File ",
    // with the major digit at position 24 and the two minor digits at 26 and 27.
    // A foreign header gives (-1, -1).
    static StreamVersion FromHeader(const char* header);
    // The header text of the current version.
    static const char* GetCurrentHeader();

    int GetMajor() const { return mMajor; }
    int GetMinor() const { return mMinor; }
    bool IsValid() const;

    constexpr int GetCombined() const { return mMajor * 100 + mMinor; }
    bool operator<(const StreamVersion& other) const { return GetCombined() < other.GetCombined(); }
    bool operator>(const StreamVersion& other) const { return GetCombined() > other.GetCombined(); }
    bool operator>=(const StreamVersion& other) const { return GetCombined() >= other.GetCombined(); }
    bool operator==(const StreamVersion& other) const { return GetCombined() == other.GetCombined(); }

private:
    int mMajor;
    int mMinor;
};

}
