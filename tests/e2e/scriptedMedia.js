'use strict';
// Page scripts for the voice suites, run before the interface loads (page.addInitScript).
//
// scriptedMediaRooms: no LiveKit media server can run here, so the voice suite replaces the
// media room at the adapter boundary (window.tovikMediaRooms, which the interface uses instead of
// loading livekit-client when a page already has one). Everything above it is the real program.
// The room takes its identity and name from the grant the service signed, connects after a short
// wait, and lets the test script the rest through window.tovikMediaScript:
//   holdConnect (connect waits for release()), refuseMicrophone, remotes (the others in the room).
// Every room made is listed in window.tovikMediaRooms.rooms with what happened to it.
//
// declineNoticeTimes: window.tovikNoticeTimes gets the page clock's time of each appearance and
// removal of the decline notice, taken as the document changes.
//
// recordedTones: wraps AudioContext so the test can read every oscillator the page started
// (window.tovikTones: { frequency, start, stop, gain: [[method, value, time], ...] }) and every
// context it made (window.tovikAudioContexts).

function scriptedMediaRooms() {
  const script = { holdConnect: false, refuseMicrophone: false, remotes: [] };
  window.tovikMediaScript = script;
  const claimsOf = (token) => {
    const part = token.split('.')[1].replace(/-/g, '+').replace(/_/g, '/');
    return JSON.parse(new TextDecoder().decode(Uint8Array.from(atob(part), (c) => c.charCodeAt(0))));
  };
  const rooms = [];
  window.tovikMediaRooms = {
    rooms,
    create(options, onEvent) {
      const room = { options, url: null, identity: '', name: '', connected: false, microphoneEnabled: false, disconnected: false, raise: onEvent };
      rooms.push(room);
      return {
        connect(url, token) {
          room.url = url;
          const claims = claimsOf(token);
          room.identity = claims.sub;
          room.name = claims.name || '';
          return new Promise((resolve) => {
            const open = () => setTimeout(resolve, 20);
            if (script.holdConnect) script.release = open; else open();
          }).then(() => {
            if (room.disconnected) throw { code: 1, message: 'Client initiated disconnect' };
            room.connected = true;
            onEvent({ type: 'connectionStateChanged', state: 'connected' });
          });
        },
        disconnect() {
          room.connected = false;
          room.microphoneEnabled = false;
          room.disconnected = true;
          onEvent({ type: 'disconnected' });
          return Promise.resolve();
        },
        local: () => ({ identity: room.identity, name: room.name, speaking: false, microphoneEnabled: room.microphoneEnabled }),
        remotes: () => script.remotes,
        setMicrophoneEnabled(on) {
          if (on && script.refuseMicrophone) return Promise.reject({ code: null, message: 'Permission denied' });
          room.microphoneEnabled = on;
          return Promise.resolve();
        },
        attach: () => 0,
        detach: () => [],
        setSinkMuted() {},
        removeSink() {},
        release() {},
      };
    },
  };
}

function recordedTones() {
  const tones = [];
  window.tovikTones = tones;
  const contexts = [];
  window.tovikAudioContexts = contexts;
  const Original = window.AudioContext;
  window.AudioContext = class extends Original {
    constructor(...options) {
      super(...options);
      contexts.push(this);
    }

    createGain() {
      const gainNode = super.createGain();
      const steps = [];
      gainNode.tovikSteps = steps;
      for (const method of ['setValueAtTime', 'linearRampToValueAtTime']) {
        const original = gainNode.gain[method].bind(gainNode.gain);
        gainNode.gain[method] = (value, time) => { steps.push([method, value, time]); return original(value, time); };
      }
      return gainNode;
    }

    createOscillator() {
      const oscillator = super.createOscillator();
      const tone = { frequency: null, start: null, stop: null, gain: [] };
      tones.push(tone);
      const connect = oscillator.connect.bind(oscillator);
      oscillator.connect = (node, ...rest) => { tone.gain = node.tovikSteps || []; return connect(node, ...rest); };
      const start = oscillator.start.bind(oscillator);
      oscillator.start = (when) => { tone.frequency = oscillator.frequency.value; tone.start = when; return start(when); };
      const stop = oscillator.stop.bind(oscillator);
      oscillator.stop = (when) => { tone.stop = when; return stop(when); };
      return oscillator;
    }
  };
}

function declineNoticeTimes() {
  const times = [];
  window.tovikNoticeTimes = times;
  new MutationObserver(() => {
    const shown = document.querySelector('.decline-notice') !== null;
    if (shown !== (times.length % 2 === 1)) times.push(performance.now());
  }).observe(document, { childList: true, subtree: true });
}

module.exports = { scriptedMediaRooms, recordedTones, declineNoticeTimes };
