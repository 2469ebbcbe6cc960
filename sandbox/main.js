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
// cleanly on SIGTERM or SIGINT. Download faults: see lib/file-sender.js.
const fs = require('node:fs');
const { startSandbox } = require('./lib/sandbox');

const FLAGS = { '--any-ports': 'anyPorts', '--close-after-reply': 'closeAfterReply', '--verbose': 'verbose' };
const VALUES = {
  '--settings': ['settingsFile', String], '--port-file': ['portFile', String], '--token-file': ['tokenFile', String],
  '--cache-dir': ['cacheDir', String], '--rate': ['rate', Number], '--seed': ['seed', Number],
  '--pack-delay-ms': ['packDelayMs', Number], '--token-lifetime': ['tokenLifetimeS', Number],
};

function parseArguments(args) {
  const options = {};
  for (let i = 0; i < args.length; i++) {
    const arg = args[i];
    if (FLAGS[arg]) {
      options[FLAGS[arg]] = true;
    } else if (VALUES[arg] && i + 1 < args.length) {
      const [name, kind] = VALUES[arg];
      const value = kind(args[++i]);
      if (kind === Number && !(Number.isInteger(value) && value >= 0)) throw new Error(`${arg} needs a whole number`);
      options[name] = value;
    } else {
      throw new Error(`unknown or incomplete option ${arg}`);
    }
  }
  return options;
}

function writeAtomically(file, text) {
  const temporary = `${file}.${process.pid}.tmp`;
  fs.writeFileSync(temporary, text);
  fs.renameSync(temporary, file);
}

async function main() {
  let options;
  try {
    options = parseArguments(process.argv.slice(2));
  } catch (error) {
    console.error(`❌ ${error.message}`);
    process.exit(2);
  }
  const log = options.verbose ? (line) => console.log(line) : undefined;
  let sandbox;
  try {
    sandbox = await startSandbox({ ...options, log });
  } catch (error) {
    console.error(`❌ 沙箱启动失败: ${error.message}`);
    process.exit(1);
  }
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
  if (options.portFile) {
    writeAtomically(options.portFile, `${JSON.stringify({ ...sandbox.settings, SANDBOX_IMAGE_NODE_PORT: sandbox.imageNodePort }, null, 2)}\n`);
  }
  const [order, ...web] = sandbox.addresses;
  console.log(`✅ 沙箱已就绪: 订单服务 ${order}, HTTP ${web.join(' ')}`);
}

main();
