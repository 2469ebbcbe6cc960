'use strict';
const crypto = require('node:crypto');
const fs = require('node:fs');
const os = require('node:os');
const path = require('node:path');
const { execFile } = require('node:child_process');
const { promisify } = require('node:util');
const { renderPicture } = require('./png');
const { writeZip, STORED, DEFLATE, ZSTANDARD } = require('./zip-writer');

const run = promisify(execFile);
const DESIGN_PICTURE = { size: 128, stored: true };
// The files whose code decides what the archives hold: a change of any of them
// makes a new cache folder.
const GENERATOR_FILES = ['archive-builder.js', 'archive-plan.js', 'png.js', 'zip-writer.js', 'python-zip.py'];

function defaultCacheRoot() {
  const base = process.env.XDG_CACHE_HOME || (os.homedir() ? path.join(os.homedir(), '.cache') : os.tmpdir());
  return path.join(base, 'quillora-sandbox');
}

function cacheKey(archives) {
  const hash = crypto.createHash('sha256');
  for (const file of GENERATOR_FILES) hash.update(fs.readFileSync(path.join(__dirname, file)));
  hash.update(JSON.stringify(archives));
  return hash.digest('hex').slice(0, 16);
}

const designPicture = (id) => renderPicture(id, DESIGN_PICTURE);
const entryData = (entry) => (entry.text !== undefined ? Buffer.from(entry.text, 'utf8') : designPicture(entry.picture));

// Builds every archive of the plan once per plan and machine, into a folder of the
// cache root; answers that folder. Parallel starts each build into a folder of
// their own and the first to finish is kept.
async function buildArchives(archives, cacheRoot = defaultCacheRoot()) {
  const finalDir = path.join(cacheRoot, `archives-${cacheKey(archives)}`);
  if (fs.existsSync(path.join(finalDir, 'complete'))) return finalDir;
  fs.mkdirSync(cacheRoot, { recursive: true });
  const workDir = fs.mkdtempSync(path.join(cacheRoot, 'build-'));
  try {
    const outDir = path.join(workDir, 'out');
    for (const sub of ['zip', 'ozip']) fs.mkdirSync(path.join(outDir, sub), { recursive: true });
    const staging = path.join(workDir, 'staging');
    const byMethod = (m) => archives.filter((a) => a.method === m);
    for (const archive of [...byMethod('stored'), ...byMethod('deflate')]) {
      const files = archive.entries.map((e) => (e.name.endsWith('/') ? e : { name: e.name, data: entryData(e) }));
      fs.writeFileSync(path.join(outDir, archive.file), writeZip(files, { method: archive.method === 'stored' ? STORED : DEFLATE }));
    }
    await Promise.all([
      buildZstandard(byMethod('zstd'), outDir, path.join(staging, 'zstd')),
      buildDeflate64(byMethod('deflate64'), outDir, path.join(staging, 'deflate64')),
      buildWithPython([...byMethod('bzip2'), ...byMethod('lzma')], outDir, path.join(staging, 'python')),
    ]);
    fs.writeFileSync(path.join(outDir, 'complete'), '');
    try {
      fs.renameSync(outDir, finalDir);
    } catch (error) {
      if (!fs.existsSync(path.join(finalDir, 'complete'))) throw error;
    }
    return finalDir;
  } finally {
    fs.rmSync(workDir, { recursive: true, force: true });
  }
}

// Lays each entry out as a file under `dir` (the archive's own tree).
function stageEntries(archive, dir) {
  return archive.entries.filter((e) => !e.name.endsWith('/')).map((entry) => {
    const file = path.join(dir, entry.name);
    fs.mkdirSync(path.dirname(file), { recursive: true });
    fs.writeFileSync(file, entryData(entry));
    return { name: entry.name, path: file };
  });
}

// Zstandard frames come from the zstd program, all files in one run; the ZIP
// around them is written here (method 93).
async function buildZstandard(archives, outDir, staging) {
  const staged = archives.map((archive, i) => stageEntries(archive, path.join(staging, String(i))));
  const files = staged.flat().map((s) => s.path);
  if (files.length > 0) await run('zstd', ['-q', '-f', ...files], { maxBuffer: 1 << 20 });
  archives.forEach((archive, i) => {
    const byName = new Map(staged[i].map((s) => [s.name, s.path]));
    const files = archive.entries.map((e) => (e.name.endsWith('/') ? e : {
      name: e.name,
      data: fs.readFileSync(byName.get(e.name)),
      packed: fs.readFileSync(`${byName.get(e.name)}.zst`),
    }));
    fs.writeFileSync(path.join(outDir, archive.file), writeZip(files, { method: ZSTANDARD }));
  });
}

async function buildDeflate64(archives, outDir, staging) {
  for (const [i, archive] of archives.entries()) {
    const dir = path.join(staging, String(i));
    const staged = stageEntries(archive, dir);
    await run('7zz', ['a', '-tzip', '-mm=Deflate64', '-mcu=on', '-mtc=off', '-mx=1', '-mmt=1', '-bd', '-bso0',
      path.join(outDir, archive.file), ...staged.map((s) => s.name)], { cwd: dir });
  }
}

async function buildWithPython(archives, outDir, staging) {
  if (archives.length === 0) return;
  const jobs = archives.map((archive, i) => ({
    out: path.join(outDir, archive.file),
    method: archive.method,
    entries: stageEntries(archive, path.join(staging, String(i))),
  }));
  const child = execFile('python3', [path.join(__dirname, 'python-zip.py')]);
  const done = new Promise((resolve, reject) => {
    let errors = '';
    child.stderr.on('data', (d) => { errors += d; });
    child.on('error', reject);
    child.on('close', (code) => (code === 0 ? resolve() : reject(new Error(`python3 zip writer failed: ${errors.trim()}`))));
  });
  child.stdin.end(JSON.stringify(jobs));
  await done;
}

module.exports = { buildArchives, defaultCacheRoot, designPicture };
