'use strict';
// Accounts and relations built through the public API, as a user would.
const assert = require('node:assert/strict');

const PASSWORD = 'horse battery staple 9';

async function registerUser(svc, username, extra = {}) {
  const res = await svc.api('POST', '/api/auth/register', {
    body: { email: `${username}@example.test`, username, password: PASSWORD, ...extra },
  });
  assert.equal(res.status, 201, JSON.stringify(res.body));
  return { ...res.body, token: res.body.accessToken, id: res.body.user.id };
}

// Wipes the service and registers the two people most tests need.
async function freshPair(svc) {
  await svc.api('POST', '/test/reset');
  return { anna: await registerUser(svc, 'anna'), boris: await registerUser(svc, 'boris') };
}

async function befriend(svc, a, b) {
  const sent = await svc.api('POST', '/api/friends/requests', { token: a.token, body: { username: b.user.username } });
  assert.equal(sent.status, 200, JSON.stringify(sent.body));
  const back = await svc.api('POST', '/api/friends/requests', { token: b.token, body: { username: a.user.username } });
  assert.equal(back.body.status, 'AUTO_ACCEPTED');
  return dmSpaceOf(svc, a, b);
}

async function dmSpaceOf(svc, a, b) {
  const spaces = (await svc.api('GET', '/api/spaces', { token: a.token })).body;
  const dm = spaces.find((s) => s.isDm && s.members.some((m) => m.id === b.id));
  assert.ok(dm, 'direct-message space exists');
  return {
    ...dm,
    text: dm.channels.find((c) => c.type === 'TEXT'),
    voice: dm.channels.find((c) => c.type === 'VOICE'),
  };
}

module.exports = { PASSWORD, registerUser, freshPair, befriend, dmSpaceOf };
