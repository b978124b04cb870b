// The page's side of the web backend (platform/web/): canvases and their painting, input, the
// system menu, the dialogs, printing, dropped and chosen files, and the program's start and end.
// The program calls lumivarShell.* on this, the page's thread (MAIN_THREAD_EM_ASM in
// platform/web/*.cpp); this file calls the program's lumivar_web_* entries, which post messages
// to the window threads. The program starts only in a cross-origin isolated page: threads need
// shared memory, which the browser gives only there (isolation.js, loaded first, tells the user
// what to do otherwise).
'use strict';
(function () {
  const shell = {};
  window.lumivarShell = shell;
  window.lumivar_paints = 0;

  const windows = [];          // by the program's window number
  let keyWindow = 0;           // the window keys go to: the last one pressed on
  const $ = id => document.getElementById(id);
  const body = document.body;

  function call(name, types, args) {
    if (body.dataset.state === 'ended') return;
    window.Module.ccall(name, null, types, args);
  }
  function modifiers(e) { return (e.shiftKey ? 1 : 0) | (e.ctrlKey ? 2 : 0) | (e.altKey ? 4 : 0); }

  // ---- windows and painting -------------------------------------------------------------
  shell.createWindow = function (id, width, height, title) {
    let canvas = id === 0 ? $('screen') : null;
    if (!canvas) {
      canvas = document.createElement('canvas');
      canvas.tabIndex = 0;
      canvas.hidden = true;
      $('windows').appendChild(canvas);
    }
    canvas.width = width;
    canvas.height = height;
    if (title) canvas.setAttribute('aria-label', title);
    const context = canvas.getContext('2d', { alpha: false });
    const image = context.createImageData(width, height);
    const w = { id, canvas, context, image, bytes: new Uint8Array(image.data.buffer), width, height,
                acceptsDrops: false };
    windows[id] = w;
    attachInput(w);
    // Shown at its own size or larger, the canvas keeps its pixels as exact blocks; shown
    // smaller (a narrow screen), it is smoothed, which keeps the grey images readable.
    new ResizeObserver(() => {
      const shown = canvas.getBoundingClientRect().width * window.devicePixelRatio;
      canvas.style.imageRendering = shown + 0.5 >= width ? 'pixelated' : 'auto';
    }).observe(canvas);
  };

  shell.showWindow = function (id) {
    const w = windows[id];
    w.canvas.hidden = false;
    if (id === 0) w.canvas.focus({ preventScroll: true });
  };

  // The window's RGBA copy lives in the program's shared memory; the changed rectangle is
  // copied into the canvas's own ImageData and put.
  shell.paint = function (id, buffer, pointer, stride, left, top, right, bottom) {
    const w = windows[id];
    const source = new Uint8Array(buffer, pointer, w.width * w.height * 4);
    if (left === 0 && right === w.width) {
      w.bytes.set(source.subarray(top * stride * 4, bottom * stride * 4), top * stride * 4);
    } else {
      for (let y = top; y < bottom; ++y) {
        const from = (y * stride + left) * 4;
        w.bytes.set(source.subarray(from, from + (right - left) * 4), from);
      }
    }
    w.context.putImageData(w.image, 0, 0, left, top, right - left, bottom - top);
    window.lumivar_paints += 1;
    if (body.dataset.state === 'loading') firstScreenPainted();
  };

  // The program draws its first screen in pieces, each painted as it comes; the screen is whole
  // once the paints stop. The page is "running" when none has come for FIRST_SCREEN_QUIET_MS
  // (or, for a program that never stops painting, FIRST_SCREEN_LATEST_MS after the first);
  // window.lumivar_first_screen_ms is then the time of the last paint of that first screen,
  // from the start of the navigation.
  const FIRST_SCREEN_QUIET_MS = 100;
  const FIRST_SCREEN_LATEST_MS = 2000;
  let firstScreen = null;
  function firstScreenPainted() {
    const now = performance.now();
    const done = () => {
      if (body.dataset.state !== 'loading') return;
      clearTimeout(firstScreen.quiet);
      clearTimeout(firstScreen.latest);
      window.lumivar_first_screen_ms = firstScreen.last;
      body.dataset.state = 'running';
    };
    if (!firstScreen) firstScreen = { latest: setTimeout(done, FIRST_SCREEN_LATEST_MS) };
    firstScreen.last = now;
    clearTimeout(firstScreen.quiet);
    firstScreen.quiet = setTimeout(done, FIRST_SCREEN_QUIET_MS);
  }

  // A CSS position on the canvas in the window's pixels, whatever the canvas's shown size
  // (CSS scaling, devicePixelRatio).
  function pagePoint(w, e) {
    const r = w.canvas.getBoundingClientRect();
    return [Math.floor((e.clientX - r.left) * w.width / r.width),
            Math.floor((e.clientY - r.top) * w.height / r.height)];
  }

  // ---- pointer --------------------------------------------------------------------------
  const BUTTON_BIT = [1, 4, 2];  // a pointer event's button 0, 1, 2 in its buttons mask
  const LONG_PRESS_MS = 600;
  const LONG_PRESS_SLOP = 8;     // CSS pixels a finger may move and still press long

  function attachInput(w) {
    const c = w.canvas;
    let longPress = null;
    let lastOwnMenuCause = -Infinity;  // the time of a right press or a touch, which open it already
    const endLongPress = () => { if (longPress) { clearTimeout(longPress.timer); longPress = null; } };
    const send = (kind, e, button) => {
      const [x, y] = pagePoint(w, e);
      call('lumivar_web_pointer', ['number', 'number', 'number', 'number', 'number', 'number', 'number', 'number'],
           [w.id, kind, button, x, y, e.buttons, modifiers(e), e.timeStamp]);
    };
    c.addEventListener('pointerdown', e => {
      e.preventDefault();  // no mouse events of the browser's after it, no text selection
      keyWindow = w.id;
      c.focus({ preventScroll: true });
      c.setPointerCapture(e.pointerId);
      if (e.button < 0 || e.button > 2) return;
      if (e.button === 2 || e.pointerType !== 'mouse') lastOwnMenuCause = e.timeStamp;
      send(1, e, e.button);
      if (e.pointerType !== 'mouse') {
        endLongPress();
        const [x, y] = pagePoint(w, e);
        longPress = { x0: e.clientX, y0: e.clientY, timer: setTimeout(() => {
          longPress = null;
          call('lumivar_web_context_menu', ['number', 'number', 'number'], [w.id, x, y]);
        }, LONG_PRESS_MS) };
      }
    });
    c.addEventListener('pointermove', e => {
      if (longPress && Math.hypot(e.clientX - longPress.x0, e.clientY - longPress.y0) > LONG_PRESS_SLOP)
        endLongPress();
      // A second button pressed or let go while another is held arrives as a move.
      if (e.button >= 0 && e.button <= 2) {
        send((e.buttons & BUTTON_BIT[e.button]) ? 1 : 2, e, e.button);
        return;
      }
      send(0, e, -1);
    });
    c.addEventListener('pointerup', e => {
      endLongPress();
      if (e.button >= 0 && e.button <= 2) send(2, e, e.button);
    });
    c.addEventListener('pointercancel', endLongPress);
    // Our system menu takes the place of the browser's. A right button (its release, in the
    // program) and a long press open it already; any other ask for a context menu (Ctrl+click
    // on a Mac, a pen's button) opens it here, at its point.
    c.addEventListener('contextmenu', e => {
      e.preventDefault();
      if (e.timeStamp - lastOwnMenuCause < 1000 || e.timeStamp - lastMenuKey < 1000) return;
      const [x, y] = pagePoint(w, e);
      call('lumivar_web_context_menu', ['number', 'number', 'number'], [w.id, x, y]);
    });
    c.addEventListener('wheel', e => {
      if (e.deltaY === 0) return;
      const [x, y] = pagePoint(w, e);
      call('lumivar_web_wheel', ['number', 'number', 'number', 'number', 'number', 'number'],
           [w.id, x, y, e.deltaY < 0 ? 1 : 0, e.buttons, modifiers(e)]);
    }, { passive: true });
    c.addEventListener('dragover', e => {
      e.preventDefault();
      e.dataTransfer.dropEffect = w.acceptsDrops ? 'copy' : 'none';
    });
    c.addEventListener('drop', e => {
      e.preventDefault();
      if (w.acceptsDrops && e.dataTransfer.files.length > 0) deliverFiles(w, e.dataTransfer.files);
    });
  }

  // ---- keys -----------------------------------------------------------------------------
  // Virtual keys as the X11 backend gives them: named by the key's unshifted meaning.
  const CODE_KEYS = {
    Enter: 0x0D, NumpadEnter: 0x0D, Escape: 0x1B, Backspace: 0x08, Tab: 0x09, Space: 0x20,
    ArrowLeft: 0x25, ArrowUp: 0x26, ArrowRight: 0x27, ArrowDown: 0x28, PageUp: 0x21, PageDown: 0x22,
    End: 0x23, Home: 0x24, Insert: 0x2D, Delete: 0x2E, ShiftLeft: 0x10, ShiftRight: 0x10,
    ControlLeft: 0x11, ControlRight: 0x11, AltLeft: 0x12, AltRight: 0x12, ContextMenu: 0x5D,
    Pause: 0x13, CapsLock: 0x14, NumLock: 0x90, ScrollLock: 0x91, PrintScreen: 0x2C,
    Semicolon: 0xBA, Equal: 0xBB, Comma: 0xBC, Minus: 0xBD, Period: 0xBE, Slash: 0xBF,
    Backquote: 0xC0, BracketLeft: 0xDB, Backslash: 0xDC, BracketRight: 0xDD, Quote: 0xDE,
    NumpadMultiply: 0x6A, NumpadAdd: 0x6B, NumpadSubtract: 0x6D, NumpadDivide: 0x6F,
  };
  // The keypad without Num Lock: its keys by what they do.
  const KEYPAD_MOVES = {
    ArrowLeft: 0x25, ArrowUp: 0x26, ArrowRight: 0x27, ArrowDown: 0x28, PageUp: 0x21, PageDown: 0x22,
    End: 0x23, Home: 0x24, Insert: 0x2D, Delete: 0x2E, Clear: 0x0C,
  };

  function virtualKey(e) {
    const code = e.code || '';
    if (/^[a-zA-Z]$/.test(e.key)) return e.key.toUpperCase().charCodeAt(0);
    let m;
    if ((m = /^Key([A-Z])$/.exec(code))) return m[1].charCodeAt(0);
    if ((m = /^Digit([0-9])$/.exec(code))) return 0x30 + Number(m[1]);
    if ((m = /^F([0-9]+)$/.exec(code)) && Number(m[1]) >= 1 && Number(m[1]) <= 12) return 0x6F + Number(m[1]);
    if ((m = /^Numpad([0-9])$/.exec(code))) return /^[0-9]$/.test(e.key) ? 0x60 + Number(m[1]) : (KEYPAD_MOVES[e.key] || 0);
    if (code === 'NumpadDecimal') return e.key === 'Delete' ? 0x2E : 0x6E;
    return CODE_KEYS[code] || 0;
  }

  // The Latin-1 byte a key types, as X11 gives it, or -1.
  function typedByte(e, vk) {
    if (vk === 0x2E) return -1;
    switch (e.key) {
      case 'Enter': return 13;
      case 'Escape': return 27;
      case 'Backspace': return 8;
      case 'Tab': return 9;
    }
    if ([...e.key].length !== 1) return -1;
    const c = e.key.codePointAt(0);
    if (e.ctrlKey && !e.altKey) {
      if (c === 0x20) return 0;
      const upper = e.key.toUpperCase().codePointAt(0);
      if (upper >= 0x40 && upper <= 0x5F) return upper & 0x1F;
    }
    return c < 256 ? c : -1;
  }

  // Keys whose browser's meaning stays (the program still gets them): reload, full screen, the
  // developer tools, and the shortcuts with Ctrl or Cmd (a new tab, find, zoom, ...).
  function browserKeeps(e) {
    return e.metaKey || (e.ctrlKey && !e.altKey && /^[a-zA-Z0-9+\-=]$/.test(e.key)) ||
           e.key === 'F5' || e.key === 'F11' || e.key === 'F12';
  }

  function dialogOpen() { return document.querySelector('dialog[open]') !== null; }

  let lastMenuKey = -Infinity;  // the Menu key opens the menu itself; its contextmenu event does not
  function onKey(e, press) {
    if (e.code === 'ContextMenu' || (e.key === 'F10' && e.shiftKey)) lastMenuKey = e.timeStamp;
    if (body.dataset.state === 'ended' || dialogOpen()) return;
    if (!menu.hidden) {
      if (press) menuKey(e);
      e.preventDefault();
      return;
    }
    const w = windows[keyWindow] || windows[0];
    if (!w) return;
    const vk = virtualKey(e);
    if (!vk) return;
    call('lumivar_web_key', ['number', 'number', 'number', 'number', 'number', 'number'],
         [w.id, press ? 1 : 0, vk, 0, press ? typedByte(e, vk) : -1, modifiers(e)]);
    if (!browserKeeps(e)) e.preventDefault();
  }
  document.addEventListener('keydown', e => onKey(e, true));
  document.addEventListener('keyup', e => onKey(e, false));
  window.addEventListener('blur', () => {
    for (const w of windows) if (w) call('lumivar_web_keys_lost', ['number'], [w.id]);
  });

  // ---- the system menu ------------------------------------------------------------------
  const menu = $('system-menu');
  let menuWindow = -1;
  let chosen = -1;

  function menuItems() { return [...menu.querySelectorAll('[role="menuitem"]')]; }
  function choose(i) {
    const items = menuItems();
    chosen = i;
    items.forEach((item, n) => item.setAttribute('aria-selected', n === i ? 'true' : 'false'));
  }
  function closeMenu() { menu.hidden = true; menuWindow = -1; chosen = -1; }
  function runItem(item) {
    const id = menuWindow;
    closeMenu();
    call('lumivar_web_menu_choice', ['number', 'number'], [id, Number(item.dataset.command)]);
  }

  shell.openMenu = function (id, lines, atPoint, x, y) {
    const w = windows[id];
    menu.textContent = '';
    const entries = lines.split('\n');
    entries.pop();
    let pendingSeparator = false;
    for (const line of entries) {
      if (line === '') { pendingSeparator = menu.childElementCount > 0; continue; }
      if (pendingSeparator) {
        const s = document.createElement('div');
        s.setAttribute('role', 'separator');
        menu.appendChild(s);
        pendingSeparator = false;
      }
      const tab = line.indexOf('\t');
      const item = document.createElement('div');
      item.setAttribute('role', 'menuitem');
      item.setAttribute('aria-selected', 'false');
      item.dataset.command = line.slice(0, tab);
      item.textContent = line.slice(tab + 1);
      item.addEventListener('pointermove', () => choose(menuItems().indexOf(item)));
      item.addEventListener('click', () => runItem(item));
      menu.appendChild(item);
    }
    const r = w.canvas.getBoundingClientRect();
    const px = atPoint ? r.left + x * r.width / w.width : r.left;
    const py = atPoint ? r.top + y * r.height / w.height : r.top;
    menu.hidden = false;
    menuWindow = id;
    chosen = -1;
    // Inside the browser's window, as a desktop keeps a menu on the screen.
    const mw = menu.offsetWidth, mh = menu.offsetHeight;
    menu.style.left = Math.max(0, Math.min(px, window.innerWidth - mw)) + 'px';
    menu.style.top = Math.max(0, Math.min(py, window.innerHeight - mh)) + 'px';
  };

  function menuKey(e) {
    const items = menuItems();
    const n = items.length;
    switch (e.key) {
      case 'ArrowDown': if (n) choose(chosen < 0 ? 0 : (chosen + 1) % n); break;
      case 'ArrowUp': if (n) choose(chosen < 0 ? n - 1 : (chosen - 1 + n) % n); break;
      case 'Enter': if (chosen >= 0) runItem(items[chosen]); break;
      case 'Escape': case 'F10': case 'Alt': closeMenu(); break;
    }
  }
  // A press anywhere but on the menu closes it, and does nothing else.
  document.addEventListener('pointerdown', e => {
    if (!menu.hidden && !menu.contains(e.target)) {
      closeMenu();
      e.stopPropagation();
      e.preventDefault();
    }
  }, true);

  // ---- dialogs --------------------------------------------------------------------------
  // One at a time, in the order asked; each answers its request once.
  const waiting = [];
  let current = null;  // { id, kind, dialog }

  function answer(ok, text) {
    if (!current) return;
    const { id, dialog } = current;
    current = null;
    if (dialog && dialog.open) dialog.close();
    call('lumivar_web_answer', ['number', 'number', 'string'], [id, ok ? 1 : 0, text || '']);
    setTimeout(nextDialog, 0);
  }

  shell.ask = function (id, kind, caption, text, extra) {
    waiting.push({ id, kind, caption, text, extra });
    if (!current) nextDialog();
  };
  shell.cancel = function (id) {
    const i = waiting.findIndex(r => r.id === id);
    if (i >= 0) waiting.splice(i, 1);
    if (current && current.id === id) {
      if (current.dialog && current.dialog.open) current.dialog.close();
      current = null;
      setTimeout(nextDialog, 0);
    }
  };

  function nextDialog() {
    if (current || waiting.length === 0 || body.dataset.state === 'ended') return;
    const r = waiting.shift();
    closeMenu();
    if (r.kind === 'message' || r.kind === 'question') {
      const d = $(r.kind === 'message' ? 'message-box' : 'question-box');
      d.querySelector('.caption').textContent = r.caption;
      d.querySelector('.text').textContent = r.text;
      current = { id: r.id, kind: r.kind, dialog: d };
      d.showModal();
      d.querySelector(r.kind === 'message' ? '.ok' : '.no').focus();
    } else if (r.kind === 'save') {
      const d = $('save-dialog');
      d.querySelector('.filter').textContent = r.caption ? 'Type: ' + r.caption : '';
      $('save-name').value = '';
      current = { id: r.id, kind: r.kind, dialog: d };
      d.showModal();
      $('save-name').focus();
    } else if (r.kind === 'open') {
      const input = $('open-file');
      input.accept = r.extra;
      input.value = '';
      current = { id: r.id, kind: r.kind, dialog: null };
      // A file chooser opens only in answer to the user's own press; without one, a dialog of
      // ours asks for that press.
      if (navigator.userActivation && navigator.userActivation.isActive) {
        input.click();
      } else {
        const d = $('open-dialog');
        d.querySelector('.text').textContent = r.caption;
        current.dialog = d;
        d.showModal();
        d.querySelector('.choose').focus();
      }
    }
  }

  $('message-box').querySelector('.ok').addEventListener('click', () => answer(true));
  $('question-box').querySelector('.yes').addEventListener('click', () => answer(true));
  $('question-box').querySelector('.no').addEventListener('click', () => answer(false));
  $('save-dialog').querySelector('form').addEventListener('submit', e => {
    e.preventDefault();
    const name = $('save-name').value.trim();
    if (name !== '') answer(true, name);
  });
  $('save-dialog').querySelector('.cancel').addEventListener('click', () => answer(false));
  $('open-dialog').querySelector('.choose').addEventListener('click', () => {
    $('open-dialog').close();
    $('open-file').click();
  });
  $('open-dialog').querySelector('.cancel').addEventListener('click', () => answer(false));
  // Esc closes a dialog as its No, Cancel or OK.
  for (const id of ['message-box', 'question-box', 'save-dialog', 'open-dialog']) {
    $(id).addEventListener('cancel', e => {
      e.preventDefault();
      if (current && current.dialog === $(id)) answer(current.kind === 'message');
    });
  }
  $('open-file').addEventListener('change', () => {
    const file = $('open-file').files[0];
    if (!current || current.kind !== 'open') return;
    if (!file) { answer(false); return; }
    writeFiles([file], '/opened').then(paths => answer(true, paths[0]), () => answer(false));
  });
  $('open-file').addEventListener('cancel', () => {
    if (current && current.kind === 'open') answer(false);
  });

  // ---- files ----------------------------------------------------------------------------
  let fileFolders = 0;
  // Each file into a folder of its own under base, under its own name; resolves to the paths.
  function writeFiles(files, base) {
    const FS = window.Module.FS;
    return Promise.all([...files].map(file => file.arrayBuffer().then(data => {
      const folder = base + '/' + (++fileFolders);
      FS.mkdirTree(folder);
      const path = folder + '/' + (file.name.replace(/[\/\n\r]/g, '_') || 'picture');
      FS.writeFile(path, new Uint8Array(data));
      return path;
    })));
  }

  function deliverFiles(w, files) {
    writeFiles(files, '/dropped').then(paths => {
      call('lumivar_web_drop', ['number', 'string'], [w.id, paths.join('\n')]);
    }, err => shell.ask(-1, 'message', 'Lumivar', 'The file could not be read: ' + err, ''));
  }

  shell.acceptDrops = function (id, accept) {
    windows[id].acceptsDrops = !!accept;
    $('open-picture').disabled = !windows.some(w => w && w.acceptsDrops);
  };
  $('open-picture').addEventListener('click', () => $('open-picture-input').click());
  $('open-picture-input').addEventListener('change', () => {
    const input = $('open-picture-input');
    const w = windows.find(x => x && x.acceptsDrops);
    if (w && input.files.length > 0) deliverFiles(w, input.files);
    input.value = '';
  });
  // A file dropped beside the canvas must not take the page's place.
  document.addEventListener('dragover', e => e.preventDefault());
  document.addEventListener('drop', e => e.preventDefault());

  shell.offerDownload = function (path) {
    const FS = window.Module.FS;
    const data = FS.readFile(path);
    FS.unlink(path);
    const url = URL.createObjectURL(new Blob([data], { type: 'image/bmp' }));
    const a = document.createElement('a');
    a.href = url;
    a.download = path.slice(path.lastIndexOf('/') + 1);
    a.hidden = true;
    document.body.appendChild(a);
    a.click();
    a.remove();
    setTimeout(() => URL.revokeObjectURL(url), 60000);
  };

  // ---- printing -------------------------------------------------------------------------
  // Lengths in inches from the sheet's corner, as the program laid the page out.
  shell.printPage = function (heading, headingLeft, headingTop, pixels, width, height,
                              left, top, pictureWidth, pictureHeight) {
    const page = $('print-page');
    const h = $('print-heading');
    const img = $('print-picture');
    h.textContent = heading || '';
    h.hidden = heading === null;
    h.style.left = headingLeft + 'in';
    h.style.top = headingTop + 'in';
    page.classList.toggle('with-picture', pixels !== null);
    let ready = Promise.resolve();
    if (pixels !== null) {
      const canvas = document.createElement('canvas');
      canvas.width = width;
      canvas.height = height;
      canvas.getContext('2d').putImageData(new ImageData(new Uint8ClampedArray(pixels), width, height), 0, 0);
      img.style.left = left + 'in';
      img.style.top = top + 'in';
      img.style.width = pictureWidth + 'in';
      img.style.height = pictureHeight + 'in';
      img.src = canvas.toDataURL('image/png');
      ready = img.decode();
    }
    ready.then(() => window.print(), () => window.print());
    return 1;
  };

  // ---- start and end --------------------------------------------------------------------
  const PICTURES = ['image01.bmp', 'image02.bmp', 'image03.bmp'];
  const PAGE_FOLDER = '/page';

  function ended() {
    if (body.dataset.state === 'ended') return;
    closeMenu();
    for (const d of document.querySelectorAll('dialog[open]')) d.close();
    waiting.length = 0;
    current = null;
    body.dataset.state = 'ended';
    $('ended').hidden = false;
    $('start-again').focus();
  }
  $('start-again').addEventListener('click', () => location.reload());

  // The page's folder is the program's working folder: its pictures are fetched before main()
  // runs. A picture that is missing is left out, as a missing file is on the desktop.
  function fetchPictures() {
    const M = window.Module;
    M.addRunDependency('pictures');
    M.FS.mkdirTree(PAGE_FOLDER);
    M.FS.chdir(PAGE_FOLDER);
    Promise.all(PICTURES.map(name => fetch(name, { cache: 'no-cache' })
      .then(r => (r.ok ? r.arrayBuffer() : null), () => null)
      .then(data => { if (data) M.FS.writeFile(PAGE_FOLDER + '/' + name, new Uint8Array(data)); })))
      .finally(() => M.removeRunDependency('pictures'));
  }

  function start() {
    if (!self.crossOriginIsolated) return;  // isolation.js tells the user why and what to do
    window.Module = {
      preRun: [fetchPictures],
      onExit: ended,
      onAbort: what => {
        console.error('Lumivar stopped:', what);
        ended();
      },
      print: text => console.log(text),
      printErr: text => console.error(text),
    };
    // The program is lumivar.js; a page of another program on the same backend (a benchmark)
    // names its own in <body data-program>.
    const script = document.createElement('script');
    script.src = body.dataset.program || 'lumivar.js';
    script.onerror = () => { $('loading').textContent = script.src + ' could not be loaded.'; };
    document.body.appendChild(script);
  }
  start();
})();
