'use strict';
const test = require('node:test');
const assert = require('node:assert/strict');
const { startTestSandbox, command } = require('../testing/helpers');

let sandbox;
const lines = [];
test.before(async () => {
  sandbox = await startTestSandbox({ log: (line) => lines.push(line) });
});
test.after(() => sandbox.stop());

function authorizeUrl(overrides = {}) {
  const s = sandbox.settings;
  const url = new URL(s.OAUTH_AUTHORIZE_URL);
  url.search = new URLSearchParams({ response_type: 'code', client_id: s.OAUTH_CLIENT_ID, redirect_uri: s.OAUTH_REDIRECT_URI, state: s.OAUTH_STATE, view: 'web', ...overrides });
  return url;
}

const unescape = (text) => text.replace(/&lt;/g, '<').replace(/&gt;/g, '>').replace(/&quot;/g, '"').replace(/&amp;/g, '&');
// The hidden members of the page's form, as a browser would send them.
const formOf = (html) => new URLSearchParams([...html.matchAll(/<input type="hidden" name="([^"]+)" value="([^"]*)"/g)].map((m) => [m[1], unescape(m[2])]));

test('the page shows the request, and agreeing leads to a deep link with a one-time code', async () => {
  const page = await fetch(authorizeUrl({ state: '<b>s&1</b>' }));
  assert.equal(page.status, 200);
  const html = await page.text();
  assert.ok(html.includes(`<dd id="client-id">${sandbox.settings.OAUTH_CLIENT_ID}</dd>`));
  assert.ok(html.includes(sandbox.settings.OAUTH_REDIRECT_URI.replace(/&/g, '&amp;')));
  assert.ok(html.includes('&lt;b&gt;s&amp;1&lt;/b&gt;') && !html.includes('<b>s&1</b>'), 'the state is shown escaped');
  assert.ok(html.includes('同意授权'));

  const form = formOf(html);
  form.set('seller_id', '2201000002');
  const agreed = await fetch(sandbox.settings.OAUTH_AUTHORIZE_URL, { method: 'POST', body: form, redirect: 'manual' });
  assert.equal(agreed.status, 303);
  const callback = new URL(agreed.headers.get('location'));
  assert.equal(`${callback.origin}${callback.pathname}`, sandbox.settings.OAUTH_REDIRECT_URI.split('?')[0]);
  assert.equal(callback.searchParams.get('redirect_param'), 'redirectApp');
  assert.equal(callback.searchParams.get('state'), '<b>s&1</b>');

  const landing = await (await fetch(callback)).text();
  const link = new URL(/id="deep-link" href="([^"]+)"/.exec(landing)[1].replace(/&amp;/g, '&'));
  assert.equal(link.protocol, `${sandbox.settings.DEEP_LINK_SCHEME}:`);
  const query = link.href.slice(link.href.indexOf('?') + 1);
  const members = new URLSearchParams(query);
  assert.deepEqual([...members.keys()], ['nick', 'token', 'type', 'seller_id']);
  assert.equal(members.get('nick'), '木棉工坊:小周');
  assert.equal(members.get('type'), 'tb');
  assert.equal(members.get('seller_id'), '2201000002');
  assert.equal(members.get('token'), callback.searchParams.get('code'));

  const exchange = () => command(sandbox.settings.ORDER_SERVER_PORT, { command: 'EXCHANGE_TOKEN', data: { user_nick: members.get('nick'), code: members.get('token') } });
  const first = await exchange();
  assert.equal(first.success, true);
  assert.equal((await exchange()).success, false);

  const secrets = [members.get('token'), first.data.token.access_token, first.data.token.refresh_token];
  assert.ok(lines.length > 0);
  for (const line of lines) for (const secret of secrets) assert.ok(!line.includes(secret), 'no code or token in the log');
});

test('only the registered client and redirect get a sign-in page or a code', async () => {
  const refusals = [
    authorizeUrl({ client_id: 'other-app' }),
    authorizeUrl({ redirect_uri: 'http://127.0.0.1:1/steal' }),
    authorizeUrl({ response_type: 'token' }),
  ];
  for (const url of refusals) {
    const res = await fetch(url);
    assert.equal(res.status, 400, url.href);
    assert.ok(!(await res.text()).includes('同意授权'));
  }
  const form = new URLSearchParams({ client_id: sandbox.settings.OAUTH_CLIENT_ID, redirect_uri: 'http://127.0.0.1:1/steal', state: 'x', seller_id: '2201000001' });
  const agreed = await fetch(sandbox.settings.OAUTH_AUTHORIZE_URL, { method: 'POST', body: form, redirect: 'manual' });
  assert.equal(agreed.status, 400);
  assert.equal(agreed.headers.get('location'), null);

  const callback = new URL(sandbox.settings.OAUTH_REDIRECT_URI);
  callback.searchParams.set('code', 'sbxc_made_up');
  assert.equal((await fetch(callback)).status, 400);
});
