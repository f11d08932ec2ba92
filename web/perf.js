// Figures of the web build (printed, never judged): the engine's size, the
// time from loading the page to the title, the processor time the page
// takes while the player stands in a place, and the walkthrough replay's
// wall time in the page against the native engine's. web/perf.sh runs it.
// Environment: TARVEL_SRC, TARVEL_BUILD, TARVEL_WEB, TARVEL_CHROMIUM; NODE_PATH
// reaches playwright-core.
'use strict';
const { execFileSync } = require('child_process');
const fs = require('fs');
const os = require('os');
const path = require('path');
const zlib = require('zlib');
const { chromium } = require('playwright-core');
const { serveChild } = require('./serve_child');

const src = process.env.TARVEL_SRC, build = process.env.TARVEL_BUILD, webDir = process.env.TARVEL_WEB;
const runs = Number(process.env.TARVEL_PERF_RUNS || 5);
const work = fs.mkdtempSync(path.join(os.tmpdir(), 'tarvel-perf-'));
const site = path.join(work, 'site');
const game = path.join(work, 'demo');
const median = (xs) => xs.slice().sort((a, b) => a - b)[xs.length >> 1];
const kb = (n) => (n / 1024).toFixed(0) + ' KiB';

const serve = () => serveChild(site);

// Processor time (ms) of a process and all its descendants, from /proc.
function treeCpuMs(root) {
  const hz = 100;
  const children = new Map();
  for (const d of fs.readdirSync('/proc').filter((d) => /^\d+$/.test(d))) {
    try {
      const f = fs.readFileSync(`/proc/${d}/stat`, 'utf8');
      const rest = f.slice(f.lastIndexOf(')') + 2).split(' ');
      const ppid = Number(rest[1]);
      if (!children.has(ppid)) children.set(ppid, []);
      children.get(ppid).push({ pid: Number(d), ticks: Number(rest[11]) + Number(rest[12]) });
    } catch (e) { /* gone */ }
  }
  let total = 0;
  const todo = [root];
  while (todo.length) {
    const pid = todo.pop();
    for (const c of children.get(pid) || []) {
      total += c.ticks;
      todo.push(c.pid);
    }
  }
  return (total * 1000) / hz;
}

(async () => {
  run('bash', [path.join(src, 'tests/support/copy_demo.sh'), path.join(build, 'demo'), game, 'sound=no', 'speech=1']);
  run(path.join(build, 'tarvelkit'), ['web', game, site, '--engine', webDir]);
  fs.mkdirSync(path.join(site, 'replay'));
  fs.copyFileSync(path.join(src, 'demo/replay/walkthrough.rpl'), path.join(site, 'replay/walkthrough.rpl'));

  const wasm = fs.readFileSync(path.join(webDir, 'tarvel.wasm'));
  const js = fs.readFileSync(path.join(webDir, 'tarvel.js'));
  const data = fs.readFileSync(path.join(site, 'game.data'));
  console.log(`engine: tarvel.wasm ${kb(wasm.length)} (gzip -9 ${kb(zlib.gzipSync(wasm, { level: 9 }).length)}), ` +
              `tarvel.js ${kb(js.length)} (gzip ${kb(zlib.gzipSync(js, { level: 9 }).length)}); ` +
              `demo game.data ${kb(data.length)}`);

  // Native walkthrough: wall time of the whole process.
  const native = [];
  for (let i = 0; i < runs; i++) {
    for (const f of fs.readdirSync(game).filter((f) => /\.(log|tmp|sav|nb|smb)$/.test(f))) fs.rmSync(path.join(game, f));
    const t0 = process.hrtime.bigint();
    run(path.join(build, 'tarvel'), ['--game', game, '--replay', path.join(src, 'demo/replay/walkthrough.rpl')],
        { cwd: work, env: Object.assign({}, process.env, { SDL_VIDEODRIVER: 'dummy', SDL_AUDIODRIVER: 'dummy' }) });
    native.push(Number(process.hrtime.bigint() - t0) / 1e6);
  }

  const server = await serve();
  const args = process.getuid && process.getuid() === 0 ? ['--no-sandbox'] : [];
  const browser = await chromium.launch({ executablePath: process.env.TARVEL_CHROMIUM || '/usr/bin/chromium', args });
  try {
    // The walkthrough in the page: from the engine's start to its exit.
    const inPage = [];
    for (let i = 0; i < runs; i++) {
      const context = await browser.newContext({ viewport: { width: 800, height: 600 } });
      const page = await context.newPage();
      await page.goto(server.url + '?replay=replay/walkthrough.rpl');
      await page.waitForFunction(() => Module.tarvelState === 'ended', null, { timeout: 300000, polling: 100 });
      const t = await page.evaluate(() => [Module.tarvelTimes.ended - Module.tarvelTimes.started, Module.tarvelExitStatus]);
      if (t[1] !== 0) throw new Error('the walkthrough failed in the page: ' + t[1]);
      inPage.push(t[0]);
      await context.close();
    }
    console.log(`walkthrough replay: native ${median(native).toFixed(0)} ms (process), page ` +
                `${median(inPage).toFixed(0)} ms (engine start to exit), ${(median(inPage) / median(native)).toFixed(2)}x ` +
                `(medians of ${runs})`);

    // Load to title: navigation start to the paint after the engine's first
    // sleep in the title place (before it sleeps it shows the title).
    const loads = [];
    for (let i = 0; i < runs; i++) {
      const context = await browser.newContext({ viewport: { width: 800, height: 600 } });
      await context.addInitScript(() => {
        let wake = null;
        window.Module = {};
        Object.defineProperty(window.Module, 'tarvelWake', {
          get: () => wake,
          set: (f) => {
            wake = f;
            if (f && window.tarvelTitleAt === undefined &&
                Module.tarvelPlace() === 'gamedata/misc/licence/licence.plc')
              requestAnimationFrame(() => { window.tarvelTitleAt = performance.now(); });
          },
        });
      });
      const page = await context.newPage();
      await page.goto(server.url);
      await page.waitForFunction(() => window.tarvelTitleAt !== undefined, null, { timeout: 30000, polling: 100 });
      loads.push(await page.evaluate(() => window.tarvelTitleAt));
      await context.close();
    }
    console.log(`page load to title: ${median(loads).toFixed(0)} ms (median of ${runs}; ` +
                `${Math.min(...loads).toFixed(0)} to ${Math.max(...loads).toFixed(0)})`);

    // Idle in a place: the ramp after New game, its animations running.
    const context = await browser.newContext({ viewport: { width: 800, height: 600 } });
    const page = await context.newPage();
    const cdp = await context.newCDPSession(page);
    await cdp.send('Performance.enable');
    await page.goto(server.url);
    await page.waitForFunction(() => Module.tarvelState === 'running' && Module.tarvelPlace() === 'gamedata/misc/licence/licence.plc',
                               null, { timeout: 30000, polling: 100 });
    const box = await page.locator('#canvas').boundingBox();
    await page.mouse.click(box.x + 320, box.y + 266);
    await page.waitForFunction(() => Module.tarvelPlace() === 'gamedata/scenes/spaceport/ramp/ramp.plc', null,
                               { timeout: 30000, polling: 100 });
    for (let i = 0; i < 2; i++) {  // past the spoken lines on arrival
      await page.waitForTimeout(300);
      await page.mouse.click(box.x + 320, box.y + 240);
    }
    await page.waitForTimeout(3000);
    const metrics = async () => Object.fromEntries((await cdp.send('Performance.getMetrics')).metrics.map((m) => [m.name, m.value]));
    // Everything this script started: the browser's processes (and the
    // idle file server).
    const a = await metrics(), cpuA = treeCpuMs(process.pid), t0 = Date.now();
    await page.waitForTimeout(10000);
    const b = await metrics(), cpuB = treeCpuMs(process.pid), wall = Date.now() - t0;
    console.log(`idle on the ramp for ${(wall / 1000).toFixed(0)} s: page's main thread ` +
                `${((100 * (b.TaskDuration - a.TaskDuration) * 1000) / wall).toFixed(2)}% of a core, all browser ` +
                `processes ${((100 * (cpuB - cpuA)) / wall).toFixed(2)}% of a core`);
    await context.close();
  } finally {
    await browser.close();
    server.proc.kill();
    fs.rmSync(work, { recursive: true, force: true });
  }
})().catch((e) => {
  console.error('perf: ' + (e.stack || e));
  process.exit(1);
});

function run(cmd, argv, opts) {
  return execFileSync(cmd, argv, Object.assign({ stdio: ['ignore', 'pipe', 'pipe'] }, opts)).toString();
}
