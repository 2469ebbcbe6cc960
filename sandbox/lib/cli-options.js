'use strict';
const FLAGS = { '--any-ports': 'anyPorts', '--close-after-reply': 'closeAfterReply', '--ignore-page-size': 'ignorePageSize', '--verbose': 'verbose' };
const VALUES = {
  '--settings': ['settingsFile', String], '--port-file': ['portFile', String], '--token-file': ['tokenFile', String],
  '--cache-dir': ['cacheDir', String], '--rate': ['rate', Number], '--seed': ['seed', Number],
  '--pack-delay-ms': ['packDelayMs', Number], '--token-lifetime': ['tokenLifetimeS', Number],
};

// The sandbox options of a command line (see main.js); throws on anything else.
function parseSandboxOptions(args) {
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

module.exports = { parseSandboxOptions };
