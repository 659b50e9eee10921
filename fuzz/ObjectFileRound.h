#pragma once

#include "foundation/object/Object.h"
#include "foundation/objectfile/Stream.h"

#include <climits>
#include <cstdint>
#include <cstdlib>
#include <vector>

// What the object-file targets do with an input: load and link it, let the
// target use each top-level object as the engine would, then save everything
// again. Then the stream goes, with the references it held on what it loaded,
// and the top-level objects are handed on to run (held by the caller's list):
// what a loaded scene does from then on meets only what the scene itself keeps.
template <class Visit, class Run>
void LoadVisitAndSave(const std::uint8_t* data, std::size_t size, Visit visit, Run run)
{
    if (size > INT_MAX)
    {
        return;
    }
    std::vector<Wm3::SmartPointer<Wm3::Object>> roots;
    {
        Wm3::Stream stream;
        if (!stream.Load(reinterpret_cast<const char*>(data), static_cast<int>(size)) || !stream.Link(nullptr))
        {
            return;
        }
        for (int i = 0; i < stream.GetObjectQuantity(); ++i)
        {
            visit(stream.GetObjectAt(i));
        }
        stream.PrepareSave();
        char* buffer = nullptr;
        int saved = 0;
        if (stream.Save(buffer, saved))
        {
            std::free(buffer);
        }
        for (int i = 0; i < stream.GetObjectQuantity(); ++i)
        {
            roots.emplace_back(stream.GetObjectAt(i));
        }
    }
    run(roots);
}

template <class Visit>
void LoadVisitAndSave(const std::uint8_t* data, std::size_t size, Visit visit)
{
    LoadVisitAndSave(data, size, visit, [](const std::vector<Wm3::SmartPointer<Wm3::Object>>&) {});
}
