'use strict';
const { loadConfig, ConfigError, USAGE } = require('./config');
const { createService } = require('./service');

async function main() {
  let config;
  try {
    config = loadConfig();
  } catch (err) {
    if (!(err instanceof ConfigError)) throw err;
    process.stderr.write(`${err.message}\n\n${USAGE}`);
    process.exit(2);
  }
  if (config.help) {
    process.stdout.write(USAGE);
    return;
  }
  const service = await createService(config);
  const port = await service.listen();
  const shownHost = config.host.includes(':') ? `[${config.host}]` : config.host;
  process.stdout.write(`listening on http://${shownHost}:${port}\n`);
  if (config.testMode) process.stderr.write('test mode: /test/... control endpoints are open\n');

  let stopping = false;
  const stop = () => {
    if (stopping) return;
    stopping = true;
    service.close().then(() => process.exit(0), () => process.exit(1));
  };
  process.on('SIGINT', stop);
  process.on('SIGTERM', stop);
}

main().catch((err) => {
  process.stderr.write(`cannot start: ${err.message}\n`);
  process.exit(1);
});
