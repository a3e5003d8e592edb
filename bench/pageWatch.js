'use strict';
// What the start-up and switching benches watch inside the page, installed before the program's
// own scripts: every long task (the main thread busy for more than 50 ms, so input waits), and a
// check run after each frame, in the task that follows it, so that a frame's layout and paint
// count and the bench's own polling from outside does not.

function installPageWatch() {
  const watch = { longTasks: [] };
  window.__benchWatch = watch;
  new PerformanceObserver((list) => {
    for (const entry of list.getEntries()) watch.longTasks.push({ startTime: entry.startTime, duration: entry.duration });
  }).observe({ type: 'longtask', buffered: true });

  // Calls `done(performance.now())` after the first frame at which `condition()` holds.
  watch.afterFrameWhen = (condition, done) => {
    const check = () => (condition() ? done(performance.now()) : afterNextFrame());
    const afterNextFrame = () => requestAnimationFrame(() => setTimeout(check, 0));
    afterNextFrame();
  };

  // Calls `done(performance.now())` as soon as the document changes so that `condition()` holds:
  // at the end of the program's own work, before the frame that shows it.
  watch.builtWhen = (condition, done) => {
    if (condition()) { done(performance.now()); return; }
    const observer = new MutationObserver(() => {
      if (!condition()) return;
      observer.disconnect();
      done(performance.now());
    });
    observer.observe(document.body, { childList: true, subtree: true, characterData: true });
  };

  const lastOf = (collection) => (collection.length ? collection[collection.length - 1] : null);
  // The conversation with `name` is open and its list drawn down to `lastText`, the latest message.
  watch.conversationShown = (name, lastText) => {
    const header = document.querySelector('.header-name');
    if (!header || header.textContent.trim() !== name) return false;
    const list = document.querySelector('.message-list');
    const last = list && lastOf(list.getElementsByClassName('message-row'));
    const text = last && last.getElementsByClassName('message-text')[0];
    return !!text && text.textContent === lastText;
  };
}

// Long tasks as the table shows them: how many, the longest, and their time beyond 50 ms each
// (the total blocking time), over those that started from `since` (ms of the page's clock) on.
function blocking(longTasks, since = 0) {
  const tasks = longTasks.filter((t) => t.startTime >= since);
  return {
    count: tasks.length,
    longestMs: tasks.reduce((max, t) => Math.max(max, t.duration), 0),
    blockingMs: tasks.reduce((sum, t) => sum + Math.max(0, t.duration - 50), 0),
  };
}

const median = (values) => [...values].sort((a, b) => a - b)[Math.floor(values.length / 2)];

module.exports = { installPageWatch, blocking, median };
