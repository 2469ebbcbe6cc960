'use strict';
const { sendPage } = require('./html-page');

// The other addresses of the settings: shop platforms without a sign-in of
// their own in the sandbox, and the help page on virtual numbers.
function infoRoutes({ settings }) {
  const at = (key, title, text) => ({
    method: 'GET', origin: key, path: new URL(settings[key]).pathname,
    handle: (req, res) => sendPage(res, 200, title, `<p>${text}</p>`),
  });
  return [
    at('DOUYIN_HOME_URL', '抖音店（沙箱）', '沙箱不提供抖音店的登录，只有淘天店可以授权。'),
    at('JD_LOGIN_URL', '京东店（沙箱）', '沙箱不提供京东店的登录，只有淘天店可以授权。'),
    at('VIRTUAL_NUMBER_HELP_URL', '了解虚拟号', '买家使用了虚拟号时，手机号带有分机号（“-”之后的部分）。该号码在消费者签收后若干天失效，请在失效前联系买家。'),
  ];
}

module.exports = { infoRoutes };
