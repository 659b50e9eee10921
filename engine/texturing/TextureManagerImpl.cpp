/*
 * Keeps a slot table with one entry for each texture bound to the current renderer, and moves each
 * entry from binding through loading to a renderer texture. Bind puts an entry in the first free
 * slot and stamps it with a serial. Update starts loads and finds entries again by slot and
 * serial, because a start can release textures; it then uploads finished images while the renderer
 * is available. Release and ReleaseRendererTexture detach state from the entry before handing
 * anything to the renderer, because those releases can come back into the manager. A name-hash
 * table serves FindTexture, and each Update ends by sampling memory and count into the statistics
 * node.
 */
#include "texturing/TextureManagerImpl.h"

#include "foundation/resource/BindingInfo.h"
#include "foundation/threads/AsyncRequest.h"
#include "foundation/logging/LogChannel.h"
#include "foundation/application/System.h"
#include "imaging/DynamicImageDefinition.h"
#include "imaging/FileImageDefinition.h"
#include "imaging/Image.h"
#include "imaging/ImageLoader.h"
#include "imaging/StaticImageDefinition.h"
#include "imaging/Texture.h"
#include "texturing/TextureLog.h"
#include "texturing/TextureManagerStatistics.h"
#include "scene/renderer/Renderer.h"

#include <algorithm>
#include <cinttypes>
#include <cstdio>
#include <cstring>
#include <memory>
#include <utility>

namespace Wm3
{

namespace
{

// The request's source for a dynamic definition: the definition makes the image.
class DynamicImageSource : public AsyncSource
{
public:
    // The smart pointer keeps the definition referenced for as long as the request holds its
    // source.
    explicit DynamicImageSource(DynamicImageDefinition* definition) : mDefinition(definition) {}

    SmartPointer<Object> Produce() override { return mDefinition->CreateImage(); }
    bool IsDeferred() override { return mDefinition->IsDeferred(); }

private:
    SmartPointer<DynamicImageDefinition> mDefinition;
};

// A side shifted by the mipmap levels a report names; a count no side has is
// taken at the nearest end.
int ShiftedSide(int side, int levels)
{
    // Example: side 512 with 3 levels gives 64; 40 levels clamps to 31, and -1 clamps to 0, which
    // leaves the side unchanged.
    return side >> std::clamp(levels, 0, 31);
}

}

TextureManagerImpl::TextureManagerImpl(int textureQuality, bool keepCompressed)
    : mTextureQuality(textureQuality), mKeepCompressed(keepCompressed)
{
}

TextureManagerImpl::~TextureManagerImpl()
{
    // The entries are released while mRenderer is still set, because Release finds bindings by
    // that renderer; the statistics go afterwards.
    ReleaseEntries();
    delete mStatistics;
}

void TextureManagerImpl::SetRenderer(Renderer* renderer)
{
    if (renderer != mRenderer)
    {
        // The entries and the textures' bindings are the old renderer's: its
        // textures go through it before the manager serves another.
        ReleaseEntries();
        mRenderer = renderer;
    }
    // The statistics node is rebuilt on every call, even when the renderer is the same one.
    delete mStatistics;
    mStatistics = new TextureManagerStatistics(*this);
}

void TextureManagerImpl::ReleaseEntries()
{
    // Release nulls the slot but leaves the array's quantity unchanged, so the bound holds; slots
    // emptied by chained releases are skipped by the null check.
    for (int i = 0; i < mEntries.GetQuantity(); ++i)
    {
        if (mEntries[i])
        {
            Release(mEntries[i]->mTexture);
        }
    }
}

TextureManagerImpl::Entry* TextureManagerImpl::FindEntry(Texture* texture) const
{
    // Only the binding made for this manager's renderer counts; bindings for other renderers are
    // ignored.
    const BindingInfo* binding = texture ? texture->GetBindings().Find(mRenderer) : nullptr;
    if (!binding)
    {
        return nullptr;
    }
    std::int32_t slot = -1;
    binding->GetId().Get(4, &slot);
    // The id is trusted only when it points inside the table, at a live entry that names this very
    // texture.
    if (slot < 0 || slot >= mEntries.GetQuantity() || !mEntries[slot] || mEntries[slot]->mTexture != texture)
    {
        return nullptr;
    }
    return mEntries[slot];
}

void TextureManagerImpl::Bind(Texture* texture)
{
    if (!texture)
    {
        LogError("TextureManagerImpl::Bind() pTexture == NULL");
        return;
    }
    // A binding names its renderer: without one there is nothing to bind to.
    if (!mRenderer)
    {
        LogError("TextureManagerImpl::Bind() no renderer");
        return;
    }
    if (texture->GetBindings().Find(mRenderer))
    {
        return;
    }
    std::int32_t slot = 0;
    // The first empty slot is reused. Example: [A, null, C] gives slot 1; a table with no gaps
    // gives the quantity, and the entry is appended.
    while (slot < mEntries.GetQuantity() && mEntries[slot])
    {
        ++slot;
    }
    // The binding stores the slot as its 4-byte id, which FindEntry and Release read back.
    BindingInfo* binding = new BindingInfo(mRenderer, texture, 4, &slot);
    texture->GetBindings().Add(binding);
    Entry* entry = new Entry;
    entry->mBinding = binding;
    entry->mTexture = texture;
    // Serials start at 1 and only grow, so a later entry in the same slot never matches an earlier
    // one's serial.
    entry->mSerial = ++mLastSerial;
    // The hash is kept so that Release can find the table row even after the texture is renamed.
    entry->mNameHash = texture->GetName().ComputeHash();
    if (slot == mEntries.GetQuantity())
    {
        mEntries.Append(entry);
    }
    else
    {
        mEntries[slot] = entry;
    }
    mNames.Insert(entry->mNameHash, entry);
}

void TextureManagerImpl::Release(Texture* texture)
{
    Entry* entry = FindEntry(texture);
    if (!entry)
    {
        return;
    }
    // The slot is read before the binding leaves the texture's list, which owns it.
    std::int32_t slot = 0;
    entry->mBinding->GetId().Get(4, &slot);
    texture->GetBindings().Remove(mRenderer);
    mNames.Remove(texture->GetName().ComputeHash());
    // A texture renamed since it was bound must not leave its entry in the table.
    Entry** named = mNames.Find(entry->mNameHash);
    if (named && *named == entry)
    {
        mNames.Remove(entry->mNameHash);
    }
    // The entry leaves the table before anything is released: the releases may
    // free textures, whose ends come back here.
    mEntries[slot] = nullptr;
    // The unique_ptr deletes the entry only when Release returns, after ReleaseRendererTexture has
    // finished using it.
    const std::unique_ptr<Entry> released(entry);
    ReleaseRendererTexture(entry);
}

void TextureManagerImpl::ReleaseRendererTexture(Entry* entry)
{
    // Taken from the entry first: the renderer's release may free the texture (a
    // render target held it last), whose end releases the entry.
    const std::unique_ptr<BindingInfo> record(std::exchange(entry->mRendererTexture, nullptr));
    if (record)
    {
        ResourceId id = record->GetId();
        // The id is copied out of the record, which is deleted at the end of this scope, after the
        // renderer call.
        mRenderer->ReleaseTexture(id, entry->mTexture);
    }
}

TextureManagerImpl::Entry* TextureManagerImpl::FindAgain(int slot, std::uint64_t serial) const
{
    Entry* entry = mEntries[slot];
    // Example: slot 3 held serial 7, was released and rebound as serial 9; asking for (3, 7) gives
    // null.
    return entry && entry->mSerial == serial ? entry : nullptr;
}

SmartPointer<ImageLoader> TextureManagerImpl::StartImageLoad(Texture* texture, bool background)
{
    TextureLog().Debug("loading image of texture '%s'", texture->GetName().GetText());
    SceneObject* definition = texture->GetImageDefinition();
    int mipmapsToOmit = 0;
    const FileImageDefinition* file = DynamicCast<FileImageDefinition>(definition);
    // Only file definitions carry a list of mipmaps to omit; other definitions, and quality 0,
    // load at full size.
    const int count = file ? file->GetMipmapsToOmit().GetQuantity() : 0;
    if (mTextureQuality != 0 && count > 0)
    {
        if (count < mTextureQuality)
        {
            LogError("texture '%s': number of mipmaps to omit not specified for texture quality %i",
                texture->GetName().GetText(), mTextureQuality);
        }
        // Example: quality 2 with the list {0, 1, 2} reads index 1, so 1 level is omitted. Quality
        // 5 with 3 entries logs the error and reads index 2, the last entry.
        mipmapsToOmit = file->GetMipmapsToOmit()[std::clamp(mTextureQuality - 1, 0, count - 1)];
    }
    System* system = System::GetSingleton();
    FileLocator* locator = system ? system->GetFileLocator() : nullptr;
    SmartPointer<ImageLoader> loader;
    if (!locator)
    {
        TextureLog().Error("TextureManagerImpl::StartImageLoad: no file locator for texture '%s'",
            texture->GetName().GetText());
        return loader;
    }
    // mMaximumSize and mKeepCompressed are read here, so changing them affects only loads started
    // afterwards.
    ImageLoader::Create(loader, locator, definition, mipmapsToOmit, mMaximumSize, mKeepCompressed,
        background ? system->GetTaskQueue() : nullptr, true);
    return loader;
}

void TextureManagerImpl::Upload(Entry* entry, Image* image, int mipmapsOmitted)
{
    entry->mMipmapsOmitted = mipmapsOmitted;
    // The depth map size is consulted only when there is no image; an image always decides the
    // size.
    const int depthMapSize = image ? 0 : entry->mTexture->GetDepthMapSize();
    if (image)
    {
        // The sizes are those of the loaded level 0, after any omitted mipmaps were dropped by the
        // loader.
        entry->mWidth = image->GetWidth(0);
        entry->mHeight = image->GetHeight(0);
        // Whole 4 x 4 blocks for the compressed formats, whatever the sides.
        entry->mMemory = 0;
        for (int level = 0; level < image->GetLevelQuantity(); ++level)
        {
            entry->mMemory += image->GetLevelByteCount(level);
        }
    }
    else if (depthMapSize > 0)
    {
        entry->mWidth = depthMapSize;
        entry->mHeight = depthMapSize;
    }
    else
    {
        // With neither an image nor a depth map, the texture's target sizes are used, as for a
        // render target.
        entry->mWidth = entry->mTexture->mTargetWidth;
        entry->mHeight = entry->mTexture->mTargetHeight;
    }
    ResourceId id;
    if (depthMapSize > 0)
    {
        mRenderer->CreateDepthTexture(id, entry->mTexture);
    }
    else
    {
        mRenderer->CreateTexture(id, entry->mTexture, image, 0);
    }
    // The record owns the renderer's id until ReleaseRendererTexture takes it back.
    entry->mRendererTexture = new BindingInfo(mRenderer, entry->mTexture, id);
}

void TextureManagerImpl::Update(bool background)
{
    if (!mRenderer)
    {
        return;
    }
    // Starting a load may run the application's code (its image loaders, a
    // dynamic definition's image), which may release textures: the entry is found
    // again after each start.
    for (int i = 0; i < mEntries.GetQuantity(); ++i)
    {
        Entry* entry = mEntries[i];
        // Entries that are already uploaded are passed over; only those without a renderer texture
        // load.
        if (!entry || entry->mRendererTexture)
        {
            continue;
        }
        const std::uint64_t serial = entry->mSerial;
        // The smart pointer keeps the definition referenced while loads start, even if the texture
        // is released meanwhile.
        const SmartPointer<SceneObject> definition = entry->mTexture->GetImageDefinition();
        if (!entry->mLoader)
        {
            // An entry without a definition gets its renderer texture created right here, whether
            // or not the renderer is available.
            if (!definition)
            {
                Upload(entry, nullptr, 0);
                continue;
            }
            // Only static definitions go through an image loader; dynamic ones go to the request
            // below.
            if (definition->IsDerivedFrom(StaticImageDefinition::ClassType()))
            {
                SmartPointer<ImageLoader> loader = StartImageLoad(entry->mTexture, background);
                entry = FindAgain(i, serial);
                if (!entry)
                {
                    continue;
                }
                entry->mLoader = loader;
            }
        }
        DynamicImageDefinition* dynamic = DynamicCast<DynamicImageDefinition>(definition.Get());
        // A new request starts only when none is pending for the entry.
        if (!entry->mRequest && dynamic)
        {
            SmartPointer<AsyncRequest> request =
                AsyncRequest::Start(SmartPointer<AsyncSource>(new DynamicImageSource(dynamic)));
            if ((entry = FindAgain(i, serial)))
            {
                entry->mRequest = request;
            }
        }
    }
    // While the renderer is unavailable, finished loads keep their loader or request and wait for
    // a later Update.
    if (mRenderer->IsAvailable())
    {
        for (int i = 0; i < mEntries.GetQuantity(); ++i)
        {
            Entry* entry = mEntries[i];
            if (!entry)
            {
                continue;
            }
            if (entry->mLoader)
            {
                // No image yet, whether still loading or failed, keeps the loader for the next
                // look.
                SmartPointer<Image> image = entry->mLoader->GetImage();
                if (!image)
                {
                    continue;
                }
                // The loader is dropped whether or not its image had data for level 0.
                if (!entry->mRendererTexture && image->GetData(0))
                {
                    Upload(entry, image, entry->mLoader->GetMipmapsToOmit());
                }
                entry->mLoader = nullptr;
            }
            else if (entry->mRequest && entry->mRequest->IsDone())
            {
                // A request that made no image is dropped; the next update asks again.
                SmartPointer<Image> image = DynamicCast<Image>(entry->mRequest->GetResult().Get());
                if (image && !entry->mRendererTexture)
                {
                    Upload(entry, image, 0);
                }
                entry->mRequest = nullptr;
            }
        }
    }
    for (int i = 0; i < mEntries.GetQuantity(); ++i)
    {
        if (mEntries[i] && mEntries[i]->mRendererTexture)
        {
            // The report's bias starts from mRecordSlot, so uploaded entries count only their
            // omitted mipmaps.
            mEntries[i]->mRecordSlot = 0;
        }
    }
    UpdateStatistics();
}

bool TextureManagerImpl::AllLoaded() const
{
    for (int i = 0; i < mEntries.GetQuantity(); ++i)
    {
        const Entry* entry = mEntries[i];
        if (!entry)
        {
            continue;
        }
        // An entry waiting on a request, or one whose finished image is not yet uploaded, counts
        // as not loaded.
        const bool failed = entry->mLoader && entry->mLoader->HasFailed();
        const bool uploaded = !entry->mLoader && entry->mRendererTexture;
        if (!failed && !uploaded)
        {
            return false;
        }
    }
    return true;
}

bool TextureManagerImpl::IsUploaded(Texture* texture) const
{
    const Entry* entry = FindEntry(texture);
    return entry && entry->mRendererTexture;
}

void TextureManagerImpl::ReleaseAllResources()
{
    // A release may end the entry's texture and with it the entry, or others:
    // each slot is read when its turn comes.
    for (int i = 0; i < mEntries.GetQuantity(); ++i)
    {
        if (mEntries[i])
        {
            ReleaseRendererTexture(mEntries[i]);
        }
    }
}

Texture* TextureManagerImpl::FindTexture(const String& name) const
{
    Entry* const* entry = mNames.Find(name.ComputeHash());
    // The table holds one entry per hash, and the name comparison rejects another texture that
    // shares the hash.
    return entry && (*entry)->mTexture->GetName() == name ? (*entry)->mTexture : nullptr;
}

void TextureManagerImpl::GetResource(Texture* texture, int size, void* buffer) const
{
    if (size <= 0)
    {
        return;
    }
    // The buffer is zeroed first, so bytes past the id are zero, and every byte is zero when the
    // texture is not uploaded.
    std::memset(buffer, 0, static_cast<std::size_t>(size));
    const Entry* entry = FindEntry(texture);
    if (entry && entry->mRendererTexture)
    {
        // At most ResourceId::SIZE bytes are copied, whatever size asks for.
        entry->mRendererTexture->GetId().Get(std::min(size, ResourceId::SIZE), buffer);
    }
}

void TextureManagerImpl::SetKeepCompressed(bool keepCompressed)
{
    mKeepCompressed = keepCompressed;
}

void TextureManagerImpl::SetMaximumSize(int maximumSize)
{
    mMaximumSize = maximumSize;
}

std::int64_t TextureManagerImpl::GetTotalMemory() const
{
    std::int64_t total = 0;
    for (int i = 0; i < mEntries.GetQuantity(); ++i)
    {
        if (mEntries[i])
        {
            total += mEntries[i]->mMemory;
        }
    }
    return total;
}

String TextureManagerImpl::GetReport() const
{
    String report;
    // snprintf cuts a line at 512 bytes, so very long names truncate that row.
    char line[512];
    for (int i = 0; i < mEntries.GetQuantity(); ++i)
    {
        const Entry* entry = mEntries[i];
        if (!entry)
        {
            continue;
        }
        const char* status = "";
        if (entry->mLoader)
        {
            status = entry->mLoader->HasFailed() ? "(loading failed)"
                : entry->mLoader->IsDone()       ? "(loading finished)"
                                                 : "(still loading)";
        }
        // Example: width 1024 with bias 2 is reported as w=256.
        const int bias = entry->mRecordSlot + entry->mMipmapsOmitted;
        std::snprintf(line, sizeof(line), "%25s mmbias=%i w=%i h=%i mem=%8" PRId64 " %s\n",
            entry->mTexture->GetName().GetText(), bias, ShiftedSide(entry->mWidth, bias),
            ShiftedSide(entry->mHeight, bias), entry->mMemory, status);
        report += String(line);
    }
    // The total line carries no trailing newline.
    std::snprintf(line, sizeof(line), "Total texture memory used %" PRId64, GetTotalMemory());
    report += String(line);
    return report;
}

void TextureManagerImpl::UpdateStatistics()
{
    int quantity = 0;
    for (int i = 0; i < mEntries.GetQuantity(); ++i)
    {
        // This counts occupied slots, not the array's quantity, because released slots stay as
        // nulls.
        quantity += mEntries[i] ? 1 : 0;
    }
    // The statistics node is null until SetRenderer has run, and then no sample is taken.
    if (mStatistics)
    {
        mStatistics->AddSamples(static_cast<double>(GetTotalMemory()), quantity);
    }
}

}
