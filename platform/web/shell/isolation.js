// Cross-origin isolation, checked before anything else on the page loads. Lumivar's threads
// share memory (SharedArrayBuffer), which a browser offers only to an isolated page: one served
// with "Cross-Origin-Opener-Policy: same-origin" and "Cross-Origin-Embedder-Policy:
// require-corp", over https or from this computer. When the server does not send the headers,
// our own service worker (isolation-worker.js) adds them to the site's responses: it is
// registered here and the page reloads once. When that cannot work (file://, no service
// workers, plain http from another computer) or did not work, the page says in #no-isolation
// what is wrong and what to do, instead of staying blank.
//
// self.lumivar_isolation tells the rest of the page: { isolated, problem } where problem is
// null while isolated or while the reload is on its way.
(function () {
  'use strict';
  const RELOAD_MARK = 'lumivar-isolation-reload';
  const WORKER_FILE = 'isolation-worker.js';
  const WORKER_WAIT_MS = 10000;
  const state = { isolated: self.crossOriginIsolated === true, problem: null };
  self.lumivar_isolation = state;

  // Whether this tab has reloaded for the worker already. Without session storage (a sandboxed
  // frame) the answer is yes, so that no reload is ever tried twice.
  function reload_was_tried() {
    try {
      return sessionStorage.getItem(RELOAD_MARK) !== null;
    } catch (e) {
      return true;
    }
  }
  function mark_reload(tried) {
    try {
      if (tried) sessionStorage.setItem(RELOAD_MARK, '1');
      else sessionStorage.removeItem(RELOAD_MARK);
    } catch (e) {
      // nothing to mark in
    }
  }

  const WHY = {
    file:
      'It was opened as a file (its address starts with file://). A browser gives a page the ' +
      'shared memory that Lumivar needs only when the page comes from a web server that allows it.',
    insecure:
      'It came over plain http from another computer. A browser gives a page the shared memory ' +
      'that Lumivar needs only over https, or from this computer itself (http://127.0.0.1 or ' +
      'http://localhost).',
    no_worker:
      'The web server does not send the two headers below, and this browser does not let the ' +
      'page add them itself: its service workers are switched off (a private window or a ' +
      'policy of the school can do that).',
    worker_failed:
      'The web server does not send the two headers below, and the page could not install its ' +
      'helper that adds them (isolation-worker.js, a service worker): ',
    still:
      'The web server does not send the two headers below, and the page is still not isolated ' +
      'after reloading through its helper that adds them (isolation-worker.js).',
  };

  function text_element(text, tag = 'p') {
    const e = document.createElement(tag);
    e.textContent = text;
    return e;
  }

  function show_problem(reason, detail) {
    state.problem = reason;
    mark_reload(false);
    const show = () => {
      let box = document.getElementById('no-isolation');
      if (!box) {
        box = document.createElement('div');
        box.id = 'no-isolation';
        document.body.insertBefore(box, document.body.firstChild);
      }
      // The program's part of the page would stay black: the message takes its place.
      const program = document.getElementById('program');
      if (program) program.hidden = true;
      box.setAttribute('role', 'alert');
      box.hidden = false;
      box.replaceChildren(
        text_element('Lumivar cannot start on this page.', 'h2'),
        text_element(WHY[reason] + (detail ? detail : '')),
        text_element('What to do: the web server must send these two headers with every file of the site:'),
        text_element('Cross-Origin-Opener-Policy: same-origin\nCross-Origin-Embedder-Policy: require-corp', 'pre'),
        text_element('Serve the site over https. The README, in its section "In the browser", shows how ' +
                  'to set the headers on nginx, on Apache and on hosts that read a _headers file. ' +
                  'To try Lumivar on this computer, run "make serve-web" in the Lumivar folder and ' +
                  'open http://127.0.0.1:8080/.'));
    };
    if (document.body) show();
    else document.addEventListener('DOMContentLoaded', show);
  }

  if (state.isolated) {
    mark_reload(false);
    return;
  }
  if (location.protocol === 'file:') return show_problem('file');
  if (!self.isSecureContext) return show_problem('insecure');
  if (!('serviceWorker' in navigator)) return show_problem('no_worker');
  if (reload_was_tried()) return show_problem('still');

  let timer = 0;
  const gave_up = new Promise((resolve, reject) => {
    timer = setTimeout(() => reject(new Error('it did not start within 10 seconds.')), WORKER_WAIT_MS);
  });
  navigator.serviceWorker
    .register(WORKER_FILE)
    .then(() => Promise.race([navigator.serviceWorker.ready, gave_up]))
    .then(() => {
      clearTimeout(timer);
      mark_reload(true);
      location.reload();
    })
    .catch((error) => {
      clearTimeout(timer);
      if (error && error.name === 'SecurityError') return show_problem('no_worker');
      show_problem('worker_failed', error && error.message ? error.message : String(error));
    });
})();
