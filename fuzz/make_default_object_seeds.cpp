// Writes a seed into the folder it is given for every class with a factory whose
// type name no file there mentions yet: the class's default object saved alone,
// as "<type name>.bin", kept only when it loads and links again. Built with the
// fuzz targets; run from the top of the repository after adding a class:
//
//   build-sanitize/fuzz/make_default_object_seeds fuzz/corpus/object_file_fuzz

#include "effects/EffectsClasses.h"
#include "foundation/FoundationClasses.h"
#include "foundation/object/Main.h"
#include "foundation/object/Rtti.h"
#include "game/GameClasses.h"
#include "imaging/ImagingClasses.h"
#include "scene/SceneClasses.h"
#include "support/DefaultObjects.h"

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace
{

std::string Contents(const std::filesystem::path& folder)
{
    std::string all;
    for (const auto& entry : std::filesystem::directory_iterator(folder))
    {
        std::ifstream file(entry.path(), std::ios::binary);
        all.append(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
    }
    return all;
}

}

int main(int argc, char** argv)
{
    if (argc != 2)
    {
        std::fprintf(stderr, "usage: make_default_object_seeds <folder>\n");
        return 2;
    }
    const std::filesystem::path folder(argv[1]);
    Wm3::Main::Initialize();
    const std::string seeds = Contents(folder);
    int status = 0;
    for (const Wm3::Rtti* type : TestSupport::LoadableTypes())
    {
        const std::string name = type->GetName();
        if (seeds.find(name) != std::string::npos)
        {
            continue;
        }
        const std::vector<char> bytes = TestSupport::SaveDefaultObjects(*type, "seed");
        if (bytes.empty() || !TestSupport::LoadsAgain(bytes))
        {
            std::fprintf(stderr, "%s: the default object does not save and load\n", name.c_str());
            status = 1;
            continue;
        }
        std::ofstream(folder / (name + ".bin"), std::ios::binary)
            .write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
        std::printf("%s\n", name.c_str());
    }
    Wm3::Main::Terminate();
    return status;
}
