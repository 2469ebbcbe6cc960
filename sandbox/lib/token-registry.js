'use strict';
const crypto = require('node:crypto');
const fs = require('node:fs');
const path = require('node:path');

const CODE_LIFETIME_MS = 10 * 60 * 1000;
const REFRESH_LIFETIME_MS = 30 * 24 * 3600 * 1000;

// Only digests of tokens and codes are kept, so neither memory dumps nor the
// optional file hold a usable credential.
const digest = (text) => crypto.createHash('sha256').update(String(text)).digest('hex');
const fresh = (prefix) => `${prefix}${crypto.randomBytes(24).toString('base64url')}`;

// Authorisation codes, access tokens and refresh tokens of the sandbox shops.
// `file`, when given, keeps the tokens (never the codes) across restarts.
class TokenRegistry {
  constructor({ appKey, accessLifetimeS, file, now = Date.now }) {
    this.appKey = appKey;
    this.accessLifetimeS = accessLifetimeS;
    this.file = file;
    this.now = now;
    this.codes = new Map();
    this.tokens = { access: new Map(), refresh: new Map() };
    if (file) this.load();
  }

  issueCode(sellerId) {
    const code = fresh('sbxc_');
    this.codes.set(digest(code), { sellerId, expiresAt: this.now() + CODE_LIFETIME_MS });
    return code;
  }

  // The seller id a pending code was issued for, without using it up.
  peekCode(code) {
    const entry = this.codes.get(digest(code));
    return entry && entry.expiresAt > this.now() ? entry.sellerId : null;
  }

  // Answers {sellerId} and forgets the code, or {error}. `nickSellerId` is the
  // shop of the nick sent along: a code is good for its own shop only.
  redeemCode(code, nickSellerId) {
    const key = digest(code);
    const entry = this.codes.get(key);
    if (!entry) return { error: '授权码无效或已使用' };
    if (entry.expiresAt <= this.now()) {
      this.codes.delete(key);
      return { error: '授权码已过期，请重新授权' };
    }
    if (entry.sellerId !== nickSellerId) return { error: '授权码与店铺不符' };
    this.codes.delete(key);
    return { sellerId: entry.sellerId };
  }

  issueTokens(sellerId) {
    const access = fresh('sbxa_');
    const refresh = fresh('sbxr_');
    const now = this.now();
    this.tokens.access.set(digest(access), { sellerId, expiresAt: now + this.accessLifetimeS * 1000 });
    this.tokens.refresh.set(digest(refresh), { sellerId, expiresAt: now + REFRESH_LIFETIME_MS });
    this.save();
    return { expires_in: this.accessLifetimeS, app_key: this.appKey, access_token: access, refresh_token: refresh, token_type: 'Bearer' };
  }

  // A refresh token is good once; the access token issued with it stays valid
  // until it runs out, so pages that still hold it keep working.
  refresh(refreshToken, appKey) {
    const key = digest(refreshToken);
    const entry = this.tokens.refresh.get(key);
    if (!entry) return { error: 'refresh_token无效，请重新授权' };
    if (entry.expiresAt <= this.now()) return { error: 'refresh_token已过期，请重新授权' };
    if (appKey !== undefined && appKey !== this.appKey) return { error: 'app_key不匹配' };
    this.tokens.refresh.delete(key);
    return { token: this.issueTokens(entry.sellerId) };
  }

  // Answers {sellerId} for a live access token, or {error}.
  check(accessToken) {
    if (typeof accessToken !== 'string' || accessToken === '') return { error: '缺少access_token，请先授权' };
    const entry = this.tokens.access.get(digest(accessToken));
    if (!entry) return { error: 'access_token无效，请重新授权' };
    if (entry.expiresAt <= this.now()) return { error: 'access_token已过期，请刷新或重新授权' };
    return { sellerId: entry.sellerId };
  }

  load() {
    let stored;
    try {
      stored = JSON.parse(fs.readFileSync(this.file, 'utf8'));
    } catch {
      return;
    }
    const now = this.now();
    for (const kind of ['access', 'refresh']) {
      for (const [key, entry] of Object.entries(stored[kind] || {})) {
        if (entry.expiresAt > now) this.tokens[kind].set(key, entry);
      }
    }
  }

  save() {
    if (!this.file) return;
    const now = this.now();
    const live = (map) => Object.fromEntries([...map].filter(([, e]) => e.expiresAt > now));
    const text = JSON.stringify({ access: live(this.tokens.access), refresh: live(this.tokens.refresh) });
    fs.mkdirSync(path.dirname(this.file), { recursive: true });
    const temporary = `${this.file}.${process.pid}.tmp`;
    fs.writeFileSync(temporary, text, { mode: 0o600 });
    fs.renameSync(temporary, this.file);
  }
}

module.exports = { TokenRegistry };
