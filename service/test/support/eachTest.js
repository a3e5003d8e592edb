'use strict';
// The opening most suites share: one service for the file and, before each test, the service
// wiped with Анна and Борис as friends with their direct conversation.
const { before, after, beforeEach } = require('node:test');
const { startService } = require('./service');
const { freshPair, befriend } = require('./people');
const { closeAll } = require('./sockets');

// `take` receives { svc } once the service is up, and { svc, anna, boris, dm } before each test.
function friendsInEachTest(take) {
  let svc;
  before(async () => {
    svc = await startService();
    take({ svc });
  });
  after(async () => {
    closeAll();
    await svc.stop();
  });
  beforeEach(async () => {
    closeAll();
    const { anna, boris } = await freshPair(svc);
    take({ svc, anna, boris, dm: await befriend(svc, anna, boris) });
  });
}

module.exports = { friendsInEachTest };
