'use strict';

// One-shot behaviours that end-to-end tests arm through the /test endpoints.
function createTestControls() {
  let ackPlans = [];      // { userId|null, mode, delayMs, error }
  let responsePlans = []; // { method|null, path, status, body }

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
    clear() { ackPlans = []; responsePlans = []; },
  };
}

module.exports = { createTestControls };
