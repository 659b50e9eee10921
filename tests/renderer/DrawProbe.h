#pragma once

#include "renderer/opengl/WglRenderer.h"

#include <functional>

// A renderer that lets a test look at its draw calls: it counts them and runs
// mDuringDraw with the geometry just before each, while the draw's state is set.
class DrawProbe : public Wm3::WglRenderer
{
public:
    using WglRenderer::WglRenderer;

    void DrawElements() override
    {
        ++mDraws;
        if (mDuringDraw)
        {
            mDuringDraw(mGeometry);
        }
        WglRenderer::DrawElements();
    }

    int mDraws = 0;
    std::function<void(Wm3::Geometry*)> mDuringDraw;
};
