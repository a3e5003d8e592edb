'use strict';

// One-shot behaviours that end-to-end tests arm through the /test endpoints.
function createTestControls() {
  let ackPlans = [];      // { userId|null, mode, delayMs, error }
  let responsePlans = []; // { method|null, path, status, body }
  // Users whose CONNECT is kept waiting, each with the connections waiting to go on.
  let heldConnects = new Map(); // userId -> [resume]

  return {
    planAck(plan) { ackPlans.push(plan); },
    // The plan for the next "message:send" acknowledgement of this user, if one is armed.
    takeAckPlan(userId) {
      const i = ackPlans.findIndex((p) => p.userId === null || p.userId === userId);
      return i < 0 ? null : ackPlans.splice(i, 1)[0];
    },
    planResponse(plan) { responsePlans.push(plan); },
    takeResponsePlan(method, pathname) {
      const i = responsePlans.findIndex((p) => p.path === pathname && (p.method === null || p.method === method));
      return i < 0 ? null : responsePlans.splice(i, 1)[0];
    },
    // While a user is held, a CONNECT of theirs gets no answer (the transport stays open, as with a
    // service slow to accept); letting go answers every one that waited.
    holdConnect(userId, hold) {
      if (hold) {
        if (!heldConnects.has(userId)) heldConnects.set(userId, []);
        return;
      }
      const waiting = heldConnects.get(userId) || [];
      heldConnects.delete(userId);
      for (const resume of waiting) resume();
    },
    // Calls `resume` at once, or once the user is let go.
    whenConnectAllowed(userId, resume) {
      const waiting = heldConnects.get(userId);
      if (waiting) waiting.push(resume);
      else resume();
    },
    clear() {
      ackPlans = [];
      responsePlans = [];
      const waiting = [...heldConnects.values()].flat();
      heldConnects = new Map();
      for (const resume of waiting) resume();
    },
  };
}

module.exports = { createTestControls };
