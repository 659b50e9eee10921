#pragma once

#include "foundation/logging/LogTarget.h"

#include <memory>
#include <string>
#include <vector>

namespace TestSupport
{

// Registers a wide log target that keeps every line, as the first (default) target,
// for the lifetime of the object; targets it creates for named channels keep their
// lines in the same list. Destruction deletes every registered target. Build it
// before anything under test logs and keep one per test.
class LogCapture
{
public:
    LogCapture();
    ~LogCapture();
    LogCapture(const LogCapture&) = delete;
    LogCapture& operator=(const LogCapture&) = delete;

    // Each line exactly as the target received it, CR LF included.
    const std::vector<std::u16string>& WideLines() const;
    // Each line as UTF-8 without the timestamp and the CR LF: "channel|message".
    std::vector<std::string> Messages() const;
    // The messages of the lines written at the level (0 error, 1 warning, 2 info,
    // 3 debug), in the form of Messages.
    std::vector<std::string> MessagesAtLevel(int level) const;
    // The lines' target names, in order ("" for the default target).
    const std::vector<std::string>& TargetNames() const;
    void Clear();

    Wm3::LogTarget* GetTarget() const { return mTarget; }

    struct Store;

private:
    std::shared_ptr<Store> mStore;
    Wm3::LogTarget* mTarget;
};

}
