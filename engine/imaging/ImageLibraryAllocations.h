#pragma once

namespace Wm3
{

// Records, under the lock, the blocks the image library allocates during a load,
// so that a failed load can free what the library forgot: DevIL 1.7.8 drops its
// PNG row table (8 bytes per row) when libpng fails inside the image data.
// Recording starts with construction and ends with EndLoad; frees are followed
// until destruction, so that deleting the image afterwards (which allocates
// blocks of its own that the library keeps) leaves only the forgotten blocks.
class ImageLibraryAllocations
{
public:
    // Makes the image library allocate through this class; done once by
    // InitializeImageLibrary before the library allocates anything.
    static void Install();

    ImageLibraryAllocations();
    ~ImageLibraryAllocations();
    ImageLibraryAllocations(const ImageLibraryAllocations&) = delete;
    ImageLibraryAllocations& operator=(const ImageLibraryAllocations&) = delete;

    void EndLoad();
    // Frees every block recorded during the load and not freed since.
    void FreeLeftovers();
};

}
