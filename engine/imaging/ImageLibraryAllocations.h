#pragma once

namespace Wm3
{

// Records, under the lock, the blocks the image library allocates during a load,
// so that a failed load can free what the library forgot (DevIL 1.7.8 drops its
// PNG row table, 8 bytes per row, when libpng fails inside the image data), and so
// that a good load's pixels can be taken over rather than copied. The library's
// blocks come from Platform::AllocateBlock.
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
    // Takes over a block the library allocated during the load, such as the
    // decoded pixels, before the image that holds it is deleted: the library's
    // free of it is passed over, and the caller frees it with std::free. False
    // (nothing taken) when the block is no block of the load.
    [[nodiscard]] static bool Keep(const void* block);
};

}
