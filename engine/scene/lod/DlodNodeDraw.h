#pragma once

#include "scene/lod/DlodNode.h"

namespace Wm3
{

// A level-of-detail node that chooses while it is drawn, with the renderer's
// camera: the distance from the world centre to the camera, less the world bound's
// radius times the world scale, plus the offset, and no less than 0 (no zoom
// factor). The geometric update updates every child and chooses nothing.
//
// Record: the DlodNode part.
class DlodNodeDraw : public DlodNode
{
    WM3_DECLARE_RTTI;
    WM3_DECLARE_FACTORY;

public:
    explicit DlodNodeDraw(int maxQuantity = 1, int growBy = 1);

    // Without a camera nothing changes.
    void SelectLevelOfDetailForDraw(Camera* camera);

    // Node's update only.
    void UpdateWorldData(double time) override;
    // The choice with the renderer's camera, then the active child; nothing
    // without a camera.
    void Draw(Renderer* renderer, int flag) override;
};

}

WM3_REGISTER_CLASS(Wm3::DlodNodeDraw);
