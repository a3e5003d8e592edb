'use strict';
// The interface's door to livekit-client (loaded before this file as window.LivekitClient): one
// room per join, handed to the WebAssembly module as plain data in and out. No behaviour lives
// here; the voice session decides everything.
(function () {
  const LK = window.LivekitClient;
  const E = LK.RoomEvent;

  function failure(error) {
    return { code: typeof error?.code === 'number' ? error.code : null, message: String(error?.message ?? error) };
  }

  window.tovikMediaRooms = {
    // onEvent receives { type, sid, audio, state }.
    create(options, onEvent) {
      const room = new LK.Room({
        adaptiveStream: options.adaptiveStream,
        dynacast: options.dynacast,
        audioCaptureDefaults: { echoCancellation: true, noiseSuppression: true, autoGainControl: true, voiceIsolation: true },
      });
      const tracks = new Map(); // sid -> subscribed track
      const sinks = new Map(); // sink id -> hidden <audio>
      let nextSink = 1;

      const plain = {
        participantConnected: E.ParticipantConnected,
        participantDisconnected: E.ParticipantDisconnected,
        trackMuted: E.TrackMuted,
        trackUnmuted: E.TrackUnmuted,
        activeSpeakersChanged: E.ActiveSpeakersChanged,
        disconnected: E.Disconnected,
      };
      for (const [type, name] of Object.entries(plain)) room.on(name, () => onEvent({ type }));
      room.on(E.TrackSubscribed, (track) => {
        tracks.set(track.sid, track);
        onEvent({ type: 'trackSubscribed', sid: track.sid, audio: track.kind === 'audio' });
      });
      room.on(E.TrackUnsubscribed, (track) => {
        onEvent({ type: 'trackUnsubscribed', sid: track.sid, audio: track.kind === 'audio' });
        tracks.delete(track.sid);
      });
      room.on(E.ConnectionStateChanged, (state) => onEvent({ type: 'connectionStateChanged', state }));

      function removeSink(id) {
        const element = sinks.get(id);
        if (!element) return;
        element.remove();
        sinks.delete(id);
      }

      return {
        connect: (url, token) => room.connect(url, token).catch((error) => { throw failure(error); }),
        disconnect: () => room.disconnect().catch((error) => { throw failure(error); }),
        local() {
          const p = room.localParticipant;
          return { identity: p.identity || '', name: p.name || '', speaking: !!p.isSpeaking, microphoneEnabled: !!p.isMicrophoneEnabled };
        },
        remotes() {
          return [...room.remoteParticipants.values()].map((p) => {
            const mic = p.getTrackPublication(LK.Track.Source.Microphone);
            return {
              identity: p.identity || '',
              name: p.name || '',
              speaking: !!p.isSpeaking,
              microphone: mic ? { subscribed: !!mic.isSubscribed, muted: !!mic.isMuted } : null,
            };
          });
        },
        setMicrophoneEnabled: (on) => room.localParticipant.setMicrophoneEnabled(on).catch((error) => { throw failure(error); }),
        attach(sid) {
          const track = tracks.get(sid);
          if (!track) return 0;
          const element = track.attach();
          element.hidden = true;
          document.body.appendChild(element);
          const id = nextSink++;
          sinks.set(id, element);
          return id;
        },
        detach(sid) {
          const track = tracks.get(sid);
          if (!track) return [];
          const detached = track.detach();
          return [...sinks].filter(([, element]) => detached.includes(element)).map(([id]) => id);
        },
        setSinkMuted(id, muted) {
          const element = sinks.get(id);
          if (element) element.muted = muted;
        },
        removeSink,
        // The module let go of this room: nothing of it may keep playing or reporting.
        release() {
          room.removeAllListeners();
          for (const id of [...sinks.keys()]) removeSink(id);
        },
      };
    },
  };
})();
