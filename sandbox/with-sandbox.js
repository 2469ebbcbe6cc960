#!/usr/bin/env node
'use strict';
// Runs a program beside the sandbox:
//   node sandbox/with-sandbox.js [sandbox options, as for main.js] -- PROGRAM [ARGS...]
// Starts the sandbox, waits until it is ready, runs PROGRAM, and stops the
// sandbox when PROGRAM exits; exits with PROGRAM's exit code. SIGINT and
// SIGTERM are passed on to PROGRAM.
const { spawn } = require('node:child_process');
const { launchSandbox } = require('./lib/launch');

const args = process.argv.slice(2);
const split = args.indexOf('--');
if (split === -1 || split === args.length - 1) {
  console.error('❌ usage: with-sandbox.js [sandbox options] -- PROGRAM [ARGS...]');
  process.exit(2);
}

launchSandbox(args.slice(0, split)).then((sandbox) => {
  const child = spawn(args[split + 1], args.slice(split + 2), { stdio: 'inherit' });
  for (const signal of ['SIGINT', 'SIGTERM']) process.on(signal, () => child.kill(signal));
  let finished = false;
  const finish = async (code) => {
    if (finished) return;
    finished = true;
    await sandbox.stop();
    console.log('沙箱已停止');
    process.exit(code);
  };
  child.on('error', (error) => {
    console.error(`❌ cannot start ${args[split + 1]}: ${error.message}`);
    finish(127);
  });
  child.on('exit', (code, signal) => finish(code ?? (signal ? 128 : 1)));
});
