/*
 * Checks TextureManagerImpl against a RecordingRenderer that records each call made on it. The
 * fixture sets up a file locator over a temporary folder, a stub system initialised with that
 * locator and with SteppingApplication, and a renderer and manager pointed at each other. Binding
 * a texture to the renderer gives it a slot in the manager. Update loads images and creates
 * renderer textures, Release and ReleaseAllResources give them back, and the report lists each
 * texture with the total memory. Several tests let application code drop or bind textures while a
 * load starts or a resource is released, and check that the update or reset still covers the
 * remaining slots.
 */
#include "texturing/TextureManagerImpl.h"

#include "RecordingRenderer.h"
#include "foundation/object/Main.h"
#include "foundation/application/Application.h"
#include "foundation/application/CommandLine.h"
#include "foundation/core/NameValueList.h"
#include "foundation/resource/Controller.h"
#include "imaging/DynamicImageDefinition.h"
#include "imaging/FileImageDefinition.h"
#include "imaging/Image.h"
#include "imaging/ImageLoader.h"
#include "imaging/Texture.h"
#include "support/LogCapture.h"
#include "support/StubSystem.h"
#include "support/TestData.h"
#include "system/FileLocator.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <span>
#include <string>
#include <utility>
#include <vector>

using namespace Wm3;
using SceneTest::Call;
using SceneTest::Only;
using SceneTest::RecordingRenderer;

namespace
{

// Mipforge's DDS of a 150 x 103 image: DXT1, 8 levels, most sides not multiples of 4.
const char* const VideoDds = "dds/mipforge/go/video-001.dds";
// Its levels in whole 4 x 4 blocks, and expanded to RGB.
constexpr std::int64_t VideoBlockBytes = 7904 + 1976 + 560 + 120 + 48 + 8 + 8 + 8;
// Both sums cover the 8 levels, each side halved and rounded down from 150x103 to 1x1. In DXT1 a
// 4x4 block takes 8 bytes and partial blocks count as whole, so the top level is 38 by 26 blocks:
// 38*26*8 = 7904. The totals come to 10632 and 3*20485 = 61455.
constexpr std::int64_t VideoRgbBytes = 3 * (150 * 103 + 75 * 51 + 37 * 25 + 18 * 12 + 9 * 6 + 4 * 3 + 2 * 1 + 1);

// A dynamic definition whose image is a 4 x 2 RGB image, or none. Given a step,
// it runs the step first as its first image is asked for: the application's
// code that runs as a load starts.
class MadeImage : public DynamicImageDefinition
{
public:
    explicit MadeImage(bool makes, std::function<void()> step = {}) : mMakes(makes), mStep(std::move(step)) {}
    SmartPointer<Image> CreateImage() override
    {
        // Counts every request, including those that return no image;
        // DynamicDefinitionsAreRequested reads this count.
        ++mRequests;
        // std::exchange empties mStep before the step runs, so the step runs at most once, even if
        // it leads back here.
        if (const std::function<void()> step = std::exchange(mStep, nullptr))
        {
            step();
        }
        if (!mMakes)
        {
            return nullptr;
        }
        SmartPointer<Image> image(new Image(Image::RGB888, 4, 2, 1, "made", false));
        // 4 x 2 pixels at 3 bytes each is 24 bytes; the pixel contents are not filled in.
        image->SetData(0, static_cast<unsigned char*>(Allocate(24)));
        return image;
    }

    // Whether CreateImage returns an image or null.
    bool mMakes;
    int mRequests = 0;

private:
    std::function<void()> mStep;
};

// The calls of one name made on the object.
std::vector<Call> CallsOn(std::span<const Call> calls, const char* name, const void* object)
{
    std::vector<Call> on;
    // Only keeps the calls of one name; this loop narrows them further to a single object.
    for (const Call& call : Only(calls, name))
    {
        if (call.object == object)
        {
            on.push_back(call);
        }
    }
    return on;
}

// An application that, given a step, runs it when the engine next asks it for
// an image loader, and leaves the load to the engine's own loader.
class SteppingApplication : public Application
{
public:
    double GetTime() override { return 0.0; }
    void HandleEvent(Event*) override {}
    const NameValueList& GetSettings() override { return mSettings; }
    void SetIncludedFileName(const String&) override {}
    ImageLoader* CreateImageLoader(FileLocator*, ImageDefinition*, int, int, bool) override
    {
        // As in MadeImage, the step is taken out before it runs, so later loader requests run
        // nothing.
        if (const std::function<void()> step = std::exchange(mStep, nullptr))
        {
            step();
        }
        return nullptr;
    }
    void FilterText(std::u16string&) override {}
    // True only while a step is stored, so once the step has run the application no longer offers
    // to supply a loader.
    bool UseImageLoader() const override { return static_cast<bool>(mStep); }
    bool GetCursorFreezeFlag() const override { return false; }
    bool GetCursorRefreshFlag() const override { return false; }
    TiXmlElement* GetOptionsElement() override { return nullptr; }

    std::function<void()> mStep;

private:
    NameValueList mSettings;
};

// Holds a texture: attached to another texture, it ends the one it holds when
// that texture ends.
class HoldingController : public Controller
{
public:
    explicit HoldingController(Texture* held)
        : mHeld(held)
    {
    }

private:
    // A strong reference, so the held texture stays alive for as long as this controller does.
    SmartPointer<Texture> mHeld;
};

// A renderer and its manager over a search path of one temporary folder.
class TextureManagerImplTest : public testing::Test
{
protected:
    TextureManagerImplTest()
        : mLocator(new FileLocator)
    {
        Main::Initialize();
        // The folder is added with a trailing slash, and Put copies files into it, so a texture
        // named by a bare file name is found there.
        mLocator->AddSearchPath((mDirectory.Path().string() + "/").c_str(), false, true);
        CommandLine commandLine("test -installation AAECAwQFBgcICQoLDA0ODw==");
        // The system gets the locator and the stepping application. Without a locator no load
        // starts, as NoLoadWithoutTheSystemsLocator shows.
        EXPECT_TRUE(mSystem.Initialize(mLocator, &commandLine, nullptr, nullptr, &mApplication));
        mRenderer.SetTextureManager(&mManager);
        // The link goes both ways: the renderer hands bindings to the manager, and the manager
        // creates and releases textures on the renderer.
        mManager.SetRenderer(&mRenderer);
    }

    // mManager is declared after mRenderer and so is destroyed first; unhooking it here keeps the
    // renderer from reaching it afterwards.
    ~TextureManagerImplTest() override { mRenderer.SetTextureManager(nullptr); }

    void Put(const std::string& name, const char* data)
    {
        // copy_file with default options fails when the target already exists, so each name can be
        // put only once per test.
        std::filesystem::copy_file(TestSupport::DataPath(data), mDirectory.Path() / name);
    }

    // The omit list holds, per texture quality, a count of top levels to leave out. The texture
    // carries the file name, which FindTexture and the report use.
    SmartPointer<Texture> FileTexture(const char* name, std::vector<int> omit = {})
    {
        SmartPointer<FileImageDefinition> definition(new FileImageDefinition(String(name), String()));
        for (int levels : omit)
        {
            definition->GetMipmapsToOmit().Append(levels);
        }
        SmartPointer<Texture> texture(new Texture(definition));
        texture->SetName(String(name));
        return texture;
    }

    // A texture whose load runs the step as it starts: video.dds, whose load asks
    // the application for an image loader, or a dynamic definition's image.
    SmartPointer<Texture> SteppingTexture(bool dynamic, std::function<void()> step)
    {
        if (dynamic)
        {
            return SmartPointer<Texture>(new Texture(SmartPointer<MadeImage>(new MadeImage(true, std::move(step)))));
        }
        mApplication.mStep = std::move(step);
        // It is the file load of video.dds that asks the application for a loader, so the test
        // must Put that file first.
        return FileTexture("video.dds");
    }

    std::vector<Call> Calls(const char* name) const { return SceneTest::Only(mRenderer.GetCalls(), name); }

    bool Logged(const std::string& text) const
    {
        // Substring search over every captured message.
        const std::vector<std::string> messages = mLog.Messages();
        return std::any_of(messages.begin(), messages.end(),
            [&text](const std::string& message) { return message.find(text) != std::string::npos; });
    }

    std::string Report() const { return mManager.GetReport().GetText(); }

    TestSupport::LogCapture mLog;
    TestSupport::TempDir mDirectory;
    SmartPointer<FileLocator> mLocator;
    SteppingApplication mApplication;
    TestSupport::StubSystem mSystem;
    RecordingRenderer mRenderer;
    // Quality 0 is the first constructor argument, as the per-case managers in
    // MaximumSizeAndQualityLeaveOutTopLevels show.
    TextureManagerImpl mManager{0, true};
};

TEST_F(TextureManagerImplTest, UploadsDdsKeptCompressedOrExpanded)
{
    Put("video.dds", VideoDds);
    struct Case
    {
        bool keepCompressed;
        int format;
        std::int64_t memory;
    };
    // Kept compressed, the levels upload as DXT1 blocks; expanded, they upload as RGB888 at 3
    // bytes a pixel.
    for (const Case c : {Case{true, Image::DXT1, VideoBlockBytes}, Case{false, Image::RGB888, VideoRgbBytes}})
    {
        SCOPED_TRACE(c.keepCompressed);
        mRenderer.ClearCalls();
        mManager.SetKeepCompressed(c.keepCompressed);
        SmartPointer<Texture> texture = FileTexture("video.dds");
        texture->Bind(&mRenderer);
        EXPECT_FALSE(mManager.IsUploaded(texture));
        EXPECT_FALSE(mManager.AllLoaded());

        // A single update both loads the file and creates the renderer texture.
        mManager.Update(false);
        const std::vector<Call> created = Calls("CreateTexture");
        ASSERT_EQ(created.size(), 1u);
        EXPECT_EQ(created[0], (Call{"CreateTexture", {0, c.format}, {}, texture.Get()})) << "no levels skipped";
        EXPECT_TRUE(mManager.IsUploaded(texture));
        EXPECT_TRUE(mManager.AllLoaded());
        const std::string memory = std::to_string(c.memory);
        // The memory column is padded to 8 characters; both sums have 5 digits, so 3 spaces come
        // before them.
        EXPECT_NE(Report().find("video.dds mmbias=0 w=150 h=103 mem=" + std::string(8 - memory.size(), ' ') + memory),
            std::string::npos)
            << Report();
        EXPECT_NE(Report().find("Total texture memory used " + memory), std::string::npos);

        mManager.Update(false);
        EXPECT_EQ(Calls("CreateTexture").size(), 1u) << "an uploaded texture is not loaded again";
        mManager.Release(texture);
        EXPECT_EQ(Calls("ReleaseTexture").size(), 1u);
        // Release also removes the texture's binding.
        EXPECT_EQ(texture->GetBindings().GetQuantity(), 0);
    }
}

TEST_F(TextureManagerImplTest, MaximumSizeAndQualityLeaveOutTopLevels)
{
    Put("video.dds", VideoDds);
    struct Case
    {
        int quality;
        int maximumSize;
        const char* line;
        bool complains;
        std::vector<int> omit = {0, 1, 2};
    };
    // Quality 1, 2 and 3 read the first, second and third entries of the omit list: 1 gets 40 from
    // the last case's list, 2 gets bias 1, and 3 gets bias 2. In these cases each bias level
    // halves the sides twice: bias 1 gives 37x25 and bias 2 gives 9x6. A maximum size of 64 or 32
    // drops one or two levels without changing the bias.
    const Case cases[] = {
        {0, 0, "mmbias=0 w=150 h=103", false},
        {0, 64, "mmbias=0 w=75 h=51", false},
        {0, 32, "mmbias=0 w=37 h=25", false},
        {2, 0, "mmbias=1 w=37 h=25", false},
        {3, 0, "mmbias=2 w=9 h=6", false},
        // Past the list: its last entry, with a complaint.
        {5, 0, "mmbias=2 w=9 h=6", true},
        // No options element: the first entry.
        {-1, 0, "mmbias=0 w=150 h=103", false},
        // More levels than a side has bits: the report shows the sides as 0.
        {1, 0, "mmbias=40 w=0 h=0", false, {40}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message() << "quality " << c.quality << ", maximum " << c.maximumSize);
        mLog.Clear();
        // Each case builds its own renderer and manager so that its quality goes to the
        // constructor; the fixture's manager is left alone.
        RecordingRenderer renderer;
        TextureManagerImpl manager(c.quality, true);
        renderer.SetTextureManager(&manager);
        manager.SetRenderer(&renderer);
        manager.SetMaximumSize(c.maximumSize);
        SmartPointer<Texture> texture = FileTexture("video.dds", c.omit);
        texture->Bind(&renderer);
        manager.Update(false);
        EXPECT_TRUE(manager.IsUploaded(texture));
        EXPECT_NE(std::string(manager.GetReport().GetText()).find(c.line), std::string::npos)
            << manager.GetReport().GetText();
        // The expected text names quality 5, so only that case can match it.
        EXPECT_EQ(Logged("texture 'video.dds': number of mipmaps to omit not specified for texture quality 5"),
            c.complains);
        manager.Release(texture);
    }
}

TEST_F(TextureManagerImplTest, BindingFindingAndReleasing)
{
    SmartPointer<Texture> first = FileTexture("same.dds");
    SmartPointer<Texture> second = FileTexture("same.dds");
    first->Bind(&mRenderer);
    first->Bind(&mRenderer);
    EXPECT_EQ(first->GetBindings().GetQuantity(), 1) << "bound once";
    second->Bind(&mRenderer);
    // With two textures under one name, the lookup gives the one bound first.
    EXPECT_EQ(mManager.FindTexture(String("same.dds")), first.Get());
    EXPECT_EQ(mManager.FindTexture(String("other.dds")), nullptr);

    mManager.Release(second);
    EXPECT_EQ(mManager.FindTexture(String("same.dds")), nullptr) << "either release takes the name";
    // The freed slot is taken by the next texture bound.
    SmartPointer<Texture> third = FileTexture("third.dds");
    third->Bind(&mRenderer);
    std::int32_t slot = -1;
    // The binding's 4-byte resource id for this renderer is the manager slot. first holds slot 0,
    // and third reuses slot 1, which second freed.
    third->GetBindings().GetResourceId(&mRenderer, 4, &slot);
    EXPECT_EQ(slot, 1);

    mLog.Clear();
    // A null texture is refused with a log line and adds nothing.
    mManager.Bind(nullptr);
    EXPECT_TRUE(Logged("TextureManagerImpl::Bind() pTexture == NULL"));
}

TEST_F(TextureManagerImplTest, RenamedTextureLeavesNoEntryBehind)
{
    SmartPointer<Texture> texture = FileTexture("before.dds");
    texture->Bind(&mRenderer);
    texture->SetName(String("after.dds"));
    // Released under its new name, the texture must still clear the lookup entry it made under the
    // old one, so "before.dds" then finds other.
    mManager.Release(texture);
    SmartPointer<Texture> other = FileTexture("before.dds");
    other->Bind(&mRenderer);
    EXPECT_EQ(mManager.FindTexture(String("before.dds")), other.Get());
}

TEST_F(TextureManagerImplTest, TextureWithoutDefinitionGetsItsTargetSize)
{
    SmartPointer<Texture> target(new Texture(nullptr, true));
    target->SetName(String("target"));
    target->mTargetWidth = 128;
    target->mTargetHeight = 64;
    target->Bind(&mRenderer);
    mManager.Update(false);
    const std::vector<Call> created = Calls("CreateTexture");
    ASSERT_EQ(created.size(), 1u);
    // With no definition there is no image, recorded as format -1. The texture still gets its
    // target size, which the report shows as 128x64 with 0 memory.
    EXPECT_EQ(created[0], (Call{"CreateTexture", {0, -1}, {}, target.Get()})) << "no image";
    EXPECT_NE(Report().find("target mmbias=0 w=128 h=64 mem=       0"), std::string::npos) << Report();
    unsigned char id[4] = {};
    mManager.GetResource(target, 4, id);
    EXPECT_EQ(id[0], 1) << "the renderer's first name";

    // A manager that has no renderer yet uploads nothing.
    TextureManagerImpl idle(0, true);
    SmartPointer<Texture> waiting(new Texture(nullptr, true));
    idle.Bind(waiting);
    idle.Update(false);
    EXPECT_FALSE(idle.IsUploaded(waiting));
    idle.Release(waiting);
    EXPECT_EQ(waiting->GetBindings().GetQuantity(), 0);
}

TEST_F(TextureManagerImplTest, ATextureThatReportsADepthMapGetsOne)
{
    struct DepthMap : Texture
    {
        // A depth map size of 256 makes the manager create a depth texture instead of a colour
        // texture. The report shows it as 256x256, whatever mTargetWidth holds.
        int GetDepthMapSize() const override { return 256; }
    };
    SmartPointer<Texture> depth(new DepthMap);
    depth->SetName(String("depth"));
    depth->mTargetWidth = 8;
    depth->Bind(&mRenderer);
    mManager.Update(false);
    EXPECT_TRUE(Calls("CreateTexture").empty());
    const std::vector<Call> created = Calls("CreateDepthTexture");
    ASSERT_EQ(created.size(), 1u);
    EXPECT_EQ(created[0], (Call{"CreateDepthTexture", {256}, {}, depth.Get()}));
    EXPECT_NE(Report().find("depth mmbias=0 w=256 h=256"), std::string::npos) << Report();
    EXPECT_TRUE(mManager.IsUploaded(depth));
}

TEST(TextureManagerImplLoadTest, NoLoadWithoutTheSystemsLocator)
{
    Main::Initialize();
    TestSupport::LogCapture log;
    TextureManagerImpl manager(0, true);
    SmartPointer<Texture> texture(new Texture(SmartPointer<FileImageDefinition>(new FileImageDefinition(String("a.dds"), String()))));
    texture->SetName(String("a"));
    // Without the fixture no system holds a locator, so StartImageLoad returns null and logs the
    // texture's name.
    EXPECT_EQ(manager.StartImageLoad(texture, false).Get(), nullptr);
    EXPECT_EQ(log.Messages(), std::vector<std::string>{"texture|TextureManagerImpl::StartImageLoad: no file locator for texture 'a'"});
}

TEST_F(TextureManagerImplTest, UploadsWaitForTheRenderer)
{
    Put("video.dds", VideoDds);
    SmartPointer<Texture> texture = FileTexture("video.dds");
    texture->Bind(&mRenderer);
    // With the renderer unavailable the load still runs to its end but no renderer texture is
    // created. GetResource then writes zeros over all 8 bytes of the caller's id.
    mRenderer.mAvailable = false;
    mManager.Update(false);
    EXPECT_TRUE(Calls("CreateTexture").empty());
    EXPECT_NE(Report().find("(loading finished)"), std::string::npos);
    unsigned char id[8] = {1, 2, 3, 4, 5, 6, 7, 8};
    mManager.GetResource(texture, 8, id);
    EXPECT_EQ(std::vector<unsigned char>(id, id + 8), std::vector<unsigned char>(8, 0));

    mRenderer.mAvailable = true;
    mManager.Update(false);
    EXPECT_EQ(Calls("CreateTexture").size(), 1u);
    // Once the texture is uploaded, the finished loader is gone and the report no longer mentions
    // loading.
    EXPECT_EQ(Report().find("loading"), std::string::npos) << "the loader is gone";
}

TEST_F(TextureManagerImplTest, FailedLoadCountsAsFinishedAndIsNotRetried)
{
    SmartPointer<Texture> missing = FileTexture("missing.dds");
    missing->Bind(&mRenderer);
    mManager.Update(false);
    EXPECT_FALSE(mManager.IsUploaded(missing));
    // A failed load counts as loaded for AllLoaded, and the second update neither retries it nor
    // logs.
    EXPECT_TRUE(mManager.AllLoaded());
    EXPECT_NE(Report().find("(loading failed)"), std::string::npos);
    mLog.Clear();
    mManager.Update(false);
    EXPECT_TRUE(mLog.Messages().empty()) << "no second load";
}

TEST_F(TextureManagerImplTest, DynamicDefinitionsAreRequested)
{
    SmartPointer<MadeImage> makes(new MadeImage(true));
    SmartPointer<MadeImage> declines(new MadeImage(false));
    SmartPointer<Texture> made(new Texture(makes));
    SmartPointer<Texture> declined(new Texture(declines));
    made->Bind(&mRenderer);
    declined->Bind(&mRenderer);
    mManager.Update(false);
    const std::vector<Call> created = Calls("CreateTexture");
    ASSERT_EQ(created.size(), 1u);
    EXPECT_EQ(created[0], (Call{"CreateTexture", {0, Image::RGB888}, {}, made.Get()}));
    EXPECT_TRUE(mManager.IsUploaded(made));
    // The declined definition leaves AllLoaded false and is asked again on each update: after two
    // updates it has been asked twice, while the one that made an image was asked once.
    EXPECT_FALSE(mManager.AllLoaded());
    mManager.Update(false);
    EXPECT_EQ(makes->mRequests, 1);
    EXPECT_EQ(declines->mRequests, 2) << "a request without an image is asked again";
}

TEST_F(TextureManagerImplTest, ReleasedResourcesComeBackOnTheNextUpdate)
{
    Put("video.dds", VideoDds);
    SmartPointer<Texture> texture = FileTexture("video.dds");
    texture->Bind(&mRenderer);
    mManager.Update(false);
    // The reset releases the renderer texture but keeps the binding, so the next update recreates
    // it.
    mManager.ReleaseAllResources();
    EXPECT_EQ(Calls("ReleaseTexture").size(), 1u);
    EXPECT_FALSE(mManager.IsUploaded(texture));
    EXPECT_EQ(texture->GetBindings().GetQuantity(), 1) << "the entry stays";

    mManager.Update(false);
    EXPECT_EQ(Calls("CreateTexture").size(), 2u);
    // After the texture is recreated, the total equals one copy of the block bytes, not two.
    EXPECT_NE(Report().find("Total texture memory used " + std::to_string(VideoBlockBytes)), std::string::npos)
        << "the memory is counted once";
}

TEST_F(TextureManagerImplTest, ATargetTextureHeldOnlyByItsTargetGoesOnceWithItsRelease)
{
    // The application dropped the texture; the target is the last to hold it, so
    // the renderer's release of the target frees the texture inside the manager's
    // call, and the texture's end comes back to the manager.
    struct Case
    {
        const char* name;
        bool active;
        bool releaseAll;
    };
    const Case cases[] = {
        {"released", false, false},
        {"released while drawn into", true, false},
        {"device reset", false, true},
        {"device reset while drawn into", true, true},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        // Live objects before the case; by its end only other should have been added.
        const int alive = Object::GetLiveObjectCount();
        SmartPointer<Texture> other(new Texture(nullptr, true));
        other->Bind(&mRenderer);
        Texture* dropped = nullptr;
        {
            SmartPointer<Texture> held(new Texture(nullptr, true));
            // A raw pointer that outlives held: after the scope only the renderer's target keeps
            // the texture alive, which lets the release below reach it.
            dropped = held;
            held->Bind(&mRenderer);
            mManager.Update(false);
            // BeginRenderTarget makes the renderer's target hold the texture. In the inactive
            // cases the target is ended at once; in the active ones it stays current.
            ASSERT_TRUE(mRenderer.BeginRenderTarget(held));
            if (!c.active)
            {
                mRenderer.EndRenderTarget();
            }
        }
        mRenderer.ClearCalls();
        if (c.releaseAll)
        {
            mManager.ReleaseAllResources();
        }
        else
        {
            mManager.Release(dropped);
        }
        // The texture died inside the release, with one ReleaseTexture and with its target
        // destroyed once.
        EXPECT_EQ(Object::GetLiveObjectCount(), alive + 1) << "only the other texture is left";
        EXPECT_EQ(CallsOn(mRenderer.GetCalls(), "ReleaseTexture", dropped).size(), 1u)
            << "the renderer's texture is deleted once";
        EXPECT_EQ(Calls("RenderTarget::Destroy").size(), 1u);
        EXPECT_EQ(mRenderer.GetCurrentRenderTarget(), nullptr);
        mRenderer.ClearCalls();
        // Ending the target after the release finds nothing, because the release already cleared
        // the current target.
        mRenderer.EndRenderTarget();
        EXPECT_TRUE(mRenderer.GetCalls().empty()) << "no target is left to end";
        mManager.Update(false);
        EXPECT_TRUE(mManager.IsUploaded(other));
        // Releasing other lets the next case count live objects from the same base.
        mManager.Release(other);
    }
}

// A device reset releases a render-target texture that only its target still
// holds, and whose end ends a texture bound after it: that texture's entry goes
// meanwhile, and the reset goes on over the slots as they are then.
TEST_F(TextureManagerImplTest, ADeviceResetThatEndsATextureBoundAfterTheOneItReleasesGoesOnWhole)
{
    const int alive = Object::GetLiveObjectCount();
    SmartPointer<Texture> kept;
    Texture* dropped = nullptr;
    Texture* heldByIt = nullptr;
    {
        SmartPointer<Texture> target(new Texture(nullptr, true));
        SmartPointer<Texture> held(new Texture);
        // The controller's reference keeps held alive after the scope, so only the end of target
        // ends held.
        target->AttachController(SmartPointer<Controller>(new HoldingController(held)));
        dropped = target;
        heldByIt = held;
        kept = new Texture;
        // Bound in this order, target, held and kept take slots 0, 1 and 2. The reset frees target
        // first, which ends held before the reset reaches slot 1.
        target->Bind(&mRenderer);
        held->Bind(&mRenderer);
        kept->Bind(&mRenderer);
        mManager.Update(false);
        ASSERT_TRUE(mRenderer.BeginRenderTarget(target));
        mRenderer.EndRenderTarget();
    }
    mRenderer.ClearCalls();
    mManager.ReleaseAllResources();
    EXPECT_EQ(Object::GetLiveObjectCount(), alive + 1) << "only the kept texture is left";
    for (const Texture* texture : {dropped, heldByIt, kept.Get()})
    {
        // Each renderer texture is released exactly once, held's included, even though held's
        // entry went away during the reset.
        EXPECT_EQ(CallsOn(mRenderer.GetCalls(), "ReleaseTexture", texture).size(), 1u);
    }
    // kept is released along with the others and comes back on the next update.
    EXPECT_FALSE(mManager.IsUploaded(kept));
    mManager.Update(false);
    EXPECT_TRUE(mManager.IsUploaded(kept));
    mManager.Release(kept);
}

// The application's code that runs as a texture's load starts (its image loader
// for a static definition, a dynamic definition's image) lets go of the texture,
// the last reference to it: its entry goes meanwhile, and the update goes on
// over the entries after it.
TEST_F(TextureManagerImplTest, ATextureDroppedWhileItsLoadStartsLeavesTheUpdateWhole)
{
    Put("video.dds", VideoDds);
    for (const bool dynamic : {false, true})
    {
        SCOPED_TRACE(dynamic ? "a dynamic definition" : "a static definition");
        const int alive = Object::GetLiveObjectCount();
        SmartPointer<Texture> dropped;
        // The step clears the only reference, so the texture dies inside the manager's Update
        // while its load is starting.
        dropped = SteppingTexture(dynamic, [&dropped] { dropped = nullptr; });
        dropped->Bind(&mRenderer);
        SmartPointer<Texture> after(new Texture(nullptr, true));
        after->Bind(&mRenderer);
        mManager.Update(false);
        EXPECT_EQ(dropped.Get(), nullptr);
        EXPECT_TRUE(mManager.IsUploaded(after)) << "the entries after it are served";
        EXPECT_EQ(Object::GetLiveObjectCount(), alive + 1);
        // The dropped texture's entry is gone and after is uploaded, so nothing is left to load.
        EXPECT_TRUE(mManager.AllLoaded());
    }
}

// The application's code that runs as a texture's load starts drops the texture
// and binds another, which takes the slot the first one left: the new texture is
// not taken for the old one, and it is loaded from its own definition.
TEST_F(TextureManagerImplTest, ATextureBoundWhereOneWasDroppedAsItsLoadStartedGetsItsOwnLoad)
{
    Put("video.dds", VideoDds);
    Put("plain.dds", "dds/mipforge/pngsuite/basn2c08.dds");
    for (const bool dynamic : {false, true})
    {
        SCOPED_TRACE(dynamic ? "a dynamic definition" : "a static definition");
        mRenderer.ClearCalls();
        const int alive = Object::GetLiveObjectCount();
        SmartPointer<Texture> dropped;
        SmartPointer<Texture> bound;
        // The step drops the texture and binds plain.dds, both while the dropped texture's load is
        // starting.
        dropped = SteppingTexture(dynamic, [this, &dropped, &bound] {
            dropped = nullptr;
            bound = FileTexture("plain.dds");
            bound->Bind(&mRenderer);
        });
        dropped->Bind(&mRenderer);
        mManager.Update(false);
        ASSERT_TRUE(bound);
        std::int32_t slot = -1;
        bound->GetBindings().GetResourceId(&mRenderer, 4, &slot);
        EXPECT_EQ(slot, 0) << "the dropped texture's slot";
        // The first update must not treat bound as the dropped texture; the second loads
        // plain.dds, a 32x32 image, from its own definition.
        mManager.Update(false);
        EXPECT_TRUE(mManager.IsUploaded(bound));
        EXPECT_EQ(CallsOn(mRenderer.GetCalls(), "CreateTexture", bound.Get()).size(), 1u);
        EXPECT_NE(Report().find("plain.dds mmbias=0 w=32 h=32"), std::string::npos) << Report();
        bound = nullptr;
        // With both references gone, the live count is back where the case began.
        EXPECT_EQ(Object::GetLiveObjectCount(), alive);
    }
}

TEST_F(TextureManagerImplTest, EverythingIsReleasedAtTheEnd)
{
    Put("video.dds", VideoDds);
    const int alive = Object::GetLiveObjectCount();
    {
        RecordingRenderer other;
        SmartPointer<Texture> shared = FileTexture("video.dds");
        SmartPointer<Texture> kept = FileTexture("video.dds");
        {
            // A second manager for a second renderer; it takes false where the fixture's manager
            // takes true.
            TextureManagerImpl otherManager(0, false);
            other.SetTextureManager(&otherManager);
            otherManager.SetRenderer(&other);
            for (RecordingRenderer* renderer : {&mRenderer, &other})
            {
                // shared is bound to both renderers, so each manager holds an entry for it.
                shared->Bind(renderer);
            }
            kept->Bind(&other);
            mManager.Update(false);
            otherManager.Update(true);
            EXPECT_EQ(shared->GetBindings().GetQuantity(), 2);

            // A texture that dies leaves both managers.
            Texture* dying = shared;
            // Dropping the last reference ends shared, and each renderer then releases it once.
            shared = nullptr;
            for (RecordingRenderer* renderer : {&mRenderer, &other})
            {
                EXPECT_EQ(CallsOn(renderer->GetCalls(), "ReleaseTexture", dying).size(), 1u);
            }
            EXPECT_TRUE(otherManager.IsUploaded(kept));
            // Unhooked before otherManager leaves scope, since the renderer other outlives it.
            other.SetTextureManager(nullptr);
        }
        // The dead manager released the texture it still held.
        EXPECT_EQ(kept->GetBindings().GetQuantity(), 0);
    }
    // Back to the starting count: shared, kept and everything the second manager held are gone.
    EXPECT_EQ(Object::GetLiveObjectCount(), alive);
}

TEST_F(TextureManagerImplTest, AnotherRendererFirstHasTheOldOneReleaseItsTextures)
{
    SmartPointer<Texture> texture(new Texture);
    texture->Bind(&mRenderer);
    mManager.Update(false);
    ASSERT_TRUE(mManager.IsUploaded(texture));
    // Setting the same renderer again changes nothing.
    mManager.SetRenderer(&mRenderer);
    EXPECT_TRUE(mManager.IsUploaded(texture)) << "the same renderer again keeps the entries";

    RecordingRenderer other;
    other.SetTextureManager(&mManager);
    // Switching renderers releases each texture on the old renderer and drops its bindings, so the
    // texture must be bound again, this time to other.
    mManager.SetRenderer(&other);
    EXPECT_EQ(Calls("ReleaseTexture").size(), 1u);
    EXPECT_EQ(Calls("ReleaseTexture")[0].object, texture.Get());
    EXPECT_EQ(texture->GetBindings().GetQuantity(), 0);
    texture->Bind(&other);
    mManager.Update(false);
    EXPECT_TRUE(mManager.IsUploaded(texture));
    EXPECT_EQ(Only(other.GetCalls(), "CreateTexture").size(), 1u);

    // Without a renderer nothing is bound, and the texture dies without one.
    mManager.SetRenderer(nullptr);
    // Clearing the renderer also releases the texture on other.
    EXPECT_EQ(Only(other.GetCalls(), "ReleaseTexture").size(), 1u);
    SmartPointer<Texture> unbound(new Texture);
    // With no renderer, the manager refuses the binding and logs it.
    unbound->Bind(&other);
    EXPECT_EQ(unbound->GetBindings().GetQuantity(), 0);
    EXPECT_TRUE(Logged("TextureManagerImpl::Bind() no renderer"));
    unbound = nullptr;
    // Restores the links the fixture's destructor expects: other unhooked before it dies, and
    // mManager back on mRenderer.
    other.SetTextureManager(nullptr);
    mManager.SetRenderer(&mRenderer);
}

}
