'use strict';
// A private nginx from Debian's package in front of service nodes, with the service's own
// configuration (service/config/nginx-cluster.conf) and only the addresses changed: a free
// loopback port, the given upstream nodes, its pid, logs and temporary files in a folder of its
// own. One process (no master), the test's child, dying with it (tiedProcess.js).
const fs = require('node:fs');
const net = require('node:net');
const os = require('node:os');
const path = require('node:path');
const { freePort } = require('./freePort');
const { spawnTied, stopTied } = require('./tiedProcess');

const SITE = path.join(__dirname, '..', '..', 'config', 'nginx-cluster.conf');

function replaced(text, pattern, replacement) {
  if (!pattern.test(text)) throw new Error(`${SITE} no longer has ${pattern}`);
  return text.replace(pattern, replacement);
}

function siteFor(upstreams, port) {
  let site = fs.readFileSync(SITE, 'utf8');
  site = replaced(site, /upstream tovik_nodes \{[^}]*\}/, `upstream tovik_nodes {\n${upstreams.map((u) => `    server ${u};`).join('\n')}\n}`);
  return replaced(site, /listen \d+;/, `listen 127.0.0.1:${port};`);
}

function mainConfig(dir) {
  const temp = ['client_body', 'proxy', 'fastcgi', 'uwsgi', 'scgi']
    .map((kind) => `  ${kind}_temp_path ${path.join(dir, `${kind}-temp`)};`).join('\n');
  return `daemon off;
master_process off;
pid ${path.join(dir, 'nginx.pid')};
error_log ${path.join(dir, 'error.log')} warn;
events { worker_connections 1024; }
http {
  access_log off;
${temp}
  include ${path.join(dir, 'tovik.conf')};
}
`;
}

// Resolves once the port takes connections; rejects when nginx exits first.
function listening(proc, port, dir) {
  return new Promise((resolve, reject) => {
    const onExit = () => {
      const log = path.join(dir, 'error.log');
      reject(new Error(`nginx exited: ${fs.existsSync(log) ? fs.readFileSync(log, 'utf8') : ''}`));
    };
    proc.once('exit', onExit);
    const probe = () => {
      const socket = net.connect(port, '127.0.0.1');
      socket.once('connect', () => { socket.destroy(); proc.off('exit', onExit); resolve(); });
      socket.once('error', () => { if (proc.exitCode === null) setTimeout(probe, 20); });
    };
    probe();
  });
}

// `upstreams`: "host:port" of each node. Resolves with the balancer's base URL.
async function startNginx(upstreams) {
  const dir = fs.mkdtempSync(path.join(os.tmpdir(), 'tovik-nginx-'));
  fs.writeFileSync(path.join(dir, 'nginx.conf'), mainConfig(dir));
  let server;
  let port;
  for (let attempt = 1; !server; attempt++) {
    port = await freePort();
    fs.writeFileSync(path.join(dir, 'tovik.conf'), siteFor(upstreams, port));
    const proc = spawnTied('nginx', ['-p', dir, '-c', path.join(dir, 'nginx.conf'), '-e', path.join(dir, 'error.log')]);
    try {
      await listening(proc, port, dir);
      server = proc;
    } catch (err) {
      if (attempt === 5) throw err;
    }
  }
  const removeFolder = () => fs.rmSync(dir, { recursive: true, force: true });
  process.on('exit', removeFolder);
  return {
    base: `http://127.0.0.1:${port}`,
    async stop() {
      await stopTied(server, 'SIGQUIT');
      process.off('exit', removeFolder);
      removeFolder();
    },
  };
}

module.exports = { startNginx };
