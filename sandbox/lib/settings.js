'use strict';
const fs = require('node:fs');
const path = require('node:path');

const DEFAULT_SETTINGS = path.join(__dirname, '..', '..', 'config', 'settings', 'sandbox.json');
// The front end reaches IMAGE_NODE_HOST on this port whatever the setting holds.
const IMAGE_NODE_PORT = 7000;
const HTTP_KEYS = [
  'VUE_APP_BASE_API', 'MEMO_TABLE_BASE_URL', 'OAUTH_AUTHORIZE_URL', 'OAUTH_REDIRECT_URI',
  'IMAGE_HOST', 'IMAGE_NODE_HOST', 'DOUYIN_HOME_URL', 'JD_LOGIN_URL', 'NAV_LOGO_URL',
  'ICON_FONT_URL', 'VIRTUAL_NUMBER_HELP_URL',
];
const TEXT_KEYS = ['ORDER_SERVER_HOST', 'OAUTH_CLIENT_ID', 'OAUTH_STATE', 'DEEP_LINK_SCHEME'];

function isLoopback(host) {
  return host === 'localhost' || host === '::1' || host === '[::1]' || /^127(\.\d{1,3}){3}$/.test(host);
}

function readSettings(file = DEFAULT_SETTINGS) {
  let settings;
  try {
    settings = JSON.parse(fs.readFileSync(file, 'utf8'));
  } catch (error) {
    throw new Error(`cannot read settings ${file}: ${error.message}`);
  }
  for (const key of TEXT_KEYS) {
    if (typeof settings[key] !== 'string' || settings[key] === '') throw new Error(`setting ${key} missing`);
  }
  if (!Number.isInteger(settings.ORDER_SERVER_PORT)) throw new Error('setting ORDER_SERVER_PORT missing');
  for (const key of HTTP_KEYS) {
    const url = httpUrl(settings, key);
    if (url.protocol !== 'http:') throw new Error(`setting ${key}: the sandbox serves plain http only`);
  }
  // A development stand-in must never listen beyond this machine.
  for (const { host } of listenAddresses(settings)) {
    if (!isLoopback(host)) throw new Error(`refusing to listen on ${host}: not a loopback address`);
  }
  return settings;
}

function httpUrl(settings, key) {
  try {
    const url = new URL(settings[key]);
    if (key === 'IMAGE_NODE_HOST') url.port = String(IMAGE_NODE_PORT);
    return url;
  } catch {
    throw new Error(`setting ${key} is not a URL`);
  }
}

const bareHost = (hostname) => hostname.replace(/^\[|\]$/g, '');
const originKey = (host, port) => `${host}:${port}`;

// Every socket the settings name: the order server and one HTTP server per origin.
function listenAddresses(settings) {
  const seen = new Map();
  seen.set('order', { kind: 'order', host: settings.ORDER_SERVER_HOST, port: settings.ORDER_SERVER_PORT, key: 'order' });
  for (const key of HTTP_KEYS) {
    const url = httpUrl(settings, key);
    const host = bareHost(url.hostname);
    const port = Number(url.port || 80);
    const origin = originKey(host, port);
    if (!seen.has(origin)) seen.set(origin, { kind: 'http', host, port, key: origin });
  }
  return [...seen.values()];
}

// The settings with every address moved to the port its server really got
// (they differ only when the servers were started on OS-chosen ports).
function effectiveSettings(settings, boundPorts) {
  const result = { ...settings, ORDER_SERVER_PORT: boundPorts.get('order') };
  for (const key of HTTP_KEYS) {
    if (key === 'IMAGE_NODE_HOST') continue;
    const url = new URL(settings[key]);
    url.port = String(boundPorts.get(originKey(bareHost(url.hostname), Number(url.port || 80))));
    result[key] = settings[key].endsWith('/') ? url.href : url.href.replace(/\/$/, '');
  }
  return result;
}

// The origin (scheme, host, port) under which a server of `listenAddresses` is reached.
function originOf(settings, key) {
  const url = httpUrl(settings, key);
  return originKey(bareHost(url.hostname), Number(url.port || 80));
}

module.exports = { DEFAULT_SETTINGS, IMAGE_NODE_PORT, readSettings, listenAddresses, effectiveSettings, originOf, httpUrl };
