#pragma once

#include "platform/MediaRoom.h"
#include "platform/web/JsCallback.h"

#include <emscripten/val.h>
#include <memory>
#include <optional>

namespace tovik::web {

// Rooms over livekit-client through the adapter in /voice/media-room.js. The library and
// the adapter are loaded on the first connect, so start-up does not pay for them; a page that
// already holds an adapter (window.tovikMediaRooms) uses that one.
class WebMediaRooms final : public MediaRooms {
public:
    std::shared_ptr<MediaRoom> create(const MediaRoomOptions& options) override;
};

class WebMediaRoom final : public MediaRoom, public std::enable_shared_from_this<WebMediaRoom> {
public:
    explicit WebMediaRoom(MediaRoomOptions options);
    ~WebMediaRoom() override;

    void setListener(std::function<void(const MediaRoomEvent&)> listener) override { m_listener = std::move(listener); }
    Future<MediaResult> connect(const std::string& url, const std::string& token) override;
    Future<MediaResult> disconnect() override;
    LocalMediaParticipant localParticipant() const override;
    std::vector<RemoteMediaParticipant> remoteParticipants() const override;
    Future<MediaResult> setMicrophoneEnabled(bool enabled) override;
    AudioSinkId attach(const MediaTrack& track) override;
    std::vector<AudioSinkId> detach(const MediaTrack& track) override;
    void setSinkMuted(AudioSinkId sink, bool muted) override;
    void removeSink(AudioSinkId sink) override;

private:
    void dispatch(const emscripten::val& event);

    MediaRoomOptions m_options;
    std::function<void(const MediaRoomEvent&)> m_listener;
    std::optional<emscripten::val> m_room; // the adapter's room, made when connecting
    bool m_abandoned { false };             // disconnected before the library was there
    JsCallback m_events;
};

}
