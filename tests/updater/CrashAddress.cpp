/*
 * Decoding helpers for crash-report addresses. QueryParameters splits the query after the first
 * '?' on '&' and '=' and percent-decodes the values, and QueryValue picks the first pair with a
 * given name. DecodeLogValue turns a Base64 log value back into a byte block and unpacks it with
 * Updater::UnpackCompressedBuffer. Misses and failures come back as marker strings, so tests can
 * compare them as text.
 */
#include "CrashAddress.h"

#include "updater/codec/ServerData.h"

#include <cstdlib>

namespace UpdaterTest
{

namespace
{

// A '%' is decoded only when two characters follow it; otherwise it is copied as is. strtol reads
// the pair as hex, so '%2F' becomes '/', while a non-hex pair gives a zero byte. A '+' is not
// turned into a space.
std::string PercentDecoded(const std::string& text)
{
    std::string decoded;
    for (std::size_t i = 0; i < text.size(); ++i)
    {
        if (text[i] == '%' && i + 2 < text.size())
        {
            decoded += static_cast<char>(std::strtol(text.substr(i + 1, 2).c_str(), nullptr, 16));
            i += 2;
        }
        else
        {
            decoded += text[i];
        }
    }
    return decoded;
}

// The length must be a multiple of 4. Bits collect in an accumulator, and each time 8 are
// available the top byte is emitted. Decoding stops at the first '=', so 'TWE=' yields 'Ma'.
bool Base64Decoded(const std::string& text, std::string& bytes)
{
    static const std::string alphabet = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    if (text.size() % 4 != 0)
    {
        return false;
    }
    unsigned int bits = 0;
    int count = 0;
    for (const char character : text)
    {
        if (character == '=')
        {
            break;
        }
        const std::size_t digit = alphabet.find(character);
        if (digit == std::string::npos)
        {
            return false;
        }
        bits = (bits << 6) | static_cast<unsigned int>(digit);
        count += 6;
        if (count >= 8)
        {
            count -= 8;
            bytes += static_cast<char>((bits >> count) & 0xFF);
        }
    }
    return true;
}

}

// With no '?' the loop never runs and the list is empty. A pair without '=' keeps its whole text
// as the name with an empty value, and names are not percent-decoded. An empty pair from '&&'
// becomes an entry with an empty name.
std::vector<std::pair<std::string, std::string>> QueryParameters(const std::string& address)
{
    std::vector<std::pair<std::string, std::string>> pairs;
    const std::size_t question = address.find('?');
    std::size_t start = question == std::string::npos ? address.size() : question + 1;
    while (start < address.size())
    {
        std::size_t end = address.find('&', start);
        end = end == std::string::npos ? address.size() : end;
        const std::string pair = address.substr(start, end - start);
        const std::size_t equals = pair.find('=');
        pairs.emplace_back(pair.substr(0, equals),
            equals == std::string::npos ? std::string() : PercentDecoded(pair.substr(equals + 1)));
        start = end + 1;
    }
    return pairs;
}

std::string QueryValue(const std::string& address, const std::string& name)
{
    for (const auto& [key, value] : QueryParameters(address))
    {
        if (key == name)
        {
            return value;
        }
    }
    return "<none>";
}

std::string DecodeLogValue(const std::string& value)
{
    std::string bytes;
    std::string text;
    Wm3::Array<char> block;
    if (!Base64Decoded(value, bytes))
    {
        return "<undecodable>";
    }
    block.Assign(bytes.data(), static_cast<int>(bytes.size()));
    // Both failures give the same marker, so a bad Base64 string and a block that will not unpack
    // cannot be told apart.
    return Updater::UnpackCompressedBuffer(block, text) ? text : "<undecodable>";
}

}
