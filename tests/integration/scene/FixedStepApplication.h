#pragma once

#include "foundation/application/Application.h"
#include "foundation/core/NameValueList.h"

namespace Wm3
{
class Renderer;
}

namespace WholeScene
{

// An engine application that runs a fixed number of frames, one per idle step of
// the run loop, at a fixed step of 0.02 s whatever time the loop measured, and
// quits after the last. It shows no ads and loads images with the engine's loader.
class FixedStepApplication : public Wm3::Application
{
public:
    static constexpr double STEP = 0.02;

    explicit FixedStepApplication(int frames);

    double GetTime() override { return mFrame * STEP; }
    void HandleEvent(Wm3::Event*) override {}
    const Wm3::NameValueList& GetSettings() override { return mSettings; }
    void SetIncludedFileName(const Wm3::String&) override {}
    Wm3::ImageLoader* CreateImageLoader(Wm3::FileLocator*, Wm3::ImageDefinition*, int, int, bool) override
    {
        return nullptr;
    }
    void FilterText(std::u16string&) override {}
    bool UseImageLoader() const override { return false; }
    bool GetCursorFreezeFlag() const override { return false; }
    bool GetCursorRefreshFlag() const override { return false; }
    TiXmlElement* GetOptionsElement() override { return nullptr; }

    // Frame n (from 1) at time n x STEP on the system's renderer, then the back
    // buffer shown; after the last the system quits.
    void Update(double) override;

    int GetFrameCount() const { return mFrame; }

protected:
    // Updates and draws the frame into the back buffer.
    virtual void Frame(Wm3::Renderer& renderer, int frame, double time) = 0;

private:
    Wm3::NameValueList mSettings;
    int mFrames;
    int mFrame = 0;
};

}
