/*
 * Implements Application for tests: it returns a clock value the test sets, keeps every event it
 * is handed, records included file names and counts reads of its settings, and answers the
 * remaining hooks with null, false or no action.
 */
#pragma once

#include "foundation/core/NameValueList.h"
#include "foundation/core/String.h"
#include "foundation/object/SmartPointer.h"
#include "foundation/application/Application.h"
#include "system/input/KeyEvent.h"

#include <cstdio>

#include <string>
#include <vector>

// An application object that records what the engine tells it, keeping a
// reference to each event, at a time the test sets.
class RecordingApplication : public Wm3::Application
{
public:
    // Name and value are appended as two consecutive entries of one flat list, so each call must
    // pass both.
    void SetSetting(const char* name, const char* value)
    {
        mSettings.GetEntries().Append(name);
        mSettings.GetEntries().Append(value);
    }

    double GetTime() override { return mTime; }
    void HandleEvent(Wm3::Event* event) override { mEvents.emplace_back(event); }
    // Each call is counted, which the include tests use to see how many attributes were checked.
    const Wm3::NameValueList& GetSettings() override
    {
        ++mSettingsAsked;
        return mSettings;
    }
    // Names are kept in the order the loader reports them.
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

    // The events received, as text: "mouse x y" or "key device key character
    // down|up".
    std::vector<std::string> EventTexts() const
    {
        std::vector<std::string> texts;
        for (const auto& event : mEvents)
        {
            // Events that are neither key nor mouse events stay "other".
            char text[96] = "other";
            if (const auto* key = Wm3::DynamicCast<Wm3::KeyEvent>(event.Get()))
            {
                std::snprintf(text, sizeof(text), "key %d %d %d %s", key->GetDevice(), key->GetKey(),
                    int(key->GetCharacter()), key->IsPressed() ? "down" : "up");
            }
            else if (const auto* mouse = Wm3::DynamicCast<Wm3::MouseEvent>(event.Get()))
            {
                std::snprintf(text, sizeof(text), "mouse %g %g", mouse->GetX(), mouse->GetY());
            }
            texts.emplace_back(text);
        }
        return texts;
    }

    double mTime = 0.0;
    // Smart pointers keep every event alive after HandleEvent returns, so EventTexts can read them
    // later.
    std::vector<Wm3::SmartPointer<Wm3::Event>> mEvents;
    std::vector<std::string> mIncludedFiles;
    int mSettingsAsked = 0;
    bool mCursorFreeze = false;
    bool mCursorRefresh = false;

private:
    Wm3::NameValueList mSettings;
};
