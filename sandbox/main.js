#!/usr/bin/env node
'use strict';
// Local stand-in for the vendor's order server, file host and sign-in page.
//   node sandbox/main.js --help      lists the options, the ports and the fault switches.
// Prints one line starting "✅ 沙箱已就绪" when every server listens, and stops
// cleanly on SIGTERM or SIGINT. To run a program beside the sandbox: with-sandbox.js.
const { launchSandbox } = require('./lib/launch');
const { usageText } = require('./lib/usage');

if (process.argv.includes('--help')) {
  process.stdout.write(usageText());
  process.exit(0);
}

launchSandbox(process.argv.slice(2)).then((sandbox) => {
  let stopping = false;
  const shutDown = async () => {
    if (stopping) return;
    stopping = true;
    await sandbox.stop();
    console.log('沙箱已停止');
    process.exit(0);
  };
  process.on('SIGTERM', shutDown);
  process.on('SIGINT', shutDown);
});
