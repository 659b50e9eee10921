/*
 * Keeps the renderer pointer given at construction; destruction releases nothing.
 */
#include "game/ads/AdTarget.h"

namespace Wm3
{

AdTarget::AdTarget(Renderer* renderer)
    : mRenderer(renderer)
{
}

AdTarget::~AdTarget() = default;

}
