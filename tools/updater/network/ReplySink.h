#pragma once

#include <cstddef>

namespace Updater
{

// Where the body of a 200 reply goes when it is not to be held in memory: its
// bytes as they arrive. A transfer may bring more than one reply (a redirect, a
// direct attempt after the proxy failed); Begin comes before the first bytes of
// each, so only the last one's bytes count.
class ReplySink
{
public:
    virtual ~ReplySink() = default;

    // A reply's body begins; what an earlier one wrote is dropped. False stops the
    // transfer.
    [[nodiscard]] virtual bool Begin() = 0;
    // The body's next bytes; false stops the transfer.
    [[nodiscard]] virtual bool Write(const char* bytes, std::size_t length) = 0;
};

}
