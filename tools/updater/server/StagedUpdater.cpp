/*
 * Streams bytes into a staging file for mName while hashing them, and commits the file into place
 * only when the SHA-256 hex equals the expected text. Begin must precede Write and Commit.
 * Discard, which the destructor also runs, abandons an open staging file.
 */
#include "updater/server/StagedUpdater.h"

#include "platform/Files.h"
#include "updater/crypto/HexOfBytes.h"

namespace Updater
{

StagedUpdater::StagedUpdater(std::string name)
    : mName(std::move(name))
{
}

StagedUpdater::~StagedUpdater()
{
    Discard();
}

void StagedUpdater::Discard()
{
    if (mDescriptor >= 0)
    {
        Platform::AbandonStagingFile(mStaged, mDescriptor);
        mDescriptor = -1;
    }
}

bool StagedUpdater::Begin()
{
    Discard();
    mDigest.Init();
    return Platform::OpenStagingFileBeneath("", mName, true, mStaged, mDescriptor) == 0;
}

bool StagedUpdater::Write(const char* bytes, std::size_t length)
{
    if (mDescriptor < 0 || Platform::WriteAll(mDescriptor, bytes, length) != 0)
    {
        return false;
    }
    mDigest.Update(bytes, length);
    return true;
}

StagedUpdater::Outcome StagedUpdater::Commit(const std::string& sha256Text)
{
    if (mDescriptor < 0)
    {
        return Outcome::NotStored;
    }
    unsigned char digest[Sha256::DigestSize];
    mDigest.Final(digest);
    if (HexText(digest, Sha256::DigestSize) != sha256Text)
    {
        Discard();
        return Outcome::HashDiffers;
    }
    // The descriptor is cleared first, so a failed finish or commit is not abandoned again by
    // Discard.
    const int descriptor = mDescriptor;
    mDescriptor = -1;
    if (Platform::FinishStagingFile(mStaged, descriptor) != 0 || Platform::CommitStagedFile(mStaged) != 0)
    {
        return Outcome::NotStored;
    }
    return Outcome::Stored;
}

}
