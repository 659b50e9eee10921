#pragma once

namespace Wm3
{

class Texture;

// The renderer's texture manager as the scene graph uses it: effects bind their
// textures to a renderer through it, and it creates the renderer's texture when
// the texture is first needed. The concrete manager is owned by the concrete
// renderer.
class TextureManager
{
public:
    virtual ~TextureManager() = default;

    // Registers the texture with the manager's renderer; a texture already bound
    // there changes nothing.
    virtual void Bind(Texture* texture) = 0;
};

}
