// Starts web/serve.js on a free loopback port for DIR, for the scripts that
// drive a browser at a published game; resolves to { proc, url } once the
// server says where it listens.
'use strict';
const { spawn } = require('child_process');
const path = require('path');

function serveChild(dir) {
  return new Promise((resolve, reject) => {
    const p = spawn(process.execPath, [path.join(__dirname, 'serve.js'), dir, '0'], { stdio: ['ignore', 'pipe', 'inherit'] });
    p.stdout.on('data', (d) => {
      const m = /http:\/\/127\.0\.0\.1:(\d+)\//.exec(d.toString());
      if (m) resolve({ proc: p, url: m[0] });
    });
    p.on('exit', (code) => reject(new Error('server ended with ' + code)));
  });
}

module.exports = { serveChild };
