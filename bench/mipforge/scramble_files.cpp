// Scrambles files in place with the key of their names relative to a root, as
// the converter's current directory stores them; run again, it descrambles them.
// Usage: scramble_files ROOT NAME...   (ROOT/NAME is rewritten, keyed by NAME)
#include "foundation/core/String.h"
#include "system/ScrambleFileData.h"

#include <climits>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

int main(int argc, char** argv)
{
    if (argc < 3)
    {
        std::fprintf(stderr, "usage: scramble_files ROOT NAME...\n");
        return 2;
    }
    const std::string root = std::string(argv[1]) + "/";
    for (int i = 2; i < argc; ++i)
    {
        const std::string path = root + argv[i];
        std::vector<char> bytes;
        {
            std::ifstream input(path, std::ios::binary);
            if (!input)
            {
                std::fprintf(stderr, "scramble_files: cannot read %s\n", path.c_str());
                return 1;
            }
            bytes.assign(std::istreambuf_iterator<char>(input), std::istreambuf_iterator<char>());
        }
        if (bytes.size() > std::size_t(INT_MAX))
        {
            std::fprintf(stderr, "scramble_files: %s is too large\n", path.c_str());
            return 1;
        }
        Wm3::ScrambleFileData(Wm3::String(argv[i]), bytes.data(), int(bytes.size()));
        std::ofstream output(path, std::ios::binary | std::ios::trunc);
        output.write(bytes.data(), std::streamsize(bytes.size()));
        if (!output)
        {
            std::fprintf(stderr, "scramble_files: cannot write %s\n", path.c_str());
            return 1;
        }
    }
    return 0;
}
