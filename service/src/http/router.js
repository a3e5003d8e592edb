'use strict';
const { ApiError } = require('../errors');

// Method + path-pattern routing; ":name" segments become params (percent-decoded).
function createRouter() {
  const routes = [];

  function add(method, pattern, handler, options = {}) {
    // `raw`: the handler reads the request body itself (an upload), instead of a JSON object.
    routes.push({ method, segments: pattern.split('/').filter(Boolean), handler, auth: options.auth !== false, raw: Boolean(options.raw) });
  }

  function match(method, pathname) {
    const parts = pathname.split('/').filter(Boolean);
    let pathMatched = false;
    for (const route of routes) {
      if (route.segments.length !== parts.length) continue;
      const params = {};
      const ok = route.segments.every((seg, i) => {
        if (seg.startsWith(':')) {
          try {
            params[seg.slice(1)] = decodeURIComponent(parts[i]);
          } catch {
            throw new ApiError(400, 'BAD_PATH');
          }
          return true;
        }
        return seg === parts[i];
      });
      if (!ok) continue;
      pathMatched = true;
      if (route.method === method) return { route, params };
    }
    if (pathMatched) throw new ApiError(405, 'METHOD_NOT_ALLOWED');
    throw new ApiError(404, 'NOT_FOUND');
  }

  return { add, match };
}

module.exports = { createRouter };
