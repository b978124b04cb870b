// The site under test (build/web, or LUMIVAR_WEB_SITE) served by scripts/serve-web on a free
// port of 127.0.0.1, with the isolation headers or without them.
import { spawn } from 'node:child_process';
import { existsSync } from 'node:fs';
import path from 'node:path';
import { fileURLToPath } from 'node:url';

export const SOURCE_ROOT = path.resolve(path.dirname(fileURLToPath(import.meta.url)), '..', '..', '..');
export const BUILD_DIR = process.env.LUMIVAR_BUILD_DIR || path.join(SOURCE_ROOT, 'build');
export const SITE_DIR = process.env.LUMIVAR_WEB_SITE || path.join(SOURCE_ROOT, 'build', 'web');

// { url, stop() }. Rejects when the server does not print its address within 10 s.
export function start_server({ isolation = true, root = SITE_DIR } = {}) {
  if (!existsSync(path.join(root, 'index.html')))
    throw new Error(`no site in ${root}: "make web" builds it`);
  const args = [path.join(SOURCE_ROOT, 'scripts', 'serve-web'), '--port', '0', '--root', root];
  if (!isolation) args.push('--no-isolation');
  const child = spawn(process.execPath, args, { stdio: ['ignore', 'pipe', 'pipe'] });
  return new Promise((resolve, reject) => {
    let out = '';
    let err = '';
    const timer = setTimeout(() => {
      child.kill();
      reject(new Error(`serve-web printed no address within 10 s: ${err}`));
    }, 10000);
    child.stderr.on('data', (d) => (err += d));
    child.stdout.on('data', (d) => {
      out += d;
      const found = /Lumivar: (http:\/\/\S+)/.exec(out);
      if (!found) return;
      clearTimeout(timer);
      const stop = () =>
        new Promise((done) => {
          if (child.exitCode !== null) return done();
          child.once('exit', done);
          child.kill('SIGTERM');
        });
      resolve({ url: found[1], stop });
    });
    child.on('exit', (code) => {
      clearTimeout(timer);
      reject(new Error(`serve-web ended (${code}): ${err}`));
    });
  });
}
