#pragma once

#include <cstdint>

namespace Wm3
{

// The engine's narrow text: a length and a NUL-terminated heap text, or the one
// shared empty text. Bytes are UTF-8 where they are text.
class String
{
public:
    String(const char* text = nullptr);
    String(int length, const char* bytes);
    String(const String& other);
    String(String&& other) noexcept;
    ~String();

    String& operator=(const String& other);
    String& operator=(String&& other) noexcept;

    int GetLength() const { return mLength; }
    const char* GetText() const { return mText; }
    bool IsEmpty() const { return mLength == 0; }
    char operator[](int index) const { return mText[index]; }

    String& operator+=(const String& other);
    String& operator+=(char character);
    friend String operator+(const String& left, const String& right);

    bool operator==(const String& other) const;
    bool operator!=(const String& other) const { return !(*this == other); }
    bool Equals(const String& other) const { return *this == other; }
    bool EqualsNoCase(const String& other) const;

    // h = h * 33 + c over the bytes taken as signed chars, starting at 5381.
    std::uint32_t ComputeHash() const;

    // Index of the first occurrence at or after start; -1 when start is outside
    // the text or nothing is found.
    int FindChar(char character, int start = 0) const;
    int Find(const String& other, int start = 0) const;

    // Replaces every byte equal to from by to; answers how many were replaced.
    int ReplaceChar(const char& from, const char& to);
    // Replaces every occurrence of from by to, never searching inserted text again;
    // an empty search text replaces nothing.
    int ReplaceAll(const String& from, const String& to);

    bool EndsWithNoCase(const String& suffix) const;

    // Bytes first .. last inclusive, both clamped into the text.
    String GetSubstring(int first, int last) const;
    String GetSubstringFrom(int start) const;
    String ToUpper() const;
    String ToLower() const;

    // The updater's build only; its sources define these.
    // Whether this text sorts strictly before the other, comparing bytes as
    // unsigned values up to the first zero byte, as the C library does.
    bool operator<(const String& other) const;
    // False when the prefix is longer than the text; else whether the text begins
    // with the prefix, ignoring ASCII case.
    bool StartsWithNoCase(const String& prefix) const;
    // Index of the last occurrence at or after start; -1 when start is outside the
    // text or nothing is found.
    int FindLastChar(char character, int start = 0) const;

    // The one shared "null" text that attribute declarations and name/value lists
    // use as a marker; they recognise it by identity, not by its text.
    static const String& Null();

private:
    void Free();
    void Adopt(int length, char* text);

    int mLength;
    char* mText;
};

}
