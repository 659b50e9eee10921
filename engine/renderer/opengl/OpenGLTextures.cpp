#include "renderer/opengl/OpenGLRenderer.h"

#include "renderer/opengl/GLImports.h"

// Textures and texture units.

namespace Wm3
{

ResourceId& OpenGLRenderer::CreateTexture(ResourceId& id, Texture*, Image*, int)
{
    return id;
}

bool OpenGLRenderer::ReleaseTexture(ResourceId&, Texture*)
{
    return false;
}

void OpenGLRenderer::SetMaxAnisotropy(int) {}
void OpenGLRenderer::EnableTexture(int, int, Effect*) {}
void OpenGLRenderer::DisableTexture(int, int, Effect*) {}
void OpenGLRenderer::DisableLockableTexture(int, int, LockableEffect*) {}
void OpenGLRenderer::SetupTexGen(int, int, Effect*) {}
void OpenGLRenderer::DisableTexGen(int, int) {}

}
