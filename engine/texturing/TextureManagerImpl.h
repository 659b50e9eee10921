#pragma once

#include "foundation/core/Array.h"
#include "foundation/core/HashTable.h"
#include "foundation/core/String.h"
#include "foundation/object/SmartPointer.h"
#include "scene/renderer/TextureManager.h"

#include <cstdint>

namespace Wm3
{

class AsyncRequest;
class BindingInfo;
class Image;
class ImageLoader;
class Renderer;
class TextureManagerStatistics;

// The renderer's texture manager: every texture bound to the renderer gets an
// entry, whose slot index is the id in the texture's binding. Update loads the
// pixels (through an image loader, at once or on the system's task queue, or
// through an asynchronous request for a dynamic definition), omitting top mipmap
// levels by the texture quality, and has the renderer create its texture from
// each finished image. Textures are loaded and uploaded only in Update.
//
// Used from the render thread only; it takes no lock. The concrete renderer owns
// the manager and hands itself over with SetRenderer before anything is bound.
class TextureManagerImpl : public TextureManager
{
public:
    // The texture quality (0 full size; q > 0 omits the entry q - 1 of a file
    // definition's list) and whether DDS files stay DXT-compressed.
    TextureManagerImpl(int textureQuality, bool keepCompressed);
    TextureManagerImpl(const TextureManagerImpl&) = delete;
    TextureManagerImpl& operator=(const TextureManagerImpl&) = delete;
    // Releases every texture still bound.
    ~TextureManagerImpl() override;

    // Remembers the renderer and makes the statistics node. Another renderer than
    // the one served so far first has that one release every texture bound here.
    virtual void SetRenderer(Renderer* renderer);
    // A null texture, or no renderer, is logged; a texture bound here already
    // changes nothing. The first texture bound under a name's hash is the one
    // FindTexture finds.
    void Bind(Texture* texture) override;
    void Release(Texture* texture) override;
    // Starts the loads of the entries without a renderer texture and, while the
    // renderer is available, uploads the finished images; then feeds the
    // statistics. A load that failed is not started again.
    virtual void Update(bool background);
    // True when every entry is uploaded or its load has failed.
    virtual bool AllLoaded() const;
    virtual bool IsUploaded(Texture* texture) const;
    // The renderer deletes every uploaded texture; the entries stay, so the next
    // Update loads and uploads them again.
    virtual void ReleaseAllResources();
    // The texture bound first under the name's hash, when its name is the name.
    virtual Texture* FindTexture(const String& name) const;
    // The first size bytes of an uploaded texture's renderer id; zeros otherwise.
    virtual void GetResource(Texture* texture, int size, void* buffer) const;
    // Settings for the loads started from now on; a maximum size of 0 is no limit.
    virtual void SetKeepCompressed(bool keepCompressed);
    virtual void SetMaximumSize(int maximumSize);
    // Starts the image load of the texture's definition at the texture quality,
    // on the system's task queue when background is set; null without a system
    // locator to read through.
    virtual SmartPointer<ImageLoader> StartImageLoad(Texture* texture, bool background);

    // One line per entry and the total memory.
    String GetReport() const;
    // The total memory to "texmem", the number of entries to "texquantity".
    void UpdateStatistics();

    int GetTextureQuality() const { return mTextureQuality; }
    int GetMaximumSize() const { return mMaximumSize; }
    bool GetKeepCompressed() const { return mKeepCompressed; }

private:
    struct Entry
    {
        // The texture's binding (owned by its list) and the texture it names.
        BindingInfo* mBinding = nullptr;
        Texture* mTexture = nullptr;
        // The hash the entry was entered in the name table under.
        std::uint32_t mNameHash = 0;
        // Tells the entry from one bound later in its slot.
        std::uint64_t mSerial = 0;
        // The renderer's texture; owned, null until uploaded.
        BindingInfo* mRendererTexture = nullptr;
        int mRecordSlot = 0;
        int mMipmapsOmitted = 0;
        // The size of the uploaded level 0.
        int mWidth = 0;
        int mHeight = 0;
        SmartPointer<ImageLoader> mLoader;
        SmartPointer<AsyncRequest> mRequest;
        // The bytes of every uploaded level.
        std::int64_t mMemory = 0;
    };

    // The texture's entry for this manager's renderer; null when it has none.
    Entry* FindEntry(Texture* texture) const;
    // Has the renderer create the entry's texture (from the image when given) and
    // records it with the image's sizes.
    void Upload(Entry* entry, Image* image, int mipmapsOmitted);
    void ReleaseRendererTexture(Entry* entry);
    // The slot's entry when it is still the one of that serial, else null.
    Entry* FindAgain(int slot, std::uint64_t serial) const;
    // Releases every entry's texture.
    void ReleaseEntries();
    std::int64_t GetTotalMemory() const;

    Renderer* mRenderer = nullptr;
    Array<Entry*> mEntries{0, 1};
    HashTable<std::uint32_t, Entry*> mNames{128};
    int mTextureQuality;
    int mMaximumSize = 0;
    bool mKeepCompressed;
    TextureManagerStatistics* mStatistics = nullptr;
    std::uint64_t mLastSerial = 0;
};

}
