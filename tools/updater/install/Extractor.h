#pragma once

#include "foundation/core/Array.h"
#include "foundation/core/String.h"
#include "updater/package/PaketArchive.h"

namespace Updater
{

// The first start of a fresh installation, which brings its files as packet
// archives ("*.qar") and its configuration as "preconfig.bin" in the current
// directory: every archive is unpacked there (ReadPaketArchive's name rules keep
// each file beneath it, and the program the pre-configuration names is stored
// plain with its execute bits), the pre-configuration becomes "gameconfig.bin", and the
// archives and the pre-configuration are removed. One action per Step, so that a
// window can be stepped between them.
//
// States: Start -> FindArchives -> Found -> Extracting (one archive per step) ->
// Finishing -> finished; a failure goes to Failed, finished at the next step. The
// first archive that fails stops the extraction and leaves the markers, so the
// next start extracts again.
class Extractor
{
public:
    enum State
    {
        Start = 0,
        FindArchives = 1,
        Found = 2,
        Extracting = 3,
        Finishing = 4,
        Failed = 5
    };

    static constexpr const char* InstallerMarker = "installer.bin";
    static constexpr const char* PreconfigMarker = "preconfig.bin";
    static constexpr const char* ConfigMarker = "gameconfig.bin";

    // Reads "preconfig.bin" (empty when it cannot be read).
    Extractor();
    virtual ~Extractor() = default;
    Extractor(const Extractor&) = delete;
    Extractor& operator=(const Extractor&) = delete;

    // The second marker check: true when a pre-configuration waits without a
    // configuration. With both (a finished first start) the pre-configuration is
    // deleted; with neither the installation is reported corrupt.
    static bool Check();
    // Whether the file can be opened for reading.
    static bool MarkerExists(const char* name);

    // One action; true once finished, successfully or not.
    virtual bool Step();
    virtual int GetState() const { return mState; }
    // Archives unpacked / archives found.
    virtual float GetProgress() const;
    // Empty without errors, else "Extractor ERROR: failed!\n\n" and the messages.
    virtual Wm3::String GetErrorText() const;
    // The "language" option of the pre-configuration; empty without one.
    virtual Wm3::String GetLanguage() const;
    // The failure texts archives install with (their keys until set).
    void SetPaketInstall(const PaketInstall& install) { mInstall = install; }

private:
    void FindArchiveFiles();
    void ExtractNextArchive();
    void Finish();
    // Fails with the message, joined to earlier ones by "\n\r".
    void Fail(const Wm3::String& message);

    int mState = Start;
    Wm3::String mErrorText;
    Wm3::String mConfigText;
    Wm3::Array<Wm3::String> mArchives;
    int mNextArchive = 0;
    PaketInstall mInstall;
};

}
