// The engine in a real browser: headless Chromium driven by playwright-core
// over the pages that `tarvelkit web` makes of the demo and of a new game.
//   node browser_test.js    (NODE_PATH must reach playwright-core)
// Environment: TARVEL_SRC (source tree), TARVEL_BUILD (native build with
// the demo, tarvel and tarvelkit), TARVEL_WEB (the web engine's folder),
// TARVEL_CHROMIUM (default /usr/bin/chromium), TARVEL_WEB_ONLY (a case
// name part: run only the matching cases).
'use strict';
const assert = require('assert');
const { execFileSync } = require('child_process');
const fs = require('fs');
const os = require('os');
const path = require('path');
const { chromium } = require('playwright-core');
const { serveChild } = require(path.join(process.env.TARVEL_SRC, 'web/serve_child.js'));
const { readBmp, readPng, diff565 } = require('./images');

const src = process.env.TARVEL_SRC, build = process.env.TARVEL_BUILD, webDir = process.env.TARVEL_WEB;
const chromiumPath = process.env.TARVEL_CHROMIUM || '/usr/bin/chromium';
const kit = path.join(build, 'tarvelkit');
const RAMP = 'gamedata/scenes/spaceport/ramp/ramp.plc';
const LICENCE = 'gamedata/misc/licence/licence.plc';
const PDA = 'gamedata/misc/pda/pda.plc';

const work = fs.mkdtempSync(path.join(os.tmpdir(), 'tarvel-web-'));
const site = path.join(work, 'site');

function run(cmd, args, opts) {
  return execFileSync(cmd, args, Object.assign({ stdio: ['ignore', 'pipe', 'pipe'] }, opts)).toString();
}

// A copy of the demo with settings changed, published under site/NAME.
function publishDemo(name, settings) {
  const dir = path.join(work, name);
  run('bash', [path.join(src, 'tests/support/copy_demo.sh'), path.join(build, 'demo'), dir, ...settings]);
  run(kit, ['web', dir, path.join(site, name), '--engine', webDir, '--id', name]);
  return dir;
}

function setUp() {
  fs.mkdirSync(site);
  // Sound off for the replays, as the native replays play them.
  publishDemo('demo', ['sound=no', 'speech=1']);
  publishDemo('sound', ['sound=yes', 'speech=3', 'SoundDriver=sdl']);
  const replays = path.join(site, 'replay');
  fs.mkdirSync(replays);
  for (const dir of [path.join(src, 'demo/replay'), path.join(src, 'tests/web')])
    for (const f of fs.readdirSync(dir).filter((f) => f.endsWith('.rpl')))
      fs.copyFileSync(path.join(dir, f), path.join(replays, f));
  // Another game: a new one from the kit, published as a zip and unpacked
  // by another zip reader.
  const other = path.join(work, 'other-game');
  run(kit, ['new', other, '--title', 'Web Test']);
  run(kit, ['web', other, path.join(work, 'other'), '--zip', '--title', 'Web Test', '--engine', webDir]);
  run('python3', ['-m', 'zipfile', '-e', path.join(work, 'other.zip'), path.join(site, 'other')]);
  // The new game once more, its title with a corner that plays the click
  // and waits for it to end (wait_sound) before it sets slot 300.
  const waiter = path.join(work, 'wait-game');
  fs.cpSync(other, waiter, { recursive: true });
  fs.appendFileSync(path.join(waiter, 'gamedata/misc/licence/licence.plc'),
                    '0:0:0:0:100:100:4:wait_sound:SND_CLICK:300:1:Wait:0:SND_CLICK:\n');
  run(kit, ['web', waiter, path.join(site, 'wait'), '--engine', webDir]);
}

const serve = () => serveChild(site);

// --- The page --------------------------------------------------------------

async function open(browser, url) {
  const context = await browser.newContext({ viewport: { width: 800, height: 600 }, acceptDownloads: true });
  const page = await context.newPage();
  page.tarvelErrors = [];
  page.on('pageerror', (e) => page.tarvelErrors.push(String(e)));
  await page.goto(url);
  return { context, page };
}

const state = (page) => page.evaluate(() => Module.tarvelState);

async function waitFor(page, what, fn, arg, timeout = 20000) {
  try {
    await page.waitForFunction(fn, arg, { timeout, polling: 50 });
  } catch (e) {
    const tail = await page.evaluate(() => {
      try { return Module.tarvelLog().split('\n').slice(-15).join('\n'); } catch (e) { return '(no log)'; }
    }).catch(() => '(page gone)');
    throw new Error(`waiting for ${what}: ${e.message.split('\n')[0]}\nstate ${await state(page).catch(() => '?')}; ` +
                    `errors ${page.tarvelErrors.join('; ')}\nlog:\n${tail}`);
  }
}

const waitPlace = (page, place) =>
  waitFor(page, 'place ' + place, (p) => Module.tarvelState === 'running' && Module._web_Place && Module.tarvelPlace() === p, place);
const waitLog = (page, text) =>
  waitFor(page, 'log "' + text + '"', (t) => { try { return Module.tarvelLog().includes(t); } catch (e) { return false; } }, text);
const waitEnd = (page, timeout) => waitFor(page, 'the end of the game', () => Module.tarvelState === 'ended', null, timeout);

// A click at a position of the 640 x 480 screen, wherever the page put it.
async function click(page, x, y) {
  const box = await page.locator('#canvas').boundingBox();
  const k = box.width / 640;
  await page.mouse.click(box.x + (x + 0.5) * k, box.y + (y + 0.5) * k);
}

const pause = (ms) => new Promise((r) => setTimeout(r, ms));

// --- The cases ---------------------------------------------------------------

const cases = [];
const test = (name, fn) => cases.push({ name, fn });

test('the walkthrough replay plays the demo to its end in the page', async ({ browser, url }) => {
  const { context, page } = await open(browser, url + 'demo/?replay=../replay/walkthrough.rpl');
  await waitEnd(page, 120000);
  const r = await page.evaluate(() => ({
    status: Module.tarvelExitStatus, out: Module.tarvelOutput.join('\n'),
    log: Module.tarvelLog(), shot: FS.analyzePath('/walkthrough_end.bmp').exists,
  }));
  assert.strictEqual(r.status, 0, 'exit status\n' + r.out);
  assert.match(r.log, /main\(\): returning 0/);
  assert.ok(r.shot, 'the walkthrough ends on the title, where it takes a shot');
  assert.ok(await page.locator('#end').isVisible());
  await context.close();
});

test('sending mail says that the browser cannot', async ({ browser, url }) => {
  const { context, page } = await open(browser, url + 'demo/?replay=../replay/mail.rpl');
  await waitEnd(page);
  const r = await page.evaluate(() => ({ status: Module.tarvelExitStatus, out: Module.tarvelOutput.join('\n') }));
  assert.strictEqual(r.status, 0, r.out);
  if (process.env.TARVEL_WEB_KEEP)
    fs.writeFileSync(path.join(process.env.TARVEL_WEB_KEEP, 'mail_refused.bmp'),
                     Buffer.from(await page.evaluate(() => Array.from(FS.readFile('/mail_refused.bmp')))));
  await context.close();
});

test('the title in the page has the native engine\'s pixels', async ({ browser, url }) => {
  // The engine's own shot of the same moment, natively and in the page.
  const dir = path.join(work, 'demo');
  run(path.join(build, 'tarvel'), ['--game', dir, '--replay', path.join(src, 'tests/web/title.rpl')],
      { cwd: work, env: Object.assign({}, process.env, { SDL_VIDEODRIVER: 'dummy', SDL_AUDIODRIVER: 'dummy' }) });
  const native = fs.readFileSync(path.join(work, 'title.bmp'));
  let { context, page } = await open(browser, url + 'demo/?replay=../replay/title.rpl');
  await waitEnd(page);
  const inPage = Buffer.from(await page.evaluate(() => Array.from(FS.readFile('/title.bmp'))));
  assert.ok(inPage.equals(native), 'the page\'s engine draws the title as the native one does');
  await context.close();

  // What the canvas shows: the same, but for the pointer in the middle of
  // the screen, which the engine draws on the screen and leaves out of its
  // shots. The page may need a moment to show the title.
  ({ context, page } = await open(browser, url + 'demo/'));
  await waitPlace(page, LICENCE);
  const want = readBmp(native), pointer = { x0: 320, y0: 240, x1: 352, y1: 272 };
  let d, shown;
  for (let i = 0; i < 40; i++) {
    shown = readPng(await page.locator('#canvas').screenshot());
    d = diff565(shown, want, pointer);
    if (d.count === 0) break;
    await pause(250);
  }
  assert.strictEqual(d.count, 0, 'pixels differ from the native shot in ' + d.box);
  assert.ok(diff565(shown, want).count > 0, 'the pointer is on the screen');

  // The page uploads only what changed: the pointer moved to a corner
  // leaves the title whole where it was, and nothing else differs.
  const box = await page.locator('#canvas').boundingBox();
  await page.mouse.move(box.x + 600 * box.width / 640, box.y + 40 * box.height / 480);
  const corner = { x0: 600, y0: 40, x1: 632, y1: 72 };
  for (let i = 0; i < 40; i++) {
    shown = readPng(await page.locator('#canvas').screenshot());
    d = diff565(shown, want, corner);
    if (d.count === 0) break;
    await pause(250);
  }
  assert.strictEqual(d.count, 0, 'after the pointer moved, pixels differ from the native shot in ' + d.box);
  assert.ok(diff565(shown, want).count > 0, 'the pointer is in the corner');
  await context.close();
});

test('the mouse starts a new game, and a save made in the PDA survives a reload', async ({ browser, url }) => {
  const { context, page } = await open(browser, url + 'demo/');
  await waitPlace(page, LICENCE);
  await click(page, 320, 266);  // New game
  await waitPlace(page, RAMP);
  // The spoken lines on arrival, then the PDA: game control, Save, a name.
  await click(page, 320, 240);
  await pause(300);
  await click(page, 320, 240);
  await pause(300);
  await click(page, 205, 440);
  await waitPlace(page, PDA);
  const steps = [[388, 419], [314, 124], [300, 322]];
  for (const [x, y] of steps) {
    await pause(400);
    await click(page, x, y);
  }
  await pause(300);
  await page.keyboard.type('webtest');
  await click(page, 425, 207);
  await pause(300);
  await click(page, 425, 207);
  await waitLog(page, 'Game saved to ./webtest.sav');
  const saved = await page.evaluate(() => Module.tarvelVar(100));
  await waitFor(page, 'the save in IndexedDB', () => Module.tarvelStored());

  await page.reload();
  await waitPlace(page, LICENCE);
  assert.ok(await page.evaluate(() => FS.analyzePath('/game/webtest.sav').exists), 'the save is back after the reload');
  await click(page, 320, 310);  // Load game
  await pause(800);
  await click(page, 200, 87);  // the first save listed
  await pause(300);
  await click(page, 425, 207);  // OK
  await waitLog(page, 'Game loaded from ./webtest.sav');
  await waitPlace(page, RAMP);
  assert.strictEqual(await page.evaluate(() => Module.tarvelVar(100)), saved);
  await context.close();

  // Another player (another browser profile) has no such save.
  const fresh = await open(browser, url + 'demo/');
  await waitPlace(fresh.page, LICENCE);
  assert.ok(!(await fresh.page.evaluate(() => FS.analyzePath('/game/webtest.sav').exists)));
  await fresh.context.close();
});

test('Quit shows the end page, and "Play again" starts the game again', async ({ browser, url }) => {
  const { context, page } = await open(browser, url + 'demo/');
  await waitPlace(page, LICENCE);
  assert.ok(!(await page.locator('#end').isVisible()));
  await click(page, 320, 398);  // Quit
  await waitEnd(page);
  assert.strictEqual(await page.evaluate(() => Module.tarvelExitStatus), 0);
  assert.ok(await page.locator('#end').isVisible());
  assert.ok(!(await page.locator('#canvas').isVisible()));
  await page.getByRole('button', { name: 'Play again' }).click();
  await waitPlace(page, LICENCE);
  assert.ok(await page.locator('#canvas').isVisible());
  await context.close();
});

test('the canvas grows by whole numbers with the window, clicks land, Alt+Enter goes full screen', async ({ browser, url }) => {
  const context = await browser.newContext({ viewport: { width: 1400, height: 1100 } });
  const page = await context.newPage();
  await page.goto(url + 'demo/');
  await waitPlace(page, LICENCE);
  const box = await page.locator('#canvas').boundingBox();
  assert.deepStrictEqual([box.width, box.height], [1280, 960]);
  assert.ok(Number.isInteger(box.x) && Number.isInteger(box.y), `at ${box.x},${box.y}`);
  await page.setViewportSize({ width: 1000, height: 700 });
  await waitFor(page, 'the canvas at its own size', () => document.getElementById('canvas').clientWidth === 640);
  await page.setViewportSize({ width: 1400, height: 1100 });
  await waitFor(page, 'the canvas twice its size', () => document.getElementById('canvas').clientWidth === 1280);
  await click(page, 320, 266);  // New game, in the scaled picture
  await waitPlace(page, RAMP);
  await page.keyboard.press('Alt+Enter');
  await waitFor(page, 'full screen', () => document.fullscreenElement === document.getElementById('player'));
  await page.keyboard.press('Alt+Enter');
  await waitFor(page, 'a window again', () => document.fullscreenElement === null);
  await context.close();
});

test('Print Screen offers the screen as a PNG download and keeps no file', async ({ browser, url }) => {
  const { context, page } = await open(browser, url + 'demo/');
  await waitPlace(page, LICENCE);
  for (const press of [() => page.keyboard.press('PrintScreen'), () => page.locator('#shot').click()]) {
    const download = page.waitForEvent('download');
    await press();
    const d = await download;
    assert.match(d.suggestedFilename(), /^tarvel\d{4}\.png$/);
    const png = readPng(fs.readFileSync(await d.path()));
    assert.strictEqual(png.width, 640);
    assert.strictEqual(png.height, 480);
  }
  const left = await page.evaluate(() => FS.readdir('/game').filter((n) => /^tarvel\d+\.(bmp|png)$/.test(n)));
  assert.deepStrictEqual(left, []);
  await context.close();
});

test('sound waits for the first click, with a hint until then', async ({ browser, url }) => {
  // Nothing may ask the page anything before its sound starts: the
  // browser counts the client's calls as the player's gestures.
  const context = await browser.newContext({ viewport: { width: 800, height: 600 } });
  const page = await context.newPage();
  const hinted = page.waitForEvent('console', { predicate: (m) => /sound starts with the first click/.test(m.text()) });
  await page.goto(url + 'sound/');
  await hinted;
  assert.ok(await page.locator('#hint').isVisible());
  assert.strictEqual(await page.evaluate(() => Module.SDL2.audioContext.state), 'suspended');
  await click(page, 10, 10);
  await waitFor(page, 'sound on', () => Module.SDL2.audioContext.state === 'running');
  await page.locator('#hint').waitFor({ state: 'hidden', timeout: 5000 });
  await context.close();
});

test('wait_sound ends while the sound plays for real', async ({ soundBrowser, url }) => {
  // The sound plays only while the engine sleeps: a sleep that kept the
  // page would wait for ever.
  const { context, page } = await open(soundBrowser, url + 'wait/');
  await waitPlace(page, LICENCE);
  await waitFor(page, 'sound on', () => Module.SDL2.audioContext.state === 'running');
  await click(page, 50, 50);
  await waitFor(page, 'the end of wait_sound', () => Module.tarvelVar(300) === 1, null, 10000);
  await context.close();
});

test('with sound playing, the walkthrough (and its wait_sound) ends', async ({ soundBrowser, url }) => {
  const { context, page } = await open(soundBrowser, url + 'sound/?replay=../replay/walkthrough.rpl');
  await waitEnd(page, 120000);
  const r = await page.evaluate(() => ({ status: Module.tarvelExitStatus, out: Module.tarvelOutput.join('\n') }));
  assert.strictEqual(r.status, 0, r.out);
  await context.close();
});

test('a new game from the kit, published as a zip, plays in the page', async ({ browser, url }) => {
  const { context, page } = await open(browser, url + 'other/');
  await waitPlace(page, LICENCE);
  assert.strictEqual(await page.title(), 'Web Test');
  await click(page, 320, 266);  // New game: on to its first room
  await waitFor(page, 'the game to start', (p) => Module.tarvelPlace() !== p, LICENCE);
  assert.deepStrictEqual(page.tarvelErrors, []);
  await context.close();
});

// --- Running them ---------------------------------------------------------------

let server;
// However the run ends (a timeout's signal too): no server left behind.
process.on('exit', () => {
  if (server) server.proc.kill();
  fs.rmSync(work, { recursive: true, force: true });
});
for (const sig of ['SIGINT', 'SIGTERM']) process.on(sig, () => process.exit(1));

(async () => {
  const only = process.env.TARVEL_WEB_ONLY;
  let browser, soundBrowser, failed = 0;
  try {
    setUp();
    server = await serve();
    const args = process.getuid && process.getuid() === 0 ? ['--no-sandbox'] : [];
    // As a player's browser: sound only after a click or a key.
    browser = await chromium.launch({ executablePath: chromiumPath, args: [...args, '--autoplay-policy=document-user-activation-required'] });
    soundBrowser = await chromium.launch({ executablePath: chromiumPath, args: [...args, '--autoplay-policy=no-user-gesture-required'] });
    for (const c of cases) {
      if (only && !c.name.includes(only)) continue;
      const t0 = Date.now();
      // A page that stops answering (an engine that never yields) would
      // hang the client: a case gets three minutes, then the run ends.
      let timer;
      const stuck = new Promise((_, reject) => { timer = setTimeout(() => reject(new Error('STUCK')), 180000); });
      try {
        await Promise.race([c.fn({ browser, soundBrowser, url: server.url }), stuck]);
        console.log(`ok   ${c.name} (${Date.now() - t0} ms)`);
      } catch (e) {
        failed++;
        if (e.message === 'STUCK') {
          console.log(`FAIL ${c.name}\n     no answer from the page for 3 minutes; the other cases are not run`);
          console.log(`web: ${failed} case(s) failed`);
          process.exit(1);
        }
        console.log(`FAIL ${c.name}\n     ${String(e.stack || e).split('\n').join('\n     ')}`);
      } finally {
        clearTimeout(timer);
      }
    }
  } finally {
    if (browser) await browser.close();
    if (soundBrowser) await soundBrowser.close();
  }
  console.log(failed ? `web: ${failed} case(s) failed` : 'web: all cases passed');
  process.exit(failed ? 1 : 0);
})().catch((e) => {
  console.log('web: ' + (e.stack || e));
  process.exit(1);
});
