#include "imaging/ConvertToDds.h"

#include "foundation/object/SmartPointer.h"
#include "foundation/services/LogChannel.h"
#include "foundation/services/System.h"
#include "imaging/FileImageDefinition.h"
#include "imaging/ImageLoader.h"
#include "system/FileLocator.h"

namespace Wm3
{

DdsConversion PrepareDdsConversion(SceneObject* definition, ImageLoader::DdsJob& job,
    ImageMemoryBudget::Reservation* memory)
{
    FileImageDefinition* fileDefinition = DynamicCast<FileImageDefinition>(definition);
    if (!fileDefinition)
    {
        return DdsConversion::NotApplicable;
    }
    System* system = System::GetSingleton();
    FileLocator* locator = system ? system->GetFileLocator() : nullptr;
    if (!locator)
    {
        ImageLoader::GetLog().Error("ConvertToDds: no file locator for '%s'", fileDefinition->GetFileName().GetText());
        return DdsConversion::Failed;
    }
    // The loader only lends its steps; its own job is never run.
    SmartPointer<ImageLoader> loader = new ImageLoader(locator, nullptr, 0, 0, true, true);
    fileDefinition->NormalizeNames();
    if (!ImageLoader::HasSuffix(fileDefinition, ".DDS"))
    {
        return DdsConversion::NotApplicable;
    }
    if (!loader->SelectSource(fileDefinition, false))
    {
        const String& name = fileDefinition->GetFileName();
        const String stem = name.GetSubstring(0, name.GetLength() - 5);
        const bool hasSource = locator->Exists(stem + ".jpg") || locator->Exists(stem + ".png");
        return hasSource ? DdsConversion::UpToDate : DdsConversion::NoSource;
    }
    return loader->PrepareDds(fileDefinition, job, memory) ? DdsConversion::Converted : DdsConversion::Failed;
}

DdsConversion ConvertToDdsWithOutcome(SceneObject* definition)
{
    ImageLoader::DdsJob job;
    const DdsConversion outcome = PrepareDdsConversion(definition, job);
    if (outcome != DdsConversion::Converted)
    {
        return outcome;
    }
    return ImageLoader::WriteDds(job) ? DdsConversion::Converted : DdsConversion::Failed;
}

bool ConvertToDds(SceneObject* definition)
{
    return ConvertToDdsWithOutcome(definition) == DdsConversion::Converted;
}

}
