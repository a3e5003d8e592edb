'use strict';
// One step of load: every user sends in turn, each round to the next of their three channels, so
// that `rate` messages a second go out in all, for `seconds`; every delivery of "message:new" to a member other than
// the author is timed from the moment the author sent it (all links live in this process, so one
// clock serves).
const { performance } = require('node:perf_hooks');

const pause = (ms) => new Promise((resolve) => setTimeout(resolve, ms));

// Each step's clientTempIds are its own: the service answers a repeated one with the first copy.
let steps = 0;

function percentile(sorted, p) {
  if (!sorted.length) return NaN;
  return sorted[Math.min(sorted.length - 1, Math.floor((p / 100) * sorted.length))];
}

async function runStep(users, { rate, seconds, graceMs = 5000 }) {
  const sentAt = [];
  const latencies = [];
  let expected = 0;
  let refused = 0;
  let lastDelivery = 0;
  const listeners = users.map((user) => {
    const listener = (message) => {
      if (message.authorId === user.id || !message.content.startsWith('load ')) return;
      const at = performance.now();
      latencies.push(at - sentAt[Number(message.content.slice(5))]);
      lastDelivery = at;
    };
    user.socket.on('message:new', listener);
    return listener;
  });

  const step = ++steps;
  const total = Math.round(rate * seconds);
  const elu = performance.eventLoopUtilization();
  const start = performance.now();
  for (let seq = 0; seq < total;) {
    const due = Math.min(total, Math.floor(((performance.now() - start) / 1000) * rate) + 1);
    for (; seq < due; seq++) {
      const user = users[seq % users.length];
      // Each round every user sends once, a third of them to each kind of channel.
      const channel = user.channels[(Math.floor(seq / users.length) + seq) % user.channels.length];
      expected += channel.audience;
      sentAt[seq] = performance.now();
      user.socket.emit('message:send', { channelId: channel.id, content: `load ${seq}`, clientTempId: `load-${step}-${seq}` },
        (ack) => { if (!ack.message) refused++; });
    }
    await pause(1);
  }
  const sendEnd = performance.now();
  const deadline = sendEnd + graceMs;
  while (latencies.length < expected && performance.now() < deadline) await pause(10);
  const busy = performance.eventLoopUtilization(elu);
  users.forEach((user, i) => user.socket.off('message:new', listeners[i]));

  latencies.sort((x, y) => x - y);
  return {
    rate,
    sentPerSecond: total / ((sendEnd - start) / 1000),
    deliveredPerSecond: latencies.length / ((Math.max(lastDelivery, sendEnd) - start) / 1000),
    p50: percentile(latencies, 50),
    p99: percentile(latencies, 99),
    // Not delivered within the grace after the step: late past measuring (or lost).
    late: expected - latencies.length,
    refused,
    clientLoad: busy.utilization,
  };
}

module.exports = { runStep };
