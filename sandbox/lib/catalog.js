'use strict';
// Word lists of the sample shops. The odd buyer nicks carry the characters that
// archive names must drop (< > / \ | : * ? ").

const SHOPS = [
  { nick: '青柠手作旗舰店', seller_id: '2201000001', orderCount: 150, tidBase: 3981000000000000000n, seller_remarks: '|', seller_flag: 1 },
  { nick: '木棉工坊:小周', seller_id: '2201000002', orderCount: 12, tidBase: 3982000000000000000n, seller_remarks: '；', seller_flag: -1 },
  // Order numbers small enough to travel as JSON numbers, and no seller defaults.
  { nick: '星河定制', seller_id: '2201000003', orderCount: 6, tidBase: 2024052000000n, numericTids: true },
];

// A shop of nothing but packed template orders, added only when a run asks for it (benchmarks).
// Its archives use Deflate alone, so that any unzip reads them.
const BULK_SHOP = { nick: '极速定制工坊', seller_id: '2201000009', tidBase: 3989000000000000000n, every: 'packedVyn', archiveMethod: 'deflate' };

const PRODUCTS = [
  { num_iid: 680012345601, title: '定制情侣马克杯 刻字陶瓷杯 生日礼物', sku: [['颜色分类', ['白色', '黑色', '渐变蓝']], ['容量', ['350ml', '450ml']]], price: '59.00' },
  { num_iid: 680012345602, title: '手绘头像定制 Q版卡通照片转手绘 纪念礼物', sku: [['尺寸', ['A4', 'A3']]], price: '128.00' },
  { num_iid: 680012345603, title: '定制T恤 印照片文字 班服团建', sku: [['颜色', ['白色', '黑色']], ['尺码', ['S', 'M', 'L', 'XL']]], price: 45.9 },
  { num_iid: 680012345604, title: '木质相框定制 照片冲印带框 摆台', sku: [['规格', ['6寸', '7寸', '10寸']]], price: '39.90' },
  { num_iid: 680012345605, title: '刻字钥匙扣 不锈钢 情侣礼物', sku: [], price: '19.90' },
  { num_iid: 680012345606, title: '定制手机壳 照片diy 全包防摔', sku: [['适用型号', ['iPhone 15', '华为 Mate 60', '小米 14']]], price: '29.00' },
  { num_iid: 680012345607, title: '姓名贴定制 防水 幼儿园入园', sku: [['数量', ['100贴', '200贴']]], price: 25 },
  { num_iid: 680012345608, title: '创意抱枕定制 双面印照片 靠垫', sku: [['尺寸', ['40x40cm', '45x45cm']]], price: '69.00' },
];

const BUYER_NICKS = [
  '小王', 'a/b', 'tb8823_66', '星星<2024>', '李*雷', 'Lucy?', '阿杰|工作室', '"引号"先生', 'sun\\moon',
  '快乐的小鱼', '陈皮皮', 'momo酱', '大橙子', 'tb_5512', '夏天的风', '王小二', 'Coco', '山有木兮',
];
const SURNAMES = ['王', '李', '张', '刘', '陈', '杨', '赵', '黄', '周', '吴'];
const GIVEN_NAMES = ['小明', '丽丽', '建国', '思思', '浩然', '雨桐', '子轩', '欣怡'];
const CITIES = [
  ['浙江省', '杭州市', '西湖区', '文三路'], ['广东省', '深圳市', '南山区', '科技园路'],
  ['江苏省', '苏州市', '姑苏区', '平江路'], ['北京', '北京市', '朝阳区', '建国路'],
  ['四川省', '成都市', '武侯区', '人民南路'],
];
const BUYER_MESSAGES = ['', '', '', '请尽快发货', '名字别刻错哦', '生日礼物，麻烦包装好看一点', '周五前能到吗？'];
const SELLER_MEMOS = ['已确认设计稿', '加急', '客户要求改字体', '已联系买家核对名字', '送小礼品'];
const TEXT_ENTRIES = [
  { id: 'name', key: '名字', content: ['Tom', '小明', 'Lily & 王', '张三丰'] },
  { id: 'date', key: '日期', content: ['2024.05.20', '2023.12.25', '1314'] },
  { id: 'wish', content: ['祝福语：生日快乐', '寄语：平安喜乐', '永远爱你'] },
];
const TEMPLATES = ['模板A-简约', '模板B-卡通', '模板C-复古'];

module.exports = { SHOPS, BULK_SHOP, PRODUCTS, BUYER_NICKS, SURNAMES, GIVEN_NAMES, CITIES, BUYER_MESSAGES, SELLER_MEMOS, TEXT_ENTRIES, TEMPLATES };
