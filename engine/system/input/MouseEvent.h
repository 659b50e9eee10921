#pragma once

#include "system/input/Event.h"

namespace Wm3
{

// The pointer's position in the window's client area, as fractions of its width
// and height (0 at the left and top edge).
class MouseEvent : public Event
{
    WM3_DECLARE_RTTI;
    WM3_DECLARE_FACTORY;

public:
    // At (0, 0), without source.
    MouseEvent();

    void SetPosition(float x, float y);
    float GetX() const { return mX; }
    float GetY() const { return mY; }

    // The position of another mouse event.
    void CopyFrom(const RttiObject& other) override;

private:
    float mX = 0.0f;
    float mY = 0.0f;
};
WM3_REGISTER_CLASS(MouseEvent);

}
