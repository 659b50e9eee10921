#pragma once

#include "scene/renderer/Shader.h"

namespace Wm3
{

// The texts and requirements of the two built-in vertex programs, by program
// language: a process-wide index that the renderer chooses (the OpenGL renderer
// chooses ARB_VERTEX_PROGRAM) and that a built-in shader reads when it is made.
//
// The ARB texts are plain ARB_vertex_program texts, so they load on every driver
// that offers the ARB interface; they still ask for "GL_NV_vertex_program3" (the
// required-extension word NV_VERTEX_PROGRAM3), which decides where a renderer
// accepts them. The vs_2_x language keeps its requirement words and has no texts
// here; NO_PROGRAMS, and the initial UNCHOSEN, give no text and zero words.
class BuiltInPrograms
{
public:
    enum Language
    {
        ARB_VERTEX_PROGRAM = 0,
        VS_2_X = 1,
        NO_PROGRAMS = 2,
        UNCHOSEN = 3
    };

    struct Program
    {
        // Null without a text.
        const char* mText;
        Shader::Requirements mRequirements;
    };

    static int GetLanguage();
    static void SetLanguage(int language);

    // The programs of the current language.
    static const Program& GetVertexBlending();
    static const Program& GetSkinning();

    // The ARB texts themselves.
    static const char* const VERTEX_BLENDING_TEXT;
    static const char* const SKINNING_TEXT;
};

}
