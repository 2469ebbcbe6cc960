'use strict';
const test = require('node:test');
const assert = require('node:assert/strict');
const fs = require('node:fs');
const os = require('node:os');
const path = require('node:path');
const { spawn } = require('node:child_process');
const { command } = require('../testing/helpers');
const { DEFAULT_SETTINGS } = require('../lib/settings');

const SANDBOX = path.join(__dirname, '..');
// Long enough for a first start that still has to build the archive cache.
const START_LIMIT_MS = 120000;
const temp = fs.mkdtempSync(path.join(os.tmpdir(), 'sandbox-cli-'));
test.after(() => fs.rmSync(temp, { recursive: true, force: true }));

// Runs a script of the sandbox; answers the child, its output so far, and a
// promise of {code, stdout, stderr}. The child is killed if it outlives the limit.
function run(script, args) {
  const child = spawn(process.execPath, [path.join(SANDBOX, script), ...args], { stdio: ['ignore', 'pipe', 'pipe'] });
  const output = { stdout: '', stderr: '' };
  child.stdout.on('data', (d) => { output.stdout += d; });
  child.stderr.on('data', (d) => { output.stderr += d; });
  const timer = setTimeout(() => child.kill('SIGKILL'), START_LIMIT_MS);
  const exited = new Promise((resolve) => child.on('exit', (code) => {
    clearTimeout(timer);
    resolve({ code, ...output });
  }));
  return { child, output, exited };
}

async function until(check) {
  const deadline = Date.now() + START_LIMIT_MS;
  while (!check()) {
    if (Date.now() > deadline) throw new Error('timed out');
    await new Promise((resolve) => setTimeout(resolve, 50));
  }
}

test('main.js: ready line and port file, then a clean stop on SIGTERM', async () => {
  const portFile = path.join(temp, 'ports.json');
  const sandbox = run('main.js', ['--any-ports', '--port-file', portFile]);
  await until(() => sandbox.output.stdout.includes('✅ 沙箱已就绪') || sandbox.child.exitCode !== null);
  const served = JSON.parse(fs.readFileSync(portFile, 'utf8'));
  const committed = JSON.parse(fs.readFileSync(DEFAULT_SETTINGS, 'utf8'));
  assert.deepEqual(Object.keys(served), [...Object.keys(committed), 'SANDBOX_IMAGE_NODE_PORT']);
  assert.ok(sandbox.output.stdout.includes(`127.0.0.1:${served.ORDER_SERVER_PORT}`));
  assert.equal((await command(served.ORDER_SERVER_PORT, { action: 'ping', timestamp: 1 })).success, true);
  assert.equal((await fetch(served.NAV_LOGO_URL)).status, 200);
  sandbox.child.kill('SIGTERM');
  const { code, stdout } = await sandbox.exited;
  assert.equal(code, 0);
  assert.ok(stdout.includes('沙箱已停止'));
});

test('--help lists the options, the ports and the fault switches', async () => {
  const help = await run('main.js', ['--help']).exited;
  assert.equal(help.code, 0);
  for (const text of ['--token-lifetime', '--rate', '127.0.0.1:9000', '127.0.0.1:7100', 'short-length', '/__sandbox/fault', 'refuse=C']) {
    assert.ok(help.stdout.includes(text), text);
  }
});

test('refusals: unknown options, and settings that leave the machine', async () => {
  const unknown = await run('main.js', ['--frobnicate']).exited;
  assert.equal(unknown.code, 2);
  const outside = path.join(temp, 'outside.json');
  fs.writeFileSync(outside, JSON.stringify({ ...JSON.parse(fs.readFileSync(DEFAULT_SETTINGS, 'utf8')), IMAGE_HOST: 'http://203.0.113.5:7200' }));
  const refused = await run('main.js', ['--settings', outside, '--any-ports']).exited;
  assert.equal(refused.code, 1);
  assert.match(refused.stderr, /loopback/);
});

test('with-sandbox.js runs the program while the sandbox serves, then stops it', async () => {
  const portFile = path.join(temp, 'beside.json');
  const probe = `const p=JSON.parse(require('fs').readFileSync(${JSON.stringify(portFile)})).ORDER_SERVER_PORT;
    const s=require('net').connect(p,'127.0.0.1',()=>s.write('{"action":"ping","timestamp":1}\\n'));
    s.on('data',d=>process.exit(JSON.parse(d).data.success?7:1));`;
  const result = await run('with-sandbox.js', ['--any-ports', '--port-file', portFile, '--', process.execPath, '-e', probe]).exited;
  assert.equal(result.code, 7, result.stderr);
  assert.ok(result.stdout.includes('沙箱已停止'));
});
