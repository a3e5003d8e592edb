'use strict';
// Voice inside the real desktop program: the host grants the microphone to the app's own origin,
// so capture with the processing the voice room asks for works without any prompt. Chromium's fake
// capture device stands in for a microphone; no fake permission prompt is used, the host answers.

const assert = require('node:assert/strict');
const { after, test } = require('node:test');
const { RunningProgram } = require('../../host/tests/window/program.js');

let program;
after(async () => { if (program) await program.stop(); });

test('the program grants its own page the microphone with echo cancellation, noise suppression, gain control and voice isolation', async () => {
  const before = process.env.QTWEBENGINE_CHROMIUM_FLAGS;
  process.env.QTWEBENGINE_CHROMIUM_FLAGS = '--use-fake-device-for-media-stream';
  try {
    program = await RunningProgram.start();
  } finally {
    if (before === undefined) delete process.env.QTWEBENGINE_CHROMIUM_FLAGS;
    else process.env.QTWEBENGINE_CHROMIUM_FLAGS = before;
  }
  const outcome = await program.page.evaluate(async () => {
    try {
      const stream = await navigator.mediaDevices.getUserMedia({
        audio: { echoCancellation: true, noiseSuppression: true, autoGainControl: true, voiceIsolation: true },
      });
      const tracks = stream.getAudioTracks();
      const settings = tracks[0].getSettings();
      tracks.forEach((t) => t.stop());
      return { ok: true, count: tracks.length, echoCancellation: settings.echoCancellation, noiseSuppression: settings.noiseSuppression, autoGainControl: settings.autoGainControl };
    } catch (error) {
      return { ok: false, error: `${error.name}: ${error.message}` };
    }
  });
  assert.deepEqual(outcome, { ok: true, count: 1, echoCancellation: true, noiseSuppression: true, autoGainControl: true });
});
