#pragma once

#include "foundation/core/String.h"

#include <chrono>
#include <string>

namespace Updater
{

// What the status machine reads of the update-server client: a step machine that
// the application polls until it reaches a final state.
class UpdateClient
{
public:
    // The client's states.
    enum State
    {
        Created = 0,
        // The retry budget is spent (final).
        Offline = 1,
        FetchingVersionFile = 2,
        PacketsQueued = 3,
        FetchingUpdater = 4,
        // The new updater is saved; the application restarts with it (final).
        UpdaterSaved = 5,
        FetchingPacket = 6,
        PacketSaved = 7,
        // Every queued packet installed, or none needed (final).
        Installed = 8,
        // The message says what failed (final).
        Failed = 9,
        ParsingVersionFile = 10
    };

    virtual ~UpdateClient() = default;

    // One bounded piece of work, which a transfer may stretch to the given time (the
    // end of the step) while data comes; true when the client stopped in a final
    // state during this call.
    virtual bool Step(std::chrono::steady_clock::time_point until) = 0;
    virtual int GetState() const = 0;
    virtual bool IsQueueEmpty() const = 0;
    // The game name, the update number and the modules, joined by '.'.
    virtual std::string GetVersionText() const = 0;
    virtual std::u16string GetMessage() const = 0;
    virtual int GetProgressTotal() const = 0;
    virtual int GetProgressDone() const = 0;
    // Milliseconds since the client was made.
    virtual unsigned int GetElapsedTime() const = 0;
    // The reading progress of the version file being parsed; negative without one.
    virtual float GetVersionFileProgress() const = 0;
    virtual int GetPacketCount() const = 0;
    virtual int GetPreviousUpdateNumber() const = 0;
    // The newest version's update number; negative before it is known.
    virtual int GetUpdateNumber() const = 0;
    // The name the new updater was saved under, once it was.
    virtual Wm3::String GetUpdaterFileName() const = 0;
};

}
