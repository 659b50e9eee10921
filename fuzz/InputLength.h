#pragma once

#include <cstring>
#include <string>
#include <vector>

// libFuzzer keeps its inputs to 4,096 bytes unless a run says otherwise, too few
// for images, archives and object files to reach their deeper parts. Each target's
// length is set beside it in CMakeLists.txt (FUZZ_MAX_LEN); LLVMFuzzerInitialize,
// which libFuzzer calls before it reads its flags, passes it here so that every
// run gets it, unless its command line names a -max_len of its own.
inline void UseTargetInputLength(int* argc, char*** argv)
{
    for (int i = 1; i < *argc; ++i)
    {
        if (std::strncmp((*argv)[i], "-max_len=", 9) == 0)
        {
            return;
        }
    }
    static std::string sFlag = "-max_len=" + std::to_string(FUZZ_MAX_LEN);
    static std::vector<char*> sArguments;
    sArguments.assign(*argv, *argv + *argc);
    // First, so that a later -ignore_remaining_args cannot hide it.
    sArguments.insert(sArguments.begin() + 1, sFlag.data());
    sArguments.push_back(nullptr);
    *argv = sArguments.data();
    ++*argc;
}
