#pragma once

#include "platform/RootedFiles.h"
#include "updater/crypto/Sha256.h"
#include "updater/network/ReplySink.h"

#include <string>

namespace Updater
{

// A new updater as the update server sends it, written to disk as it arrives and
// hashed as it goes, so that none of it is held in memory: the bytes go to a
// staging temporary beside the name it is to take in the installation (which the
// next start's repair removes, should the run be stopped). Once whole, it takes
// that name, with execute bits, only when its SHA-256 is the one the version file
// gives; otherwise it is removed. What has not taken its name when the object
// goes is removed.
class StagedUpdater : public ReplySink
{
public:
    enum class Outcome
    {
        // It took its name.
        Stored,
        // Its SHA-256 is another; it is gone.
        HashDiffers,
        // It could not be written, synced or renamed; it is gone.
        NotStored
    };

    // The name, one step in the installation (the current directory).
    explicit StagedUpdater(std::string name);
    ~StagedUpdater() override;
    StagedUpdater(const StagedUpdater&) = delete;
    StagedUpdater& operator=(const StagedUpdater&) = delete;

    bool Begin() override;
    bool Write(const char* bytes, std::size_t length) override;
    // Ends the file: it takes its name when the bytes written hash to the SHA-256
    // text (64 lower-case hexadecimal digits).
    Outcome Commit(const std::string& sha256Text);

    const std::string& GetName() const { return mName; }

private:
    void Discard();

    std::string mName;
    Platform::StagedFile mStaged;
    // The temporary being written; -1 when there is none.
    int mDescriptor = -1;
    Sha256 mDigest;
};

}
