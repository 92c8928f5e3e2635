// Helpers for tests that run the built program as a user would.
import { spawn, spawnSync } from 'node:child_process';
import { mkdtempSync, rmSync, existsSync, readFileSync, readdirSync, realpathSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import http from 'node:http';

export const program = process.env.MIREVO_PROGRAM;

// A fresh home with its own data folder; removed by cleanup().
export function freshHome() {
  const home = mkdtempSync(join(tmpdir(), 'mirevo-prog-'));
  return {
    home,
    dataFolder: join(home, 'xdg', 'Mirevo'),
    env(extra = {}) {
      const env = { ...process.env, HOME: home, XDG_DATA_HOME: join(home, 'xdg'), XDG_CONFIG_HOME: join(home, 'config'),
        XDG_CACHE_HOME: join(home, 'cache') };
      delete env.VX_TRACE;
      Object.assign(env, extra);
      for (const [k, v] of Object.entries(extra)) if (v === undefined) delete env[k];
      return env;
    },
    // An engine process that outlives the program may still be writing its caches here for
    // a moment; a folder left in /tmp is not what the test checks, so it only warns.
    cleanup() {
      try { rmSync(home, { recursive: true, force: true, maxRetries: 10, retryDelay: 200 }); }
      catch (e) { console.warn(`could not remove ${home}: ${e.message}`); }
    },
  };
}

// Runs the program to its end and returns { status, stdout, stderr }.
export function run(args, env, timeout = 120000) {
  const r = spawnSync(program, args, { env, encoding: 'utf8', timeout });
  return { status: r.status, signal: r.signal, stdout: r.stdout, stderr: r.stderr, error: r.error };
}

// Runs the program to its end without blocking this process (so a server of the test keeps
// answering); resolves to { status, stdout, stderr }.
export function runAsync(args, env, timeout = 120000) {
  return new Promise((resolve) => {
    const child = spawn(program, args, { env, stdio: ['ignore', 'pipe', 'pipe'] });
    let stdout = '', stderr = '';
    child.stdout.on('data', (d) => { stdout += d; });
    child.stderr.on('data', (d) => { stderr += d; });
    const timer = setTimeout(() => child.kill('SIGKILL'), timeout);
    child.on('exit', (status, signal) => { clearTimeout(timer); resolve({ status, signal, stdout, stderr }); });
  });
}

// Starts the program under its own private X server; returns the child process.
const withXvfb = process.env.MIREVO_WITH_XVFB || new URL('../../tools/with-xvfb', import.meta.url).pathname;
export function startUnderXvfb(args, env) {
  return spawn(withXvfb, [program, ...args], { env, stdio: ['ignore', 'pipe', 'pipe'] });
}

export async function waitFor(predicate, timeoutMs = 30000, stepMs = 100) {
  const end = Date.now() + timeoutMs;
  while (Date.now() < end) {
    const v = await predicate();
    if (v) return v;
    await new Promise((r) => setTimeout(r, stepMs));
  }
  return predicate();
}

export function readText(path) {
  return existsSync(path) ? readFileSync(path, 'utf8') : '';
}

// A local HTTP server on 127.0.0.1 serving `pages` (path -> html); records request paths.
export async function startServer(pages) {
  const requests = [];
  const server = http.createServer((req, res) => {
    requests.push(req.url);
    const body = pages[req.url.split('?')[0]];
    if (body === undefined) { res.writeHead(404, { 'content-type': 'text/plain' }); res.end('Not found'); return; }
    res.writeHead(200, { 'content-type': 'text/html; charset=utf-8' });
    res.end(body);
  });
  await new Promise((r) => server.listen(0, '127.0.0.1', r));
  const { port } = server.address();
  return {
    url: (p) => `http://127.0.0.1:${port}${p}`,
    requests,
    close: () => new Promise((r) => server.close(r)),
  };
}

// Stops a process started with startUnderXvfb (and the X server started for it).
export async function stop(child) {
  if (child.exitCode !== null) return;
  const pid = programPid(child);
  // The engine's processes are the program's children; taken now, before the program ends
  // and they are handed to init.
  const family = pid ? descendants(pid) : [];
  const done = new Promise((r) => child.once('exit', r));
  spawnSync('pkill', ['-TERM', '-P', String(child.pid)]);
  child.kill('SIGTERM');
  await Promise.race([done, new Promise((r) => setTimeout(r, 5000))]);
  // The program itself and the engine processes it leaves behind must be gone before the
  // test removes its folders (they write caches there until they end).
  if (pid) await waitFor(() => !existsSync(`/proc/${pid}`), 5000);
  const alive = () => family.filter((p) => existsSync(`/proc/${p}`));
  if (!(await waitFor(() => alive().length === 0, 5000))) {
    for (const p of alive()) { try { process.kill(p, 'SIGKILL'); } catch { /* already gone */ } }
    await waitFor(() => alive().length === 0, 2000);
  }
}

// Every process below `pid`, from /proc.
function descendants(pid) {
  const parent = new Map();
  for (const name of readdirSync('/proc')) {
    if (!/^\d+$/.test(name)) continue;
    try {
      const stat = readFileSync(`/proc/${name}/stat`, 'utf8');
      parent.set(Number(name), Number(stat.slice(stat.lastIndexOf(')') + 2).split(' ')[1]));
    } catch { /* ended meanwhile */ }
  }
  const out = [];
  const walk = (p) => { for (const [c, pp] of parent) if (pp === p) { out.push(c); walk(c); } };
  walk(pid);
  return out;
}

// The PID of the program started under its private X server (its child). Chosen by what the
// process runs, not by its command line: between fork and exec the wrapper's other child (the
// X server) still carries the wrapper's command line, which names the program.
export function programPid(child) {
  const r = spawnSync('pgrep', ['-P', String(child.pid)], { encoding: 'utf8' });
  for (const line of (r.stdout || '').trim().split('\n')) {
    const pid = parseInt(line, 10);
    if (!Number.isFinite(pid)) continue;
    try {
      if (realpathSync(`/proc/${pid}/exe`) === realProgram()) return pid;
    } catch { /* ended meanwhile, or not ours to read */ }
  }
  return 0;
}

let realProgramPath;
function realProgram() {
  if (realProgramPath === undefined) realProgramPath = realpathSync(program);
  return realProgramPath;
}
