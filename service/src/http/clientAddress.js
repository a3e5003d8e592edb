'use strict';

// IPv4 clients of a dual-stack socket show as "::ffff:a.b.c.d"; they are compared as "a.b.c.d".
const plain = (address) => (address?.startsWith('::ffff:') ? address.slice(7) : address);

// The address a request came from. Behind trusted proxies (the load balancer in front of the
// nodes) that is the nearest address in X-Forwarded-For that is not itself a trusted proxy. The
// header is read only as far as trusted proxies wrote it: anyone else may put anything there.
function createClientAddress(trustedProxies) {
  const trusted = new Set(trustedProxies.map(plain));
  return (req) => {
    let address = plain(req.socket.remoteAddress);
    if (!trusted.has(address)) return address;
    const forwarded = String(req.headers['x-forwarded-for'] ?? '').split(',').map((s) => s.trim()).filter(Boolean);
    while (trusted.has(address) && forwarded.length) address = plain(forwarded.pop());
    return address;
  };
}

module.exports = { createClientAddress };
