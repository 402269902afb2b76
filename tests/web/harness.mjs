// What every browser test shares: the site served by scripts/serve-web.py as a user serves
// it, Debian's Chromium started headless through puppeteer-core, and a page that fails its
// test if it asks anything of another origin or breaks its own security policy.
import { spawn } from 'node:child_process';
import { cpSync, existsSync, mkdirSync, mkdtempSync, rmSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import path from 'node:path';
import { fileURLToPath } from 'node:url';
import { createInterface } from 'node:readline';
import puppeteer from 'puppeteer-core';

const here = path.dirname(fileURLToPath(import.meta.url));
export const root = path.resolve(here, '../..');
export const builtSite = path.join(root, 'build-web', 'site');
export const chromium = process.env.ORVELO_CHROMIUM || '/usr/bin/chromium';

// The built site when there is one (the real core); else the page's files with the stand-in
// core in its place, for the tests of the page's own part.
export function hasRealCore() {
  return !process.env.ORVELO_WEB_STAND_IN && existsSync(path.join(builtSite, 'orvelo_core.js'));
}

let standInSite = null;
export function standInSiteDir() {
  if (standInSite) return standInSite;
  standInSite = mkdtempSync(path.join(tmpdir(), 'orvelo-web-'));
  cpSync(path.join(root, 'web'), standInSite, { recursive: true });
  cpSync(path.join(here, 'stand-in-core.js'), path.join(standInSite, 'orvelo_core.js'));
  process.on('exit', () => rmSync(standInSite, { recursive: true, force: true }));
  return standInSite;
}

// Starts the project's server on a free port; resolves to { url, stop }.
export function serve(site, { plain = false } = {}) {
  const args = [path.join(root, 'scripts', 'serve-web.py'), '--port', '0', '--root', site];
  if (plain) args.push('--plain');
  const server = spawn('python3', args, { stdio: ['ignore', 'pipe', 'inherit'] });
  return new Promise((resolve, reject) => {
    server.on('error', reject);
    server.on('exit', (code) => reject(new Error(`serve-web.py stopped (${code})`)));
    createInterface({ input: server.stdout }).once('line', (url) => resolve({
      url,
      stop: () => new Promise((done) => {
        if (server.exitCode !== null || server.signalCode !== null) return done();
        server.removeAllListeners('exit');
        server.once('exit', done);
        server.kill();
      }),
    }));
  });
}

export async function launch({ language = 'en' } = {}) {
  return puppeteer.launch({
    executablePath: chromium,
    headless: true,
    // As root (CI) Chromium runs only without its sandbox.
    args: ['--no-sandbox', `--lang=${language === 'zh' ? 'zh-CN' : 'en-US'}`, '--no-first-run', `--accept-lang=${language === 'zh' ? 'zh-CN,zh' : 'en-US,en'}`,
      '--disable-background-networking', '--disable-component-update', '--disable-sync'],
    env: { ...process.env, LANGUAGE: language === 'zh' ? 'zh_CN' : 'en_US' },
  });
}

// Opens the page. `before` are scripts run in the page before its own (stand-in devices,
// missing browser features); the returned page records requests to other origins and policy
// violations, which check() turns into a failure.
export async function open(browser, url, { dpr = 1, before = [], width = 900, height = 560 } = {}) {
  const page = await browser.newPage();
  await page.setViewport({ width, height, deviceScaleFactor: dpr });
  const origin = new URL(url).origin;
  const foreign = [];
  const errors = [];
  page.on('request', (request) => {
    const u = request.url();
    if (!u.startsWith(origin) && !u.startsWith('data:') && !u.startsWith('blob:')) foreign.push(u);
  });
  page.on('pageerror', (error) => errors.push(String(error)));
  page.on('console', (message) => {
    if (message.type() === 'error') errors.push(message.text());
  });
  await page.evaluateOnNewDocument(() => {
    globalThis.policyViolations = [];
    document.addEventListener('securitypolicyviolation', (e) =>
      globalThis.policyViolations.push(`${e.violatedDirective} ${e.blockedURI}`));
  });
  for (const script of before) await page.evaluateOnNewDocument(script);
  page.check = async () => {
    const violations = await page.evaluate(() => globalThis.policyViolations).catch(() => []);
    return { foreign, errors, violations };
  };
  await page.goto(url, { waitUntil: 'load' });
  return page;
}

export async function whenRunning(page) {
  await page.waitForFunction(() =>
    !document.getElementById('window').hidden || !document.getElementById('cannot-run').hidden);
}

// Nothing asked of another origin, nothing the policy had to stop, no script error.
export async function assertClean(assert, page, { allowErrors = [] } = {}) {
  const { foreign, errors, violations } = await page.check();
  assert.deepEqual(foreign, [], 'requests to another origin');
  assert.deepEqual(violations, [], 'policy violations');
  assert.deepEqual(errors.filter((e) => !allowErrors.some((a) => e.includes(a))), [], 'page errors');
}

export function screenshotDir() {
  const dir = path.join(root, 'build-web', 'screenshots');
  mkdirSync(dir, { recursive: true });
  return dir;
}

export function writeNote(file, text) {
  writeFileSync(file, text);
}
