// An independent peer for the dev server's real-time endpoint: the protocol's own JavaScript
// client (npm "centrifuge") over "ws". It subscribes to the given channels and prints what it
// receives, one line each, so a test can compare it with what our own client received.
//
//   node peer.js <ws-url> <token> <channel,channel,...> <publications to wait for>
//
// Lines: "SUBSCRIBED <channel>", "READY" once every channel is subscribed,
// "PUB <channel> <data as JSON>", "ERROR <text>". Exits 0 after the expected number of
// publications, 2 when they do not come within 20 s.
'use strict';

const { Centrifuge } = require('centrifuge');
const WebSocket = require('ws');

const [url, token, channelList, expectText] = process.argv.slice(2);
if (!url || !token || !channelList) {
  console.log('ERROR usage: peer.js <ws-url> <token> <channels> <count>');
  process.exit(64);
}
const channels = channelList.split(',').filter(Boolean);
const expected = Number(expectText || 0);
let received = 0;
let subscribed = 0;

const client = new Centrifuge(url, { websocket: WebSocket, token, name: 'peer-check' });
client.on('error', (ctx) => console.log('ERROR ' + JSON.stringify(ctx.error)));

// Subscriptions made before connecting go out right after the connect reply, in one batched
// frame: the server must answer each command of it.
for (const channel of channels) {
  const sub = client.newSubscription(channel);
  sub.on('subscribed', () => {
    console.log('SUBSCRIBED ' + channel);
    if (++subscribed === channels.length) console.log('READY');
  });
  sub.on('error', (ctx) => console.log('ERROR ' + channel + ' ' + JSON.stringify(ctx.error)));
  sub.on('publication', (ctx) => {
    console.log('PUB ' + channel + ' ' + JSON.stringify(ctx.data));
    if (expected > 0 && ++received >= expected) {
      client.disconnect();
      process.exit(0);
    }
  });
  sub.subscribe();
}
client.connect();

setTimeout(() => {
  console.log('ERROR timeout after ' + received + ' publications');
  process.exit(2);
}, 20000);
