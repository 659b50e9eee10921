/*
 * Implements the connection state the header describes: Connect checks and then sets the media
 * type, and Receive renders only while connected.
 */
#include "platform/BaseVideoRenderer.h"

namespace Platform
{

BaseVideoRenderer::BaseVideoRenderer(const MediaGuid& classId) : mClassId(classId)
{
}

std::int32_t BaseVideoRenderer::Connect(const MediaType& mediaType)
{
    if (mConnected)
    {
        return VFW_E_ALREADY_CONNECTED;
    }
    std::int32_t result = CheckMediaType(&mediaType);
    if (result == S_OK)
    {
        result = SetMediaType(&mediaType);
    }
    // A failed check or set leaves the renderer disconnected, so a later Connect may try again.
    mConnected = result == S_OK;
    return result;
}

void BaseVideoRenderer::Disconnect()
{
    mConnected = false;
}

std::int32_t BaseVideoRenderer::Receive(MediaSample* sample)
{
    return mConnected ? DoRenderSample(sample) : VFW_E_NOT_CONNECTED;
}

}
