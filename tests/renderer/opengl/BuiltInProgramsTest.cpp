/*
 * Runs the engine's built-in ARB vertex program texts on a real OpenGL context and checks what
 * they draw, pixel by pixel. One GLTestContext serves the whole suite. Each test loads a text with
 * Load and writes matrices, bones and lights into local parameters through Local and its helpers.
 * It then sets generic attributes, draws one point with DrawPoint and reads pixels back. Center
 * and Shift turn pixel indices into frame coordinates, so each expected pixel follows from simple
 * arithmetic. The last test compares the GPU result with the CPU skinning SkinningController does
 * on the same SkinningData.
 */
#include "effects/shaders/BuiltInPrograms.h"

#include "GLTestContext.h"
#include "effects/animation/SkinningController.h"
#include "effects/animation/SkinningData.h"
#include "effects/shaders/SkinningShader.h"
#include "effects/shaders/VertexBlendingShader.h"
#include "renderer/opengl/GLExtensions.h"
#include "foundation/math/Matrix3f.h"
#include "foundation/resource/IntArray.h"
#include "foundation/resource/Vector3fArray.h"
#include "renderer/opengl/GLImports.h"
#include "scene/geometry/TriMesh.h"
#include "scene/graph/Node.h"
#include "scene/renderer/ShaderConstant.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <memory>
#include <string>

// Inside the namespace the import table's entry points are reached by name.
namespace Wm3
{

namespace
{

// Width and height in pixels of both the context and the viewport; one pixel spans 2 / SIDE =
// 0.0625 frame units.
constexpr int SIDE = 32;

using Rgb = std::array<int, 3>;

// The built-in texts loaded straight through the ARB interface on this machine's
// driver, whatever a renderer's acceptance says of them, and points drawn with
// hand-set local parameters into a SIDE x SIDE frame. The world-view-projection
// is the identity, so a point's position is its place in the frame.
class BuiltInProgramsTest : public testing::Test
{
protected:
    // One context is made for the whole suite, and entry points are loaded only when it came up;
    // SetUp then skips each test if it did not.
    static void SetUpTestSuite()
    {
        sContext = std::make_unique<GLTestContext>(SIDE, SIDE);
        if (sContext->IsReady())
        {
            LoadGLExtensions();
        }
    }

    static void TearDownTestSuite() { sContext.reset(); }

    void SetUp() override
    {
        if (!sContext->IsReady())
        {
            GTEST_SKIP() << "no OpenGL context: " << sContext->GetError();
        }
        // Every test binds vertex programs, so without this extension none of them can run.
        if (!IsExtensionComplete(GLGroup::ARB_vertex_program))
        {
            GTEST_SKIP() << "the driver offers no GL_ARB_vertex_program";
        }
        // The viewport matches the frame so Center lands exactly on pixel centres. Depth testing
        // is off and points are one pixel wide, which the single-lit-pixel count in the last test
        // relies on.
        glViewport(0, 0, SIDE, SIDE);
        glDisable(GL_DEPTH_TEST);
        glPointSize(1.0f);
    }

    void TearDown() override
    {
        // Only a program Load created is disabled and deleted; a test skipped before loading
        // leaves mProgram at 0.
        if (mProgram != 0)
        {
            glDisable(GL_VERTEX_PROGRAM_ARB);
            glDeleteProgramsARB(1, &mProgram);
        }
    }

    // Makes the text the bound vertex program; answers the error position.
    GLint Load(const char* text)
    {
        // Each call replaces the previous program, so a test can load several texts in turn and
        // TearDown deletes only the last.
        if (mProgram != 0)
        {
            glDeleteProgramsARB(1, &mProgram);
        }
        glGenProgramsARB(1, &mProgram);
        glBindProgramARB(GL_VERTEX_PROGRAM_ARB, mProgram);
        glProgramStringARB(GL_VERTEX_PROGRAM_ARB, GL_PROGRAM_FORMAT_ASCII_ARB,
            static_cast<GLsizei>(std::strlen(text)), text);
        GLint position = 0;
        // Under the ARB program interface the error position is -1 when the text loaded without
        // error, which is what the tests assert.
        glGetIntegerv(GL_PROGRAM_ERROR_POSITION_ARB, &position);
        return position;
    }

    static GLint ProgramValue(GLenum name)
    {
        GLint value = 0;
        // Queries whichever vertex program is bound, which is the one Load bound last.
        glGetProgramivARB(GL_VERTEX_PROGRAM_ARB, name, &value);
        return value;
    }

    static void Local(int index, float x, float y, float z, float w)
    {
        // Writes a program-local parameter of the vertex program target, where the tests place the
        // matrices, bones and lights the texts read.
        glProgramLocalParameter4fARB(GL_VERTEX_PROGRAM_ARB, index, x, y, z, w);
    }

    // Four rows of the identity from the register on.
    static void IdentityRows(int first, int rows)
    {
        // Each bool converts to 1.0 or 0.0, so row r has its 1 in column r; with rows = 3 only the
        // first three rows are written.
        for (int row = 0; row < rows; ++row)
        {
            Local(first + row, row == 0, row == 1, row == 2, row == 3);
        }
    }

    // The three rows of a bone that moves points by (x, y) frame units.
    static void TranslatedBone(int bone, float x, float y)
    {
        // Bones take three registers each from register 8 up: bone 0 uses 8 to 10, bone 5 uses 23
        // to 25 and bone 69 uses 215 to 217. Each row carries its offset in w, so the row times
        // (x, y, z, 1) adds x or y.
        const int first = 8 + 3 * bone;
        Local(first, 1.0f, 0.0f, 0.0f, x);
        Local(first + 1, 0.0f, 1.0f, 0.0f, y);
        Local(first + 2, 0.0f, 0.0f, 1.0f, 0.0f);
    }

    static void Clear()
    {
        // Clearing to black is what lets BLACK mean that nothing was drawn on a pixel.
        glClearColor(0.0f, 0.0f, 0.0f, 0.0f);
        glClear(GL_COLOR_BUFFER_BIT);
    }

    // Draws one point whose other attributes are set; attribute 0 goes last, since
    // it makes the vertex.
    static void DrawPoint(float x, float y)
    {
        glEnable(GL_VERTEX_PROGRAM_ARB);
        glBegin(GL_POINTS);
        glVertexAttrib3fARB(0, x, y, 0.0f);
        glEnd();
        glDisable(GL_VERTEX_PROGRAM_ARB);
        // Waits until the point reaches the framebuffer before Pixel reads it back.
        glFinish();
    }

    static Rgb Pixel(int x, int y)
    {
        unsigned char rgb[3] = {};
        // A single RGB triple is three bytes, so a packing alignment of 1 makes glReadPixels write
        // exactly into the three-byte buffer.
        glPixelStorei(GL_PACK_ALIGNMENT, 1);
        glReadPixels(x, y, 1, 1, GL_RGB, GL_UNSIGNED_BYTE, rgb);
        return {rgb[0], rgb[1], rgb[2]};
    }

    // The frame coordinate of pixel i's centre, and of a shift by pixels.
    static float Center(int i) { return 2.0f * (static_cast<float>(i) + 0.5f) / SIDE - 1.0f; }
    // Example: Center(10) = 2 * 10.5 / 32 - 1 = -0.34375 and Shift(8) = 0.5, so a point at
    // Center(10) moved by Shift(8) lands on the centre of pixel 18.
    static float Shift(int pixels) { return 2.0f * static_cast<float>(pixels) / SIDE; }

    static void ExpectColor(const Rgb& pixel, double r, double g, double b)
    {
        const double expected[3] = {r, g, b};
        for (int i = 0; i < 3; ++i)
        {
            // Expected channels are clamped to [0, 1], as the stored colour is, and then scaled to
            // bytes. A tolerance of 2 absorbs rounding: 0.711 expects 181 and accepts 179 to 183.
            EXPECT_NEAR(pixel[i], 255.0 * std::clamp(expected[i], 0.0, 1.0), 2.0) << "channel " << i;
        }
    }

    static inline std::unique_ptr<GLTestContext> sContext;
    // Name of the vertex program Load made; 0 means none yet.
    GLuint mProgram = 0;
};

// The clear colour as read back in bytes.
const Rgb BLACK = {0, 0, 0};

}

TEST_F(BuiltInProgramsTest, EachTextLoadsUnderTheNativeLimitsWithItsInstructionCount)
{
    // The language is chosen before either shader is made; the loop then loads whatever program
    // text each one reports.
    BuiltInPrograms::SetLanguage(BuiltInPrograms::ARB_VERTEX_PROGRAM);
    const SmartPointer<VertexBlendingShader> blending(new VertexBlendingShader);
    const SmartPointer<SkinningShader> skinning(new SkinningShader);
    const struct
    {
        const Shader* shader;
        // The blending program reports no instruction count.
        bool countReported;
    } programs[] = {{blending, false}, {skinning, true}};
    for (const auto& program : programs)
    {
        const Shader::Requirements& requirements = program.shader->GetRequirements();
        // The driver's error string is printed only when the load fails.
        EXPECT_EQ(Load(program.shader->GetProgramText()), -1)
            << reinterpret_cast<const char*>(glGetString(GL_PROGRAM_ERROR_STRING_ARB));
        // Loading is not enough on its own: the driver must also report that the program fits its
        // native limits.
        EXPECT_EQ(ProgramValue(GL_PROGRAM_UNDER_NATIVE_LIMITS_ARB), 1);
        EXPECT_EQ(requirements.mRequiredExtension, Shader::NV_VERTEX_PROGRAM3);
        if (program.countReported)
        {
            EXPECT_EQ(ProgramValue(GL_PROGRAM_INSTRUCTIONS_ARB), requirements.mInstructions);
            // The shader's own count of local parameters must fit within what the driver allows a
            // program.
            EXPECT_LE(requirements.mLocalParameters, ProgramValue(GL_MAX_PROGRAM_LOCAL_PARAMETERS_ARB));
        }
    }
}

TEST_F(BuiltInProgramsTest, TheBlendingProgramPlacesAndLightsPointsBetweenItsFrames)
{
    ASSERT_EQ(Load(BuiltInPrograms::VERTEX_BLENDING_TEXT), -1);
    // Registers 0 to 3 get the identity, so positions pass straight to the frame; registers 4 to 6
    // get three identity rows.
    IdentityRows(0, 4);
    IdentityRows(4, 3);
    // Register 8 is (0, √½, √½), the direction each case's brightness is dotted against, and
    // register 9's (1, 0.5, 0.25) scales the three channels.
    const float diagonal = std::sqrt(0.5f);
    Local(8, 0.0f, diagonal, diagonal, 0.0f);
    Local(9, 1.0f, 0.5f, 0.25f, 1.0f);
    // From pixel (4, 8) with normal +z to pixel (20, 24) with normal +y.
    const struct
    {
        // Blend amount written to register 10's x; 0 gives the first frame and 1 the second.
        float t;
        int x;
        int y;
        // Against register 8, +z and +y each give √½. At t = 0.5 the normalized midway normal is
        // (0, √½, √½), which gives 1.0, and the place is the midpoint (12, 16) of (4, 8) and (20,
        // 24).
        double lit;
    } cases[] = {{0.0f, 4, 8, diagonal}, {0.5f, 12, 16, 1.0}, {1.0f, 20, 24, diagonal}};
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.t);
        // Register 10 carries t. It and the attributes below stay as current state until DrawPoint
        // issues the vertex.
        Local(10, c.t, 0.0f, 0.0f, 0.0f);
        Clear();
        // Attributes 2 and 7 hold the two normals the case comment names, 6 the position at pixel
        // (20, 24), and 3 is all ones.
        glVertexAttrib3fARB(2, 0.0f, 0.0f, 1.0f);
        glVertexAttrib3fARB(7, 0.0f, 1.0f, 0.0f);
        glVertexAttrib3fARB(3, 1.0f, 1.0f, 1.0f);
        glVertexAttrib3fARB(6, Center(20), Center(24), 0.0f);
        DrawPoint(Center(4), Center(8));
        ExpectColor(Pixel(c.x, c.y), c.lit, c.lit * 0.5, c.lit * 0.25);
        // The other two places must stay black, so the point appears only where t puts it.
        for (const auto& other : cases)
        {
            if (other.t != c.t)
            {
                EXPECT_EQ(Pixel(other.x, other.y), BLACK);
            }
        }
    }
}

TEST_F(BuiltInProgramsTest, TheProgramsPassOnTheirTextureCoordinatesAndFog)
{
    // The fragment programs below need this extension as well as the vertex one SetUp checks.
    if (!IsExtensionComplete(GLGroup::ARB_fragment_program))
    {
        GTEST_SKIP() << "the driver offers no GL_ARB_fragment_program";
    }
    // Each output is shown as the point's colour by a fragment program; every
    // attribute an output could come from holds a colour of its own.
    const struct
    {
        const char* name;
        const char* program;
        const char* output;
        // Expected bytes: 0.2, 0.4, 0.6 times 255 round to 51, 102, 153, which only attribute 8
        // holds. Likewise 204, 26, 77 is attribute 9 and 128, 179, 230 is attribute 10. The fog
        // case's 77 is 0.3 × 255 in red alone, since the fragment fog coordinate is one value.
        Rgb color;
    } cases[] = {
        {"blending texture 0", BuiltInPrograms::VERTEX_BLENDING_TEXT, "fragment.texcoord[0]", {51, 102, 153}},
        {"blending texture 1", BuiltInPrograms::VERTEX_BLENDING_TEXT, "fragment.texcoord[1]", {204, 26, 77}},
        {"skinning texture 0", BuiltInPrograms::SKINNING_TEXT, "fragment.texcoord[0]", {51, 102, 153}},
        {"skinning texture 1", BuiltInPrograms::SKINNING_TEXT, "fragment.texcoord[1]", {204, 26, 77}},
        {"skinning texture 2", BuiltInPrograms::SKINNING_TEXT, "fragment.texcoord[2]", {128, 179, 230}},
        {"skinning fog", BuiltInPrograms::SKINNING_TEXT, "fragment.fogcoord", {77, 0, 0}},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        ASSERT_EQ(Load(c.program), -1);
        IdentityRows(0, 4);
        IdentityRows(4, 4);
        // Bone 0 is left in place, and attribute 1's 0.1 gives it the whole weight, so the point
        // stays on pixel (10, 10).
        TranslatedBone(0, 0.0f, 0.0f);
        // For the blending text register 10 is t = 0. For the skinning text it is bone 0's third
        // row, which makes no difference for a point at z = 0.
        Local(10, 0.0f, 0.0f, 0.0f, 0.0f);
        // The fragment program copies the chosen output into the colour, so the pixel shows the
        // value the vertex program passed on.
        const std::string shown = std::string("!!ARBfp1.0\nMOV result.color, ") + c.output + ";\nEND\n";
        GLuint fragment = 0;
        glGenProgramsARB(1, &fragment);
        glBindProgramARB(GL_FRAGMENT_PROGRAM_ARB, fragment);
        glProgramStringARB(GL_FRAGMENT_PROGRAM_ARB, GL_PROGRAM_FORMAT_ASCII_ARB, static_cast<GLsizei>(shown.size()),
            shown.c_str());
        Clear();
        glVertexAttrib4fARB(1, 0.1f, 0.0f, 0.0f, 0.0f);
        glVertexAttrib4fARB(5, 0.3f, 0.9f, 0.9f, 1.0f);
        glVertexAttrib4fARB(6, Center(10), Center(10), 0.0f, 1.0f);
        glVertexAttrib4fARB(8, 0.2f, 0.4f, 0.6f, 1.0f);
        glVertexAttrib4fARB(9, 0.8f, 0.1f, 0.3f, 1.0f);
        glVertexAttrib4fARB(10, 0.5f, 0.7f, 0.9f, 1.0f);
        // The fragment program is enabled only for this draw and deleted straight after, so each
        // case builds its own and the next inherits nothing.
        glEnable(GL_FRAGMENT_PROGRAM_ARB);
        DrawPoint(Center(10), Center(10));
        glDisable(GL_FRAGMENT_PROGRAM_ARB);
        glDeleteProgramsARB(1, &fragment);
        const Rgb pixel = Pixel(10, 10);
        for (int i = 0; i < 3; ++i)
        {
            // Allows 2 byte units of rounding.
            EXPECT_NEAR(pixel[i], c.color[i], 2) << "channel " << i;
        }
    }
}

TEST_F(BuiltInProgramsTest, TheSkinningProgramMovesPointsWithTheirBones)
{
    ASSERT_EQ(Load(BuiltInPrograms::SKINNING_TEXT), -1);
    // World-view-projection and world are both the identity here, so only the bones move the
    // point.
    IdentityRows(0, 4);
    IdentityRows(4, 4);
    // Lit white head-on, without specular light.
    Local(220, 0.0f, 0.0f, -1.0f, 0.0f);
    Local(221, 1.0f, 1.0f, 1.0f, 1.0f);
    Local(222, 1.0f, 1.0f, 1.0f, 1.0f);
    Local(223, 0.0f, 0.0f, 1.0f, 0.0f);
    Local(224, 1.0f, 0.0f, 0.0f, 0.0f);
    Local(225, 0.0f, 0.0f, 0.0f, 0.0f);
    Local(226, 0.0f, 0.0f, 0.0f, 0.0f);
    // Every bone starts as the identity, so any unset bone leaves the point in place; the four
    // below then get their offsets.
    for (int bone = 0; bone < SkinningShader::MAX_BONES; ++bone)
    {
        TranslatedBone(bone, 0.0f, 0.0f);
    }
    TranslatedBone(1, Shift(8), 0.0f);
    TranslatedBone(2, 0.0f, Shift(8));
    TranslatedBone(5, Shift(6), Shift(2));
    TranslatedBone(69, Shift(-3), Shift(9));
    // A reference is the bone index plus a tenth of its weight; 0.0 adds nothing.
    const struct
    {
        const char* name;
        float references[4];
        int x;
        int y;
    } cases[] = {
        {"one bone", {5.1f, 0.0f, 0.0f, 0.0f}, 16, 12},
        {"two bones half and half", {1.5f, 2.5f, 0.0f, 0.0f}, 14, 14},
        {"the last bone", {0.0f, 0.0f, 0.0f, 69.1f}, 7, 19},
    };
    // Worked: 5.1 gives bone 5 full weight, so (10, 10) + (6, 2) = (16, 12). 1.5 and 2.5 give
    // bones 1 and 2 half each, so (10, 10) + (4, 4) = (14, 14). 69.1 in the fourth slot gives (10,
    // 10) + (-3, 9) = (7, 19).
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        Clear();
        // The normal +z faces the light head-on, so the moved point reads full white.
        glVertexAttrib3fARB(2, 0.0f, 0.0f, 1.0f);
        glVertexAttrib4fvARB(1, c.references);
        DrawPoint(Center(10), Center(10));
        EXPECT_EQ(Pixel(c.x, c.y), (Rgb{255, 255, 255}));
        // The bind position must stay black: the point is drawn only where the bones put it.
        EXPECT_EQ(Pixel(10, 10), BLACK);
    }
}

TEST_F(BuiltInProgramsTest, TheSkinningProgramLightsAPointOnOneBone)
{
    ASSERT_EQ(Load(BuiltInPrograms::SKINNING_TEXT), -1);
    // Registers 0 to 3 stay the identity, so the frame position is the skinned one.
    IdentityRows(0, 4);
    // The world moves positions, never the normal: rows applied to (N, 0).
    for (int row = 0; row < 4; ++row)
    {
        // Rows 0 to 2 carry 5 in w; if that translation reached the normal, the expected colour
        // below would not hold.
        Local(4 + row, row == 0, row == 1, row == 2, row == 3 ? 1.0f : 5.0f);
    }
    // Bone 3 moves the point two pixels right, from (10, 10) to (12, 10), where the colour is
    // read.
    TranslatedBone(3, Shift(2), 0.0f);
    const double half = std::sqrt(0.5);
    Local(220, 0.0f, static_cast<float>(-half), static_cast<float>(-half), 0.0f);
    // As the expected colour shows, 221 and 222 multiply channel by channel into the diffuse term,
    // 225 and 226 into the specular term, and 224's x is the specular exponent.
    Local(221, 0.8f, 0.4f, 0.2f, 0.5f);
    Local(222, 1.0f, 1.0f, 0.5f, 1.0f);
    Local(223, 0.0f, 0.0f, 1.0f, 0.0f);
    Local(224, 4.0f, 0.0f, 0.0f, 0.0f);
    Local(225, 0.2f, 0.2f, 0.2f, 1.0f);
    Local(226, 1.0f, 0.5f, 1.0f, 1.0f);
    Clear();
    glVertexAttrib3fARB(2, 0.0f, 0.0f, 1.0f);
    // 3.1 puts full weight on bone 3.
    glVertexAttrib4fARB(1, 3.1f, 0.0f, 0.0f, 0.0f);
    DrawPoint(Center(10), Center(10));

    // Normal +z; the light comes from (0, 1, 1) / sqrt 2, the eye from +z.
    const double diffuse = half;
    // The halfway vector is light plus eye, (0, √½, 1 + √½), normalized; its z is about 0.924, and
    // to the fourth power about 0.729.
    const double halfwayZ = (1.0 + half) / std::sqrt(half * half + (1.0 + half) * (1.0 + half));
    const double specular = std::pow(halfwayZ, 4.0);
    // Red works out to 0.707 × 0.8 + 0.729 × 0.2 ≈ 0.711, about 181 of 255; green is ≈ 0.356 and
    // blue ≈ 0.216.
    ExpectColor(Pixel(12, 10), diffuse * 0.8 * 1.0 + specular * 0.2 * 1.0, diffuse * 0.4 * 1.0 + specular * 0.2 * 0.5,
        diffuse * 0.2 * 0.5 + specular * 0.2 * 1.0);
}

TEST_F(BuiltInProgramsTest, TheSkinningProgramPutsVerticesWhereTheProcessorDoes)
{
    ASSERT_EQ(Load(BuiltInPrograms::SKINNING_TEXT), -1);
    IdentityRows(0, 4);
    IdentityRows(4, 4);
    // The same head-on white light without specular as in the bone-moving test, so a single-bone
    // pixel reads full white.
    Local(220, 0.0f, 0.0f, -1.0f, 0.0f);
    Local(221, 1.0f, 1.0f, 1.0f, 1.0f);
    Local(222, 1.0f, 1.0f, 1.0f, 1.0f);
    Local(223, 0.0f, 0.0f, 1.0f, 0.0f);
    Local(224, 1.0f, 0.0f, 0.0f, 0.0f);
    Local(225, 0.0f, 0.0f, 0.0f, 0.0f);
    Local(226, 0.0f, 0.0f, 0.0f, 0.0f);

    // Bone 0 at rest, bone 1 moved right by 8 pixels, bone 2 up by 8, bone 3 a
    // quarter turn about the frame's centre.
    Matrix4f identity;
    for (int i = 0; i < 4; ++i)
    {
        identity(i, i) = 1.0f;
    }
    SmartPointer<SkinningData> data(new SkinningData);
    SmartPointer<Node> bones[4];
    for (SmartPointer<Node>& bone : bones)
    {
        bone = new Node;
    }
    bones[1]->mLocal.SetTranslate(Vector3f(Shift(8), 0.0f, 0.0f));
    bones[2]->mLocal.SetTranslate(Vector3f(0.0f, Shift(8), 0.0f));
    // A quarter turn about +z, π/2 as a float, takes (x, y) to (-y, x) about the frame's centre.
    bones[3]->mLocal.SetRotate(Matrix3f::FromAxisAngle(Vector3f(0.0f, 0.0f, 1.0f), 1.5707964f));
    for (const SmartPointer<Node>& bone : bones)
    {
        bone->UpdateGeometricState(0.0, true);
        data->AddBone(bone, identity);
    }
    // Weights in tenths summing to 1, at most four bones a vertex.
    const struct
    {
        int pixel[2];
        int bones[4];
        // The first zero ends a vertex's list, so weighted bones come first.
        int tenths[4];
    } vertices[] = {
        {{10, 10}, {1, 0, 0, 0}, {10, 0, 0, 0}},
        {{6, 12}, {3, 0, 0, 0}, {10, 0, 0, 0}},
        {{10, 10}, {1, 2, 0, 0}, {5, 5, 0, 0}},
        {{8, 4}, {1, 2, 0, 0}, {3, 7, 0, 0}},
        {{12, 9}, {0, 1, 2, 3}, {1, 2, 3, 4}},
    };
    const int count = static_cast<int>(std::size(vertices));
    data->SetVertexQuantity(count);
    auto* points = new Vector3f[count];
    for (int v = 0; v < count; ++v)
    {
        points[v] = Vector3f(Center(vertices[v].pixel[0]), Center(vertices[v].pixel[1]), 0.0f);
        // Slot k counts only if every earlier slot has weight; tenths 3 and 7 become weights 0.3
        // and 0.7.
        for (int k = 0; k < 4 && vertices[v].tenths[k] > 0; ++k)
        {
            data->AddWeight(v, vertices[v].bones[k], 0.1 * vertices[v].tenths[k]);
        }
    }
    // Indices 0, 1, 2 make one triangle for the mesh; only its vertex array is checked.
    SmartPointer<TriMesh> mesh(new TriMesh(new Vector3fArray(count, points), new IntArray(3, new int[3]{0, 1, 2}),
        false, false));
    SmartPointer<SkinningController> controller(new SkinningController);
    controller->SetSkinningData(data);
    mesh->AttachController(controller);
    // Runs the processor's skinning, which leaves skinned positions in the mesh's array; the test
    // stops here if Update reports false.
    ASSERT_TRUE(controller->Update(1.0));

    SmartPointer<SkinningShader> shader(new SkinningShader);
    shader->SetSkinningData(data);
    // The shader computes its bone rows from the same data, and the first constant's rows are
    // copied into the registers it names, so the driver uses exactly those rows.
    shader->UpdateConstants();
    const ShaderConstant& boneBlock = *shader->mConstants[0];
    for (int r = 0; r < boneBlock.GetRegisterCount(); ++r)
    {
        const float* row = boneBlock.GetData() + 4 * r;
        Local(boneBlock.GetBaseRegister() + r, row[0], row[1], row[2], row[3]);
    }

    for (int v = 0; v < count; ++v)
    {
        SCOPED_TRACE(v);
        // The pixel the processor's position lies in: within half a pixel of its centre.
        const Vector3f skinned = mesh->mVertices->GetData()[v];
        // Turns a frame coordinate into a pixel index. Vertex 3 skins to x = Center(8) + 0.3 × 0.5
        // = -0.31875, and (1 - 0.31875) × 16 = 10.9 gives pixel 10; y works out to 10.1, so its
        // pixel is (10, 10).
        const int x = static_cast<int>(std::floor((skinned.x + 1.0f) * 0.5f * SIDE));
        const int y = static_cast<int>(std::floor((skinned.y + 1.0f) * 0.5f * SIDE));
        float references[4] = {};
        for (int k = 0; k < 4; ++k)
        {
            // The fraction is weight / 10, as in the bone-moving test: 10 tenths give 0.1 and 3
            // tenths give 0.03.
            references[k] = static_cast<float>(vertices[v].bones[k]) + 0.01f * static_cast<float>(vertices[v].tenths[k]);
        }
        Clear();
        glVertexAttrib3fARB(2, 0.0f, 0.0f, 1.0f);
        glVertexAttrib4fvARB(1, references);
        // The bind position: the mesh's array now holds the skinned one.
        DrawPoint(Center(vertices[v].pixel[0]), Center(vertices[v].pixel[1]));
        // Scanning all 32 × 32 pixels checks that the point lit exactly one pixel, so the next
        // check pins where it is.
        int lit = 0;
        for (int py = 0; py < SIDE; ++py)
        {
            for (int px = 0; px < SIDE; ++px)
            {
                lit += Pixel(px, py) != BLACK ? 1 : 0;
            }
        }
        EXPECT_EQ(lit, 1);
        EXPECT_NE(Pixel(x, y), BLACK) << "the processor's pixel (" << x << ", " << y << ")";
        // Normals differ by design between the two; a single bone's agree.
        if (vertices[v].tenths[0] == 10)
        {
            EXPECT_EQ(Pixel(x, y), (Rgb{255, 255, 255}));
        }
    }
}

}
