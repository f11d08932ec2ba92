// The page around the engine: loads the game's data file into the game
// directory (/game), keeps what the engine writes there in IndexedDB, wakes
// the engine's input wait on input, scales the canvas by whole numbers,
// goes full screen, offers screenshots as downloads, shows the hint until
// sound may start and the end page when the game ends.
//
// index.html sets window.tarvelGame = {id, data, title} before loading the
// engine. ?replay=FILE after the address (for authors and tests) plays a
// replay file of the same site on a fresh copy of the game: nothing is
// restored or kept. No other engine option comes from the address: a link
// must not be able to make the engine write over the player's files.

var Module = typeof Module != 'undefined' ? Module : {};

(function () {
  'use strict';
  const game = Object.assign({ id: 'game', data: 'game.data', title: 'tarvel' }, window.tarvelGame || {});
  const GAME_DIR = '/game';
  const STORE_DIR = '/tarvel-store/' + String(game.id).replace(/[^A-Za-z0-9._-]/g, '_');
  const REMOVED = '.tarvel-web-removed';  // shipped files the engine removed
  const params = new URLSearchParams(location.search);
  const replay = params.get('replay');
  const el = (id) => document.getElementById(id);
  const output = [];

  Module.tarvelOutput = output;
  // The running game's place and flow variables (tests, an author's console).
  Module.tarvelPlace = () => UTF8ToString(Module._web_Place());
  Module.tarvelVar = (n) => Module._web_Var(n);
  Module.tarvelLog = () => new TextDecoder().decode(FS.readFile(GAME_DIR + '/tarvel.log'));
  Module.tarvelState = 'loading';
  Module.tarvelTimes = {};  // performance.now() when the engine started and ended
  Module.canvas = el('canvas');
  Module.print = (text) => { output.push(text); console.log(text); };
  Module.printErr = (text) => { output.push(text); console.warn(text); };
  Module.setStatus = () => {};

  // --- The data file -------------------------------------------------------
  // "TARVELWEB1\n", a count, then per file: u16 path length, the path
  // (relative, "/"-separated), u32 size, the bytes; numbers little-endian.
  const MAGIC = 'TARVELWEB1\n';

  function parseData(buf) {
    const bytes = new Uint8Array(buf);
    const view = new DataView(buf);
    const dec = new TextDecoder();
    if (bytes.length < MAGIC.length + 4 || dec.decode(bytes.subarray(0, MAGIC.length)) !== MAGIC)
      throw new Error('not a tarvel data file');
    let at = MAGIC.length;
    const need = (n) => { if (at + n > bytes.length) throw new Error('data file cut short'); };
    need(4);
    const count = view.getUint32(at, true); at += 4;
    const files = [];
    for (let i = 0; i < count; i++) {
      need(2);
      const len = view.getUint16(at, true); at += 2;
      need(len);
      const path = dec.decode(bytes.subarray(at, at + len)); at += len;
      need(4);
      const size = view.getUint32(at, true); at += 4;
      need(size);
      const parts = path.split('/');
      if (!path || path.startsWith('/') || parts.some((p) => p === '' || p === '.' || p === '..'))
        throw new Error('bad path in data file: ' + path);
      files.push({ path, data: bytes.subarray(at, at + size) });
      at += size;
    }
    return files;
  }

  function fetchBytes(url) {
    return fetch(url).then((r) => {
      if (!r.ok) throw new Error(url + ': ' + r.status + ' ' + r.statusText);
      return r.arrayBuffer();
    });
  }

  // Started at once, beside the engine's own download. (No destructuring
  // in this file: the toolchain's JavaScript minifier mangles it.)
  const dataReady = fetchBytes(game.data);
  // The command line is read when this script has run, before the files are in.
  Module.arguments = ['--game', GAME_DIR];
  if (replay) Module.arguments.push('--replay', '/replay.rpl');
  let replayReady = null;
  if (replay) {
    // Only a file of this site.
    const url = new URL(replay, location.href);
    replayReady = url.origin === location.origin ? fetchBytes(url.href)
      : Promise.reject(new Error('replay must come from this site'));
  }

  // --- Keeping the engine's files --------------------------------------------
  let shipped = new Map();  // path -> mtime of the files the data file brought
  let storing = false, storeAgain = false, stored = true;

  function walk(root) {
    const found = new Map();
    const todo = [''];
    while (todo.length) {
      const rel = todo.pop();
      const abs = rel ? root + '/' + rel : root;
      for (const name of FS.readdir(abs)) {
        if (name === '.' || name === '..') continue;
        const r = rel ? rel + '/' + name : name;
        const st = FS.lstat(root + '/' + r);
        if (FS.isDir(st.mode)) todo.push(r);
        else if (FS.isFile(st.mode)) found.set(r, { mtime: st.mtime.getTime(), size: st.size });
      }
    }
    return found;
  }

  function ensureParent(path) {
    const dir = path.substring(0, path.lastIndexOf('/'));
    if (dir) FS.mkdirTree(dir);
  }

  function copyFile(from, to, mtime) {
    ensureParent(to);
    FS.writeFile(to, FS.readFile(from));
    FS.utime(to, mtime, mtime);
  }

  function restore() {
    const kept = walk(STORE_DIR);
    for (const entry of kept) {
      const rel = entry[0], info = entry[1];
      if (rel === REMOVED) continue;
      copyFile(STORE_DIR + '/' + rel, GAME_DIR + '/' + rel, info.mtime);
    }
    if (kept.has(REMOVED)) {
      for (const rel of JSON.parse(FS.readFile(STORE_DIR + '/' + REMOVED, { encoding: 'utf8' }))) {
        if (shipped.has(rel)) { try { FS.unlink(GAME_DIR + '/' + rel); } catch (e) {} }
      }
    }
  }

  // Mirrors into the store what differs from the shipped game: files the
  // engine made or rewrote, and the shipped files it removed; then writes
  // the store to IndexedDB.
  function mirror() {
    const now = walk(GAME_DIR);
    const kept = walk(STORE_DIR);
    for (const entry of now) {
      const rel = entry[0], info = entry[1];
      if (shipped.get(rel) === info.mtime) continue;
      const old = kept.get(rel);
      if (!old || old.mtime !== info.mtime || old.size !== info.size)
        copyFile(GAME_DIR + '/' + rel, STORE_DIR + '/' + rel, info.mtime);
    }
    for (const rel of kept.keys()) {
      if (rel === REMOVED) continue;
      const cur = now.get(rel);
      if (!cur || shipped.get(rel) === cur.mtime) FS.unlink(STORE_DIR + '/' + rel);
    }
    const removed = Array.from(shipped.keys()).filter((rel) => !now.has(rel)).sort();
    const text = JSON.stringify(removed);
    const had = kept.has(REMOVED) ? FS.readFile(STORE_DIR + '/' + REMOVED, { encoding: 'utf8' }) : '[]';
    if (text !== had) {
      if (removed.length) FS.writeFile(STORE_DIR + '/' + REMOVED, text);
      else FS.unlink(STORE_DIR + '/' + REMOVED);
    }
  }

  Module.tarvelStore = function () {
    if (!Module.tarvelPersist) return;
    stored = false;
    if (storing) { storeAgain = true; return; }
    storing = true;
    try {
      mirror();
    } catch (e) {
      console.error('tarvel: keeping the game files failed:', e);
    }
    FS.syncfs(false, (err) => {
      storing = false;
      if (err) console.error('tarvel: IndexedDB:', err);
      if (storeAgain) { storeAgain = false; Module.tarvelStore(); } else stored = !err;
    });
  };
  // For tests and the end page: true once everything is in IndexedDB.
  Module.tarvelStored = () => stored && !storing;

  function openStore() {
    return new Promise((resolve) => {
      if (replay || typeof indexedDB === 'undefined') return resolve(false);
      try {
        FS.mkdirTree(STORE_DIR);
        FS.mount(IDBFS, {}, STORE_DIR);
      } catch (e) {
        console.warn('tarvel: no IndexedDB store:', e);
        return resolve(false);
      }
      FS.syncfs(true, (err) => {
        if (err) {
          console.warn('tarvel: IndexedDB cannot be read; this session is not kept:', err);
          return resolve(false);
        }
        resolve(true);
      });
    });
  }

  Module.preRun = Module.preRun || [];
  Module.preRun.push(function () {
    addRunDependency('tarvel-game');
    Promise.all([dataReady, replayReady]).then((got) => {
      const buf = got[0], rpl = got[1];
      FS.mkdirTree(GAME_DIR);
      for (const f of parseData(buf)) {
        ensureParent(GAME_DIR + '/' + f.path);
        FS.writeFile(GAME_DIR + '/' + f.path, f.data);
      }
      shipped = walk(GAME_DIR);
      if (rpl) FS.writeFile('/replay.rpl', new Uint8Array(rpl));
      return openStore();
    }).then((persist) => {
      if (persist) {
        restore();
        Module.tarvelPersist = true;
      }
      Module.tarvelState = 'running';
      Module.tarvelTimes.started = performance.now();
      el('loading').hidden = true;
      removeRunDependency('tarvel-game');
    }).catch((e) => {
      showEnd('The game could not be loaded: ' + e.message);
      Module.tarvelState = 'failed';
    });
  });

  // --- Input wakes the engine --------------------------------------------------
  // The engine sleeps in its input wait until a deadline; the browser
  // delivers input only while it sleeps, so each input event ends the sleep
  // once the engine's own handlers have queued it.
  const wake = () => { if (Module.tarvelWake) Module.tarvelWake(); };
  const wakeSoon = () => setTimeout(wake, 0);
  for (const type of ['keydown', 'keyup', 'mousedown', 'mouseup', 'mousemove', 'wheel',
                      'touchstart', 'touchmove', 'touchend', 'focus', 'blur'])
    window.addEventListener(type, wakeSoon, { capture: true, passive: true });

  // --- Size and full screen ------------------------------------------------------
  function fit() {
    const stage = el('stage'), canvas = el('canvas');
    const k = Math.max(1, Math.floor(Math.min(stage.clientWidth / 640, stage.clientHeight / 480)));
    canvas.style.width = 640 * k + 'px';
    canvas.style.height = 480 * k + 'px';
    // Whole pixels from the corner too, or every pixel is smeared over two.
    canvas.style.left = Math.max(0, Math.floor((stage.clientWidth - 640 * k) / 2)) + 'px';
    canvas.style.top = Math.max(0, Math.floor((stage.clientHeight - 480 * k) / 2)) + 'px';
  }
  function toggleFullscreen() {
    if (document.fullscreenElement) document.exitFullscreen();
    else el('player').requestFullscreen().catch((e) => console.warn('tarvel: full screen refused:', e));
  }
  window.addEventListener('resize', fit);
  document.addEventListener('fullscreenchange', fit);
  window.addEventListener('keydown', (e) => {
    if (e.altKey && e.key === 'Enter' && !e.repeat) {
      e.preventDefault();
      toggleFullscreen();
    }
  }, { capture: true });

  // --- Screenshots ----------------------------------------------------------------
  function download(blob, name) {
    const a = document.createElement('a');
    a.href = URL.createObjectURL(blob);
    a.download = name;
    document.body.appendChild(a);
    a.click();
    a.remove();
    setTimeout(() => URL.revokeObjectURL(a.href), 10000);
  }
  // The engine wrote a screenshot (Print Screen): the player gets it as a
  // PNG download, and it leaves the game directory.
  Module.tarvelOfferShot = function (name) {
    let bytes;
    try {
      bytes = FS.readFile(name);
      FS.unlink(name);
    } catch (e) {
      console.error('tarvel: screenshot', name, e);
      return;
    }
    Module.tarvelStore();
    const bmp = new Blob([bytes], { type: 'image/bmp' });
    const png = name.replace(/\.bmp$/i, '') + '.png';
    createImageBitmap(bmp).then((img) => {
      const c = document.createElement('canvas');
      c.width = img.width;
      c.height = img.height;
      c.getContext('2d').drawImage(img, 0, 0);
      c.toBlob((b) => download(b || bmp, b ? png : name), 'image/png');
    }).catch(() => download(bmp, name));
  };
  // The button asks the engine as the key does.
  function pressPrintScreen() {
    for (const type of ['keydown', 'keyup'])
      window.dispatchEvent(new KeyboardEvent(type, { key: 'PrintScreen', code: 'PrintScreen', keyCode: 44 }));
  }

  // --- Sound ----------------------------------------------------------------------
  // Browsers start sound only after a click or a key; SDL resumes its audio
  // context on the first one. Until then the hint shows.
  let soundTimer = setInterval(() => {
    const ctx = Module.SDL2 && Module.SDL2.audioContext;
    if (!ctx) {
      if (Module.tarvelState === 'ended') clearInterval(soundTimer);
      return;
    }
    clearInterval(soundTimer);
    const show = () => {
      const waiting = ctx.state !== 'running';
      if (waiting && el('hint').hidden) console.log('tarvel: the sound starts with the first click or key');
      el('hint').hidden = !waiting;
    };
    ctx.addEventListener('statechange', show);
    show();
  }, 250);

  // --- The end ----------------------------------------------------------------------
  function showEnd(why) {
    Module.tarvelState = 'ended';
    el('player').hidden = true;
    el('loading').hidden = true;
    el('end-why').textContent = why || '';
    el('end').hidden = false;
    el('again').focus();
    if (document.fullscreenElement) document.exitFullscreen().catch(() => {});
  }
  Module.onExit = function (status) {
    Module.tarvelTimes.ended = performance.now();
    Module.tarvelExitStatus = status;
    if (Module.tarvelStore) Module.tarvelStore();
    showEnd(status === 0 ? '' : 'The engine stopped with status ' + status + '.');
  };
  Module.onAbort = function (what) {
    Module.tarvelExitStatus = -1;
    showEnd('The engine stopped: ' + what);
  };

  // Keep what is there when the tab goes away.
  document.addEventListener('visibilitychange', () => {
    if (document.visibilityState === 'hidden' && Module.tarvelPersist && Module.tarvelState === 'running')
      Module.tarvelStore();
  });

  function setUp() {
    document.title = game.title;
    // SDL names the page after its window; the page keeps the game's name.
    new MutationObserver(() => {
      if (document.title !== game.title) document.title = game.title;
    }).observe(document.querySelector('title'), { childList: true, characterData: true, subtree: true });
    el('canvas').addEventListener('contextmenu', (e) => e.preventDefault());
    el('full').addEventListener('click', toggleFullscreen);
    el('shot').addEventListener('click', pressPrintScreen);
    el('again').addEventListener('click', () => location.reload());
    fit();
  }
  if (document.readyState === 'loading') document.addEventListener('DOMContentLoaded', setUp);
  else setUp();
})();
