'use strict';
const { sendPage, escapeHtml, PRIVATE_HEADERS } = require('./html-page');

const MAX_FORM_BYTES = 8192;

// The request as a registered OAuth client must make it; the redirect address
// must be the registered one, so the page never sends a code anywhere else.
function checkClient(params, settings) {
  if (params.get('client_id') !== settings.OAUTH_CLIENT_ID) return `未知的应用: ${params.get('client_id') || '(空)'}`;
  if (params.get('redirect_uri') !== settings.OAUTH_REDIRECT_URI) return '回调地址与应用登记的不一致';
  return null;
}

function readForm(req) {
  return new Promise((resolve) => {
    let text = '';
    req.setEncoding('utf8');
    req.on('data', (chunk) => {
      text += chunk;
      if (text.length > MAX_FORM_BYTES) req.destroy();
    });
    req.on('end', () => resolve(new URLSearchParams(text)));
    req.on('error', () => resolve(new URLSearchParams()));
  });
}

// The marketplace's authorisation page, its "agree" form and the vendor's
// callback that hands the code to the app through the deep link.
function signInRoutes({ settings, state, tokens }) {
  const authorizePath = new URL(settings.OAUTH_AUTHORIZE_URL).pathname;
  const callbackPath = new URL(settings.OAUTH_REDIRECT_URI).pathname;

  function showAuthorize(req, res, url) {
    const params = url.searchParams;
    const problem = params.get('response_type') !== 'code' ? '仅支持 response_type=code' : checkClient(params, settings);
    if (problem) return sendPage(res, 400, '授权失败', `<p class="error">${escapeHtml(problem)}</p>`);
    const hidden = ['client_id', 'redirect_uri', 'state']
      .map((name) => `<input type="hidden" name="${name}" value="${escapeHtml(params.get(name) || '')}">`).join('');
    const shops = state.shops.map((shop, i) => `<label><input type="radio" name="seller_id" value="${escapeHtml(shop.profile.seller_id)}"${i === 0 ? ' checked' : ''}> ${escapeHtml(shop.profile.nick)} <small>(${escapeHtml(shop.profile.seller_id)})</small></label>`).join('');
    return sendPage(res, 200, '淘宝开放平台授权（沙箱）', `
<dl><dt>应用 client_id</dt><dd id="client-id">${escapeHtml(params.get('client_id'))}</dd>
<dt>回调地址 redirect_uri</dt><dd id="redirect-uri">${escapeHtml(params.get('redirect_uri'))}</dd>
<dt>state</dt><dd id="state">${escapeHtml(params.get('state') || '')}</dd></dl>
<form method="post" action="${escapeHtml(authorizePath)}">${hidden}
<p>选择授权的店铺：</p>${shops}
<button type="submit" id="agree">同意授权</button></form>`);
  }

  async function agree(req, res) {
    const form = await readForm(req);
    const problem = checkClient(form, settings);
    const shop = state.shopBySellerId(form.get('seller_id'));
    if (problem || !shop) return sendPage(res, 400, '授权失败', `<p class="error">${escapeHtml(problem || '未选择店铺')}</p>`);
    const target = new URL(settings.OAUTH_REDIRECT_URI);
    target.searchParams.set('code', tokens.issueCode(shop.profile.seller_id));
    target.searchParams.set('state', form.get('state') || '');
    res.writeHead(303, { Location: target.href, 'Content-Length': 0, ...PRIVATE_HEADERS });
    return res.end();
  }

  function callback(req, res, url) {
    const code = url.searchParams.get('code') || '';
    const shop = state.shopBySellerId(tokens.peekCode(code));
    if (!shop) return sendPage(res, 400, '授权失败', '<p class="error">授权码无效或已过期，请重新授权</p>');
    const query = new URLSearchParams({ nick: shop.profile.nick, token: code, type: 'tb', seller_id: shop.profile.seller_id });
    const link = `${settings.DEEP_LINK_SCHEME}://oauth/callback?${query.toString().replace(/\+/g, '%20')}`;
    return sendPage(res, 200, '授权成功', `
<p>店铺 ${escapeHtml(shop.profile.nick)} 已授权，正在打开 Quillora…</p>
<a class="button" id="deep-link" href="${escapeHtml(link)}">打开 Quillora</a>
<script>location.replace(document.getElementById('deep-link').href)</script>`);
  }

  return [
    { method: 'GET', origin: 'OAUTH_AUTHORIZE_URL', path: authorizePath, handle: showAuthorize },
    { method: 'POST', origin: 'OAUTH_AUTHORIZE_URL', path: authorizePath, handle: agree },
    { method: 'GET', origin: 'OAUTH_REDIRECT_URI', path: callbackPath, handle: callback },
  ];
}

module.exports = { signInRoutes };
