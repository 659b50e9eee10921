#!/usr/bin/env python3
"""Writes the seed object files of object_file_fuzz into corpus/object_file_fuzz, or,
with --large BYTES FOLDER, one scene of at least that many bytes into the folder.

The ids need not be real object hashes; the loader only pairs them up."""

import pathlib
import struct
import sys

HEADER = b"Corvantisel Object File %s\0"


def i32(value):
    return struct.pack("<i", value)


def f32(value):
    return struct.pack("<f", value)


def f64(value):
    return struct.pack("<d", value)


def text(value):
    data = value.encode("utf-8")
    return i32(len(data)) + data


def header(version="1.09", flag=True):
    data = HEADER % version.encode()
    return data + (i32(0) if flag else b"")


def obj(kind, ident, name, top=False):
    return (text("Top Level") if top else b"") + text(kind) + i32(ident) + text(name)


def instance(name, kind, value):
    return text(name) + text(kind) + value


def shared_array(kind, ident, quantity, max_quantity, component, components, usage=1):
    """A typed shared array (a scene object) whose component i is i, or 1.5 + i for reals."""
    return (obj(kind, ident, kind[4:].lower(), True) + i32(0) + i32(quantity) + i32(max_quantity)
            + b"".join(component(i if component is i32 else 1.5 + i) for i in range(quantity * components))
            + i32(usage))


def curve(real, points, degree, loop, is_open, interior=None):
    """A B-spline curve record: counts, flags, points, then N - d + 1 knot values,
    the interior knots of a non-uniform curve and no-values after them."""
    no_value = 3.4028234663852886e38 if real is f32 else 1.7976931348623157e308
    knots = (interior or []) + [no_value] * (len(points) - degree + 1 - len(interior or []))
    return (i32(len(points)) + i32(degree) + bytes([loop, is_open, interior is None])
            + b"".join(real(c) for point in points for c in point) + b"".join(real(k) for k in knots))


def segmented_curve(real, ident, name, segment, record, old=False):
    kind = "Wm3.SegmentedCurvef" if real is f32 else "Wm3.SegmentedCurved"
    return obj(kind, ident, name, True) + (i32(0) if old else b"") + real(segment) + record


SHARED_ARRAYS = (header() + i32(0) + i32(0)
                 + shared_array("Wm3.Vector3fArray", 40, 2, 4, f32, 3) + i32(0)
                 + shared_array("Wm3.IntArray", 41, 3, 3, i32, 1, usage=0) + i32(0)
                 + shared_array("Wm3.ColorRGBAArray", 42, 1, 1, f32, 4, usage=2) + i32(0)
                 + shared_array("Wm3.Matrix4dArray", 43, 1, 2, f64, 16) + i32(0)
                 + shared_array("Wm3.QuaterniondArray", 44, 2, 2, f64, 4) + i32(0)
                 + shared_array("Wm3.Plane3fArray", 45, 0, 3, f32, 4) + i32(0))

ZIGZAG = [(0, 0, 0), (1, 2, 0), (2, 0, 1), (3, 2, 0), (4, 0, 0), (5, 1, 1)]

SEGMENTED_CURVES = (header() + i32(0) + i32(0)
                    + segmented_curve(f32, 50, "loop", 0.5, curve(f32, ZIGZAG[:5], 3, True, True)) + i32(0)
                    + segmented_curve(f32, 51, "periodic", 0.75, curve(f32, ZIGZAG[:4], 2, True, False))
                    + i32(0)
                    + segmented_curve(f64, 52, "knots", 0.25, curve(f64, ZIGZAG, 2, False, True, [0.1, 0.2, 0.9]))
                    + i32(0))

HOLDER_DEFINITIONS = (i32(1) + text("Wm3.FuzzHolder") + i32(8)
                      + text("Wm3.AttributeInt") + i32(0) + b"\x02"
                      + text("Wm3.AttributeObject") + i32(1) + b"\x02"
                      + text("Wm3.AttributeString") + i32(2) + b"\x02"
                      + text("Wm3.AttributeVector3f") + i32(3) + b"\x02"
                      + text("Wm3.AttributeArray") + i32(4) + b"\x02"
                      + text("Wm3.AttributeSet") + i32(5) + b"\x02"
                      + text("Wm3.AttributeDoubleLinkedList") + i32(6) + b"\x02"
                      + text("Wm3.AttributeHashTable") + i32(7) + b"\x02")


def holder(ident, name, top, count, target, label, controllers=()):
    """A FuzzHolder (a scene object) with a value in every class attribute."""
    return (obj("Wm3.FuzzHolder", ident, name, top)
            + i32(len(controllers)) + b"".join(i32(c) for c in controllers)
            + i32(count) + i32(target) + text(label) + f32(1.0) + f32(2.0) + f32(3.0)
            + b"\x00" + i32(2) + text("Wm3.AttributeInt") + i32(4) + i32(5)
            + b"\x00" + i32(1) + text("Wm3.AttributeObject") + i32(target)
            + b"\x00" + i32(2) + text("Wm3.AttributeString") + text("a") + text("b")
            + b"\x00" + i32(1) + text("Wm3.AttributeString") + text("Wm3.AttributeObject") + text("k")
            + i32(target))


def controller(ident, name, controlled):
    return (obj("Wm3.FuzzController", ident, name) + i32(0)
            + i32(1) + f64(0.0) + f64(2.0) + f64(0.0) + f64(1.0) + b"\x01" + i32(controlled) + i32(0))


IDENTITY = b"".join(f32(x) for x in (1, 0, 0, 0, 1, 0, 0, 0, 1, 0, 0, 0, 1, 1, 1)) + b"\x01\x01\x01"


def ids(values):
    return i32(len(values)) + b"".join(i32(v) for v in values)


def spatial(world_bound, states=(), lights=(), effects=(), current=0, controllers=()):
    """The Spatial part of a scene-graph record: identity frames."""
    return (ids(controllers) + IDENTITY + IDENTITY + b"\x00\x00\x00" + i32(world_bound)
            + ids(states) + ids(lights) + ids(effects) + i32(current))


def sphere(ident, radius, center=(0, 0, 0)):
    return obj("Wm3.SphereBV", ident, "") + i32(0) + b"".join(f32(c) for c in center) + f32(radius) + i32(0)


SCENE = (header() + i32(0) + i32(0)
         + sphere(21, 10) + sphere(22, 1) + sphere(23, 1) + sphere(24, 0) + sphere(25, 0)
         + obj("Wm3.Vector3fArray", 30, "vertices") + i32(0) + i32(3) + i32(3)
         + b"".join(f32(x) for x in (0, 0, -5, 1, 0, -5, 0, 1, -5)) + i32(1) + i32(0)
         + obj("Wm3.IntArray", 31, "indices") + i32(0) + i32(3) + i32(3) + i32(0) + i32(1) + i32(2) + i32(1)
         + i32(0)
         + obj("Wm3.FogState", 32, "fog") + i32(0) + b"\x01" + f32(0) + f32(1) + f32(1)
         + f32(0) + f32(0) + f32(0) + f32(1) + i32(0) + i32(0) + i32(0)
         + obj("Wm3.Effect", 33, "effect") + i32(0) + i32(0) + i32(0) + i32(0) + i32(0) + i32(0)
         + obj("Wm3.TriMesh", 40, "mesh") + spatial(22, effects=(33,), current=33)
         + i32(30) + i32(0) + i32(23) + i32(31) + i32(0)
         + obj("Wm3.Light", 41, "light") + spatial(24) + i32(2) + f32(0.2) * 12
         + f32(1) + f32(1) + f32(0) + f32(0) + b"\x00\x01" + f32(0) + f32(3.14) + i32(0)
         + obj("Wm3.PerspectiveCamera", 42, "camera") + spatial(25)
         + b"".join(f32(x) for x in (1, 2, -0.5, 0.5, -0.5, 0.5, 0, 1, 1, 0)) + i32(6) + f32(0) * 24 + i32(0)
         + obj("Wm3.Node", 43, "root", True) + spatial(21, states=(32,), lights=(41,))
         + i32(4) + i32(1) + i32(3) + i32(40) + i32(41) + i32(42) + i32(0) + i32(0))


def effect(rgb=0, rgba=0, textures=(), uvs=()):
    """The Effect part of an effect record, after its SceneObject part."""
    return i32(rgb) + i32(rgba) + ids(textures) + ids(uvs)


def top_light(ident, kind, world_bound, top=False):
    return (obj("Wm3.Light", ident, "light", top) + spatial(world_bound) + i32(kind) + f32(0.5) * 12
            + f32(1) + f32(1) + f32(0) + f32(0) + b"\x00\x01" + f32(0) + f32(1) + i32(0))


def constant(ident, kind, option, base, registers):
    return (obj("Wm3.ShaderConstant", ident, "constant") + i32(0) + i32(kind) + i32(option) + i32(base)
            + i32(registers) + b"".join(f32(0.25 * i) for i in range(4 * registers)) + i32(0))


def vertex_shader(kind_name, ident, constants, tables, top=True):
    """A vertex shader record without its trailing fields: kind 0, the constant ids
    and the three attribute tables."""
    return (obj(kind_name, ident, kind_name[4:].lower(), top) + i32(0) + i32(0) + ids(constants)
            + b"".join(ids(table) for table in tables))


def offset(x):
    return b"".join(f32(v) for v in (1, 0, 0, x, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1))


SHADERS = (header() + i32(0) + i32(0)
           + constant(60, 24, -1, 10, 1) + constant(61, 16, 0, 220, 1) + constant(62, 3, 0, 0, 4)
           + constant(67, 22, 0, 12, 1) + constant(68, 23, -1, 13, 0)
           + shared_array("Wm3.Vector3fArray", 63, 2, 2, f32, 3) + i32(0)
           + vertex_shader("Wm3.VertexShader", 64, (60, 61, 62), ((0, 0), (63,), ())) + i32(0)
           + obj("Wm3.PixelShader", 65, "pixel") + i32(0) + i32(1) + ids((60,)) + i32(0)
           + obj("Wm3.ShaderEffect", 66, "shader", True) + i32(0) + effect() + i32(64) + i32(65) + i32(0)
           + obj("Wm3.SkinningEffect", 69, "skinning", True) + i32(0) + effect() + i32(64) + i32(0) + i32(0))

SKINNING = (header() + i32(0) + i32(0)
            + sphere(70, 2) + sphere(71, 1)
            # A bone is saved with its scene, not with the data: here at the top level.
            + top_light(72, 2, 71, True)
            + obj("Wm3.SkinningData", 73, "data") + i32(0) + i32(2) + i32(72) + offset(1) + i32(0) + offset(-1)
            + i32(3) + i32(1) + i32(0) + f64(1.0) + i32(0) + i32(2) + i32(0) + f64(0.5) + i32(1) + f64(0.5)
            + i32(0) + i32(70) + i32(0)
            + vertex_shader("Wm3.SkinningShader", 74, (), ((), (), ())) + i32(73) + i32(0)
            + constant(75, 24, -1, 0, 1) + constant(76, 24, -1, 2, 1) + constant(77, 24, -1, 4, 1)
            + constant(78, 24, -1, 6, 1) + constant(79, 24, -1, 10, 1)
            + vertex_shader("Wm3.VertexBlendingShader", 80, (75, 76, 77, 78, 79), ((), (), ())) + i32(0))

TEXTURE = b"".join(i32(v) for v in (1, 2, 3, 3, 1, 5, 0)) + f32(0) * 4 + f32(-1) * 4 + i32(0) * 16 + f32(0)

EFFECTS = (header() + i32(0) + i32(0)
           + sphere(81, 10) + sphere(82, 1)
           + shared_array("Wm3.Vector3fArray", 83, 4, 4, f32, 3) + i32(0)
           + shared_array("Wm3.Vector3fArray", 84, 4, 4, f32, 3) + i32(0)
           + obj("Wm3.IntArray", 85, "indices") + i32(0) + i32(6) + i32(6)
           + b"".join(i32(v) for v in (0, 1, 2, 0, 2, 3)) + i32(1) + i32(0)
           + shared_array("Wm3.ColorRGBArray", 86, 4, 4, f32, 3) + i32(0)
           + shared_array("Wm3.Vector2fArray", 87, 4, 4, f32, 2) + i32(0)
           + top_light(88, 1, 82)
           + obj("Wm3.BumpMapEffect", 89, "bump") + i32(0) + effect(86, 0, (), (87,)) + i32(88) + i32(0)
           + obj("Wm3.TriMesh", 90, "bumped", True) + spatial(81, effects=(89,), current=89)
           + i32(83) + i32(84) + i32(82) + i32(85) + i32(0)
           + obj("Wm3.TextureEffect", 91, "texture", True) + i32(0) + effect(0, 0, (), (87,)) + i32(0)
           + obj("Wm3.VertexColorEffect", 92, "colors", True) + i32(0) + effect(86) + i32(0)
           + obj("Wm3.DarkMapEffect", 93, "dark", True) + i32(0) + effect() + i32(0)
           + obj("Wm3.LightMapEffect", 94, "lightmap", True) + i32(0) + effect() + i32(0)
           + obj("Wm3.GlossMapEffect", 95, "gloss", True) + i32(0) + effect() + i32(0)
           + obj("Wm3.EnvironmentMapEffect", 96, "environment", True) + i32(0) + effect() + i32(0)
           + obj("Wm3.ProjectedTextureEffect", 97, "projected", True) + i32(0) + effect() + i32(0) + i32(0)
           + obj("Wm3.PointSpriteEffect", 98, "sprites", True) + i32(0) + effect()
           + b"".join(f32(v) for v in (1, 100, 20, 0, 0, 0, 0)) + i32(0)
           + obj("Wm3.AlphaSpotEffect", 99, "spot", True) + i32(0) + effect()
           + b"".join(f32(v) for v in (1, 1, 1, 0, 0, 0)) + i32(0)
           + obj("Wm3.PlanarReflectionEffect", 100, "mirror", True) + i32(0) + effect() + i32(1) + f32(0.5)
           + i32(90) + i32(0)
           + obj("Wm3.PlanarShadowEffect", 101, "shadows", True) + i32(0) + effect() + i32(1)
           + f32(0) * 3 + f32(0.5) + i32(90) + i32(88) + i32(0)
           + obj("Wm3.ShadowMapEffect", 102, "shadowmap", True) + i32(0) + effect() + i32(0)
           + obj("Wm3.DepthTexture", 103, "depth", True) + i32(0) + TEXTURE + i32(0) + i32(0) + i32(512) + i32(0))


FULL_CIRCLE = 6.2831855
ORIENTATION = b"".join(f32(x) for x in (1, 0, 0, 0, 1, 0, 0, 0, 1))


def source(kind, ident, name, file_name, p1):
    """A sample or stream source: p1-p5, level, two switches, two numbers, file name."""
    return (obj(kind, ident, name) + i32(0) + f32(p1) + f32(1000 * p1) + f32(FULL_CIRCLE) + f32(FULL_CIRCLE)
            + f32(0) + f32(0.75) + b"\x01\x00" + i32(0) + i32(16) + text(file_name) + i32(0))


def channel(kind, ident, name, source_id, group_id, overridden, extra=b""):
    """A channel: source, group, settings overridden, level, switch, number, then its own fields."""
    return (obj(kind, ident, name) + i32(0) + i32(source_id) + i32(group_id) + bytes([overridden]) + f32(0.5)
            + b"\x01" + i32(ident) + extra + i32(0))


# Every sound class, an emitter on a node of two sound nodes, and a listener.
SOUND = (header() + i32(0) + i32(0)
         + source("Sound.Sample", 60, "sample", "engine.wav", 2.0)
         + source("Sound.StreamSource", 61, "music", "music.ogg", 1.0)
         + obj("Sound.Group", 62, "group") + i32(2) + f32(0.5) + i32(64) + i32(65) + i32(0)
         + channel("Sound.Channel", 63, "plain", 61, 0, 1)
         + channel("Sound.Channel2d", 64, "flat", 60, 62, 0, f64(1) + f64(2) + f64(3) + f64(4) + b"\x01")
         + channel("Sound.Channel3d", 65, "placed", 60, 62, 0,
                   f32(1) + f32(2) + f32(3) + ORIENTATION + f32(0) * 3
                   + f32(1) + f32(100) + f32(FULL_CIRCLE) + f32(FULL_CIRCLE) + f32(0) + b"\x01")
         + sphere(71, 1) + sphere(72, 1) + sphere(73, 5)
         + obj("Sound.SoundNode", 66, "near") + spatial(71) + i32(65) + i32(0)
         + obj("Sound.SoundNode", 67, "far") + spatial(72) + i32(63) + i32(0)
         + obj("Sound.SoundEmitter", 68, "emitter") + i32(0)
         + i32(0) + f64(0.0) + f64(0.0) + f64(0.0) + f64(1.0) + b"\x01" + i32(70)
         + f32(0.5) + f32(2.0) + b"\x01\x00" + f32(0) + i32(0)
         + obj("Wm3.Node", 70, "root", True) + spatial(73, controllers=(68,))
         + i32(2) + i32(1) + i32(2) + i32(66) + i32(67) + i32(0)
         + obj("Sound.Listener", 69, "listener", True) + b"\x01\x01" + f32(1) * 3
         + f32(0) * 3 + ORIENTATION + f32(0) * 3 + i32(0))


def declaration(ident, elements):
    """A vertex declaration of (type, semantic, index, usage, name) elements."""
    return (obj("Wm3.VertexDeclaration", ident, "layout") + i32(len(elements))
            + b"".join(bytes(e[:4]) + text(e[4]) for e in elements) + i32(0))


def vertex_buffer(ident, layout, quantity, streams, shared=False):
    """A memory vertex buffer: the declaration's id, the quantities, the streams' bytes."""
    return (obj("Wm3.MemoryVertexBuffer", ident, "vertices") + i32(layout) + i32(quantity) + i32(quantity)
            + bytes([shared]) + i32(len(streams)) + b"".join(i32(len(s)) + s for s in streams) + i32(0))


def interface(kind, ident, buffer):
    return obj(kind, ident, kind[4:].lower()) + i32(buffer) + i32(0)


def lockable_effect(ident, vertices, transforms):
    """A lockable effect: its vertex interface, then per texture an id and a transform."""
    return (obj("Wm3.LockableEffect", ident, "effect") + i32(0) + i32(vertices) + i32(len(transforms))
            + b"".join(i32(0) + b"".join(f32(v) for v in t) + i32(1) for t in transforms) + i32(0))


def lockable(kind, ident, name, world_bound, bound, indices, vertices, current, effects, controllers=()):
    return (obj(kind, ident, name, True) + spatial(world_bound, controllers=controllers) + i32(indices) + i32(vertices)
            + i32(bound)
            + i32(current) + ids(effects))


QUAD = b"".join(f32(c) for c in (-1, -1, -5, 1, -1, -5, 1, 1, -5, -1, 1, -5))
TRANSFORM = (1, 0, 0, 0, 1, 0, 0, 0, 1, 0.5, 0.5, 0, 2, 2, 1)

LOCKABLE = (header() + i32(0) + i32(0)
            + sphere(60, 2) + sphere(61, 1) + sphere(76, 0) + sphere(77, 0)
            + declaration(62, [(2, 0, 0, 3, "position"), (1, 6, 0, 0, "uv")])
            + vertex_buffer(63, 62, 4, [QUAD, b"".join(f32(c) for c in (0, 0, 1, 0, 1, 1, 0, 1))], shared=True)
            + interface("Wm3.VertexInterface", 64, 63)
            + obj("Wm3.IntArray", 65, "triangles") + i32(0) + i32(6) + i32(6)
            + b"".join(i32(v) for v in (0, 1, 2, 0, 2, 3)) + i32(0) + i32(0)
            + obj("Wm3.MemoryIndexBuffer", 66, "indices") + i32(6) + i32(6) + i32(1) + b"\x00" + i32(65) + i32(0)
            + interface("Wm3.IndexInterface", 67, 66)
            + declaration(68, [(4, 4, 0, 2, "colour")])
            + vertex_buffer(69, 68, 4, [bytes(16)])
            + interface("Wm3.VertexInterface", 70, 69)
            + lockable_effect(71, 70, [TRANSFORM, TRANSFORM])
            + lockable("Wm3.LMesh", 72, "mesh", 76, 60, 67, 64, 71, (71, 0)) + i32(0)
            + obj("Wm3.Vector3fArray", 73, "instances") + i32(0) + i32(3) + i32(3) + QUAD[:36] + i32(1) + i32(0)
            + obj("Wm3.FloatArray", 74, "alphas") + i32(0) + i32(3) + i32(3) + f32(1) * 3 + i32(1) + i32(0)
            + lockable("Wm3.FuzzInstanceMesh", 75, "instanced", 77, 61, 67, 64, 0, (71,))
            + i32(2) + f32(1) + f32(2) + f32(1000) + f32(1001) + f32(1) * 3 + f32(0) * 3
            + i32(73) + i32(0) + i32(74) + i32(74) + i32(0))


def controller_part(controlled, repeat=0):
    """A Controller record after its SceneObject part: active, time range [0, 2]."""
    return i32(repeat) + f64(0.0) + f64(2.0) + f64(0.0) + f64(1.0) + b"\x01" + i32(controlled)


def camera(ident, name, world_bound, controllers=(), top=False):
    return (obj("Wm3.PerspectiveCamera", ident, name, top) + spatial(world_bound, controllers=controllers)
            + b"".join(f32(x) for x in (1, 100, -0.5, 0.5, -0.5, 0.5, 0, 1, 1, 0)) + i32(6) + f32(0) * 24 + i32(0))


def light(ident, kind, world_bound):
    return (obj("Wm3.Light", ident, "light") + spatial(world_bound) + i32(kind) + f32(0.2) * 12
            + f32(1) + f32(1) + f32(0) + f32(0) + b"\x00\x01" + f32(0) + f32(3.14) + i32(0))


def geometry(world_bound, vertices, bound, indices, normals=0, controllers=()):
    return spatial(world_bound, controllers=controllers) + i32(vertices) + i32(normals) + i32(bound) + i32(indices)


def vectors(kind, ident, values, components, usage=1):
    """A shared float array of the values given, quantity and maximum quantity equal."""
    quantity = len(values) // components
    return (obj(kind, ident, "", True) + i32(0) + i32(quantity) + i32(quantity)
            + b"".join(f32(v) for v in values) + i32(usage) + i32(0))


def ints(ident, values):
    return (obj("Wm3.IntArray", ident, "", True) + i32(0) + i32(len(values)) + i32(len(values))
            + b"".join(i32(v) for v in values) + i32(1) + i32(0))


QUAD_POINTS = (0, 0, 0, 1, 0, 0, 1, 0, 1, 0, 0, 1)
TRIANGLES = (0, 1, 2, 0, 2, 3)

MOVING_CAMERAS = (header() + i32(0) + i32(0)
                  + segmented_curve(f32, 60, "path", 1.0, curve(f32, [(0, 0, 0), (10, 0, 0)], 1, False, True))
                  + i32(0)
                  + segmented_curve(f32, 61, "aim", 0.5, curve(f32, ZIGZAG[:4], 2, False, True)) + i32(0)
                  + obj("Wm3.SplineCamera", 62, "flight") + i32(0) + b"\x01" + f32(0.5) + f32(2.0)
                  + i32(60) + i32(61) + i32(60) + i32(0)
                  + obj("Wm3.SplineCameraController", 63, "flyer") + i32(0) + controller_part(64) + i32(62)
                  + i32(0)
                  + obj("Wm3.ReplayCameraController", 65, "director") + i32(0) + controller_part(64, repeat=1)
                  + i32(0)
                  + sphere(66, 0)
                  + camera(64, "eye", 66, controllers=(63, 65), top=True)
                  + obj("Wm3.ReplayCamera", 67, "corner", True) + i32(0)
                  + b"".join(f32(x) for x in (1, 0, 0, 5, 0, 1, 0, 2, 0, 0, 1, 8, 0, 0, 0, 1))
                  + f32(0) * 3 + f32(1) + f32(0) * 2 + f32(50) + f32(0) + f32(1) + f32(0) + f32(50)
                  + f32(0) * 2 + f32(1) + f32(50)
                  + b"".join(f32(x) for x in (2, 10, 5, 60, 70, 1, 1, 30, 0.25))
                  + i32(2) + i32(1) + i32(1) + i32(61) + i32(60) + i32(0))

SHADOW_MESH = (header() + i32(0) + i32(0)
               + sphere(70, 1) + sphere(71, 1) + sphere(72, 1) + sphere(73, 1) + sphere(74, 0)
               + vectors("Wm3.Vector3fArray", 75, QUAD_POINTS, 3) + ints(76, TRIANGLES)
               + vectors("Wm3.Vector3fArray", 77, [v + 3 if i % 3 == 1 else v for i, v in enumerate(QUAD_POINTS)], 3)
               + light(78, 1, 74)
               + obj("Wm3.TriMesh", 79, "body") + geometry(70, 77, 71, 76) + i32(0)
               + obj("Wm3.ShadowMeshController", 80, "shadow_controller") + i32(0) + controller_part(81)
               + i32(78) + ids([79, 78, 999]) + i32(5) + i32(0)
               + obj("Wm3.ShadowMesh", 81, "shadow", True) + geometry(72, 75, 73, 76, controllers=(80,))
               + i32(79) + i32(0) + i32(0))

LSHADOW_MESH = (header() + i32(0) + i32(0)
                + sphere(130, 1) + sphere(131, 1) + sphere(132, 1) + sphere(133, 1)
                + declaration(134, [(2, 0, 0, 1, "position")])
                + vertex_buffer(135, 134, 4, [QUAD])
                + interface("Wm3.VertexInterface", 136, 135)
                + obj("Wm3.IntArray", 137, "triangles") + i32(0) + i32(6) + i32(6)
                + b"".join(i32(v) for v in TRIANGLES) + i32(0) + i32(0)
                + obj("Wm3.MemoryIndexBuffer", 138, "indices") + i32(6) + i32(6) + i32(1) + b"\x00" + i32(137)
                + i32(0)
                + interface("Wm3.IndexInterface", 139, 138)
                + vectors("Wm3.Vector3fArray", 140, QUAD_POINTS, 3) + ints(141, TRIANGLES)
                + obj("Wm3.TriMesh", 142, "body") + geometry(132, 140, 133, 141) + i32(0)
                + sphere(146, 0) + light(145, 1, 146)
                + obj("Wm3.LShadowMeshController", 144, "shadow_controller") + i32(0) + controller_part(143)
                + i32(145) + ids([143, 142, 999]) + i32(5) + f32(0) + f32(500) + i32(0)
                + lockable("Wm3.LShadowMesh", 143, "shadow", 130, 131, 139, 136, 0, (), controllers=(144,))
                + i32(142) + i32(0) + i32(0))

DECAL_MESH = (header() + i32(0) + i32(0)
              + sphere(90, 1) + sphere(91, 1) + sphere(92, 1) + sphere(93, 1) + sphere(94, 1) + sphere(95, 1)
              + vectors("Wm3.Vector3fArray", 96, QUAD_POINTS * 3, 3) + ints(97, TRIANGLES * 3)
              + vectors("Wm3.Vector2fArray", 98, [0.5] * 24, 2) + vectors("Wm3.ColorRGBAArray", 99, [1.0] * 48, 4)
              + vectors("Wm3.Vector3fArray", 100, QUAD_POINTS, 3) + ints(101, TRIANGLES)
              + vectors("Wm3.Vector2fArray", 102, [0.25] * 8, 2) + vectors("Wm3.ColorRGBAArray", 103, [0.5] * 16, 4)
              + obj("Wm3.Decal", 104, "old") + geometry(90, 100, 91, 101) + i32(3) + b"\x00\x00\x01"
              + i32(102) + i32(103) + i32(0)
              + obj("Wm3.Decal", 105, "new") + geometry(92, 100, 93, 101) + i32(-1) + b"\x01\x01\x00"
              + i32(0) + i32(103) + i32(0)
              + obj("Wm3.DecalMeshController", 107, "gatherer") + i32(0) + controller_part(106) + i32(0)
              + obj("Wm3.DecalMesh", 106, "marks", True) + geometry(94, 96, 95, 97, controllers=(107,))
              + i32(1) + i32(3) + i32(7) + i32(98) + i32(99) + i32(104) + i32(105) + i32(96) + i32(0))


DECAL_LMESH_DEFINITIONS = (i32(1) + text("Wm3.DecalLMesh") + i32(5)
                           + text("Wm3.AttributeInt") + i32(0) + b"\x02"
                           + text("Wm3.AttributeBool") + i32(1) + b"\x02"
                           + text("Wm3.AttributeBool") + i32(2) + b"\x02"
                           + text("Wm3.AttributeDoubleLinkedList") + i32(3) + b"\x02"
                           + text("Wm3.AttributeBool") + i32(4) + b"\x02")

AHEAD = [v - 5 if i % 3 == 2 else v for i, v in enumerate(QUAD_POINTS)]

DECAL_LMESH = (header() + i32(0) + DECAL_LMESH_DEFINITIONS
               + sphere(110, 1) + sphere(111, 1, (0.5, 0, -4.5)) + sphere(112, 1) + sphere(113, 1) + sphere(114, 1)
               + vectors("Wm3.Vector3fArray", 116, AHEAD, 3) + ints(117, TRIANGLES)
               + vectors("Wm3.Vector2fArray", 118, [0.5] * 8, 2) + vectors("Wm3.ColorRGBAArray", 119, [2.0] * 16, 4)
               + vectors("Wm3.Vector3fArray", 120, [0, 0, 1] * 4, 3)
               + obj("Wm3.Decal", 121, "near") + geometry(110, 116, 111, 117, normals=120) + i32(1)
               + b"\x00\x00\x01" + i32(118) + i32(119) + i32(0)
               + obj("Wm3.Decal", 122, "far") + geometry(114, 116, 111, 117) + i32(2) + b"\x00\x01\x01"
               + i32(0) + i32(119) + i32(0)
               + declaration(123, [(2, 0, 0, 1, "position"), (2, 3, 0, 1, "normal"), (4, 4, 0, 1, "colour")])
               + vertex_buffer(124, 123, 6, [bytes(72), bytes(72), bytes(24)])
               + interface("Wm3.VertexInterface", 125, 124)
               + obj("Wm3.IntArray", 126, "triangles") + i32(0) + i32(12) + i32(12) + i32(0) * 12 + i32(0) + i32(0)
               + obj("Wm3.MemoryIndexBuffer", 127, "indices") + i32(12) + i32(12) + i32(3) + b"\x00" + i32(126)
               + i32(0)
               + interface("Wm3.IndexInterface", 128, 127)
               + obj("Wm3.DecalLMeshController", 130, "gatherer") + i32(0) + controller_part(129) + i32(0)
               + lockable("Wm3.DecalLMesh", 129, "marks", 112, 113, 128, 125, 0, (), controllers=(130,))
               + i32(4) + b"\x01" + b"\x01" + b"\x00" + i32(3) + text("Wm3.AttributeObject")
               + i32(121) + i32(122) + i32(121) + b"\x00" + i32(0))

def node_with(ident, name, controllers, world_bound, children, top=False, kind="Wm3.Node"):
    """A node record up to its Node part, with controllers and children."""
    return (obj(kind, ident, name, top) + spatial(world_bound, controllers=controllers)
            + i32(len(children)) + i32(1) + i32(len(children)) + b"".join(i32(c) for c in children))


def key(time, rotation, translation):
    return f64(time) + b"".join(f32(v) for v in rotation) + b"".join(f32(v) for v in translation)


ANIMATION = (header() + i32(0) + i32(0)
             + sphere(90, 1) + sphere(91, 1)
             + obj("Wm3.AnimationTrack", 92, "hip", True) + i32(0) + i32(2)
             + key(0.0, (1, 0, 0, 0), (0, 0, 0)) + key(1.0, (0.7071, 0, 0, 0.7071), (1, 2, 3)) + i32(0)
             + obj("Wm3.Animation", 93, "walk") + i32(0) + text("walk") + i32(1) + f64(1.0) + i32(92) + text("hip")
             + i32(0)
             + obj("Wm3.MixerController", 94, "target") + i32(0) + controller_part(95)
             + b"".join(f32(v) for v in (0, 1, 0, 1, 0, 0, 0, 1, 0, 0, 0, 1)) + i32(0)
             + obj("Wm3.Mixer", 96, "mixer", True) + i32(0) + i32(1) + i32(1) + i32(94) + i32(93) + i32(0)
             + node_with(95, "root", (94,), 90, (), True, "Wm3.Bone") + i32(0) + b"\x01" + i32(96) + i32(0)
             + shared_array("Wm3.FloatArray", 99, 2, 2, f32, 1) + i32(0)
             + shared_array("Wm3.Vector3fArray", 100, 2, 2, f32, 3) + i32(0)
             + shared_array("Wm3.QuaternionfArray", 101, 2, 2, f32, 4) + i32(0)
             + obj("Wm3.KeyframeController", 97, "keys") + i32(0) + controller_part(98, repeat=1)
             + b"".join(i32(v) for v in (99, 100, 99, 101, 99, 99)) + i32(0)
             + node_with(98, "keyed", (97,), 91, (), True) + i32(0)
             + obj("Wm3.IKGoal", 102, "goal") + i32(0) + f32(1.0) + i32(98) + i32(95) + i32(0)
             + obj("Wm3.IKJoint", 103, "joint") + i32(0) + b"\x01\x00\x00" + f32(-1) * 3 + f32(1) * 3
             + b"\x00\x00\x01" + f32(-3.14) * 3 + f32(3.14) * 3 + i32(1) + i32(95) + i32(102) + i32(0)
             + obj("Wm3.IKController", 104, "ik", True) + i32(0) + controller_part(0)
             + i32(1) + i32(1) + i32(3) + b"\x00" + i32(103) + i32(102) + i32(0))

# Before 1.05 a track names its keys' KeyFrames, each translation before rotation.
ANIMATION_104 = (header("1.04", flag=False) + i32(0) + i32(0)
                 + obj("Wm3.AnimationTrack", 110, "old", True) + i32(0) + i32(2) + i32(111) + i32(112) + i32(0)
                 + obj("Wm3.KeyFrame", 111, "k0") + i32(0) + f64(0.0) + f32(0) * 3 + f32(1) + f32(0) * 3 + i32(0)
                 + obj("Wm3.KeyFrame", 112, "k1") + i32(0) + f64(2.0) + f32(4) * 3 + f32(0) * 3 + f32(1) + i32(0))


BILLBOARD_DEFINITIONS = (i32(1) + text("Wm3.EcoAnimatedBillboardsController") + i32(5)
                         + text("Wm3.AttributeDouble") + i32(0) + b"\x02"
                         + text("Wm3.AttributeInt") + i32(1) + b"\x02"
                         + text("Wm3.AttributeInt") + i32(2) + b"\x02"
                         + text("Wm3.AttributeInt") + i32(3) + b"\x02"
                         + text("Wm3.AttributeBool") + i32(4) + b"\x02")

# A sprite-sheet billboard, a 4 x 2 sheet of 8 frames, and an EcoMesh.
BILLBOARDS = (header() + i32(0) + BILLBOARD_DEFINITIONS
              + sphere(160, 1) + sphere(161, 1) + sphere(162, 1) + sphere(163, 1)
              + vectors("Wm3.Vector3fArray", 164, QUAD_POINTS, 3) + ints(165, TRIANGLES)
              + vectors("Wm3.Vector2fArray", 166, [0.5] * 8, 2)
              + obj("Wm3.Effect", 167, "sheet") + i32(0) + effect(0, 0, (), (166,)) + i32(0)
              + obj("Wm3.EcoAnimatedBillboardsController", 168, "player") + i32(0) + controller_part(169, repeat=1)
              + f64(1.0) + i32(4) + i32(2) + i32(8) + b"\x00" + i32(0)
              + obj("Wm3.TriMesh", 169, "leaf", True) + spatial(160, effects=(167,), current=167, controllers=(168,))
              + i32(164) + i32(0) + i32(161) + i32(165) + i32(0)
              + obj("Wm3.EcoMesh", 170, "forest", True) + spatial(162, effects=(167,), current=167)
              + i32(164) + i32(0) + i32(163) + i32(165) + i32(0))

# A switch node whose levels a LodController chooses, one level a DlodNode with a
# camera of its own.
LEVELS = (header() + i32(0) + i32(0)
          + sphere(140, 2) + sphere(141, 1) + sphere(142, 1) + sphere(143, 1) + sphere(144, 0)
          + vectors("Wm3.Vector3fArray", 145, QUAD_POINTS, 3) + ints(146, TRIANGLES)
          + obj("Wm3.TriMesh", 147, "fine") + geometry(141, 145, 142, 146) + i32(0)
          + obj("Wm3.TriMesh", 148, "coarse") + geometry(141, 145, 142, 146) + i32(0)
          + obj("Wm3.TriMesh", 153, "farthest") + geometry(141, 145, 142, 146) + i32(0)
          + camera(149, "eye", 144)
          + obj("Wm3.DlodNode", 150, "far") + spatial(143) + i32(2) + i32(1) + i32(1) + i32(153) + i32(0)
          + i32(-1) + f32(0) * 3 + f32(-1) + i32(2) + i32(2) + i32(2) + f32(0) + f32(50) + i32(2) + f32(50)
          + f32(1000) + i32(149) + i32(0)
          + obj("Wm3.LodController", 151, "chooser") + i32(0) + controller_part(152)
          + f32(0.5) + i32(3) + i32(3) + i32(3) + f32(0) + f32(10) + f32(5) + i32(3) + f32(10) + f32(100) + f32(50)
          + i32(0)
          + obj("Wm3.SwitchNode", 152, "levels", True) + spatial(140, controllers=(151,))
          + i32(3) + i32(1) + i32(3) + i32(147) + i32(150) + i32(148) + i32(0) + i32(0))

def named_geometry(kind, ident, name, world_bound, vertices, bound, indices, effects=(), current=0):
    return (obj(kind, ident, name, True) + spatial(world_bound, effects=effects, current=current)
            + i32(vertices) + i32(0) + i32(bound) + i32(indices))


# Lines, points, a line batch, a text mesh, a particles mesh and a decal instance
# mesh over a few shared arrays and lockable buffers.
PER_CAMERA = (header() + i32(0) + i32(0)
              + b"".join(sphere(200 + k, k) for k in range(12))
              + obj("Wm3.Vector3fArray", 220, "points") + i32(0) + i32(4) + i32(4) + QUAD + i32(1) + i32(0)
              + obj("Wm3.IntArray", 221, "quad") + i32(0) + i32(6) + i32(6)
              + b"".join(i32(v) for v in (0, 1, 2, 0, 2, 3)) + i32(1) + i32(0)
              + obj("Wm3.FloatArray", 222, "sizes") + i32(0) + i32(2) + i32(2) + f32(1) + f32(0.5) + i32(1) + i32(0)
              + obj("Wm3.IntArray", 223, "tiles") + i32(0) + i32(2) + i32(2) + i32(5) + i32(-3) + i32(1) + i32(0)
              + obj("Wm3.ColorRGBAArray", 224, "colours") + i32(0) + i32(1) + i32(1) + f32(1) * 4 + i32(1) + i32(0)
              + obj("Wm3.VertexColorEffect", 225, "template") + i32(0) + effect(rgba=224) + i32(0)
              + named_geometry("Wm3.Polyline", 230, "line", 200, 220, 201, 221) + i32(9) + b"\x01\x01" + i32(0)
              + named_geometry("Wm3.Polypoint", 231, "points", 202, 220, 203, 0) + i32(-1) + i32(0)
              + named_geometry("Wm3.LineBatch", 232, "batch", 204, 220, 205, 221, effects=(225,)) + i32(3) + i32(1)
              + i32(0)
              + named_geometry("Wm3.Text3D", 233, "text", 206, 220, 207, 221) + i32(0)
              + named_geometry("Wm3.Particles", 234, "smoke", 208, 220, 209, 221, effects=(225,), current=225)
              + f32(2) + i32(3) + i32(220) + i32(222) + i32(225) + i32(0)
              + declaration(240, [(2, 0, 0, 1, "position")])
              + vertex_buffer(241, 240, 4, [QUAD])
              + interface("Wm3.VertexInterface", 242, 241)
              + obj("Wm3.MemoryIndexBuffer", 243, "indices") + i32(6) + i32(6) + i32(1) + b"\x00" + i32(221) + i32(0)
              + interface("Wm3.IndexInterface", 244, 243)
              + declaration(245, [(1, 6, 0, 1, "uv"), (4, 4, 0, 1, "colour")])
              + vertex_buffer(246, 245, 4, [bytes(32), bytes(16)])
              + interface("Wm3.VertexInterface", 247, 246)
              + lockable_effect(248, 247, [])
              + lockable("Wm3.DecalInstanceMesh", 250, "decals", 210, 211, 244, 242, 0, (248,))
              + i32(2) + f32(1) + f32(2) + f32(1000) + f32(1001) + f32(1) * 3 + f32(0) * 3
              + i32(220) + i32(0) + i32(222) + i32(222)
              + f32(1.5) + i32(2) + i32(4) + b"\x01" + i32(4) + f32(0.25) + f32(0.25) + i32(222) + i32(223) + i32(220)
              + i32(0))


# A polypoint morphed, flipped through two index frames and moved point by point.
MORPHS = (header() + i32(0) + i32(0)
          + sphere(260, 1) + sphere(261, 1)
          + vectors("Wm3.Vector3fArray", 262, QUAD_POINTS, 3) + vectors("Wm3.Vector3fArray", 263, [0, 1, 0] * 4, 3)
          + vectors("Wm3.Vector3fArray", 264, QUAD_POINTS, 3)
          + vectors("Wm3.FloatArray", 265, [0, 2], 1) + vectors("Wm3.FloatArray", 266, [0], 1)
          + vectors("Wm3.FloatArray", 267, [1], 1)
          + ints(268, (0, 1, 2)) + ints(269, (1, 2, 3))
          + obj("Wm3.MorphController", 270, "morph") + i32(0) + controller_part(273)
          + i32(4) + i32(2) + i32(2) + i32(264) + i32(263) + i32(265) + i32(266) + i32(267) + i32(0)
          + obj("Wm3.VertexAnimationController", 271, "frames") + i32(0) + controller_part(273, repeat=1)
          + i32(2) + f32(1.5) + b"\x01" + i32(268) + i32(269) + i32(0)
          + obj("Wm3.PointController", 272, "mover") + i32(0) + controller_part(273)
          + f32(1) + f32(0.5) + f32(1) + f32(0) * 2 + f32(0) * 2 + f32(1) + i32(2)
          + f32(1) + f32(2) + f32(0) + f32(3) + (f32(0) * 2 + f32(1)) * 4 + i32(0)
          + obj("Wm3.Polypoint", 273, "cloud", True) + spatial(260, controllers=(270, 271, 272))
          + i32(262) + i32(263) + i32(261) + i32(0) + i32(4) + i32(0))
def emitter(kind, ident, name, rate, extra=b""):
    """A particle emitter record: spread 0.5, speeds 1 to 3, lifetimes 0.5 to 1."""
    ranges = (0.5, 1, 3, 0.5, 1.5, 0.5, 1, 0.2, 0.8, 0.1, 0.4)
    return (obj(kind, ident, name) + i32(0) + f64(rate) + b"\x00" + f64(0) + f64(0) + f64(1) + f64(0)
            + b"".join(f64(x) for x in ranges) + i32(2) + i32(0) + f64(1) + f64(1) + extra + i32(0))


def force(kind, ident, name, values):
    return obj(kind, ident, name) + i32(0) + f64(0) * 3 + f64(0) + b"".join(f64(x) for x in values) + i32(0)


def particle_system(kind, ident, name, controlled, emitters, forces, extra=b""):
    return (obj(kind, ident, name, True) + i32(0) + controller_part(controlled) + i32(len(emitters))
            + i32(len(forces)) + b"".join(i32(v) for v in emitters + forces) + extra + i32(0))


# The decal instance mesh of the per-camera seed under dynamic, wrapping and
# static particle systems with every emitter and force, and a nested cascade.
PARTICLES = (PER_CAMERA
             + emitter("Wm3.CubeEmitter", 300, "cube", 200, b"".join(f64(x) for x in (0, 1, 0, 1, 0, 0, 0, 1, 0,
                                                                                         0, 0, 1, 2, 2, 2)))
             + emitter("Wm3.SingleEmitter", 301, "single", 0, f64(1) * 3)
             + emitter("Wm3.PointEmitter", 302, "point", 100, f64(2) * 3)
             + emitter("Wm3.LineEmitter", 303, "line", 100, f64(0) * 3 + f64(2) * 3)
             + emitter("Wm3.StaticParticleEmitter", 304, "cover", 0)
             + force("Wm3.GravityForce", 310, "gravity", (0, -1, 0, 9.8))
             + force("Wm3.DragForce", 311, "drag", (0, 1.293, 1, 0, 0, 2))
             + force("Wm3.WindForce", 312, "wind", (1, 0, 0, 0.5, 1, 2, 0.25, 1))
             + force("Wm3.WindBurstForce", 313, "burst", (1, 0, 0, 1, 2, 0, 0, 0))
             + force("Wm3.CollisionForce", 314, "collision", ())
             + obj("Wm3.ParticleCascade", 320, "sparks", True) + i32(2) + i32(303) + i32(0) + i32(321)
             + i32(302) + i32(1) + i32(320) + i32(0)
             + obj("Wm3.ParticleCascade", 321, "smoke") + i32(1) + i32(301) + i32(1) + i32(0) + i32(0)
             + particle_system("Wm3.DynamicParticleSystem", 330, "fountain", 250, (300, 301, 302, 303),
                               (310, 311, 312, 313, 314))
             + particle_system("Wm3.WrappingParticleSystem", 331, "rain", 250, (300,), (310, 312),
                               f64(10) * 3)
             + particle_system("Wm3.StaticParticleSystem", 332, "grass", 250, (304,), ()))


def bsp_tree(real, ident, name, nodes):
    """A compressed solid BSP tree: the node count, then per node the plane's
    normal and constant and the two child indices."""
    kind = "Wm3.CompressedSolidBspTreef" if real is f32 else "Wm3.CompressedSolidBspTreed"
    return (obj(kind, ident, name, True) + i32(len(nodes))
            + b"".join(b"".join(real(v) for v in plane) + i32(front) + i32(back) for plane, front, back in nodes)
            + i32(0))


# A box corner cut by three planes; -1 and -2 stand for the empty and solid cells.
BSP_NODES = [((1, 0, 0, 2), 1, -1), ((0, 1, 0, -0.5), 2, -1), ((0, 0, 1, 0.25), -2, -1)]

SEEDS = {
    "abc": header() + i32(0) + i32(0) + obj("Wm3.Object", 0x7B7C5C6D, "abc", True) + i32(0),
    "shared-arrays": SHARED_ARRAYS,
    "segmented-curves": SEGMENTED_CURVES,
    "segmented-curve-1.02": header("1.02", flag=False) + i32(0)
    + segmented_curve(f32, 53, "old", 1.0, curve(f32, ZIGZAG[:2], 1, False, True), old=True),
    "instance-values": header() + i32(0) + i32(0)
    + obj("Wm3.Object", 2, "target") + i32(0)
    + obj("Wm3.Object", 1, "values", True) + i32(10)
    + instance("i", "Wm3.AttributeInt", i32(-5))
    + instance("f", "Wm3.AttributeFloat", f32(0.5))
    + instance("d", "Wm3.AttributeDouble", f64(2.25))
    + instance("b", "Wm3.AttributeBool", b"\x01")
    + instance("s", "Wm3.AttributeString", text("text"))
    + instance("w", "Wm3.AttributeWstring", text("w\u00e4"))
    + instance("v2", "Wm3.AttributeVector2f", f32(1) + f32(2))
    + instance("q", "Wm3.AttributeQuaternionf", f32(0) + f32(0) + f32(0) + f32(1))
    + instance("m", "Wm3.AttributeMatrix3f", b"".join(f32(x) for x in range(9)))
    + instance("o", "Wm3.AttributeObject", i32(2)),
    "class-attributes": header() + i32(1) + i32(9) + text("library") + text("shared")
    + HOLDER_DEFINITIONS
    + holder(3, "inner", False, 1, 9, "inner") + i32(0)
    + controller(8, "spin", 4)
    + holder(4, "outer", True, 2, 3, "outer", controllers=(8,)) + i32(0),
    "version-1.06": header("1.06", flag=False) + i32(0) + HOLDER_DEFINITIONS
    + holder(5, "old", True, 3, 0, "old") + i32(0),
    "version-1.01": header("1.01", flag=False) + i32(0)
    + obj("Wm3.FuzzHolder", 6, "older", True) + i32(0) + i32(0),
    "size-fields": header("1.09", flag=False) + i32(1) + i32(0)
    + i32(1) + text("Wm3.FuzzHolder") + i32(2)
    + text("Wm3.AttributeInt") + i32(0) + b"\x02" + text("Wm3.AttributeString") + i32(2) + b"\x02"
    + obj("Wm3.FuzzHolder", 7, "sized", True) + i32(0) + i32(0) + i32(0) + i32(0)
    + i32(4) + i32(4) + text("x") + i32(5) + i32(0),
    "image": header() + i32(0) + i32(0)
    + obj("Wm3.Image", 11, "img", True) + i32(0)
    + i32(1) + i32(2) + i32(2) + i32(2) + b"\x01" + bytes(range(16)) + b"\x01" + bytes(range(8)) + i32(0),
    "image-definitions": header() + i32(0) + i32(0)
    + obj("Wm3.FileImageDefinition", 12, "file", True) + i32(0)
    + text("tex\\a.dds") + text("tex\\a_alpha.jpg") + i32(3) + i32(0) + i32(1) + i32(2) + i32(0)
    + obj("Wm3.SlicedFileImageDefinition", 13, "atlas", True) + i32(0)
    + text("atlas.png") + text("") + i32(-3) + i32(0)
    + obj("Wm3.SlicedImageDefinition", 14, "slice", True) + i32(0) + i32(1) + i32(2) + i32(3) + i32(4) + i32(0),
    "owning-collections": header() + i32(0) + i32(0)
    + obj("Wm3.Object", 10, "target") + i32(0)
    + obj("Wm3.Object", 11, "owner", True) + i32(4)
    + instance("array", "Wm3.AttributeArray", b"\x01" + i32(3) + text("int") + i32(1) + text("Object") + i32(10)
               + text("Array") + b"\x01" + i32(1) + text("String") + text("nested"))
    + instance("set", "Wm3.AttributeSetSorted", b"\x01" + i32(2) + text("float") + f32(1) + text("Vector3f")
               + f32(1) + f32(2) + f32(3))
    + instance("list", "Wm3.AttributeDoubleLinkedList", b"\x01" + i32(1) + text("Wstring") + text("w"))
    + instance("table", "Wm3.AttributeHashTable", b"\x01" + i32(1) + text("String") + text("Object")
               + text("key") + i32(10)),
    "scene-graph": SCENE,
    "shaders": SHADERS,
    "skinning": SKINNING,
    "effects": EFFECTS,
    "sound": SOUND,
    "lockable-geometry": LOCKABLE,
    "moving-cameras": MOVING_CAMERAS,
    "shadow-mesh": SHADOW_MESH,
    "lockable-shadow-mesh": LSHADOW_MESH,
    "decal-mesh": DECAL_MESH,
    "decal-lmesh": DECAL_LMESH,
    "levels": LEVELS,
    "billboards": BILLBOARDS,
    "animation": ANIMATION,
    "animation-1.04": ANIMATION_104,
    "per-camera-geometry": PER_CAMERA,
    "morphs": MORPHS,
    "particles": PARTICLES,
    "bsp-trees": header() + i32(0) + i32(0)
    + bsp_tree(f32, 400, "float", BSP_NODES) + bsp_tree(f64, 401, "double", BSP_NODES),
}

def large_scene(size):
    """A node over as many small meshes as fit in size bytes: a seed for runs whose
    inputs may be that long (libFuzzer cuts longer ones)."""
    def frame(children, meshes, root):
        return (header() + i32(0) + i32(0) + sphere(root, 100) + meshes
                + node_with(root + 1, "root", (), root, children, True) + i32(0))

    parts = []
    children = []
    used = len(frame([], b"", 0))
    ident = 1000
    while True:
        world, model, vertices, indices, mesh = range(ident, ident + 5)
        part = (sphere(world, 1) + sphere(model, 1)
                + obj("Wm3.Vector3fArray", vertices, "vertices") + i32(0) + i32(4) + i32(4)
                + b"".join(f32(x + len(children)) for x in QUAD_POINTS) + i32(1) + i32(0)
                + obj("Wm3.IntArray", indices, "indices") + i32(0) + i32(6) + i32(6)
                + b"".join(i32(v) for v in TRIANGLES) + i32(1) + i32(0)
                + obj("Wm3.TriMesh", mesh, "mesh%d" % len(children)) + geometry(world, vertices, model, indices)
                + i32(0))
        # Each child also costs its id in the node; the root's own ids may grow.
        if used + len(part) + 4 + 16 > size:
            break
        parts.append(part)
        children.append(mesh)
        used += len(part) + 4
        ident += 5
    return frame(children, b"".join(parts), ident)


if __name__ == "__main__":
    # With --large BYTES FOLDER: only the large scene, into that folder.
    if len(sys.argv) == 4 and sys.argv[1] == "--large":
        target = pathlib.Path(sys.argv[3])
        target.mkdir(parents=True, exist_ok=True)
        (target / "large-scene.bin").write_bytes(large_scene(int(sys.argv[2])))
        sys.exit(0)
    folder = pathlib.Path(__file__).parent / "corpus" / "object_file_fuzz"
    folder.mkdir(parents=True, exist_ok=True)
    for name, data in SEEDS.items():
        (folder / (name + ".bin")).write_bytes(data)
