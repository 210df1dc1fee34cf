// Runs the official SignalR JavaScript client against the demo server's hub, over each transport:
// connect, invoke a method, receive its event, see a method's error, receive the simulated agents' status
// events, and be refused without a token.
//
//   node conformance.mjs <path of korvaneteam-demo-server>

import assert from 'node:assert/strict';
import { spawn } from 'node:child_process';
import { randomBytes } from 'node:crypto';

let signalR;
try {
  signalR = await import('@microsoft/signalr');
} catch (error) {
  console.error('The SignalR client is not installed in tests/demo/js (run scripts/setup-deps, which runs npm ci there).');
  console.error(String(error));
  process.exit(1);
}

const serverPath = process.argv[2];
if (!serverPath) {
  console.error('usage: node conformance.mjs <korvaneteam-demo-server>');
  process.exit(2);
}

const email = 'conformance@korvaneteam.example';
const password = randomBytes(12).toString('hex');
const server = spawn(serverPath, ['--port', '0', '--quiet', '--admin-email', email, '--admin-password', password,
  '--simulate-interval-ms', '50'],
  { stdio: ['ignore', 'pipe', 'inherit'] });

function withTimeout(promise, ms, what) {
  let timer;
  return Promise.race([
    promise.finally(() => clearTimeout(timer)),
    new Promise((_, reject) => { timer = setTimeout(() => reject(new Error(`timed out: ${what}`)), ms); }),
  ]);
}

const baseUrl = await withTimeout(new Promise((resolve, reject) => {
  let seen = '';
  server.stdout.on('data', (chunk) => {
    seen += chunk;
    const match = seen.match(/^KorvaneTeam demo server listening on (http:\/\/127\.0\.0\.1:\d+)$/m);
    if (match) resolve(match[1]);
  });
  server.on('exit', (code) => reject(new Error(`the demo server exited with ${code}`)));
}), 15000, 'demo server start');

async function signIn() {
  const response = await fetch(`${baseUrl}/api/auth/login`, {
    method: 'POST',
    headers: { 'Content-Type': 'application/json', 'X-KorvaneTeam-Client': 'admin-web (web)' },
    body: JSON.stringify({ email, password, totpCode: null }),
  });
  assert.equal(response.status, 200, 'sign-in');
  return (await response.json()).accessToken;
}

function connection(transport, tokenFactory) {
  const hub = new signalR.HubConnectionBuilder()
    .withUrl(`${baseUrl}/hubs/monitor`, { transport, accessTokenFactory: tokenFactory })
    .configureLogging(signalR.LogLevel.Warning)
    .build();
  // The simulated agents talk all the time; a connection without handlers would warn about each event.
  for (const event of ['VmStatusChanged', 'BreakChanged', 'VmTailscaleMismatch'])
    hub.on(event, () => {});
  return hub;
}

async function roundTrip(name, transport, token) {
  const hub = connection(transport, () => token);
  const event = new Promise((resolve) => hub.on('EchoReceived', (value) => resolve(value)));
  await withTimeout(hub.start(), 15000, `${name}: start`);
  assert.equal(hub.state, signalR.HubConnectionState.Connected);

  const sent = { text: `hello over ${name}`, n: 7 };
  const result = await withTimeout(hub.invoke('Echo', sent), 15000, `${name}: invoke`);
  assert.deepEqual(result, sent, `${name}: completion result`);
  assert.deepEqual(await withTimeout(event, 15000, `${name}: event`), sent, `${name}: event argument`);

  await assert.rejects(withTimeout(hub.invoke('JoinViewingSession', 'vs-none', 'token'), 15000, `${name}: join`),
    /unknown viewing session/, `${name}: method error`);

  await withTimeout(hub.stop(), 15000, `${name}: stop`);
  assert.equal(hub.state, signalR.HubConnectionState.Disconnected);
  console.log(`ok - ${name}: connect, invoke, event, error, stop`);
}

async function simulatedStatus(name, transport, token) {
  const hub = connection(transport, () => token);
  const status = new Promise((resolve) => hub.on('VmStatusChanged', (change) => resolve(change)));
  await withTimeout(hub.start(), 15000, `${name}: start`);
  const change = await withTimeout(status, 15000, `${name}: status event`);
  assert.equal(typeof change.id, 'string', `${name}: status event id`);
  assert.equal(typeof change.status, 'string', `${name}: status event status`);
  assert.ok('captureState' in change, `${name}: status event capture state`);
  await withTimeout(hub.stop(), 15000, `${name}: stop`);
  console.log(`ok - ${name}: simulated agent status arrives`);
}

async function refusedWithoutToken(name, transport) {
  const hub = connection(transport, () => '');
  await assert.rejects(withTimeout(hub.start(), 15000, `${name}: refused start`), /401|Unauthorized/i,
    `${name}: start without a token`);
  console.log(`ok - ${name}: refused without a token`);
}

let failed = false;
try {
  const token = await signIn();
  const transports = [
    ['WebSockets', signalR.HttpTransportType.WebSockets],
    ['LongPolling', signalR.HttpTransportType.LongPolling],
    ['ServerSentEvents', signalR.HttpTransportType.ServerSentEvents],
  ];
  for (const [name, transport] of transports) {
    await roundTrip(name, transport, token);
    await simulatedStatus(name, transport, token);
    await refusedWithoutToken(name, transport);
  }
} catch (error) {
  failed = true;
  console.error(`not ok - ${error.stack || error}`);
} finally {
  server.kill('SIGTERM');
}
process.exit(failed ? 1 : 0);
