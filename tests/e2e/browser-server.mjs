// Starts the one chromium that every browser-test file connects to (tests/e2e/run) and
// prints its address; it runs until it is sent SIGTERM.
import { chromium } from 'playwright-core';
import { chromiumOptions } from './browser.mjs';

const server = await chromium.launchServer(chromiumOptions());
process.stdout.write(`${server.wsEndpoint()}\n`);
const stop = async () => {
  await server.close();
  process.exit(0);
};
process.on('SIGTERM', stop);
process.on('SIGINT', stop);
