'use strict';
// The floor of the open benchmark: plain JavaScript in the program's own page that reads the same
// history answer, builds the same rows for its latest `drawn` messages (same elements, classes and
// inline styles as the program's message list) into a list put where the program's list stands,
// and scrolls it to its end. The program's list is put back afterwards, untouched.

function buildAndScroll({ text, ownId, drawn }) {
  const PALETTE = ['#5865F2', '#57F287', '#FEE75C', '#EB459E', '#ED4245', '#3BA55C', '#FAA61A', '#9B59B6'];
  const el = (tag, cls, content) => {
    const node = document.createElement(tag);
    node.className = cls;
    if (content !== undefined) node.textContent = content;
    return node;
  };
  const pad = (n) => String(n).padStart(2, '0');
  const clock = (iso) => {
    const at = new Date(iso);
    return `${pad(at.getHours())}:${pad(at.getMinutes())}`;
  };
  const row = (m) => {
    const own = m.authorId === ownId;
    const outer = el('div', 'message-row');
    const message = el('div', own ? 'message is-own' : 'message');
    if (!own) {
      const avatar = el('div', 'avatar');
      avatar.style.setProperty('width', '28px');
      avatar.style.setProperty('height', '28px');
      const circle = el('div', 'avatar-circle', Array.from(m.author.displayName)[0] || '?');
      circle.style.setProperty('background-color', PALETTE[m.author.id.charCodeAt(m.author.id.length - 1) % PALETTE.length]);
      circle.style.setProperty('font-size', '11.2px');
      avatar.appendChild(circle);
      message.appendChild(avatar);
    }
    const body = el('div', 'message-body is-text');
    const content = el('div', 'message-content');
    if (m.attachments && m.attachments.length) {
      content.className = 'message-content has-attachments';
      const box = el('div', 'message-attachments');
      const pictures = el('div', 'attachment-pictures');
      for (const a of m.attachments) {
        // The program's box: the aspect kept within 320 × 320.
        const scale = Math.min(1, 320 / a.width, 320 / a.height);
        const [w, h] = [Math.max(1, Math.round(a.width * scale)), Math.max(1, Math.round(a.height * scale))];
        const button = el('button', 'attachment-picture');
        button.type = 'button';
        button.setAttribute('aria-label', `Открыть картинку ${a.name}`);
        button.style.setProperty('width', `${w}px`);
        button.style.setProperty('height', `${h}px`);
        const img = el('img', 'attachment-picture-image');
        img.alt = a.name;
        img.width = w;
        img.height = h;
        img.src = `${location.protocol}//127.0.0.1/api/attachments/${a.id}/thumbnail`;
        button.appendChild(img);
        pictures.appendChild(button);
      }
      box.appendChild(pictures);
      content.appendChild(box);
    }
    content.appendChild(el('span', 'message-text', m.content));
    content.appendChild(el('span', 'message-time', m.editedAt ? `изм. ${clock(m.createdAt)}` : clock(m.createdAt)));
    body.appendChild(content);
    message.appendChild(body);
    outer.appendChild(message);
    return outer;
  };

  const programList = document.querySelector('.message-list');
  const list = el('div', 'message-list');
  const answer = new Response(text, { headers: { 'content-type': 'application/json' } });
  return new Promise((resolve) => {
    const started = performance.now();
    answer.json().then((messages) => {
      const rows = el('div', 'message-rows');
      for (const m of messages.slice(-drawn)) rows.appendChild(row(m));
      list.appendChild(rows);
      list.appendChild(el('div', 'message-list-end'));
      programList.replaceWith(list);
      list.lastChild.scrollIntoView({ block: 'end' });
      window.__benchUntilDrawn(messages[messages.length - 1].content, (at) => {
        list.replaceWith(programList);
        resolve(at - started);
      });
    });
  });
}

// Milliseconds from the answer to the drawn, scrolled list of the latest `drawn` messages.
function floorOpen(page, text, ownId, drawn) {
  return page.evaluate(buildAndScroll, { text, ownId, drawn });
}

module.exports = { floorOpen };
