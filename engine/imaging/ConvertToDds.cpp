#include "imaging/ConvertToDds.h"

#include "foundation/LogChannel.h"
#include "foundation/SmartPointer.h"
#include "foundation/System.h"
#include "imaging/FileImageDefinition.h"
#include "imaging/ImageLoader.h"

namespace Wm3
{

bool ConvertToDds(SceneObject* definition)
{
    FileImageDefinition* fileDefinition = DynamicCast<FileImageDefinition>(definition);
    if (!fileDefinition)
    {
        return false;
    }
    System* system = System::GetSingleton();
    FileLocator* locator = system ? system->GetFileLocator() : nullptr;
    if (!locator)
    {
        ImageLoader::GetLog().Error("ConvertToDds: no file locator for '%s'", fileDefinition->GetFileName().GetText());
        return false;
    }
    // The loader only lends its steps; its own job is never run.
    SmartPointer<ImageLoader> loader = new ImageLoader(locator, nullptr, 0, 0, true, true);
    fileDefinition->NormalizeNames();
    return ImageLoader::HasSuffix(fileDefinition, ".DDS") && loader->SelectSource(fileDefinition, false)
        && loader->SaveDds(fileDefinition);
}

}
