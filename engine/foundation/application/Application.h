#pragma once

#include <string>

class TiXmlElement;

namespace Wm3
{

class AdRendererReceiver;
class Event;
class FileLocator;
class ImageLoader;
class NameValueList;
class SceneObject;
class String;

// Image definitions, static and dynamic, are scene objects.
using ImageDefinition = SceneObject;

// What the engine expects of the application object that an engine application
// hands to its system. The application itself belongs to the game.
class Application
{
public:
    virtual ~Application() = default;

    // The application's current time in seconds; it never goes backwards.
    virtual double GetTime() = 0;
    // Each mouse and key event; the producer drops its own reference afterwards, so
    // an application that keeps an event takes a reference of its own.
    virtual void HandleEvent(Event* event) = 0;
    // The settings that include conditions of XML configuration files are tested on.
    virtual const NameValueList& GetSettings() = 0;
    // The name of each XML document an include element splices in.
    virtual void SetIncludedFileName(const String& fileName) = 0;
    // An image loader for the definition, used in place of the engine's own when
    // UseImageLoader answers true; null to decline.
    virtual ImageLoader* CreateImageLoader(FileLocator* locator, ImageDefinition* definition, int mipmapsToOmit,
        int maximumSize, bool keepCompressed) = 0;
    // The text hook: sees each text while a text table expands its references and
    // may change it in place.
    virtual void FilterText(std::u16string& text) = 0;

    virtual bool UseImageLoader() const = 0;
    // With the freeze flag set the system leaves the cursor alone; in windowed mode
    // it changes the cursor only when the refresh flag is set.
    virtual bool GetCursorFreezeFlag() const = 0;
    virtual bool GetCursorRefreshFlag() const = 0;

    // An element whose children carry "id" and "selected" attributes (the texture
    // quality is the child with the id "texturequality"); null when there is none.
    virtual TiXmlElement* GetOptionsElement() = 0;

    // The run loop's calls: Start once with the argument of the system's Run
    // (false skips the loop), then Update on every idle step with the seconds since
    // the previous one.
    virtual bool Start(int) { return true; }
    virtual void Update(double) {}
    // The ad manager that the run loop tells the renderer, before Start; null when
    // the application shows no ads.
    virtual AdRendererReceiver* GetAdManager() { return nullptr; }

    // A value the game's race data reads once at its construction; 0 unless the
    // game's application answers otherwise.
    virtual int QueryRaceValue() { return 0; }
};

}
