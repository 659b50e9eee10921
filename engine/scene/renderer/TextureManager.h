#pragma once

namespace Wm3
{

class Texture;

// The renderer's texture manager as the scene graph uses it: effects bind their
// textures to a renderer through it (Texture::Bind), and it creates the renderer's
// texture when the texture is first needed. The concrete manager is owned by the
// concrete renderer.
class TextureManager
{
public:
    virtual ~TextureManager() = default;

    // Registers the texture with the manager's renderer; a texture already bound
    // there changes nothing.
    virtual void Bind(Texture* texture) = 0;
    // Drops the texture's record and the renderer's texture, and removes the
    // texture's binding to the manager's renderer; nothing for a texture not bound.
    virtual void Release(Texture* texture) = 0;
};

}
