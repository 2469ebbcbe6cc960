'use strict';
const escapeHtml = (text) => String(text).replace(/[&<>"']/g, (c) => ({ '&': '&amp;', '<': '&lt;', '>': '&gt;', '"': '&quot;', "'": '&#39;' })[c]);

// A plain page of the sandbox; `body` is HTML already escaped by the caller.
function page(title, body) {
  return `<!doctype html>
<html lang="zh-CN"><head><meta charset="utf-8"><meta name="viewport" content="width=device-width">
<title>${escapeHtml(title)}</title>
<style>
body{font-family:sans-serif;background:#f4f6fa;margin:0;padding:40px;color:#333}
main{max-width:560px;margin:auto;background:#fff;border-radius:12px;padding:28px 32px;box-shadow:0 2px 12px #0001}
h1{font-size:20px;margin-top:0}dt{color:#999;font-size:13px;margin-top:10px}dd{margin:2px 0 0;word-break:break-all}
button,.button{display:inline-block;background:#ff5000;color:#fff;border:0;border-radius:6px;padding:10px 28px;font-size:16px;text-decoration:none;cursor:pointer;margin-top:20px}
label{display:block;margin:6px 0}.error{color:#f23c3c}
</style></head>
<body><main><h1>${escapeHtml(title)}</h1>
${body}
</main></body></html>
`;
}

// Sandbox pages may carry a one-time code: never cached, never sent on as a referrer.
const PRIVATE_HEADERS = { 'Cache-Control': 'no-store', 'Referrer-Policy': 'no-referrer' };

function sendPage(res, status, title, body) {
  const html = Buffer.from(page(title, body), 'utf8');
  res.writeHead(status, { 'Content-Type': 'text/html; charset=utf-8', 'Content-Length': html.length, ...PRIVATE_HEADERS });
  res.end(html);
}

module.exports = { sendPage, escapeHtml, PRIVATE_HEADERS };
