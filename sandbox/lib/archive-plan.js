'use strict';
// Which archives the file host offers and what each holds. Methods go round in
// turn so that every method the app's extractor reads appears across orders.
const METHODS = ['stored', 'deflate', 'deflate64', 'bzip2', 'lzma', 'zstd'];

function pictureEntries(line, folder) {
  const entries = line.pictures.map((p, n) => ({ name: `${folder}${p.copy}份_${line.oid}_${n + 1}.png`, picture: p.id }));
  if (line.texts.length > 0) {
    const text = line.texts.map((t) => (t.key ? `${t.key}：${t.content}` : t.content)).join('\n') + '\n';
    entries.push({ name: `${folder}定制文字.txt`, text });
  }
  return entries;
}

function planArchives(shops) {
  const archives = [];
  for (const shop of shops) {
    const add = (file, entries) => archives.push({ file, method: shop.archiveMethod ?? METHODS[archives.length % METHODS.length], entries });
    for (const order of shop.orders) {
      if (order.c2btype !== 'vyn' && order.c2btype !== 'afterbuy') continue;
      const lines = shop.details.get(String(order.tid)).lines.filter((line) => line.pictures.length > 0);
      if (lines.length === 0) continue;
      add(`zip/${order.tid}.zip`, lines.flatMap((line) => pictureEntries(line, `${line.oid}/`)));
      if (order.c2btype === 'afterbuy') {
        for (const line of lines) add(`ozip/${order.tid}-${line.oid}.zip`, pictureEntries(line, ''));
      }
    }
  }
  // Stored archives also carry folder entries, as some packers write them.
  for (const archive of archives) {
    if (archive.method !== 'stored') continue;
    const folders = [...new Set(archive.entries.map((e) => e.name.split('/').slice(0, -1).join('/')).filter(Boolean))];
    archive.entries = [...folders.map((f) => ({ name: `${f}/` })), ...archive.entries];
  }
  return archives;
}

module.exports = { planArchives, METHODS };
