// The site's server and a browser, started before a test file's tests and stopped after them:
// `site.server` and `site.browser` while the tests run. A file's own before hook that needs
// them awaits site.start(), since the runner may run a file's hooks side by side.
import { after, before } from 'node:test';
import { launch_browser } from './browser.mjs';
import { start_server } from './site.mjs';

export function site_and_browser() {
  const site = { server: null, browser: null };
  let started = null;
  site.start = () =>
    (started ??= (async () => {
      site.server = await start_server();
      site.browser = await launch_browser();
    })());
  before(site.start);
  after(async () => {
    await site.browser?.close();
    await site.server?.stop();
  });
  return site;
}
