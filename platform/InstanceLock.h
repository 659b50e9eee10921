#pragma once

#include <string>

// An exclusive lock that one process at a time holds on a lock file. The lock goes
// with the process: it is released when the process ends, however it ends, and no
// child started later inherits it.
namespace Platform
{

// Takes the lock of the file (made when missing, never through a symbolic link)
// without waiting. 0 with the descriptor that holds it, EWOULDBLOCK while another
// process holds it, or the error number.
int TryLockFile(const std::string& path, int& descriptor);
// Releases the lock that the descriptor holds; -1 is ignored.
void UnlockFile(int descriptor);

}
