'use strict';
const { FAULTS } = require('./file-sender');
const { COMMAND_FAULTS } = require('./fault-board');
const { DEFAULT_SETTINGS, readSettings, listenAddresses, originOf } = require('./settings');

const OPTIONS = [
  ['--settings F', 'settings to serve (default config/settings/sandbox.json)'],
  ['--any-ports', 'let the system choose every port (for tests); see --port-file'],
  ['--port-file F', 'write the settings as served (same keys, real ports) to F as JSON,\n                       plus SANDBOX_IMAGE_NODE_PORT, before the ready line'],
  ['--close-after-reply', 'close each order server connection after its reply'],
  ['--ignore-page-size', 'answer every matching order from the page\'s first on, whatever page_size says'],
  ['--rate N', 'send file bodies at N bytes per second'],
  ['--seed N', 'sample data seed (default 1)'],
  ['--pack-delay-ms N', 'time a pack request takes (default 3000)'],
  ['--token-lifetime S', 'access token lifetime in seconds (default 7200)'],
  ['--token-file F', 'keep issued tokens (as digests) in F across restarts'],
  ['--cache-dir D', 'where generated archives go (default $XDG_CACHE_HOME/quillora-sandbox)'],
  ['--verbose', 'one line per request (command names and paths only)'],
  ['--help', 'print this text'],
];

// The text of `main.js --help`: options, the ports of the committed settings, and the fault switches.
function usageText(settingsFile = DEFAULT_SETTINGS) {
  const settings = readSettings(settingsFile);
  const urlKeys = Object.keys(settings).filter((key) => /^https?:/.test(String(settings[key])));
  const ports = listenAddresses(settings).map(({ kind, host, port, key }) => {
    const serves = kind === 'order'
      ? 'order server (TCP, one JSON line per request)'
      : `HTTP for ${urlKeys.filter((name) => originOf(settings, name) === key).join(', ')}`;
    return `  ${`${host}:${port}`.padEnd(16)}${serves}`;
  });
  return [
    'Local stand-in for the vendor\'s order server, file host and sign-in page.',
    '',
    'usage: node sandbox/main.js [options]',
    '       node sandbox/with-sandbox.js [options] -- PROGRAM [ARGS...]',
    '',
    'options:',
    ...OPTIONS.map(([name, text]) => `  ${name.padEnd(21)}${text}`),
    '',
    `ports (from ${settingsFile}, unless --any-ports):`,
    ...ports,
    '',
    'download faults, for one request: add ?fault=F to a file URL, or arm F for the next N requests',
    'of a path on every host: POST /__sandbox/fault?path=P&fault=F[&times=N]; DELETE /__sandbox/fault',
    'clears them.',
    `  F is one of: ${FAULTS.join(', ')}`,
    'sign-in faults, for the next N requests of a command: POST /__sandbox/fault?command=C&fault=F[&times=N]',
    ...Object.entries(COMMAND_FAULTS).map(([fault, commands]) => `  ${fault} (${commands.join(', ')}): success without a token`),
    '',
    'order server faults: POST /__sandbox/fault?refuse=C[&times=N] refuses command C (for example',
    'DOWNLOAD_ORDER_PIC) with success false and a reason, the next N times or until DELETE clears it.',
    '',
  ].join('\n');
}

module.exports = { usageText };
