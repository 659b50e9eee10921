#pragma once

namespace Wm3::Sound
{

class Channel;
class Source;

// What a playback back end offers the sound objects. The engine holds no back end:
// nothing implements this, and the objects only keep, copy, save and load their
// settings for one to read. A back end that registers a channel or takes up a
// source attaches itself to it (SetBackEnd) and is told when it goes away.
class PlaybackBackEnd
{
public:
    virtual ~PlaybackBackEnd() = default;

    // A sound node's channel, handed over when the node is bound to the back end.
    virtual void RegisterChannel(Channel& channel) = 0;
    // The channel is being destroyed; its request is 4 (stop) by then.
    virtual void ReleaseChannel(Channel& channel) = 0;
    // The source is being destroyed.
    virtual void ReleaseSource(Source& source) = 0;
};

}
