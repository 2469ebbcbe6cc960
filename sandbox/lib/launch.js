'use strict';
const fs = require('node:fs');
const { startSandbox } = require('./sandbox');
const { parseSandboxOptions } = require('./cli-options');

function writeAtomically(file, text) {
  const temporary = `${file}.${process.pid}.tmp`;
  fs.writeFileSync(temporary, text);
  fs.renameSync(temporary, file);
}

// Starts the sandbox for a command line: writes the port file, prints the ready
// line and answers the running sandbox; exits the process on bad options (2) or
// a failed start (1).
async function launchSandbox(args) {
  let options;
  try {
    options = parseSandboxOptions(args);
  } catch (error) {
    console.error(`❌ ${error.message}`);
    process.exit(2);
  }
  let sandbox;
  try {
    sandbox = await startSandbox({ ...options, log: options.verbose ? (line) => console.log(line) : undefined });
  } catch (error) {
    console.error(`❌ 沙箱启动失败: ${error.message}`);
    process.exit(1);
  }
  if (options.portFile) {
    writeAtomically(options.portFile, `${JSON.stringify({ ...sandbox.settings, SANDBOX_IMAGE_NODE_PORT: sandbox.imageNodePort }, null, 2)}\n`);
  }
  const [order, ...web] = sandbox.addresses;
  console.log(`✅ 沙箱已就绪: 订单服务 ${order}, HTTP ${web.join(' ')}`);
  return sandbox;
}

module.exports = { launchSandbox };
