#pragma once

namespace Wm3
{

// The image library (DevIL and ILU) keeps global state: the bound image, the
// error stack and the ILU filter. Every sequence of calls into it runs under the
// one process-wide image-library lock. The lock is recursive, like the critical
// section callers were written for, and is never destroyed.
void LockImageLibrary();
void UnlockImageLibrary();

// Initialises DevIL and ILU once for the process (later calls do nothing) and
// sets the origin so that every decoded image has its first row at the top.
void InitializeImageLibrary();

// Records, under the lock, the blocks the image library allocates during a load,
// so that a failed load can free what the library forgot: DevIL 1.7.8 drops its
// PNG row table (8 bytes per row) when libpng fails inside the image data.
// Recording starts with construction and ends with EndLoad; frees are followed
// until destruction, so that deleting the image afterwards (which allocates
// blocks of its own that the library keeps) leaves only the forgotten blocks.
class ImageLibraryAllocations
{
public:
    ImageLibraryAllocations();
    ~ImageLibraryAllocations();
    ImageLibraryAllocations(const ImageLibraryAllocations&) = delete;
    ImageLibraryAllocations& operator=(const ImageLibraryAllocations&) = delete;

    void EndLoad();
    // Frees every block recorded during the load and not freed since.
    void FreeLeftovers();
};

// Holds the image-library lock for its lifetime.
class ImageLibraryLock
{
public:
    ImageLibraryLock();
    ~ImageLibraryLock();
    ImageLibraryLock(const ImageLibraryLock&) = delete;
    ImageLibraryLock& operator=(const ImageLibraryLock&) = delete;
};

}
