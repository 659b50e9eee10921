#pragma once

#include "foundation/core/NameValueList.h"
#include "foundation/core/String.h"
#include "foundation/services/Application.h"

#include <string>
#include <vector>

// An application object that records what the engine tells it.
class RecordingApplication : public Wm3::Application
{
public:
    void SetSetting(const char* name, const char* value)
    {
        mSettings.GetEntries().Append(name);
        mSettings.GetEntries().Append(value);
    }

    double GetTime() override { return 0.0; }
    void HandleEvent(Wm3::Event* event) override { mEvents.push_back(event); }
    const Wm3::NameValueList& GetSettings() override
    {
        ++mSettingsAsked;
        return mSettings;
    }
    void SetIncludedFileName(const Wm3::String& fileName) override { mIncludedFiles.emplace_back(fileName.GetText()); }
    Wm3::ImageLoader* CreateImageLoader(Wm3::FileLocator*, Wm3::ImageDefinition*, int, int, bool) override
    {
        return nullptr;
    }
    void FilterText(std::u16string&) override {}
    bool UseImageLoader() const override { return false; }
    bool GetCursorFreezeFlag() const override { return mCursorFreeze; }
    bool GetCursorRefreshFlag() const override { return mCursorRefresh; }
    TiXmlElement* GetOptionsElement() override { return nullptr; }

    std::vector<Wm3::Event*> mEvents;
    std::vector<std::string> mIncludedFiles;
    int mSettingsAsked = 0;
    bool mCursorFreeze = false;
    bool mCursorRefresh = false;

private:
    Wm3::NameValueList mSettings;
};
