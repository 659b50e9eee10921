#pragma once

#include "foundation/core/String.h"
#include "updater/files/HashRecord.h"

namespace Updater
{

class PaketInfo;

// The combined hash of a packet's files as installed below the directory (empty:
// the current one): the XOR of the records (CachedFileHash) of the listed files
// that exist; missing files add nothing, so a packet of missing files has the
// all-zero record.
HashRecord ComputePaketHash(const Wm3::String& directory, const PaketInfo& packet);

}
