#pragma once

class TiXmlDocument;

namespace Wm3
{

class Application;
class FileLocator;
class String;

// Reads an XML file through the locator (the System's when null), parses it as
// UTF-8 and splices its include elements in (System::ExpandIncludes), testing their
// conditions on the configuration object's settings (the System's application when
// null; with none at all, every include is spliced without conditions and no one is
// told). Answers the new document, which the caller deletes, or null when the file
// cannot be read or parsed.
TiXmlDocument* LoadXmlDocument(const String& fileName, FileLocator* locator = nullptr,
    Application* configuration = nullptr);

}
