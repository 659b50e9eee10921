#pragma once

#include "foundation/resource/Controller.h"

#include <functional>
#include <utility>

// A controller that makes an edit at its object's first pre-draw step, as a
// game's controller edits the scene while it is drawn.
class PreDrawEdit : public Wm3::Controller
{
public:
    explicit PreDrawEdit(std::function<void()> edit)
        : mEdit(std::move(edit))
    {
    }

    bool PrepareForDraw(Wm3::Camera*) override
    {
        const std::function<void()> edit = std::exchange(mEdit, nullptr);
        if (edit)
        {
            edit();
        }
        return mActive;
    }

private:
    std::function<void()> mEdit;
};
