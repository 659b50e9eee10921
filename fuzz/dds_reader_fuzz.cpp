// Reads whatever it is given as a DDS file, kept compressed and expanded, in
// full and with levels left out. Besides memory errors (every level is read to
// its last byte) it traps a refusal that still hands out an image and an image
// with a level missing.
#include "InputLength.h"
#include "imaging/DdsReader.h"
#include "imaging/Image.h"

#include <cstdint>
#include <cstdlib>

namespace
{

// Keeps the reads of every level's bytes.
volatile unsigned gLevelSum;

void Check(const std::uint8_t* data, std::size_t size, bool keepCompressed, int maximumSize, int omit)
{
    Wm3::SmartPointer<Wm3::Image> image;
    const bool parsed = Wm3::ParseDdsImage(data, size, image, keepCompressed, maximumSize, omit);
    if (!image)
    {
        return;
    }
    if (!parsed || image->GetLevelQuantity() < 1)
    {
        std::abort();
    }
    unsigned sum = 0;
    for (int level = 0; level < image->GetLevelQuantity(); ++level)
    {
        const unsigned char* bytes = image->GetData(level);
        if (!bytes)
        {
            std::abort();
        }
        for (std::int64_t i = 0; i < image->GetLevelByteCount(level); ++i)
        {
            sum += bytes[i];
        }
    }
    gLevelSum = sum;
}

}

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv)
{
    UseTargetInputLength(argc, argv);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    for (bool keepCompressed : {true, false})
    {
        Check(data, size, keepCompressed, 0, 0);
        Check(data, size, keepCompressed, 4, 1);
    }
    return 0;
}
