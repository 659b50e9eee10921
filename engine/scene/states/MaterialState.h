/*
 * Declares the material state: four colours and a shininess, which StateRecord saves, loads and
 * compares in the order Fields lists them.
 */
#pragma once

#include "scene/states/StateRecord.h"

namespace Wm3
{

// The material colours that lighting combines with the lights' colours.
class MaterialState : public StateRecord<MaterialState, GlobalState::MATERIAL>
{
    WM3_DECLARE_RTTI;
    WM3_DECLARE_FACTORY;

public:
    // The record's fields, in order.
    static constexpr auto Fields()
    {
        // Record order is emissive, ambient, diffuse and specular at 16 bytes each, then shininess
        // at 4, so 4 × 16 + 4 = 68 bytes after the SceneObject part.
        return std::make_tuple(&MaterialState::mEmissive, &MaterialState::mAmbient, &MaterialState::mDiffuse,
            &MaterialState::mSpecular, &MaterialState::mShininess);
    }

    ColorRGBA mEmissive = ColorRGBA(0.0f, 0.0f, 0.0f, 1.0f);
    ColorRGBA mAmbient = ColorRGBA(0.2f, 0.2f, 0.2f, 1.0f);
    ColorRGBA mDiffuse = ColorRGBA(0.8f, 0.8f, 0.8f, 1.0f);
    ColorRGBA mSpecular = ColorRGBA(0.0f, 0.0f, 0.0f, 1.0f);
    float mShininess = 1.0f;
};

}

WM3_REGISTER_CLASS(Wm3::MaterialState);
WM3_REGISTER_DEFAULT_STATE(Wm3::MaterialState);
