/*
 * Decides whether a file image definition's DDS needs converting and, if it does, converts it.
 * ChooseDdsConversion makes every check and returns either a loader prepared for the definition's
 * source or null with the outcome already set. ConvertToDdsWithOutcome then has that loader write
 * the DDS, and ConvertToDds reduces the outcome to a bool. The file locator comes from the System
 * singleton, so a missing System or locator is reported as Failed, not as NotApplicable.
 */
#include "imaging/ConvertToDds.h"

#include "foundation/object/SmartPointer.h"
#include "foundation/logging/LogChannel.h"
#include "foundation/application/System.h"
#include "imaging/FileImageDefinition.h"
#include "imaging/ImageLoader.h"
#include "system/FileLocator.h"

namespace Wm3
{

SmartPointer<ImageLoader> ChooseDdsConversion(SceneObject* definition, FileImageDefinition*& fileDefinition,
    DdsConversion& outcome)
{
    fileDefinition = DynamicCast<FileImageDefinition>(definition);
    // NotApplicable holds unless a later step sets another outcome; the non-definition and non-DDS
    // returns keep it.
    outcome = DdsConversion::NotApplicable;
    if (!fileDefinition)
    {
        return nullptr;
    }
    System* system = System::GetSingleton();
    FileLocator* locator = system ? system->GetFileLocator() : nullptr;
    if (!locator)
    {
        ImageLoader::GetLog().Error("ConvertToDds: no file locator for '%s'", fileDefinition->GetFileName().GetText());
        outcome = DdsConversion::Failed;
        return nullptr;
    }
    // The loader only lends its steps; its own job is never run.
    SmartPointer<ImageLoader> loader = new ImageLoader(locator, nullptr, 0, 0, true, true);
    fileDefinition->NormalizeNames();
    if (!ImageLoader::HasSuffix(fileDefinition, ".DDS"))
    {
        return nullptr;
    }
    if (!loader->SelectSource(fileDefinition, false))
    {
        const String& name = fileDefinition->GetFileName();
        const String stem = name.GetSubstring(0, name.GetLength() - 5);
        const bool hasSource = locator->Exists(stem + ".jpg") || locator->Exists(stem + ".png");
        // SelectSource chose nothing to convert: the DDS counts as up to date when a ".jpg" or
        // ".png" source exists, otherwise there is no source.
        outcome = hasSource ? DdsConversion::UpToDate : DdsConversion::NoSource;
        return nullptr;
    }
    return loader;
}

DdsConversion ConvertToDdsWithOutcome(SceneObject* definition)
{
    FileImageDefinition* fileDefinition = nullptr;
    // ChooseDdsConversion assigns this before any of its returns.
    DdsConversion outcome;
    SmartPointer<ImageLoader> loader = ChooseDdsConversion(definition, fileDefinition, outcome);
    if (!loader)
    {
        return outcome;
    }
    // Every null loader comes with its outcome set; with a loader, only SaveDds's success decides
    // between Converted and Failed.
    return loader->SaveDds(fileDefinition) ? DdsConversion::Converted : DdsConversion::Failed;
}

bool ConvertToDds(SceneObject* definition)
{
    return ConvertToDdsWithOutcome(definition) == DdsConversion::Converted;
}

}
