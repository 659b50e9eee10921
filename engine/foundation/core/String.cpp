/*
 * Implements String, whose text is either a buffer of its own or the shared empty text. Every
 * change of length builds a new buffer first and hands it to Adopt, which releases the old one
 * through Free, and Free never passes the shared text to std::free. Equality, search and hashing
 * go by the stored length rather than the terminating zero; the case helpers work byte by byte
 * through the C library.
 */
#include "foundation/core/String.h"

#include "foundation/core/Allocate.h"

#include <cctype>
#include <cstdlib>
#include <cstring>
#include <utility>

namespace Wm3
{

namespace
{

// The shared empty text: never written, never freed.
char sEmptyText[1] = {0};

// Allocates one byte more than length for the terminating zero; bytes must hold at least length
// bytes.
char* CopyText(int length, const char* bytes)
{
    char* text = static_cast<char*>(Allocate(static_cast<std::size_t>(length) + 1));
    std::memcpy(text, bytes, static_cast<std::size_t>(length));
    text[length] = 0;
    return text;
}

char LowerAscii(char character)
{
    return static_cast<char>(std::tolower(static_cast<unsigned char>(character)));
}

}

String::String(const char* text)
    : mLength(0), mText(sEmptyText)
{
    if (text)
    {
        // A non-null empty text gets its own buffer; it behaves like the shared one.
        mLength = static_cast<int>(std::strlen(text));
        mText = CopyText(mLength, text);
    }
}

String::String(int length, const char* bytes)
    : mLength(0), mText(sEmptyText)
{
    // A non-positive length or null bytes gives the shared empty text.
    if (length <= 0 || !bytes)
    {
        return;
    }
    mLength = length;
    mText = static_cast<char*>(Allocate(static_cast<std::size_t>(length) + 1));
    // A NUL among the bytes ends the copied text; the length stays the given one.
    std::strncpy(mText, bytes, static_cast<std::size_t>(length));
    // strncpy pads the rest with zeros, so the whole buffer is set even when a NUL cuts the copy
    // short.
    mText[length] = 0;
}

// Starts on the shared empty text so that the assignment's Free has nothing to release.
String::String(const String& other)
    : mLength(0), mText(sEmptyText)
{
    *this = other;
}

String::String(String&& other) noexcept
    : mLength(other.mLength), mText(other.mText)
{
    other.mLength = 0;
    other.mText = sEmptyText;
}

String::~String()
{
    Free();
}

String& String::operator=(const String& other)
{
    if (this == &other)
    {
        return *this;
    }
    Free();
    // An empty source leaves this on the shared empty text that Free set, without allocating.
    if (other.mLength > 0)
    {
        mLength = other.mLength;
        mText = CopyText(other.mLength, other.mText);
    }
    return *this;
}

String& String::operator=(String&& other) noexcept
{
    if (this != &other)
    {
        Free();
        // Free has just made this empty, so swapping hands the source the shared empty text.
        std::swap(mLength, other.mLength);
        std::swap(mText, other.mText);
    }
    return *this;
}

void String::Free()
{
    if (mText != sEmptyText)
    {
        std::free(mText);
    }
    mLength = 0;
    mText = sEmptyText;
}

// Takes ownership of text, which Free later passes to std::free; length must be its byte count
// before the terminating zero.
void String::Adopt(int length, char* text)
{
    Free();
    mLength = length;
    mText = text;
}

String& String::operator+=(const String& other)
{
    int length = mLength + other.mLength;
    // The new buffer is filled before Adopt frees the old one, so appending "ab" to itself copies
    // the old buffer twice into "abab".
    char* text = static_cast<char*>(Allocate(static_cast<std::size_t>(length) + 1));
    std::memcpy(text, mText, static_cast<std::size_t>(mLength));
    std::memcpy(text + mLength, other.mText, static_cast<std::size_t>(other.mLength));
    text[length] = 0;
    Adopt(length, text);
    return *this;
}

String& String::operator+=(char character)
{
    char* text = static_cast<char*>(Allocate(static_cast<std::size_t>(mLength) + 2));
    std::memcpy(text, mText, static_cast<std::size_t>(mLength));
    text[mLength] = character;
    text[mLength + 1] = 0;
    Adopt(mLength + 1, text);
    return *this;
}

String operator+(const String& left, const String& right)
{
    int length = left.mLength + right.mLength;
    if (length == 0)
    {
        return String();
    }
    String result;
    char* text = static_cast<char*>(Allocate(static_cast<std::size_t>(length) + 1));
    std::memcpy(text, left.mText, static_cast<std::size_t>(left.mLength));
    std::memcpy(text + left.mLength, right.mText, static_cast<std::size_t>(right.mLength));
    text[length] = 0;
    result.Adopt(length, text);
    return result;
}

bool String::operator==(const String& other) const
{
    // Lengths are compared first, so memcmp only reads within both texts; bytes after an embedded
    // zero count too.
    return mLength == other.mLength
        && std::memcmp(mText, other.mText, static_cast<std::size_t>(mLength)) == 0;
}

bool String::EqualsNoCase(const String& other) const
{
    if (mLength != other.mLength)
    {
        return false;
    }
    for (int i = 0; i < mLength; ++i)
    {
        char a = mText[i];
        char b = other.mText[i];
        if (a == b)
        {
            continue;
        }
        // Only letters may differ, and only in case.
        if (!std::isalpha(static_cast<unsigned char>(a)) || !std::isalpha(static_cast<unsigned char>(b))
            || LowerAscii(a) != LowerAscii(b))
        {
            return false;
        }
    }
    return true;
}

std::uint32_t String::ComputeHash() const
{
    std::uint32_t hash = 5381;
    for (int i = 0; i < mLength; ++i)
    {
        // The sum wraps modulo 2^32 and bytes above 127 add negative amounts; "a" gives 5381 * 33
        // + 97 = 177670.
        hash = hash * 33 + static_cast<std::uint32_t>(static_cast<int>(static_cast<signed char>(mText[i])));
    }
    return hash;
}

int String::FindChar(char character, int start) const
{
    // A start outside the text, including any start on an empty text, answers -1.
    if (start < 0 || start >= mLength)
    {
        return -1;
    }
    const void* found = std::memchr(mText + start, character, static_cast<std::size_t>(mLength - start));
    return found ? static_cast<int>(static_cast<const char*>(found) - mText) : -1;
}

int String::Find(const String& other, int start) const
{
    // An empty search text matches at start when start lies inside the text.
    if (start < 0 || start >= mLength || other.mLength > mLength - start)
    {
        return -1;
    }
    for (int i = start; i + other.mLength <= mLength; ++i)
    {
        if (std::memcmp(mText + i, other.mText, static_cast<std::size_t>(other.mLength)) == 0)
        {
            return i;
        }
    }
    return -1;
}

int String::ReplaceChar(const char& from, const char& to)
{
    // Works in place; an empty string runs no iterations, so the shared empty text is never
    // written.
    int count = 0;
    for (int i = 0; i < mLength; ++i)
    {
        if (mText[i] == from)
        {
            mText[i] = to;
            ++count;
        }
    }
    return count;
}

int String::ReplaceAll(const String& from, const String& to)
{
    if (mLength == 0 || from.mLength == 0)
    {
        return 0;
    }
    int count = 0;
    int position = Find(from, 0);
    while (position >= 0)
    {
        // Equal lengths overwrite the bytes in place in the string's own non-empty buffer.
        if (from.mLength == to.mLength)
        {
            std::memcpy(mText + position, to.mText, static_cast<std::size_t>(to.mLength));
        }
        else
        {
            // Otherwise rebuilds prefix, replacement and rest: "X" by "YZ" in "aXb" gives length 3
            // - 1 + 2 = 4 and "aYZb".
            int length = mLength - from.mLength + to.mLength;
            char* text = static_cast<char*>(Allocate(static_cast<std::size_t>(length) + 1));
            std::memcpy(text, mText, static_cast<std::size_t>(position));
            std::memcpy(text + position, to.mText, static_cast<std::size_t>(to.mLength));
            std::memcpy(text + position + to.mLength, mText + position + from.mLength,
                static_cast<std::size_t>(mLength - position - from.mLength));
            text[length] = 0;
            Adopt(length, text);
        }
        ++count;
        // The search resumes after the inserted text, so replacing "a" by "aa" in "a" answers 1
        // with "aa" instead of looping.
        position = Find(from, position + to.mLength);
    }
    return count;
}

bool String::EndsWithNoCase(const String& suffix) const
{
    if (suffix.mLength > mLength)
    {
        return false;
    }
    // The tail is the last suffix.mLength bytes; an empty suffix matches any text.
    const char* tail = mText + mLength - suffix.mLength;
    for (int i = 0; i < suffix.mLength; ++i)
    {
        if (LowerAscii(tail[i]) != LowerAscii(suffix.mText[i]))
        {
            return false;
        }
    }
    return true;
}

String String::GetSubstring(int first, int last) const
{
    // Clamping makes out-of-range bounds harmless: "hello" with 1 and 10 gives "ello".
    if (first < 0)
    {
        first = 0;
    }
    if (last > mLength - 1)
    {
        last = mLength - 1;
    }
    if (last < first)
    {
        return String();
    }
    return String(last - first + 1, mText + first);
}

String String::GetSubstringFrom(int start) const
{
    return GetSubstring(start, mLength - 1);
}

String String::ToUpper() const
{
    // The copy has its own buffer, or the shared empty text where the loop never runs, so the
    // source stays untouched.
    String result(*this);
    for (int i = 0; i < result.mLength; ++i)
    {
        result.mText[i] = static_cast<char>(std::toupper(static_cast<unsigned char>(result.mText[i])));
    }
    return result;
}

String String::ToLower() const
{
    String result(*this);
    for (int i = 0; i < result.mLength; ++i)
    {
        result.mText[i] = LowerAscii(result.mText[i]);
    }
    return result;
}

const String& String::Null()
{
    // Built on first use and never destroyed, so static initializers may use it.
    static const String* sNull = new String("null");
    return *sNull;
}

}
