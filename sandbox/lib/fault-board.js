'use strict';
const { FAULTS } = require('./file-sender');

// Order server faults, by command: 'no-token' answers a sign-in command with success and no token.
const COMMAND_FAULTS = { 'no-token': ['EXCHANGE_TOKEN', 'REFRESH_TOKEN'] };

// Faults armed for a path through the control address, for tests that cannot
// choose the download URL (the app builds it): each arming serves `times` requests.
class FaultBoard {
  constructor() {
    this.armed = new Map();
    this.rates = new Map();
    this.commands = new Map();
    this.refused = new Map();
    this.delays = new Map();
    // The order server answers every matching order from the page's first on.
    this.ignorePageSize = false;
  }

  // The order server's replies to `command` leave `ms` after their request came; 0
  // sends them at once again.
  holdReplies(command, ms) {
    if (!Number.isInteger(ms) || ms < 0) return 'ms must be a whole number';
    if (ms === 0) this.delays.delete(command);
    else this.delays.set(command, ms);
    return null;
  }

  delayOf(command) {
    return this.delays.get(command) ?? 0;
  }

  armCommand(command, fault, times) {
    if (!COMMAND_FAULTS[fault]) return `unknown fault ${fault}; one of ${Object.keys(COMMAND_FAULTS).join(', ')}`;
    if (!COMMAND_FAULTS[fault].includes(command)) return `fault ${fault} is for ${COMMAND_FAULTS[fault].join(', ')}`;
    if (!Number.isInteger(times) || times < 1) return 'times must be a positive whole number';
    this.commands.set(command, { fault, times });
    return null;
  }

  // The fault armed for this order server command, used up by one request.
  takeCommand(command) {
    const entry = this.commands.get(command);
    if (!entry) return undefined;
    entry.times -= 1;
    if (entry.times === 0) this.commands.delete(command);
    return entry.fault;
  }

  // The order server refuses `command` (after checking the token) for the next
  // `times` requests, or until cleared when `times` is absent.
  refuse(command, times = Infinity) {
    if (typeof command !== 'string' || command === '') return 'command missing';
    if (times !== Infinity && (!Number.isInteger(times) || times < 1)) return 'times must be a positive whole number';
    this.refused.set(command, times);
    return null;
  }

  // The reason the order server gives for refusing this request, or undefined.
  refusal(command) {
    const times = this.refused.get(command);
    if (times === undefined) return undefined;
    if (times === 1) this.refused.delete(command);
    else this.refused.set(command, times - 1);
    return `沙箱拒绝了命令 ${command}`;
  }

  // Every later request of the path is sent at `rate` bytes a second, until cleared.
  slowDown(path, rate) {
    if (!Number.isInteger(rate) || rate < 1) return 'rate must be a positive whole number';
    this.rates.set(path, rate);
    return null;
  }

  rateOf(path) {
    return this.rates.get(path);
  }

  arm(path, fault, times) {
    if (!FAULTS.includes(fault)) return `unknown fault ${fault}; one of ${FAULTS.join(', ')}`;
    if (!Number.isInteger(times) || times < 1) return 'times must be a positive whole number';
    this.armed.set(path, { fault, times });
    return null;
  }

  // The fault for this request: the URL's own `fault`, else an armed one.
  take(path, query) {
    if (query.has('fault')) return query.get('fault');
    const entry = this.armed.get(path);
    if (!entry) return undefined;
    entry.times -= 1;
    if (entry.times === 0) this.armed.delete(path);
    return entry.fault;
  }

  clear() {
    this.armed.clear();
    this.rates.clear();
    this.refused.clear();
    this.commands.clear();
    this.delays.clear();
    this.ignorePageSize = false;
  }
}

module.exports = { FaultBoard, COMMAND_FAULTS };
