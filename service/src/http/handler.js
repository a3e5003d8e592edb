'use strict';
const { ApiError } = require('../errors');
const { sendJson, sendError, sendFile, Reply, FileReply } = require('./respond');
const { readJsonBody } = require('./body');
const { createRouter } = require('./router');
const { createCors } = require('./cors');
const { serveUpdate } = require('./updates');
const { createClientAddress } = require('./clientAddress');

const API_ROUTES = ['auth', 'users', 'friends', 'spaces', 'channels', 'messages', 'read', 'search', 'voice', 'attachments']
  .map((name) => require(`./routes/${name}`));

function bearerToken(req) {
  const header = req.headers.authorization;
  const match = typeof header === 'string' && /^Bearer\s+(\S+)$/i.exec(header);
  return match ? match[1] : undefined;
}

// The request handler of the HTTP server: CORS, test-mode overrides, updates, /api and /test.
function createHttpHandler(ctx) {
  const { config, store, accessTokens, controls } = ctx;
  const cors = createCors(config.corsOrigins);
  const clientAddress = createClientAddress(config.trustedProxies);
  const api = createRouter();
  for (const routes of API_ROUTES) routes.register(api, ctx);
  const test = config.testMode ? createRouter() : null;
  if (test) require('../testing/routes').register(test, ctx);

  async function authenticate(req) {
    const { userId, error } = accessTokens.verify(bearerToken(req));
    if (error) throw new ApiError(401, error);
    const user = await store.users.get(userId);
    if (!user) throw new ApiError(401, 'INVALID_TOKEN');
    return user;
  }

  async function dispatch(router, req, res, pathname, url, headers) {
    const { route, params } = router.match(req.method, pathname);
    const user = route.auth ? await authenticate(req) : null;
    const body = route.raw || req.method === 'GET' || req.method === 'HEAD' ? {} : await readJsonBody(req);
    const result = await route.handler({
      body, params, user, query: url.searchParams, address: clientAddress(req), req, bearer: bearerToken(req),
    });
    if (result instanceof FileReply) await sendFile(res, result, headers);
    else if (result instanceof Reply) sendJson(res, result.status, result.body, headers);
    else sendJson(res, 200, result, headers);
  }

  async function handle(req, res) {
    const origin = req.headers.origin;
    const headers = cors.headersFor(origin);
    try {
      if (!cors.isAllowed(origin)) throw new ApiError(403, 'ORIGIN_NOT_ALLOWED');
      if (req.method === 'OPTIONS') {
        res.writeHead(204, headers);
        return res.end();
      }
      let url;
      try {
        url = new URL(req.url, 'http://service.invalid');
      } catch {
        throw new ApiError(400, 'BAD_PATH');
      }
      const { pathname } = url;
      const planned = test && controls.takeResponsePlan(req.method, pathname);
      if (planned) return sendJson(res, planned.status, planned.body, headers);
      if (pathname.startsWith('/updates/')) return await serveUpdate(req, res, pathname, config.updatesDir, headers);
      if (pathname.startsWith('/api/')) return await dispatch(api, req, res, pathname.slice(4), url, headers);
      if (test && pathname.startsWith('/test/')) return await dispatch(test, req, res, pathname.slice(5), url, headers);
      throw new ApiError(404, 'NOT_FOUND');
    } catch (err) {
      if (res.headersSent) return res.destroy();
      if (err instanceof ApiError) {
        const retry = err.extra.retryAfter ? { 'Retry-After': String(err.extra.retryAfter) } : {};
        return sendError(res, err, { ...headers, ...retry });
      }
      console.error(`${req.method} ${req.url?.split('?')[0]} failed:`, err);
      return sendJson(res, 500, { code: 'INTERNAL_ERROR' }, headers);
    }
  }

  return (req, res) => { handle(req, res); };
}

module.exports = { createHttpHandler };
