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
// sets the origin so that every decoded image has its first row at the top. A
// program linking the image library runs it at Main's start-up.
void InitializeImageLibrary();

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
