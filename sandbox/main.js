#!/usr/bin/env node
'use strict';
// Local stand-in for the vendor's order server, file host and sign-in page.
//
//   node sandbox/main.js [options]
//     --settings F         settings to serve (default config/settings/sandbox.json)
//     --any-ports          let the system choose every port (for tests); see --port-file
//     --port-file F        write the settings as served (same keys, real ports) to F as
//                          JSON, plus SANDBOX_IMAGE_NODE_PORT, before the ready line
//     --close-after-reply  close each order server connection after its reply
//     --rate N             send file bodies at N bytes per second
//     --seed N             sample data seed (default 1)
//     --pack-delay-ms N    time a pack request takes (default 3000)
//     --token-lifetime S   access token lifetime in seconds (default 7200)
//     --token-file F       keep issued tokens (as digests) in F across restarts
//     --cache-dir D        where generated archives go (default $XDG_CACHE_HOME/quillora-sandbox)
//     --verbose            one line per request (command names and paths only)
// Prints one line starting "✅ 沙箱已就绪" when every server listens, and stops
// cleanly on SIGTERM or SIGINT. Download faults: see lib/file-sender.js and
// lib/http-router.js. To run a program beside the sandbox: with-sandbox.js.
const { launchSandbox } = require('./lib/launch');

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
