/*
 * Checks the engine's table of OpenGL and WGL extension groups and what loading it does.
 * GroupsWithEntryPoints and the group sizes pin the table's layout without a context. The other
 * tests read GetExtensionStatus, GetExtensionCount and the imported function pointers before and
 * after LoadGLExtensions or LoadWGLExtensions. In these checks a group's count is how many of its
 * entry points were found, and a group is Complete when that count equals its size. Snapshot lets
 * two loads be compared, and GLFaults decides whether the display offers pbuffers.
 */
#include "renderer/opengl/GLExtensions.h"

#include "GLTestContext.h"
#include "platform/GLFaults.h"
#include "renderer/opengl/GLImports.h"
#include "support/FreshProcess.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

using Wm3::GLExtensionStatus;
using Wm3::GLGroup;
using Wm3::WGLGroup;

namespace
{

// Count is the enumerations' end marker, so these are the numbers of groups, and values 0 to Count
// - 1 name them.
constexpr int kGLGroups = static_cast<int>(GLGroup::Count);
constexpr int kWGLGroups = static_cast<int>(WGLGroup::Count);

GLGroup GLAt(int i)
{
    return static_cast<GLGroup>(i);
}

WGLGroup WGLAt(int i)
{
    return static_cast<WGLGroup>(i);
}

// The groups that have entry points, in table order, with their sizes.
template <class Group>
std::vector<std::pair<std::string, int>> GroupsWithEntryPoints(int count, int first)
{
    // Groups of size 0 define constants only and are left out. Names and sizes keep table order,
    // so swapping two groups fails the comparison.
    std::vector<std::pair<std::string, int>> groups;
    for (int i = first; i < count; ++i)
    {
        const Group group = static_cast<Group>(i);
        if (Wm3::GetGroupSize(group) > 0)
        {
            groups.emplace_back(Wm3::GetGroupName(group), Wm3::GetGroupSize(group));
        }
    }
    return groups;
}

struct Loaded
{
    // Statuses and found counts of every GL group by index; WGL groups are not captured.
    std::vector<GLExtensionStatus> mStatuses;
    std::vector<std::int32_t> mCounts;
    // The defaulted equality compares both vectors element by element.
    bool operator==(const Loaded&) const = default;
};

Loaded Snapshot()
{
    Loaded loaded;
    for (int i = 0; i < kGLGroups; ++i)
    {
        loaded.mStatuses.push_back(Wm3::GetExtensionStatus(GLAt(i)));
        loaded.mCounts.push_back(Wm3::GetExtensionCount(GLAt(i)));
    }
    return loaded;
}

}

TEST(GLExtensionsTest, TheTableHasTheHeadersGroupsEntryPointsAndOrder)
{
    const std::vector<std::pair<std::string, int>> expected = {
    {"GL_VERSION_1_2", 38}, {"GL_VERSION_1_3", 46}, {"GL_VERSION_1_4", 45}, {"GL_VERSION_1_5", 19},
    {"GL_VERSION_2_0", 93}, {"GL_ARB_multitexture", 34}, {"GL_ARB_transpose_matrix", 4}, {"GL_ARB_multisample", 1},
    {"GL_ARB_texture_compression", 7}, {"GL_ARB_point_parameters", 2}, {"GL_ARB_vertex_blend", 10},
    {"GL_ARB_matrix_palette", 5}, {"GL_ARB_window_pos", 16}, {"GL_ARB_vertex_program", 62},
    {"GL_ARB_vertex_buffer_object", 11}, {"GL_ARB_occlusion_query", 8}, {"GL_ARB_shader_objects", 39},
    {"GL_ARB_vertex_shader", 3}, {"GL_ARB_draw_buffers", 1}, {"GL_ARB_color_buffer_float", 1},
    {"GL_EXT_blend_color", 1}, {"GL_EXT_polygon_offset", 1}, {"GL_EXT_texture3D", 2},
    {"GL_SGIS_texture_filter4", 2}, {"GL_EXT_subtexture", 2}, {"GL_EXT_copy_texture", 5}, {"GL_EXT_histogram", 10},
    {"GL_EXT_convolution", 13}, {"GL_SGI_color_table", 7}, {"GL_SGIX_pixel_texture", 1},
    {"GL_SGIS_pixel_texture", 6}, {"GL_SGIS_texture4D", 2}, {"GL_EXT_texture_object", 6},
    {"GL_SGIS_detail_texture", 2}, {"GL_SGIS_sharpen_texture", 2}, {"GL_SGIS_multisample", 2},
    {"GL_EXT_vertex_array", 9}, {"GL_EXT_blend_minmax", 1}, {"GL_SGIX_sprite", 4}, {"GL_EXT_point_parameters", 2},
    {"GL_SGIS_point_parameters", 2}, {"GL_SGIX_instruments", 6}, {"GL_SGIX_framezoom", 1},
    {"GL_SGIX_tag_sample_buffer", 1}, {"GL_SGIX_polynomial_ffd", 4}, {"GL_SGIX_reference_plane", 1},
    {"GL_SGIX_flush_raster", 1}, {"GL_SGIS_fog_function", 2}, {"GL_HP_image_transform", 6},
    {"GL_EXT_color_subtable", 2}, {"GL_PGI_misc_hints", 1}, {"GL_EXT_paletted_texture", 4},
    {"GL_SGIX_list_priority", 6}, {"GL_EXT_index_material", 1}, {"GL_EXT_index_func", 1},
    {"GL_EXT_compiled_vertex_array", 2}, {"GL_EXT_cull_vertex", 2}, {"GL_SGIX_fragment_lighting", 18},
    {"GL_EXT_draw_range_elements", 1}, {"GL_EXT_light_texture", 3}, {"GL_SGIX_async", 6},
    {"GL_INTEL_parallel_arrays", 4}, {"GL_EXT_pixel_transform", 4}, {"GL_EXT_secondary_color", 17},
    {"GL_EXT_texture_perturb_normal", 1}, {"GL_EXT_multi_draw_arrays", 2}, {"GL_EXT_fog_coord", 5},
    {"GL_EXT_coordinate_frame", 22}, {"GL_SUNX_constant_data", 1}, {"GL_SUN_global_alpha", 8},
    {"GL_SUN_triangle_list", 7}, {"GL_SUN_vertex", 40}, {"GL_EXT_blend_func_separate", 1},
    {"GL_INGR_blend_func_separate", 1}, {"GL_EXT_vertex_weighting", 3}, {"GL_NV_vertex_array_range", 2},
    {"GL_NV_register_combiners", 13}, {"GL_MESA_resize_buffers", 1}, {"GL_MESA_window_pos", 24},
    {"GL_IBM_multimode_draw_arrays", 2}, {"GL_IBM_vertex_array_lists", 8}, {"GL_3DFX_tbuffer", 1},
    {"GL_EXT_multisample", 2}, {"GL_SGIS_texture_color_mask", 1}, {"GL_SGIX_igloo_interface", 1},
    {"GL_NV_fence", 7}, {"GL_NV_evaluators", 9}, {"GL_NV_register_combiners2", 2}, {"GL_NV_vertex_program", 64},
    {"GL_ATI_envmap_bumpmap", 4}, {"GL_ATI_fragment_shader", 14}, {"GL_ATI_pn_triangles", 2},
    {"GL_ATI_vertex_array_object", 12}, {"GL_EXT_vertex_shader", 42}, {"GL_ATI_vertex_streams", 45},
    {"GL_ATI_element_array", 3}, {"GL_SUN_mesh_array", 1}, {"GL_NV_occlusion_query", 7}, {"GL_NV_point_sprite", 2},
    {"GL_EXT_stencil_two_side", 1}, {"GL_APPLE_element_array", 5}, {"GL_APPLE_fence", 8},
    {"GL_APPLE_vertex_array_object", 4}, {"GL_APPLE_vertex_array_range", 3}, {"GL_ATI_draw_buffers", 1},
    {"GL_NV_fragment_program", 6}, {"GL_NV_half_float", 46}, {"GL_NV_pixel_data_range", 2},
    {"GL_NV_primitive_restart", 2}, {"GL_ATI_map_object_buffer", 2}, {"GL_ATI_separate_stencil", 2},
    {"GL_ATI_vertex_attrib_array_object", 3}, {"GL_EXT_depth_bounds_test", 1},
    {"GL_EXT_blend_equation_separate", 1}, {"GL_EXT_framebuffer_object", 17}, {"GL_GREMEDY_string_marker", 1},
    };
    // Starting at 1 leaves Base out; it is checked on its own below.
    EXPECT_EQ(GroupsWithEntryPoints<GLGroup>(kGLGroups, 1), expected);
    int total = 0;
    for (const auto& group : expected)
    {
        total += group.second;
    }
    // Since the table must equal this list, 1086 is also the number of entry points the table has
    // outside Base.
    EXPECT_EQ(total, 1086);
    EXPECT_STREQ(Wm3::GetGroupName(GLGroup::Base), "GL_VERSION_1_1");
    EXPECT_EQ(Wm3::GetGroupSize(GLGroup::Base), 336);
    // 143 sections define constants only; two of them are not known.
    EXPECT_EQ(kGLGroups, 1 + 116 + 141);
    // These groups have names but no entry points. ARB_fragment_program is among them, although
    // the fragment-program test reaches it through glGenProgramsARB and glProgramStringARB.
    for (GLGroup group : {GLGroup::ARB_texture_env_add, GLGroup::ARB_texture_env_combine,
             GLGroup::EXT_texture_filter_anisotropic, GLGroup::ARB_fragment_program})
    {
        EXPECT_EQ(Wm3::GetGroupSize(group), 0) << Wm3::GetGroupName(group);
    }

    const std::vector<std::pair<std::string, int>> expectedWgl = {{"WGL_ARB_buffer_region", 4},
        {"WGL_ARB_extensions_string", 1}, {"WGL_ARB_pixel_format", 3}, {"WGL_ARB_make_current_read", 2},
        {"WGL_ARB_pbuffer", 5}, {"WGL_ARB_render_texture", 3}, {"WGL_EXT_make_current_read", 2},
        {"WGL_EXT_pixel_format", 3}, {"WGL_EXT_pbuffer", 5}, {"WGL_I3D_digital_video_control", 2},
        {"WGL_I3D_gamma", 4}, {"WGL_I3D_genlock", 12}, {"WGL_I3D_image_buffer", 4}, {"WGL_I3D_swap_frame_lock", 4},
        {"WGL_I3D_swap_frame_usage", 4}, {"WGL_EXT_display_color_table", 4}, {"WGL_EXT_extensions_string", 1},
        {"WGL_EXT_swap_control", 2}, {"WGL_NV_vertex_array_range", 2}, {"WGL_OML_sync_control", 6}};
    // WGL has no base group, so the walk starts at 0. The 20 groups listed leave 9 of the 29 with
    // constants only.
    EXPECT_EQ(GroupsWithEntryPoints<WGLGroup>(kWGLGroups, 0), expectedWgl);
    EXPECT_EQ(kWGLGroups, 29);
}

TEST(GLExtensionsTest, BeforeLoadingEveryStatusIsNotLoadedAndEveryPointerNull)
{
    // A fresh process guarantees that no earlier test in this binary has loaded anything, so the
    // start-up state is what gets read.
    EXPECT_IN_FRESH_PROCESS({
        for (int i = 0; i < kGLGroups; ++i)
        {
            EXPECT_EQ(Wm3::GetExtensionStatus(GLAt(i)), GLExtensionStatus::NotLoaded) << i;
        }
        for (int i = 0; i < kWGLGroups; ++i)
        {
            EXPECT_EQ(Wm3::GetExtensionStatus(WGLAt(i)), GLExtensionStatus::NotLoaded) << i;
        }
        EXPECT_FALSE(Wm3::glClear);
        EXPECT_FALSE(Wm3::glActiveTextureARB);
        EXPECT_FALSE(Wm3::wglSwapIntervalEXT);
    });
}

TEST(GLExtensionsTest, OnLlvmpipeAGroupIsCompleteExactlyWhenTheContextOffersIt)
{
    // The context must exist before loading; SKIP_WITHOUT_GL skips the test when none could be
    // made.
    GLTestContext context;
    SKIP_WITHOUT_GL(context);
    Wm3::LoadGLExtensions();
    EXPECT_EQ(Wm3::GetExtensionStatus(GLGroup::Base), GLExtensionStatus::Complete);
    EXPECT_EQ(Wm3::GetExtensionCount(GLGroup::Base), 336);

    // llvmpipe is OpenGL 4.5 with the compatibility profile.
    const GLGroup complete[] = {GLGroup::VERSION_1_2, GLGroup::VERSION_1_3, GLGroup::VERSION_1_4,
        GLGroup::VERSION_1_5, GLGroup::VERSION_2_0, GLGroup::ARB_multitexture, GLGroup::ARB_texture_compression,
        GLGroup::ARB_vertex_program, GLGroup::ARB_vertex_buffer_object, GLGroup::ARB_occlusion_query,
        GLGroup::EXT_blend_color, GLGroup::EXT_framebuffer_object,
        // Groups of constants only are complete whatever the driver offers.
        GLGroup::ARB_texture_env_add, GLGroup::ARB_texture_env_combine, GLGroup::EXT_texture_filter_anisotropic,
        GLGroup::SGIX_shadow};
    for (GLGroup group : complete)
    {
        EXPECT_EQ(Wm3::GetExtensionStatus(group), GLExtensionStatus::Complete) << Wm3::GetGroupName(group);
        // A complete group found every one of its entry points, such as all 336 for Base.
        EXPECT_EQ(Wm3::GetExtensionCount(group), Wm3::GetGroupSize(group)) << Wm3::GetGroupName(group);
    }
    // Mesa answers an address for these too, but llvmpipe does not offer them.
    for (GLGroup group : {GLGroup::NV_vertex_program, GLGroup::ATI_vertex_streams, GLGroup::SUN_vertex})
    {
        EXPECT_EQ(Wm3::GetExtensionStatus(group), GLExtensionStatus::Incomplete) << Wm3::GetGroupName(group);
        // A count of 0, despite the addresses Mesa would give, shows that nothing from a group the
        // context does not offer is counted.
        EXPECT_EQ(Wm3::GetExtensionCount(group), 0) << Wm3::GetGroupName(group);
    }
    EXPECT_TRUE(Wm3::glGenBuffersARB);
    EXPECT_TRUE(Wm3::glCompressedTexImage2D);
    EXPECT_TRUE(Wm3::glActiveTextureARB);
    // The NV entry point stays null because its group is not offered.
    EXPECT_FALSE(Wm3::glBindProgramNV);

    // Every extension group follows the extension string.
    const char* extensions = reinterpret_cast<const char*>(Wm3::glGetString(GL_EXTENSIONS));
    ASSERT_NE(extensions, nullptr);
    // Starting at 1 skips Base. Groups without entry points are Complete whatever the driver
    // offers, and version groups are not named in the extension string, so both kinds are skipped.
    for (int i = 1; i < kGLGroups; ++i)
    {
        const std::string name = Wm3::GetGroupName(GLAt(i));
        if (Wm3::GetGroupSize(GLAt(i)) == 0 || name.starts_with("GL_VERSION_"))
        {
            continue;
        }
        const bool offered = Platform::ListsExtension(extensions, name.c_str());
        EXPECT_EQ(Wm3::GetExtensionStatus(GLAt(i)),
            offered ? GLExtensionStatus::Complete : GLExtensionStatus::Incomplete)
            << name;
    }
}

TEST(GLExtensionsTest, LoadingAgainCountsAfresh)
{
    GLTestContext context;
    SKIP_WITHOUT_GL(context);
    Wm3::LoadGLExtensions();
    const Loaded first = Snapshot();
    // A second load must give the same statuses and counts, not counts added onto the first.
    Wm3::LoadGLExtensions();
    EXPECT_EQ(Snapshot(), first);
}

TEST(GLExtensionsTest, TheWglEntryPointsThereAreStandIns)
{
    GLTestContext context;
    SKIP_WITHOUT_GL(context);
    // Found: the swap interval, the pbuffer format choice and, where the display
    // makes pbuffers, every pbuffer and render-texture entry point.
    struct Case
    {
        bool mPbuffersOffered;
        int mPixelFormat, mPbuffer, mRenderTexture;
    };
    // Without pbuffers only the swap interval is found. With them, pixel format finds 1 of 3,
    // ARB_pbuffer 5 of 5 and ARB_render_texture 3 of 3. So the last two are Complete, while pixel
    // format and swap control (1 of 2) stay Incomplete.
    for (const Case& c : {Case{false, 0, 0, 0}, Case{true, 1, 5, 3}})
    {
        // SetFailure decides whether the display offers pbuffers for this one load; Reset straight
        // after keeps it out of later loads and tests.
        Platform::GLFaults::SetFailure(Platform::GLFaults::Step::OfferPbuffers, !c.mPbuffersOffered);
        Wm3::LoadWGLExtensions();
        Platform::GLFaults::Reset();
        for (int i = 0; i < kWGLGroups; ++i)
        {
            const WGLGroup group = WGLAt(i);
            const int found = group == WGLGroup::EXT_swap_control ? 1
                : group == WGLGroup::ARB_pixel_format             ? c.mPixelFormat
                : group == WGLGroup::ARB_pbuffer                  ? c.mPbuffer
                : group == WGLGroup::ARB_render_texture           ? c.mRenderTexture
                                                                  : 0;
            EXPECT_EQ(Wm3::GetExtensionCount(group), found) << Wm3::GetGroupName(group);
            EXPECT_EQ(Wm3::GetExtensionStatus(group),
                Wm3::GetGroupSize(group) == found ? GLExtensionStatus::Complete : GLExtensionStatus::Incomplete)
                << Wm3::GetGroupName(group);
        }
        // The pbuffer format choice is set exactly when pbuffers are offered.
        EXPECT_EQ(static_cast<bool>(Wm3::wglChoosePixelFormatARB), c.mPbuffersOffered);
    }
    ASSERT_TRUE(Wm3::wglSwapIntervalEXT);
    // A found entry point can be called; asking for interval 0 returns 1 here.
    EXPECT_EQ(Wm3::wglSwapIntervalEXT(0), 1);
    // Reading pixel-format attributes is not provided in either pass.
    EXPECT_FALSE(Wm3::wglGetPixelFormatAttribivARB);
}
