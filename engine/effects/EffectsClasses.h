#pragma once

// Every registered class of the effects: including this list registers each class
// from the including file, as the converter does for the whole engine.

#include "effects/animation/SkinningData.h"
#include "effects/decal/DecalLMeshController.h"
#include "effects/decal/DecalMeshController.h"
#include "effects/lod/LodController.h"
#include "effects/planar/PlanarReflectionEffect.h"
#include "effects/planar/PlanarShadowEffect.h"
#include "effects/shaders/SkinningShader.h"
#include "effects/shaders/VertexBlendingShader.h"
#include "effects/shadow/DepthTexture.h"
#include "effects/shadow/LShadowMeshController.h"
#include "effects/shadow/ShadowMapEffect.h"
#include "effects/texture/AlphaSpotEffect.h"
#include "effects/texture/BumpMapEffect.h"
#include "effects/texture/DarkMapEffect.h"
#include "effects/texture/EnvironmentMapEffect.h"
#include "effects/texture/GlossMapEffect.h"
#include "effects/texture/LightMapEffect.h"
#include "effects/texture/PointSpriteEffect.h"
#include "effects/texture/ProjectedTextureEffect.h"
#include "effects/texture/TextureEffect.h"
#include "effects/texture/VertexColorEffect.h"
