#pragma once

#include "foundation/core/String.h"
#include "system/ScrambleFileData.h"

#include <string>

namespace SystemTest
{

// The bytes as a file scrambled under the key (its path) holds them.
inline std::string Scrambled(const std::string& key, std::string bytes)
{
    Wm3::ScrambleFileData(Wm3::String(static_cast<int>(key.size()), key.data()), bytes.data(),
        static_cast<int>(bytes.size()));
    return bytes;
}

}
