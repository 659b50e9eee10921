#include "effects/shaders/BuiltInPrograms.h"

#include <atomic>

namespace Wm3
{

namespace
{

std::atomic<int> gsLanguage{BuiltInPrograms::UNCHOSEN};

// Each vertex between two key frames by the factor t; lit by one directional light.
// Locals: c0-c3 world-view-projection rows, c4-c6 rows of the normal matrix,
// c8 light direction, c9 light diffuse colour, c10.x t. Attributes: 0 and 6 the
// positions, 2 and 7 the normals of frames A and B, 3 the vertex colour, 8 and 9
// texture coordinates 0 and 1.
constexpr const char gsVertexBlendingText[] = R"(!!ARBvp1.0
PARAM worldViewProjection[4] = { program.local[0..3] };
PARAM normalMatrix[3] = { program.local[4..6] };
PARAM lightDirection = program.local[8];
PARAM lightDiffuse = program.local[9];
PARAM blend = program.local[10];
PARAM literals = { 1, 0, 0, 0 };
ATTRIB positionA = vertex.attrib[0];
ATTRIB normalA = vertex.attrib[2];
ATTRIB color = vertex.attrib[3];
ATTRIB positionB = vertex.attrib[6];
ATTRIB normalB = vertex.attrib[7];
TEMP m, n, p;
SUB m, normalB, normalA;
MAD m, blend.x, m, normalA;
DP3 m.w, m, m;
RSQ m.w, m.w;
MUL m.xyz, m, m.w;
MOV m.w, literals.x;
DP4 n.x, normalMatrix[0], m;
DP4 n.y, normalMatrix[1], m;
DP4 n.z, normalMatrix[2], m;
DP3 n.w, n, lightDirection;
MAX n.w, n.w, literals.y;
MUL p, color, lightDiffuse;
MUL result.color.xyz, p, n.w;
MOV result.color.w, literals.x;
SUB p, positionB, positionA;
MAD p, blend.x, p, positionA;
MOV p.w, literals.x;
DP4 result.position.x, worldViewProjection[0], p;
DP4 result.position.y, worldViewProjection[1], p;
DP4 result.position.z, worldViewProjection[2], p;
DP4 result.position.w, worldViewProjection[3], p;
MOV result.texcoord[0], vertex.attrib[8];
MOV result.texcoord[1], vertex.attrib[9];
END
)";

// Skins each vertex with up to four packed bone references (bone index plus
// weight / 10) over 70 bones of three rows each, and lights it with one
// directional light. Locals: c0-c3 world-view-projection rows, c4-c7 world
// rows, c8-c217 the bones' rows, c220 light direction, c221 material diffuse
// (its w the alpha), c222 light diffuse, c223 eye vector, c224.x shininess, c225
// material specular, c226 light specular. Attributes: 0 position, 1 bone
// references, 2 normal, 5 fog coordinate, 8-10 texture coordinates 0-2. The
// normal is a direction: the world rows act on (N, 0).
constexpr const char gsSkinningText[] = R"(!!ARBvp1.0
PARAM worldViewProjection[4] = { program.local[0..3] };
PARAM world[4] = { program.local[4..7] };
PARAM bones[210] = { program.local[8..217] };
PARAM literals = { 0, 4, 10, 3 };
PARAM one = { 1, 1, 1, 1 };
PARAM lightDirection = program.local[220];
PARAM materialDiffuse = program.local[221];
PARAM lightDiffuse = program.local[222];
PARAM eye = program.local[223];
PARAM shininess = program.local[224];
PARAM materialSpecular = program.local[225];
PARAM lightSpecular = program.local[226];
ATTRIB position = vertex.attrib[0];
ATTRIB references = vertex.attrib[1];
ATTRIB normal = vertex.attrib[2];
ATTRIB fogCoordinate = vertex.attrib[5];
ADDRESS bone;
TEMP index, weight, p, n, row, h, lit;
FLR index, references;
FRC weight, references;
MUL weight, weight, literals.z;
MUL index, index, literals.w;
MOV p, literals.x;
MOV n, literals.x;
MOV row.w, one.x;
ARL bone.x, index.x;
DP4 row.x, bones[bone.x + 0], position;
DP4 row.y, bones[bone.x + 1], position;
DP4 row.z, bones[bone.x + 2], position;
MAD p, weight.x, row, p;
DP3 row.x, bones[bone.x + 0], normal;
DP3 row.y, bones[bone.x + 1], normal;
DP3 row.z, bones[bone.x + 2], normal;
MAD n.xyz, weight.x, row, n;
ARL bone.x, index.y;
DP4 row.x, bones[bone.x + 0], position;
DP4 row.y, bones[bone.x + 1], position;
DP4 row.z, bones[bone.x + 2], position;
MAD p, weight.y, row, p;
DP3 row.x, bones[bone.x + 0], normal;
DP3 row.y, bones[bone.x + 1], normal;
DP3 row.z, bones[bone.x + 2], normal;
MAD n.xyz, weight.y, row, n;
ARL bone.x, index.z;
DP4 row.x, bones[bone.x + 0], position;
DP4 row.y, bones[bone.x + 1], position;
DP4 row.z, bones[bone.x + 2], position;
MAD p, weight.z, row, p;
DP3 row.x, bones[bone.x + 0], normal;
DP3 row.y, bones[bone.x + 1], normal;
DP3 row.z, bones[bone.x + 2], normal;
MAD n.xyz, weight.z, row, n;
ARL bone.x, index.w;
DP4 row.x, bones[bone.x + 0], position;
DP4 row.y, bones[bone.x + 1], position;
DP4 row.z, bones[bone.x + 2], position;
MAD p, weight.w, row, p;
DP3 row.x, bones[bone.x + 0], normal;
DP3 row.y, bones[bone.x + 1], normal;
DP3 row.z, bones[bone.x + 2], normal;
MAD n.xyz, weight.w, row, n;
DP3 row.x, world[0], n;
DP3 row.y, world[1], n;
DP3 row.z, world[2], n;
DP3 row.w, row, row;
RSQ row.w, row.w;
MUL n.xyz, row, row.w;
SUB h, eye, lightDirection;
DP3 h.w, h, h;
RSQ h.w, h.w;
MUL h.xyz, h, h.w;
DP3 lit.x, n, h;
MOV lit.y, lit.x;
MOV lit.w, shininess.x;
LIT lit, lit;
DP3 row.w, n, -lightDirection;
MAX row.w, row.w, literals.x;
MUL row.xyz, materialDiffuse, lightDiffuse;
MUL row.xyz, row, row.w;
MUL h.xyz, materialSpecular, lightSpecular;
MAD row.xyz, h, lit.z, row;
MIN result.color.xyz, row, one;
MOV result.color.w, materialDiffuse.w;
DP4 result.position.x, worldViewProjection[0], p;
DP4 result.position.y, worldViewProjection[1], p;
DP4 result.position.z, worldViewProjection[2], p;
DP4 result.position.w, worldViewProjection[3], p;
MOV result.texcoord[0], vertex.attrib[8];
MOV result.texcoord[1], vertex.attrib[9];
MOV result.texcoord[2], vertex.attrib[10];
MOV result.fogcoord.x, fogCoordinate.x;
END
)";

// Rows by language: ARB_VERTEX_PROGRAM, VS_2_X, NO_PROGRAMS. The instruction
// counts are what GL reports for the ARB texts (GL_PROGRAM_INSTRUCTIONS_ARB).
const BuiltInPrograms::Program gsVertexBlending[] = {
    {gsVertexBlendingText, {Shader::NV_VERTEX_PROGRAM3, 0, 0, {0, 0, 0}}},
    {nullptr, {Shader::VS_2_X, 0, 0, {0, 0, 0}}},
    {nullptr, {Shader::ARB_VERTEX_PROGRAM, 0, 0, {0, 0, 0}}},
};

const BuiltInPrograms::Program gsSkinning[] = {
    {gsSkinningText, {Shader::NV_VERTEX_PROGRAM3, 255, 74, {1, 10, 4}}},
    {nullptr, {Shader::VS_2_X, 255, 83, {1, 10, 4}}},
    {nullptr, {Shader::ARB_VERTEX_PROGRAM, 0, 0, {0, 0, 0}}},
};

// A language without a row of its own takes NO_PROGRAMS's.
int Row()
{
    const int language = gsLanguage.load();
    return language >= BuiltInPrograms::ARB_VERTEX_PROGRAM && language <= BuiltInPrograms::NO_PROGRAMS
        ? language
        : BuiltInPrograms::NO_PROGRAMS;
}

}

const char* const BuiltInPrograms::VERTEX_BLENDING_TEXT = gsVertexBlendingText;
const char* const BuiltInPrograms::SKINNING_TEXT = gsSkinningText;

int BuiltInPrograms::GetLanguage()
{
    return gsLanguage.load();
}

void BuiltInPrograms::SetLanguage(int language)
{
    gsLanguage.store(language);
}

const BuiltInPrograms::Program& BuiltInPrograms::GetVertexBlending()
{
    return gsVertexBlending[Row()];
}

const BuiltInPrograms::Program& BuiltInPrograms::GetSkinning()
{
    return gsSkinning[Row()];
}

}
