/*
 * Drives the fixed-function OpenGL pipeline for one geometry at a time. Lights from the geometry's
 * render state go to GL_LIGHT0 onward, its world transformation is pushed on the model-view stack,
 * and its vertex, normal, color, texture-coordinate and shader-attribute arrays are pointed at
 * before an indexed draw. mGeometry, mLockableGeometry and mEffect supply the data, so they must
 * be set before the Set and Enable calls. Restore and Disable calls undo those calls from the same
 * inputs. When usage and context allow, arrays are uploaded once into ARB buffer objects, recorded
 * on the array and kept in a per-type set until a Release call deletes the buffer.
 */
#include "renderer/opengl/OpenGLRenderer.h"

#include "foundation/math/ColorRGB.h"
#include "foundation/math/Mathf.h"
#include "foundation/math/Transformation.h"
#include "foundation/math/Vector2f.h"
#include "foundation/resource/BindingInfo.h"
#include "foundation/resource/ColorRGBAArray.h"
#include "foundation/resource/ColorRGBArray.h"
#include "foundation/resource/IntArray.h"
#include "foundation/resource/Vector2fArray.h"
#include "foundation/resource/Vector3fArray.h"
#include "foundation/resource/Vector4fArray.h"
#include "renderer/opengl/GLExtensions.h"
#include "renderer/opengl/GLImports.h"
#include "renderer/opengl/buffers/BufferObjects.h"
#include "scene/geometry/Geometry.h"
#include "scene/geometry/LeafRenderState.h"
#include "scene/geometry/LockableGeometry.h"
#include "scene/graph/Light.h"
#include "scene/renderer/Effect.h"
#include "scene/renderer/VertexShader.h"

#include <algorithm>
#include <iterator>

// Vertex data of plain geometry: lights, the world and screen transformations,
// the client arrays with their buffer objects, the indexed draw and the releases
// of the arrays' buffer objects.

namespace Wm3
{

namespace
{

// Bytes of one element in a buffer object.
constexpr int VECTOR3_SIZE = 12;
constexpr int VECTOR2_SIZE = 8;
constexpr int COLOR_RGBA_SIZE = 16;
constexpr int COLOR_RGB_SIZE = 12;
constexpr int INDEX_SIZE = 4;
constexpr int VECTOR4_SIZE = 16;
// These sizes are multiplied by GetQuantity to size buffer uploads, so they must equal the element
// types' layout; a padded Vector3f would make the upload short.
static_assert(sizeof(Vector3f) == VECTOR3_SIZE && sizeof(Vector2f) == VECTOR2_SIZE);
static_assert(sizeof(ColorRGBA) == COLOR_RGBA_SIZE && sizeof(ColorRGB) == COLOR_RGB_SIZE);

// By geometry type: points, segments, strip, loop, triangles.
constexpr GLenum PRIMITIVES[] = {GL_POINTS, GL_LINES, GL_LINE_STRIP, GL_LINE_LOOP, GL_TRIANGLES};

// Writes one color parameter of a GL light. When on, the color is scaled by the intensity and
// passed through Clamp; when off, black with alpha 1 is written so the term adds nothing to the
// lit color.
void SetLightColor(GLenum light, GLenum name, bool on, const ColorRGBA& color, float intensity)
{
    ColorRGBA value(0.0f, 0.0f, 0.0f, 1.0f);
    if (on)
    {
        value = ColorRGBA::Scale(intensity, color);
        value.Clamp();
    }
    const GLfloat components[4] = {value.r, value.g, value.b, value.a};
    glLightfv(light, name, components);
}

// The renderer's buffer object of a resource; 0 when it has none.
GLuint BufferNameOf(BindingList& bindings, Renderer* renderer)
{
    GLuint name = 0;
    bindings.GetResourceId(renderer, sizeof(name), &name);
    return name;
}

}

// ---- lights -------------------------------------------------------------------------

void OpenGLRenderer::EnableLighting(int colors)
{
    // Does nothing without a current geometry; the lockable variants below do the same for
    // mLockableGeometry. colors is a mask of LIGHT_AMBIENT, LIGHT_DIFFUSE and LIGHT_SPECULAR bits.
    if (mGeometry)
    {
        EnableLights(mGeometry->GetRenderState(), colors);
    }
}

void OpenGLRenderer::DisableLighting()
{
    if (mGeometry)
    {
        DisableLights(mGeometry->GetRenderState());
    }
}

void OpenGLRenderer::EnableLockableLighting(int colors)
{
    if (mLockableGeometry)
    {
        EnableLights(mLockableGeometry->GetRenderState(), colors);
    }
}

void OpenGLRenderer::DisableLockableLighting()
{
    if (mLockableGeometry)
    {
        DisableLights(mLockableGeometry->GetRenderState());
    }
}

// Light i of the state maps to GL_LIGHT0 + i, so a null or off light leaves its slot unused rather
// than shifting later lights down. With no lights, GL_LIGHTING stays untouched. DisableLights must
// get the same state so that the same slots are switched off.
void OpenGLRenderer::EnableLights(const LeafRenderState& state, int colors)
{
    // Lights past the limit are not considered, even where earlier ones are off.
    const int count = std::min(state.GetLightQuantity(), mLightLimit);
    if (count <= 0)
    {
        return;
    }
    glEnable(GL_LIGHTING);
    for (int i = 0; i < count; ++i)
    {
        Light* light = state.GetLight(i);
        if (light && light->mOn)
        {
            EnableLight(colors, i, light);
        }
    }
    // The result is discarded; the call only clears the GL error flag, so errors from these calls
    // are not picked up by a later check.
    glGetError();
}

void OpenGLRenderer::DisableLights(const LeafRenderState& state)
{
    const int count = std::min(state.GetLightQuantity(), mLightLimit);
    if (count <= 0)
    {
        return;
    }
    for (int i = 0; i < count; ++i)
    {
        Light* light = state.GetLight(i);
        if (light && light->mOn)
        {
            DisableLight(i, light);
        }
    }
    // Lighting is switched off after the per-light loop; with no lights the method returns early
    // with lighting untouched, matching EnableLights.
    glDisable(GL_LIGHTING);
    glGetError();
}

// Ambient lights get only their ambient term; other types also get diffuse and specular when the
// colors mask asks. With mAttenuate off, the factors 1, 0, 0 give no falloff; with constant 1,
// linear 0.1 and a distance of 10, the factor is 1 / (1 + 0.1 * 10) = 0.5.
void OpenGLRenderer::EnableLight(int colors, int index, Light* light)
{
    const GLenum id = GL_LIGHT0 + static_cast<GLenum>(index);
    glEnable(id);
    const bool lit = light->mType != Light::LT_AMBIENT;
    SetLightColor(id, GL_AMBIENT, colors & LIGHT_AMBIENT, light->mAmbient, light->mIntensity);
    SetLightColor(id, GL_DIFFUSE, lit && (colors & LIGHT_DIFFUSE), light->mDiffuse, light->mIntensity);
    SetLightColor(id, GL_SPECULAR, lit && (colors & LIGHT_SPECULAR), light->mSpecular, light->mIntensity);
    glLightf(id, GL_CONSTANT_ATTENUATION, light->mAttenuate ? light->mConstant : 1.0f);
    glLightf(id, GL_LINEAR_ATTENUATION, light->mAttenuate ? light->mLinear : 0.0f);
    glLightf(id, GL_QUADRATIC_ATTENUATION, light->mAttenuate ? light->mQuadratic : 0.0f);

    // The default position (0, 0, 1, 0) is a directional light along +z and stays for types
    // without a case. GL_POSITION is transformed by the model-view matrix current at this call, so
    // lights are placed relative to whatever matrix is loaded when this runs.
    const Vector3f direction = light->GetDirection();
    GLfloat position[4] = {0.0f, 0.0f, 1.0f, 0.0f};
    switch (light->mType)
    {
    // w = 0 makes a directional light, and GL takes the direction toward the light, hence the
    // negated light direction.
    case Light::LT_DIRECTIONAL:
        position[0] = -direction.x;
        position[1] = -direction.y;
        position[2] = -direction.z;
        break;
    // w = 1 makes a positional light at the light's location.
    case Light::LT_POINT:
    case Light::LT_SPOT:
    {
        const Vector3f location = light->GetPosition();
        position[0] = location.x;
        position[1] = location.y;
        position[2] = location.z;
        position[3] = 1.0f;
        break;
    }
    default:
        break;
    }
    // Types outside LT_AMBIENT..LT_SPOT leave the slot's previous position in place.
    if (light->mType >= Light::LT_AMBIENT && light->mType <= Light::LT_SPOT)
    {
        glLightfv(id, GL_POSITION, position);
    }
    if (light->mType == Light::LT_SPOT)
    {
        const GLfloat spot[3] = {direction.x, direction.y, direction.z};
        // mAngle is in radians; 0.5 gives a cutoff of about 28.6 degrees.
        glLightf(id, GL_SPOT_CUTOFF, light->mAngle * Mathf::RAD_TO_DEG);
        glLightfv(id, GL_SPOT_DIRECTION, spot);
        glLightf(id, GL_SPOT_EXPONENT, light->mExponent);
    }
    else
    {
        static constexpr GLfloat DOWN[3] = {0.0f, 0.0f, -1.0f};
        // A cutoff of 180 makes the slot a non-spot light again, undoing spot settings an earlier
        // light left in it.
        glLightf(id, GL_SPOT_CUTOFF, 180.0f);
        glLightfv(id, GL_SPOT_DIRECTION, DOWN);
        glLightf(id, GL_SPOT_EXPONENT, 0.0f);
    }
    glGetError();
}

void OpenGLRenderer::DisableLight(int index, Light*)
{
    glDisable(GL_LIGHT0 + static_cast<GLenum>(index));
    glGetError();
}

// ---- transformations ---------------------------------------------------------------

void OpenGLRenderer::UpdateWorldMatrix(const Transformation& world)
{
    // Builds the column-major 4x4 matrix that glMultMatrixf expects: entry (row, column) lands at
    // 4 * column + row. When IsRSMatrix holds, column c of the rotation is multiplied by scale[c],
    // giving R * diag(S); with scale (2, 3, 1) the first column doubles and the second triples.
    // Translation fills entries 12 to 14.
    const Matrix3f& matrix = world.GetRotate();
    const Vector3f& scale = world.GetScale();
    for (int column = 0; column < 3; ++column)
    {
        const float factor = world.IsRSMatrix() ? scale[column] : 1.0f;
        for (int row = 0; row < 3; ++row)
        {
            mWorldMatrix[4 * column + row] = matrix(row, column) * factor;
        }
        mWorldMatrix[4 * column + 3] = 0.0f;
    }
    const Vector3f& translation = world.GetTranslate();
    mWorldMatrix[12] = translation.x;
    mWorldMatrix[13] = translation.y;
    mWorldMatrix[14] = translation.z;
    mWorldMatrix[15] = 1.0f;
}

namespace
{

// What keeps the normals unit length under the transformation: renormalising for
// a general matrix or a non-uniform scale, rescaling for a uniform scale other
// than 1, nothing otherwise.
GLenum NormalFix(const Transformation& world)
{
    // Scale (2, 2, 2) gives GL_RESCALE_NORMAL, (1, 2, 1) gives GL_NORMALIZE and (1, 1, 1) gives 0,
    // meaning no capability to toggle.
    if (!world.IsUniformScale())
    {
        return GL_NORMALIZE;
    }
    return world.GetScale().x != 1.0f ? GL_RESCALE_NORMAL : 0;
}

}

// Must be paired with PopWorld on the same transformation. PopWorld recomputes NormalFix, so a
// transformation changed in between disables the wrong capability or leaves one on.
void OpenGLRenderer::PushWorld(const Transformation& world)
{
    UpdateWorldMatrix(world);
    // Texture set-ups before this leave the texture matrix selected.
    glMatrixMode(GL_MODELVIEW);
    glPushMatrix();
    // Counts this push; PopWorld and RestoreScreenTransformation decrement the counter.
    ++mModelViewDepth;
    // Multiplies rather than loads, so the world matrix is applied on top of the view matrix
    // already on the stack.
    glMultMatrixf(mWorldMatrix);
    if (const GLenum fix = NormalFix(world))
    {
        glEnable(fix);
    }
    glGetError();
}

void OpenGLRenderer::PopWorld(const Transformation& world)
{
    if (const GLenum fix = NormalFix(world))
    {
        glDisable(fix);
    }
    // Selected again because calls between push and pop may have switched the matrix mode.
    glMatrixMode(GL_MODELVIEW);
    glPopMatrix();
    --mModelViewDepth;
    glGetError();
}

void OpenGLRenderer::SetWorldTransformation()
{
    if (mGeometry)
    {
        PushWorld(mGeometry->mWorld);
    }
}

void OpenGLRenderer::RestoreWorldTransformation()
{
    if (mGeometry)
    {
        PopWorld(mGeometry->mWorld);
    }
}

void OpenGLRenderer::SetLockableWorldTransformation()
{
    if (mLockableGeometry)
    {
        PushWorld(mLockableGeometry->mWorld);
    }
}

void OpenGLRenderer::RestoreLockableWorldTransformation()
{
    if (mLockableGeometry)
    {
        PopWorld(mLockableGeometry->mWorld);
    }
}

// Replaces both matrices for drawing in unit screen coordinates and keeps the old ones on the
// stacks; RestoreScreenTransformation must follow to pop them.
void OpenGLRenderer::SetScreenTransformation()
{
    glMatrixMode(GL_MODELVIEW);
    glPushMatrix();
    ++mModelViewDepth;
    glLoadIdentity();
    glMatrixMode(GL_PROJECTION);
    glPushMatrix();
    ++mProjectionDepth;
    glLoadIdentity();
    // Maps x and y from 0 to 1 across the viewport; near 0 and far -1 give a depth equal to z, so
    // z = 0 is nearest and z = 1 farthest.
    glOrtho(0.0, 1.0, 0.0, 1.0, 0.0, -1.0);
    // Model-view is left selected, so later matrix calls in this renderer act on the model-view
    // stack.
    glMatrixMode(GL_MODELVIEW);
    glGetError();
}

void OpenGLRenderer::RestoreScreenTransformation()
{
    // Pops in the reverse of the push order and ends with model-view selected.
    glMatrixMode(GL_PROJECTION);
    glPopMatrix();
    --mProjectionDepth;
    glMatrixMode(GL_MODELVIEW);
    glPopMatrix();
    --mModelViewDepth;
    glGetError();
}

// ---- arrays -------------------------------------------------------------------------

template <class A>
bool OpenGLRenderer::BindArrayBuffer(A* array, HashSet<A*>& resources, unsigned int target, int elementSize)
{
    // Returns true only when the array's data sits in a buffer now bound to target, so the caller
    // passes offset 0 instead of the client pointer. False means drawing from client memory with
    // nothing bound. A usage other than 2, or a context without buffer objects, always takes the
    // client path.
    if (array->GetUsage() != 2 || !HasBufferObjects())
    {
        return false;
    }
    GLuint name = BufferNameOf(array->GetBindings(), this);
    // A name already recorded for this renderer is reused without uploading again.
    if (name != 0)
    {
        glBindBufferARB(target, name);
        return true;
    }
    glGenBuffersARB(1, &name);
    // A failed generation falls back to client memory without recording anything, so the next call
    // tries again.
    if (name == 0)
    {
        return false;
    }
    // The binding keyed by this renderer and the entry in resources are what ReleaseArrayBuffer
    // later finds and removes.
    array->GetBindings().Add(new BindingInfo(this, array, sizeof(name), &name));
    resources.Insert(array);
    // The upload size is quantity times element size, widened before multiplying so a large array
    // does not overflow int; 100 Vector3f elements upload 1200 bytes.
    glBindBufferARB(target, name);
    // Filled once: later changes of the array's data do not reach the buffer.
    glBufferDataARB(target, static_cast<GLsizeiptr>(array->GetQuantity()) * elementSize, array->GetData(),
        GL_STATIC_DRAW);
    return true;
}

// Deletes the array's buffer for this renderer, if any, and forgets it. Without buffer-object
// support, only the binding and the set entry are dropped. A second release finds no name and does
// nothing.
template <class A>
void OpenGLRenderer::ReleaseArrayBuffer(A* array, HashSet<A*>& resources)
{
    GLuint name = BufferNameOf(array->GetBindings(), this);
    if (name == 0)
    {
        return;
    }
    if (HasBufferObjects())
    {
        glDeleteBuffersARB(1, &name);
    }
    array->GetBindings().Remove(this);
    resources.Remove(array);
    glGetError();
}

// True when there is no vertex array to compare with, or when quantity reaches its count; 8
// normals against 10 vertices gives false, and the normals are not enabled.
bool OpenGLRenderer::CoversVertices(int quantity) const
{
    const Vector3fArray* vertices = mGeometry ? mGeometry->mVertices.Get() : nullptr;
    return !vertices || quantity >= vertices->GetQuantity();
}

// Each pointer call takes the buffer bound at the time; the binding goes back
// to 0 right after it, so that an array drawn from client memory is never read
// as an offset into another array's buffer.
void OpenGLRenderer::EnableVertices()
{
    // Unlike the arrays below, vertices are not length-checked; with none, GL_VERTEX_ARRAY stays
    // as it was.
    Vector3fArray* vertices = mGeometry ? mGeometry->mVertices.Get() : nullptr;
    if (!vertices)
    {
        return;
    }
    const bool inBuffer = BindArrayBuffer(vertices, mVector3Arrays, GL_ARRAY_BUFFER, VECTOR3_SIZE);
    glEnableClientState(GL_VERTEX_ARRAY);
    glVertexPointer(3, GL_FLOAT, 0, inBuffer ? nullptr : vertices->GetData());
    if (inBuffer)
    {
        glBindBufferARB(GL_ARRAY_BUFFER, 0);
    }
    glGetError();
}

void OpenGLRenderer::DisableVertices()
{
    glDisableClientState(GL_VERTEX_ARRAY);
    glGetError();
}

void OpenGLRenderer::EnableNormals()
{
    Vector3fArray* normals = mGeometry ? mGeometry->mNormals.Get() : nullptr;
    // Too-short normals are skipped without notice, leaving GL_NORMAL_ARRAY in its previous state,
    // while DisableNormals still disables it.
    if (!normals || !CoversVertices(normals->GetQuantity()))
    {
        return;
    }
    const bool inBuffer = BindArrayBuffer(normals, mVector3Arrays, GL_ARRAY_BUFFER, VECTOR3_SIZE);
    glEnableClientState(GL_NORMAL_ARRAY);
    glNormalPointer(GL_FLOAT, 0, inBuffer ? nullptr : normals->GetData());
    if (inBuffer)
    {
        glBindBufferARB(GL_ARRAY_BUFFER, 0);
    }
    glGetError();
}

void OpenGLRenderer::DisableNormals()
{
    glDisableClientState(GL_NORMAL_ARRAY);
    glGetError();
}

void OpenGLRenderer::EnableColorRGBAs()
{
    // The color arrays come from the current effect, not the geometry. The RGBA and RGB variants
    // share GL_COLOR_ARRAY, so the one set last wins and either Disable call turns both off.
    ColorRGBAArray* colors = mEffect ? mEffect->mColorRGBAs.Get() : nullptr;
    if (!colors || !CoversVertices(colors->GetQuantity()))
    {
        return;
    }
    const bool inBuffer = BindArrayBuffer(colors, mColorRGBAArrays, GL_ARRAY_BUFFER, COLOR_RGBA_SIZE);
    glEnableClientState(GL_COLOR_ARRAY);
    glColorPointer(4, GL_FLOAT, 0, inBuffer ? nullptr : colors->GetData());
    if (inBuffer)
    {
        glBindBufferARB(GL_ARRAY_BUFFER, 0);
    }
    glGetError();
}

void OpenGLRenderer::DisableColorRGBAs()
{
    glDisableClientState(GL_COLOR_ARRAY);
    glGetError();
}

void OpenGLRenderer::EnableColorRGBs()
{
    ColorRGBArray* colors = mEffect ? mEffect->mColorRGBs.Get() : nullptr;
    if (!colors || !CoversVertices(colors->GetQuantity()))
    {
        return;
    }
    const bool inBuffer = BindArrayBuffer(colors, mColorRGBArrays, GL_ARRAY_BUFFER, COLOR_RGB_SIZE);
    glEnableClientState(GL_COLOR_ARRAY);
    glColorPointer(3, GL_FLOAT, 0, inBuffer ? nullptr : colors->GetData());
    if (inBuffer)
    {
        glBindBufferARB(GL_ARRAY_BUFFER, 0);
    }
    glGetError();
}

void OpenGLRenderer::DisableColorRGBs()
{
    glDisableClientState(GL_COLOR_ARRAY);
    glGetError();
}

// The array is pointed at for whichever texture unit is the client-active one at this call.
void OpenGLRenderer::EnableUVs(Vector2fArray* uvs)
{
    if (!uvs || !CoversVertices(uvs->GetQuantity()))
    {
        return;
    }
    const bool inBuffer = BindArrayBuffer(uvs, mVector2Arrays, GL_ARRAY_BUFFER, VECTOR2_SIZE);
    glEnableClientState(GL_TEXTURE_COORD_ARRAY);
    glTexCoordPointer(2, GL_FLOAT, 0, inBuffer ? nullptr : uvs->GetData());
    if (inBuffer)
    {
        glBindBufferARB(GL_ARRAY_BUFFER, 0);
    }
    glGetError();
}

void OpenGLRenderer::DisableUVs(Vector2fArray*)
{
    glDisableClientState(GL_TEXTURE_COORD_ARRAY);
    glGetError();
}

// Draws the current geometry's index array as the primitive its geometry type selects from
// PRIMITIVES; type 4 draws GL_TRIANGLES. A type outside 0..4 or a missing index array draws
// nothing. All indices are drawn, read as 4-byte unsigned ints, against whatever vertex arrays are
// enabled at this point.
void OpenGLRenderer::DrawElements()
{
    IntArray* indices = mGeometry ? mGeometry->mIndices.Get() : nullptr;
    const int type = mGeometry ? mGeometry->GetGeometryType() : -1;
    if (!indices || type < 0 || type >= static_cast<int>(std::size(PRIMITIVES)))
    {
        return;
    }
    // Index buffers use the element-array target and their own set. They are unbound after the
    // draw so that a later client-memory index array is not read as an offset.
    const bool inBuffer = BindArrayBuffer(indices, mIndexArrays, GL_ELEMENT_ARRAY_BUFFER, INDEX_SIZE);
    glDrawElements(PRIMITIVES[type], indices->GetQuantity(), GL_UNSIGNED_INT, inBuffer ? nullptr : indices->GetData());
    if (inBuffer)
    {
        glBindBufferARB(GL_ELEMENT_ARRAY_BUFFER, 0);
    }
    glGetError();
}

// ---- releases --------------------------------------------------------------------------

void OpenGLRenderer::ReleaseVector4Array(Vector4fArray* array)
{
    // Each release must use the set that the matching BindArrayBuffer call filled; vertices,
    // normals and three-component shader attributes all share mVector3Arrays.
    ReleaseArrayBuffer(array, mVector4Arrays);
}

void OpenGLRenderer::ReleaseVector3Array(Vector3fArray* array)
{
    ReleaseArrayBuffer(array, mVector3Arrays);
}

void OpenGLRenderer::ReleaseVector2Array(Vector2fArray* array)
{
    ReleaseArrayBuffer(array, mVector2Arrays);
}

void OpenGLRenderer::ReleaseIndexArray(IntArray* array)
{
    ReleaseArrayBuffer(array, mIndexArrays);
}

void OpenGLRenderer::ReleaseColorRGBArray(ColorRGBArray* array)
{
    ReleaseArrayBuffer(array, mColorRGBArrays);
}

void OpenGLRenderer::ReleaseColorRGBAArray(ColorRGBAArray* array)
{
    ReleaseArrayBuffer(array, mColorRGBAArrays);
}

// ---- shader attributes ------------------------------------------------------------------

unsigned int OpenGLRenderer::AttributeIndex(int attributeRegister)
{
    // Registers 0 to 7 are remapped through this table, for example register 1 to index 6 and
    // register 4 to index 7; registers outside 0 to 7 are cast through unchanged.
    static constexpr unsigned int FIRST_REGISTERS[] = {0, 6, 1, 2, 7, 3, 4, 5};
    if (attributeRegister >= 0 && attributeRegister < static_cast<int>(std::size(FIRST_REGISTERS)))
    {
        return FIRST_REGISTERS[attributeRegister];
    }
    return static_cast<unsigned int>(attributeRegister);
}

// Runs only with complete ARB_vertex_program support. Each register takes the first of its two-,
// three- or four-component arrays, checked in that order, and points it at the remapped attribute
// index. Buffer uploads go to the per-type sets, so the matching Release calls free them.
void OpenGLRenderer::EnableShaderAttributes(VertexShader* shader)
{
    if (!shader || !IsExtensionComplete(GLGroup::ARB_vertex_program))
    {
        return;
    }
    // Generic over the three array types. It enables the attribute array only after its pointer is
    // set and unbinds GL_ARRAY_BUFFER afterwards, as the fixed arrays do.
    const auto point = [this](GLuint index, auto* array, auto& resources, int components, int elementSize) {
        // An array shorter than the vertices would be read past its end.
        if (!CoversVertices(array->GetQuantity()))
        {
            return;
        }
        const bool inBuffer = BindArrayBuffer(array, resources, GL_ARRAY_BUFFER, elementSize);
        glVertexAttribPointerARB(index, components, GL_FLOAT, GL_FALSE, 0, inBuffer ? nullptr : array->GetData());
        glEnableVertexAttribArrayARB(index);
        if (inBuffer)
        {
            glBindBufferARB(GL_ARRAY_BUFFER, 0);
        }
    };
    for (int i = 0; i < VertexShader::ATTRIBUTE_REGISTERS; ++i)
    {
        const GLuint index = AttributeIndex(i);
        if (const SmartPointer<Vector2fArray> array = shader->GetVector2fArray(i))
        {
            point(index, array.Get(), mVector2Arrays, 2, VECTOR2_SIZE);
        }
        else if (const SmartPointer<Vector3fArray> array = shader->GetVector3fArray(i))
        {
            point(index, array.Get(), mVector3Arrays, 3, VECTOR3_SIZE);
        }
        else if (const SmartPointer<Vector4fArray> array = shader->GetVector4fArray(i))
        {
            point(index, array.Get(), mVector4Arrays, 4, VECTOR4_SIZE);
        }
    }
    glGetError();
}

// Disables every register that has any array, under the same extension check as the enable,
// including registers whose arrays were skipped for being too short. The shader's arrays must not
// change between the two calls.
void OpenGLRenderer::DisableShaderAttributes(VertexShader* shader)
{
    if (!shader || !IsExtensionComplete(GLGroup::ARB_vertex_program))
    {
        return;
    }
    for (int i = 0; i < VertexShader::ATTRIBUTE_REGISTERS; ++i)
    {
        if (shader->GetVector2fArray(i) || shader->GetVector3fArray(i) || shader->GetVector4fArray(i))
        {
            glDisableVertexAttribArrayARB(AttributeIndex(i));
        }
    }
    glGetError();
}

}
