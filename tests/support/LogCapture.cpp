/*
 * Captures log output for tests by registering a CaptureTarget. It appends each line, its target's
 * name and its level to a Store that the LogCapture and every target it creates share through a
 * shared_ptr. The Store's three vectors grow together, so index i in each describes the same line.
 * AcceptsLevel leaves the level in mPendingLevel, and Keep then records it beside the text.
 */
#include "support/LogCapture.h"

#include "foundation/application/System.h"

namespace TestSupport
{

struct LogCapture::Store
{
    std::vector<std::u16string> mLines;
    std::vector<std::string> mTargetNames;
    std::vector<int> mLevels;
    // The level of the line being written: targets learn it before the text.
    int mPendingLevel = 0;
};

namespace
{

class CaptureTarget : public Wm3::LogTarget
{
public:
    CaptureTarget(const Wm3::String& name, bool wideFlag, std::shared_ptr<LogCapture::Store> store)
        : LogTarget(name, wideFlag), mStore(std::move(store))
    {
    }

    LogTarget* Create(const Wm3::String& fileName, bool, bool wideFlag) override
    {
        return new CaptureTarget(fileName, wideFlag, mStore);
    }

    void WriteNarrow(bool, const char* text) override
    {
        std::u16string wide;
        Wm3::System::NarrowToWide(text, wide);
        Keep(wide);
    }

    void WriteWide(bool, std::u16string_view text) override
    {
        Keep(std::u16string(text));
    }

    bool AcceptsLevel(int level) const override
    {
        // AcceptsLevel is const, but it writes through the shared pointer into the Store, which
        // the target's constness does not cover; it never filters a line.
        mStore->mPendingLevel = level;
        return true;
    }

private:
    void Keep(const std::u16string& line)
    {
        mStore->mLines.push_back(line);
        mStore->mTargetNames.emplace_back(GetName().GetText());
        mStore->mLevels.push_back(mStore->mPendingLevel);
    }

    std::shared_ptr<LogCapture::Store> mStore;
};

}

LogCapture::LogCapture()
    : mStore(std::make_shared<Store>())
{
    // Deleting every existing target first makes this target the first one registered, the
    // default.
    Wm3::LogTarget::DeleteAll();
    mTarget = new CaptureTarget(Wm3::String(), true, mStore);
    Wm3::LogTarget::Register(mTarget);
}

LogCapture::~LogCapture()
{
    Wm3::LogTarget::DeleteAll();
}

const std::vector<std::u16string>& LogCapture::WideLines() const
{
    return mStore->mLines;
}

std::vector<std::string> LogCapture::Messages() const
{
    std::vector<std::string> messages;
    for (const std::u16string& line : mStore->mLines)
    {
        std::u16string_view text(line);
        // For example, "T|chan|text\r\n" loses its CR LF and then everything up to and including
        // the first bar, giving "chan|text"; a line without a bar keeps its whole text.
        if (text.size() >= 2 && text.substr(text.size() - 2) == u"\r\n")
        {
            text.remove_suffix(2);
        }
        std::size_t bar = text.find(u'|');
        if (bar != std::u16string_view::npos)
        {
            text.remove_prefix(bar + 1);
        }
        std::string utf8;
        Wm3::System::WideToUtf8(text, utf8);
        messages.push_back(utf8);
    }
    return messages;
}

std::vector<std::string> LogCapture::MessagesAtLevel(int level) const
{
    const std::vector<std::string> messages = Messages();
    std::vector<std::string> atLevel;
    for (std::size_t i = 0; i < messages.size(); ++i)
    {
        // mLevels holds one entry per line in the same order as Messages, so the indexes match.
        if (mStore->mLevels[i] == level)
        {
            atLevel.push_back(messages[i]);
        }
    }
    return atLevel;
}

const std::vector<std::string>& LogCapture::TargetNames() const
{
    return mStore->mTargetNames;
}

// All three vectors are cleared together to keep them in step.
void LogCapture::Clear()
{
    mStore->mLines.clear();
    mStore->mTargetNames.clear();
    mStore->mLevels.clear();
}

}
