/*
 * Uploads textures, images and effect texture settings through the renderer and reads the GL
 * texture objects back to check levels, pixels, parameters and environment modes. The fixture's
 * Create makes a texture from an image through CreateTexture and binds its GL name, so the level
 * and parameter helpers, which read whatever is bound to GL_TEXTURE_2D, must run after it. Other
 * tests drive EnableTexture, the coordinate generation calls and the lockable variants with
 * effects holding several textures, checking which GL settings each index leaves, how texture
 * matrices are pushed and popped, and that codes outside a table leave the settings alone. One
 * test sends a DDS file through the texture manager and compares each compressed level with the
 * file's blocks.
 */
#include "RendererFixture.h"
#include "foundation/core/Allocate.h"
#include "foundation/object/SmartPointer.h"
#include "foundation/resource/ResourceId.h"
#include "foundation/application/CommandLine.h"
#include "imaging/FileImageDefinition.h"
#include "imaging/Image.h"
#include "imaging/Texture.h"
#include "texturing/TextureManagerImpl.h"
#include "renderer/opengl/GLImports.h"
#include "scene/renderer/Effect.h"
#include "scene/renderer/LockableEffect.h"
#include "support/LogCapture.h"
#include "support/StubSystem.h"
#include "support/TestData.h"
#include "system/FileLocator.h"

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <vector>

using namespace Wm3;

namespace
{

// Reads a parameter of one mipmap level of the texture bound to GL_TEXTURE_2D; a level with no
// storage reads as width 0.
GLint GetLevelInteger(int level, GLenum name)
{
    GLint value = 0;
    Wm3::glGetTexLevelParameteriv(GL_TEXTURE_2D, level, name, &value);
    return value;
}

// Reads a parameter of the texture bound to GL_TEXTURE_2D, so it reflects the most recent Create.
GLint GetTextureInteger(GLenum name)
{
    GLint value = 0;
    Wm3::glGetTexParameteriv(GL_TEXTURE_2D, name, &value);
    return value;
}

// Reads the active unit's texture environment, which EnableTexture and SetTextureUnit write.
GLint GetEnvironment(GLenum name)
{
    GLint value = 0;
    Wm3::glGetTexEnviv(GL_TEXTURE_ENV, name, &value);
    return value;
}

// An RGB image whose level i is filled with the byte 10 * (i + 1).
SmartPointer<Image> LevelledImage(int width, int height, int levels)
{
    SmartPointer<Image> image(new Image(Image::RGB888, width, height, levels, "levels", false));
    // The loop runs to the image's own level count, and each level is filled with its own byte:
    // level 0 with 10, level 1 with 20, level 3 with 40, so a read-back shows which source level
    // reached GL.
    for (int level = 0; level < image->GetLevelQuantity(); ++level)
    {
        const auto bytes = static_cast<std::size_t>(image->GetLevelByteCount(level));
        auto* data = static_cast<unsigned char*>(Allocate(bytes));
        std::memset(data, 10 * (level + 1), bytes);
        image->SetData(level, data);
    }
    return image;
}

class OpenGLTexturesTest : public RendererFixture
{
protected:
    // A texture made from the image with the levels skipped, bound for reading.
    GLuint Create(Texture* texture, Image* image, int skipped = 0)
    {
        // CreateTexture stores the new GL name in the ResourceId; Get copies it out so the texture
        // can be bound for the queries that follow.
        ResourceId id;
        mRenderer->CreateTexture(id, texture, image, skipped);
        GLuint name = 0;
        id.Get(sizeof(name), &name);
        Wm3::glBindTexture(GL_TEXTURE_2D, name);
        return name;
    }

    std::vector<unsigned char> ReadLevel(int level)
    {
        // The buffer size comes from the driver's level size, three bytes per pixel to match
        // GL_RGB with GL_UNSIGNED_BYTE.
        std::vector<unsigned char> pixels(
            static_cast<std::size_t>(GetLevelInteger(level, GL_TEXTURE_WIDTH) * GetLevelInteger(level, GL_TEXTURE_HEIGHT) * 3));
        // Packing alignment 1 keeps rows unpadded; with GL's default of 4, a 1 x 1 level would be
        // written as a 4-byte row into this 3-byte buffer.
        Wm3::glPixelStorei(GL_PACK_ALIGNMENT, 1);
        Wm3::glGetTexImage(GL_TEXTURE_2D, level, GL_RGB, GL_UNSIGNED_BYTE, pixels.data());
        return pixels;
    }
};

}

TEST_F(OpenGLTexturesTest, LevelsStartAtTheSkippedOnes)
{
    SKIP_WITHOUT_RENDERER();
    SmartPointer<Texture> texture(new Texture);
    SmartPointer<Image> image = LevelledImage(8, 4, 4);
    // Skipping one level of 8 x 4: GL level 0 is image level 1, 4 x 2 filled with 20, and GL level
    // 2 is image level 3, 1 x 1 filled with 40. Several levels give a mipmapped minifying filter.
    Create(texture, image, 1);
    EXPECT_EQ(GetLevelInteger(0, GL_TEXTURE_WIDTH), 4);
    EXPECT_EQ(GetLevelInteger(0, GL_TEXTURE_HEIGHT), 2);
    EXPECT_EQ(GetLevelInteger(2, GL_TEXTURE_WIDTH), 1);
    EXPECT_EQ(ReadLevel(0), std::vector<unsigned char>(4 * 2 * 3, 20));
    EXPECT_EQ(ReadLevel(2), std::vector<unsigned char>(1 * 1 * 3, 40));
    EXPECT_EQ(GetTextureInteger(GL_TEXTURE_MIN_FILTER), GL_LINEAR_MIPMAP_LINEAR);
}

TEST_F(OpenGLTexturesTest, EverySkippedLevelStillUploadsTheSmallest)
{
    SKIP_WITHOUT_RENDERER();
    SmartPointer<Texture> texture(new Texture);
    SmartPointer<Image> image = LevelledImage(4, 4, 3);
    // Skipping 5 of 3 levels still uploads the last image level, 1 x 1 filled with 30, as GL level
    // 0.
    Create(texture, image, 5);
    EXPECT_EQ(GetLevelInteger(0, GL_TEXTURE_WIDTH), 1);
    EXPECT_EQ(ReadLevel(0), std::vector<unsigned char>(3, 30));
}

TEST_F(OpenGLTexturesTest, LevelsWithoutDataGetNoStorage)
{
    // A file may give an image any sides and no pixels: the driver is asked for
    // the levels that hold data, up to the first that holds none.
    SKIP_WITHOUT_RENDERER();
    SmartPointer<Texture> texture(new Texture);
    SmartPointer<Image> image = LevelledImage(8, 8, 4);
    // Level 2 loses its data, so levels 0 and 1 get storage and levels 2 and 3 read as width 0.
    image->SetData(2, nullptr);
    Create(texture, image);
    EXPECT_EQ(GetLevelInteger(0, GL_TEXTURE_WIDTH), 8);
    EXPECT_EQ(GetLevelInteger(1, GL_TEXTURE_WIDTH), 4);
    EXPECT_EQ(GetLevelInteger(2, GL_TEXTURE_WIDTH), 0);
    EXPECT_EQ(GetLevelInteger(3, GL_TEXTURE_WIDTH), 0);

    // A 16384 x 16384 image with no pixels gets no storage at all, so its size is never sent to
    // the driver; the same Texture object is reused for it.
    SmartPointer<Image> empty(new Image(Image::RGB888, 16384, 16384, 1, "empty", false));
    Create(texture, empty);
    EXPECT_EQ(GetLevelInteger(0, GL_TEXTURE_WIDTH), 0);
}

TEST_F(OpenGLTexturesTest, ASingleLevelTextureFiltersLinearly)
{
    SKIP_WITHOUT_RENDERER();
    SmartPointer<Texture> texture(new Texture);
    SmartPointer<Image> image = LevelledImage(4, 2, 1);
    Create(texture, image);
    // With one level the texture object's own minifying filter is set to MN_LINEAR, and GL gets
    // GL_LINEAR.
    EXPECT_EQ(texture->mMinFilter, Texture::MN_LINEAR);
    EXPECT_EQ(GetTextureInteger(GL_TEXTURE_MIN_FILTER), GL_LINEAR);
    EXPECT_EQ(ReadLevel(0), std::vector<unsigned char>(4 * 2 * 3, 10));
}

TEST_F(OpenGLTexturesTest, SettingsBecomeTextureParameters)
{
    SKIP_WITHOUT_RENDERER();
    SmartPointer<Image> image = LevelledImage(4, 4, 1);
    SmartPointer<Texture> plain(new Texture);
    // Wrap code 4 is outside the table, so S keeps GL's default; T and the magnifying filter map
    // directly.
    plain->mWrapS = 4;
    plain->mWrapT = Texture::WM_CLAMP_BORDER;
    plain->mMagFilter = Texture::MG_NEAREST;
    Create(plain, image);
    EXPECT_EQ(GetTextureInteger(GL_TEXTURE_WRAP_S), GL_REPEAT) << "a code outside the table leaves the default";
    EXPECT_EQ(GetTextureInteger(GL_TEXTURE_WRAP_T), GL_CLAMP_TO_BORDER);
    EXPECT_EQ(GetTextureInteger(GL_TEXTURE_MAG_FILTER), GL_NEAREST);
    // The array starts at all ones so that reading 0 shows GL's own border colour, never written
    // by the renderer.
    GLfloat border[4] = {1.0f, 1.0f, 1.0f, 1.0f};
    Wm3::glGetTexParameterfv(GL_TEXTURE_2D, GL_TEXTURE_BORDER_COLOR, border);
    EXPECT_FLOAT_EQ(border[0], 0.0f) << "(-1, -1, -1, -1) leaves the border colour unset";

    SmartPointer<Texture> bordered(new Texture);
    bordered->mBorderColor = ColorRGBA(1.0f, 0.5f, 0.0f, 1.0f);
    // An anisotropy of 1000 is expected to come out as the driver's largest value, read from
    // GL_MAX_TEXTURE_MAX_ANISOTROPY_EXT below.
    mRenderer->SetMaxAnisotropy(1000);
    Create(bordered, image);
    Wm3::glGetTexParameterfv(GL_TEXTURE_2D, GL_TEXTURE_BORDER_COLOR, border);
    EXPECT_FLOAT_EQ(border[1], 0.5f);
    GLfloat largest = 0.0f;
    Wm3::glGetFloatv(GL_MAX_TEXTURE_MAX_ANISOTROPY_EXT, &largest);
    GLfloat anisotropy = 0.0f;
    Wm3::glGetTexParameterfv(GL_TEXTURE_2D, GL_TEXTURE_MAX_ANISOTROPY_EXT, &anisotropy);
    EXPECT_FLOAT_EQ(anisotropy, largest);
}

TEST_F(OpenGLTexturesTest, ATextureWithoutImageHasItsTargetSize)
{
    SKIP_WITHOUT_RENDERER();
    SmartPointer<Texture> texture(new Texture);
    texture->mTargetWidth = 32;
    texture->mTargetHeight = 16;
    texture->mTargetFormat = Image::RGBA8888;
    texture->mTargetInternalFormat = Image::RGBA8888;
    // With no image, storage comes from the target width, height and formats: 32 x 16 with an
    // RGBA8 internal format.
    const GLuint name = Create(texture, nullptr);
    EXPECT_EQ(GetLevelInteger(0, GL_TEXTURE_WIDTH), 32);
    EXPECT_EQ(GetLevelInteger(0, GL_TEXTURE_HEIGHT), 16);
    EXPECT_EQ(GetLevelInteger(0, GL_TEXTURE_INTERNAL_FORMAT), GL_RGBA8);

    ResourceId id;
    id.Set(sizeof(name), &name);
    // ReleaseTexture returns false here, yet it zeroes the name held in the id and deletes the GL
    // texture.
    EXPECT_FALSE(mRenderer->ReleaseTexture(id, texture));
    GLuint left = 1;
    id.Get(sizeof(left), &left);
    EXPECT_EQ(left, 0u);
    EXPECT_FALSE(Wm3::glIsTexture(name));
}

TEST_F(OpenGLTexturesTest, ApplyModesAndTheCombineFunction)
{
    SKIP_WITHOUT_RENDERER();
    SmartPointer<Effect> effect(new Effect);
    SmartPointer<Texture> modulated(new Texture);
    modulated->mApplyMode = Texture::AM_MODULATE;
    // Correction hint 0 maps to GL_FASTEST for the perspective correction hint.
    modulated->mCorrectionHint = 0;
    SmartPointer<Texture> combined(new Texture);
    combined->mApplyMode = Texture::AM_COMBINE;
    // Combine function 6 maps to GL_DOT3_RGB, source code 3 to GL_PREVIOUS, and scale code 2 to an
    // RGB scale of 4.
    combined->mCombineFuncRGB = 6;
    combined->mCombineSrcRGB[1] = 3;
    // Alpha operand 0 for the third argument is raised to 2, in GL and in the texture's own field,
    // giving GL_SRC_ALPHA.
    combined->mCombineOpAlpha[2] = 0;
    combined->mCombineScaleRGB = 2;
    effect->mTextures.Append(modulated);
    effect->mTextures.Append(combined);

    mRenderer->EnableTexture(0, 0, effect);
    EXPECT_TRUE(Wm3::glIsEnabled(GL_TEXTURE_2D));
    EXPECT_EQ(GetEnvironment(GL_TEXTURE_ENV_MODE), GL_MODULATE);
    GLint hint = 0;
    Wm3::glGetIntegerv(GL_PERSPECTIVE_CORRECTION_HINT, &hint);
    EXPECT_EQ(hint, GL_FASTEST);

    // Unit 1 with texture index 1 sets up the combine texture; DisableTexture then turns
    // GL_TEXTURE_2D off for that unit.
    mRenderer->EnableTexture(1, 1, effect);
    EXPECT_EQ(GetEnvironment(GL_TEXTURE_ENV_MODE), GL_COMBINE);
    EXPECT_EQ(GetEnvironment(GL_COMBINE_RGB), GL_DOT3_RGB);
    EXPECT_EQ(GetEnvironment(GL_SOURCE1_RGB), GL_PREVIOUS);
    EXPECT_EQ(GetEnvironment(GL_OPERAND2_ALPHA), GL_SRC_ALPHA) << "the third alpha operand is raised to 2";
    EXPECT_EQ(combined->mCombineOpAlpha[2], 2);
    GLfloat scale = 0.0f;
    Wm3::glGetTexEnvfv(GL_TEXTURE_ENV, GL_RGB_SCALE, &scale);
    EXPECT_FLOAT_EQ(scale, 4.0f);
    EXPECT_TRUE(mRenderer->IsCombineSupported());

    mRenderer->DisableTexture(1, 1, effect);
    EXPECT_FALSE(Wm3::glIsEnabled(GL_TEXTURE_2D));
}

TEST_F(OpenGLTexturesTest, AFailedCombineSetUpDropsOnlyTheCombineMode)
{
    SKIP_WITHOUT_RENDERER();
    TestSupport::LogCapture log;
    SmartPointer<Effect> effect(new Effect);
    SmartPointer<Texture> broken(new Texture);
    broken->mApplyMode = Texture::AM_COMBINE;
    // In the table, but GL refuses a dot product for alpha.
    broken->mCombineFuncAlpha = 6;
    SmartPointer<Texture> modulated(new Texture);
    modulated->mApplyMode = Texture::AM_MODULATE;
    effect->mTextures.Append(broken);
    effect->mTextures.Append(modulated);

    // GL rejects the alpha dot product, so the renderer logs the message, turns combine support
    // off and rewrites this texture's apply mode to AM_REPLACE, which GL then receives.
    mRenderer->EnableTexture(0, 0, effect);
    EXPECT_FALSE(mRenderer->IsCombineSupported());
    EXPECT_EQ(broken->mApplyMode, Texture::AM_REPLACE);
    EXPECT_EQ(GetEnvironment(GL_TEXTURE_ENV_MODE), GL_REPLACE);
    const auto messages = log.Messages();
    EXPECT_NE(std::find(messages.begin(), messages.end(),
                  "|OpenGLRenderer: Error on setting up combine mode, falling back"),
        messages.end());

    // The next texture's modulate mode is untouched by the earlier failure.
    mRenderer->EnableTexture(1, 1, effect);
    EXPECT_EQ(modulated->mApplyMode, Texture::AM_MODULATE);
    EXPECT_EQ(GetEnvironment(GL_TEXTURE_ENV_MODE), GL_MODULATE);
}

TEST_F(OpenGLTexturesTest, ACombineCodeOutsideItsTableLeavesOnlyThatTexturesSetUpOut)
{
    SKIP_WITHOUT_RENDERER();
    TestSupport::LogCapture log;
    SmartPointer<Effect> effect(new Effect);
    SmartPointer<Texture> modulated(new Texture);
    modulated->mApplyMode = Texture::AM_MODULATE;
    effect->mTextures.Append(modulated);
    // Builds a combine texture that would be valid (RGB function 1), lets the spoiler put one code
    // outside its table, and appends it to the effect.
    const auto combined = [&effect](void (*spoil)(Texture&)) {
        SmartPointer<Texture> texture(new Texture);
        texture->mApplyMode = Texture::AM_COMBINE;
        texture->mCombineFuncRGB = 1;
        spoil(*texture);
        effect->mTextures.Append(texture);
        return texture;
    };
    // Each spoiler breaks a different table: function, source, operand or scale, for RGB or alpha,
    // with values just past the end or negative.
    void (*const spoilers[])(Texture&) = {
        [](Texture& texture) { texture.mCombineFuncRGB = 8; },
        [](Texture& texture) { texture.mCombineFuncAlpha = -1; },
        [](Texture& texture) { texture.mCombineSrcRGB[2] = 4; },
        [](Texture& texture) { texture.mCombineSrcAlpha[0] = 99; },
        [](Texture& texture) { texture.mCombineOpRGB[1] = 4; },
        [](Texture& texture) { texture.mCombineOpAlpha[2] = 4; },
        [](Texture& texture) { texture.mCombineScaleRGB = 3; },
        [](Texture& texture) { texture.mCombineScaleAlpha = -1; },
    };
    for (auto* spoil : spoilers)
    {
        const SmartPointer<Texture> texture = combined(spoil);
        const int index = effect->mTextures.GetQuantity() - 1;
        // Texture 0 first sets GL_MODULATE so that any change made by the spoiled texture would
        // show.
        mRenderer->EnableTexture(0, 0, effect);
        ASSERT_EQ(GetEnvironment(GL_TEXTURE_ENV_MODE), GL_MODULATE);
        // The spoiled texture is the last one appended; it must leave the mode as GL_MODULATE and
        // keep AM_COMBINE, unlike the GL failure above.
        mRenderer->EnableTexture(0, index, effect);
        EXPECT_EQ(GetEnvironment(GL_TEXTURE_ENV_MODE), GL_MODULATE) << "texture " << index << " set nothing up";
        EXPECT_EQ(texture->mApplyMode, Texture::AM_COMBINE);
    }
    // Out-of-table codes neither turn combine support off nor log anything.
    EXPECT_TRUE(mRenderer->IsCombineSupported());
    EXPECT_TRUE(log.Messages().empty());

    // A texture whose codes are all in their tables still combines.
    const SmartPointer<Texture> sound = combined([](Texture&) {});
    mRenderer->EnableTexture(0, effect->mTextures.GetQuantity() - 1, effect);
    EXPECT_EQ(GetEnvironment(GL_TEXTURE_ENV_MODE), GL_COMBINE);
    // RGB function 1 maps to GL_MODULATE.
    EXPECT_EQ(GetEnvironment(GL_COMBINE_RGB), GL_MODULATE);
}

// The wrap codes' GL modes, pinned as numbers; the default is clamping to the edge.
TEST_F(OpenGLTexturesTest, TheWrapTable)
{
    SKIP_WITHOUT_RENDERER();
    SmartPointer<Image> image = LevelledImage(4, 4, 1);
    SmartPointer<Texture> byDefault(new Texture);
    Create(byDefault, image);
    EXPECT_EQ(GetTextureInteger(GL_TEXTURE_WRAP_S), 0x812F) << "GL_CLAMP_TO_EDGE";
    EXPECT_EQ(GetTextureInteger(GL_TEXTURE_WRAP_T), 0x812F) << "GL_CLAMP_TO_EDGE";

    // A code outside the table leaves GL's own default, GL_REPEAT.
    const int expected[] = {0x2900, 0x2901, 0x812D, 0x812F, 0x2901, 0x2901};
    // Code i on S is paired with code 5 - i on T, so both axes meet every code; codes 4 and -1
    // expect the same value as code 1.
    const int codes[] = {0, 1, 2, 3, 4, -1};
    for (int i = 0; i < 6; ++i)
    {
        SmartPointer<Texture> texture(new Texture);
        texture->mWrapS = codes[i];
        texture->mWrapT = codes[5 - i];
        Create(texture, image);
        EXPECT_EQ(GetTextureInteger(GL_TEXTURE_WRAP_S), expected[i]) << "code " << codes[i];
        EXPECT_EQ(GetTextureInteger(GL_TEXTURE_WRAP_T), expected[5 - i]) << "code " << codes[5 - i];
    }
}

TEST_F(OpenGLTexturesTest, CoordinateGenerationPairsItsTextureMatrices)
{
    SKIP_WITHOUT_RENDERER();
    SmartPointer<Effect> effect(new Effect);
    // Modes by index: 5, 3, 2, 1. Mode 5 at index 0 gives object-linear generation on S and pushes
    // a texture matrix whose first entry is 0.3.
    for (const int mode : {5, 3, 2, 1})
    {
        SmartPointer<Texture> texture(new Texture);
        texture->mTexGenMode = mode;
        effect->mTextures.Append(texture);
    }
    mRenderer->EnableTextureCoordinates(0, 0, effect);
    EXPECT_EQ(mRenderer->GetTextureMatrixDepth(), 1);
    EXPECT_TRUE(Wm3::glIsEnabled(GL_TEXTURE_GEN_S));
    GLint mode = 0;
    Wm3::glGetTexGeniv(GL_S, GL_TEXTURE_GEN_MODE, &mode);
    EXPECT_EQ(mode, GL_OBJECT_LINEAR);
    GLfloat matrix[16] = {};
    Wm3::glGetFloatv(GL_TEXTURE_MATRIX, matrix);
    EXPECT_FLOAT_EQ(matrix[0], 0.3f);

    // Each setup undoes the unit's recorded one first.
    for (int index = 1; index < 4; ++index)
    {
        mRenderer->EnableTextureCoordinates(0, index, effect);
        // The depth stays at 1 after indices 1 and 2 and falls to 0 after index 3, whose mode 1
        // leaves sphere mapping on S and R off.
        EXPECT_EQ(mRenderer->GetTextureMatrixDepth(), index == 3 ? 0 : 1) << "index " << index;
    }
    Wm3::glGetTexGeniv(GL_S, GL_TEXTURE_GEN_MODE, &mode);
    EXPECT_EQ(mode, GL_SPHERE_MAP);
    EXPECT_FALSE(Wm3::glIsEnabled(GL_TEXTURE_GEN_R));
    // Unit 0 with -1 turns the generation off; no GL error shows that every push was matched by a
    // pop.
    mRenderer->DisableTexGen(0, -1);
    EXPECT_FALSE(Wm3::glIsEnabled(GL_TEXTURE_GEN_S));
    EXPECT_EQ(Wm3::glGetError(), static_cast<GLenum>(GL_NO_ERROR));
}

TEST_F(OpenGLTexturesTest, LockableTextureMatricesAndGenerationPairUp)
{
    SKIP_WITHOUT_RENDERER();
    SmartPointer<LockableEffect> effect(new LockableEffect);
    for (const int mode : {5, 0})
    {
        SmartPointer<Texture> texture(new Texture);
        texture->mTexGenMode = mode;
        effect->mTextures.Append(texture);
        TextureTransform transform;
        // Rows (0, -1, 0), (1, 0, 0), (0, 0, 1) with scale 2, 3, 4: the first column (0, 1, 0)
        // times 2 gives 0, 2, 0, the second (-1, 0, 0) times 3 gives -3, 0, 0, the third gives 0,
        // 0, 4, and the translation 5, 6, 7 ends the column-major array.
        transform.mMatrix = Matrix3f(0.0f, -1.0f, 0.0f, 1.0f, 0.0f, 0.0f, 0.0f, 0.0f, 1.0f);
        transform.mScale = Vector3f(2.0f, 3.0f, 4.0f);
        transform.mTranslation = Vector3f(5.0f, 6.0f, 7.0f);
        transform.mActive = 1;
        effect->mTransforms.Append(transform);
    }
    // Column-major: the columns of the matrix times the scale, then the translation.
    mRenderer->SetTextureMatrix(1, effect);
    EXPECT_EQ(mRenderer->GetTextureMatrixDepth(), 1);
    GLfloat matrix[16] = {};
    Wm3::glGetFloatv(GL_TEXTURE_MATRIX, matrix);
    const std::vector<float> expected = {0, 2, 0, 0, -3, 0, 0, 0, 0, 0, 4, 0, 5, 6, 7, 1};
    EXPECT_EQ(std::vector<float>(matrix, matrix + 16), expected);
    // Pops the matrix that SetTextureMatrix pushed, back to depth 0.
    mRenderer->RestoreTextureMatrix(1);
    EXPECT_EQ(mRenderer->GetTextureMatrixDepth(), 0);

    // Mode 5 pushes a matrix that the next set-up's undoing pops; mode 0 of the
    // lockable path leaves the generation as it was.
    mRenderer->EnableLockableTextureCoordinates(0, 0, effect);
    EXPECT_EQ(mRenderer->GetTextureMatrixDepth(), 1);
    mRenderer->EnableLockableTextureCoordinates(0, 1, effect);
    EXPECT_EQ(mRenderer->GetTextureMatrixDepth(), 0);
    EXPECT_FALSE(Wm3::glIsEnabled(GL_TEXTURE_GEN_S));
    EXPECT_EQ(Wm3::glGetError(), static_cast<GLenum>(GL_NO_ERROR));
    EXPECT_TRUE(mRenderer->SupportsLockableEffect(effect));
}

// A DDS that the converter wrote goes through the texture manager to GL, whose
// compressed levels are the file's blocks.
TEST_F(OpenGLTexturesTest, AConvertedDdsUploadsItsBlocksLevelByLevel)
{
    SKIP_WITHOUT_RENDERER();
    TestSupport::TempDir directory;
    // The file is copied into a temporary directory that the locator searches, so the texture
    // manager finds it by its bare name.
    std::filesystem::copy_file(TestSupport::DataPath("dds/mipforge/go/video-001.dds"), directory / "video.dds");
    SmartPointer<FileLocator> locator(new FileLocator);
    locator->AddSearchPath((directory.Path().string() + "/").c_str(), false, true);
    TestSupport::StubSystem system;
    CommandLine commandLine("test -installation AAECAwQFBgcICQoLDA0ODw==");
    // The stub system gets the locator and command line; the texture manager relies on it to open
    // the file.
    ASSERT_TRUE(system.Initialize(locator, &commandLine, nullptr, nullptr, nullptr));

    auto* manager = static_cast<TextureManagerImpl*>(mRenderer->GetTextureManager());
    SmartPointer<Texture> texture(new Texture(new FileImageDefinition(String("video.dds"), String())));
    texture->SetName(String("video.dds"));
    texture->Bind(mRenderer.get());
    // Binding the texture to the renderer queues it, and Update(false) performs the upload checked
    // here.
    manager->Update(false);
    ASSERT_TRUE(manager->IsUploaded(texture));
    GLuint name = 0;
    manager->GetResource(texture, sizeof(name), &name);
    Wm3::glBindTexture(GL_TEXTURE_2D, name);

    std::ifstream file(TestSupport::DataPath("dds/mipforge/go/video-001.dds"), std::ios::binary);
    const std::vector<char> bytes((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
    // 150 x 103 in DXT1: whole 4 x 4 blocks of 8 bytes each after the 128-byte header.
    const int blockBytes[] = {7904, 1976, 560, 120, 48, 8, 8, 8};
    std::size_t offset = 128;
    for (int level = 0; level < 8; ++level)
    {
        SCOPED_TRACE(testing::Message() << "level " << level);
        EXPECT_EQ(GetLevelInteger(level, GL_TEXTURE_WIDTH), std::max(150 >> level, 1));
        EXPECT_EQ(GetLevelInteger(level, GL_TEXTURE_HEIGHT), std::max(103 >> level, 1));
        ASSERT_EQ(GetLevelInteger(level, GL_TEXTURE_COMPRESSED_IMAGE_SIZE), blockBytes[level]);
        std::vector<char> blocks(static_cast<std::size_t>(blockBytes[level]));
        Wm3::glGetCompressedTexImage(GL_TEXTURE_2D, level, blocks.data());
        ASSERT_LE(offset + blocks.size(), bytes.size());
        EXPECT_TRUE(std::equal(blocks.begin(), blocks.end(), bytes.begin() + static_cast<std::ptrdiff_t>(offset)));
        // Levels follow each other in the file, so the offset moves by each level's size; ending
        // at the file size shows no trailing bytes.
        offset += blocks.size();
    }
    EXPECT_EQ(offset, bytes.size());
    EXPECT_EQ(GetLevelInteger(0, GL_TEXTURE_INTERNAL_FORMAT), GL_COMPRESSED_RGB_S3TC_DXT1_EXT);
}

TEST_F(OpenGLTexturesTest, TheCachedUnitSetUpSkipsItsOwnTextureAndLockableTexturesClampTheirIndex)
{
    SKIP_WITHOUT_RENDERER();
    SmartPointer<Texture> modulated(new Texture);
    modulated->mApplyMode = Texture::AM_MODULATE;
    SmartPointer<Texture> replaced(new Texture);
    replaced->mApplyMode = Texture::AM_REPLACE;

    // Unit 1 is made active, enabled and given the modulate mode, and the texture is recorded as
    // the unit's bound one.
    mRenderer->SetTextureUnit(1, modulated);
    EXPECT_EQ(GetInteger(GL_ACTIVE_TEXTURE), GL_TEXTURE1);
    EXPECT_TRUE(Wm3::glIsEnabled(GL_TEXTURE_2D));
    EXPECT_EQ(GetEnvironment(GL_TEXTURE_ENV_MODE), GL_MODULATE);
    EXPECT_EQ(mRenderer->GetBoundTexture(1), modulated.Get());
    // The unit's own texture makes no GL call: an error raised before stays.
    Wm3::glEnable(0x7FFF);
    mRenderer->SetTextureUnit(1, modulated);
    // glGetError returns the error raised by the enable call, which only holds if the repeated
    // call made no GL call.
    EXPECT_EQ(Wm3::glGetError(), static_cast<GLenum>(GL_INVALID_ENUM));
    mRenderer->SetTextureUnit(1, replaced);
    EXPECT_EQ(GetEnvironment(GL_TEXTURE_ENV_MODE), GL_REPLACE);
    // A null texture turns the unit off and clears the recorded texture.
    mRenderer->SetTextureUnit(1, nullptr);
    EXPECT_FALSE(Wm3::glIsEnabled(GL_TEXTURE_2D));
    EXPECT_EQ(mRenderer->GetBoundTexture(1), nullptr);

    SmartPointer<LockableEffect> effect(new LockableEffect);
    effect->mTextures.Append(replaced);
    effect->mTextures.Append(modulated);
    // Index 7 of two textures is clamped to the last, so the modulated texture is set up on unit
    // 0.
    mRenderer->EnableLockableTexture(0, 7, effect);
    EXPECT_EQ(GetInteger(GL_ACTIVE_TEXTURE), GL_TEXTURE0);
    EXPECT_TRUE(Wm3::glIsEnabled(GL_TEXTURE_2D));
    EXPECT_EQ(GetEnvironment(GL_TEXTURE_ENV_MODE), GL_MODULATE) << "the last texture";
    // Disabling works with a null effect and turns GL_TEXTURE_2D off on unit 0.
    mRenderer->DisableLockableTexture(0, 0, nullptr);
    EXPECT_FALSE(Wm3::glIsEnabled(GL_TEXTURE_2D));
    mRenderer->DisableTexGen(0, -1);
}
