'use strict';

// Cross-origin access only for the app's own origin and the configured extra ones. Requests
// without an Origin header (the desktop host's own fetches, tools) are not cross-origin.
function createCors(allowedOrigins) {
  const allowed = new Set(allowedOrigins);

  function isAllowed(origin) {
    return origin === undefined || allowed.has(origin);
  }

  function headersFor(origin) {
    if (!origin || !allowed.has(origin)) return { Vary: 'Origin' };
    return {
      'Access-Control-Allow-Origin': origin,
      'Access-Control-Allow-Methods': 'GET, POST, PUT, PATCH, DELETE, OPTIONS',
      'Access-Control-Allow-Headers': 'Authorization, Content-Type, X-File-Name',
      'Access-Control-Max-Age': '600',
      Vary: 'Origin',
    };
  }

  return { isAllowed, headersFor };
}

module.exports = { createCors };
