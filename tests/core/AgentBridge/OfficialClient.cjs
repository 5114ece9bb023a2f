// The official MCP client against this program's tool endpoint. Arguments: the folder that
// holds node_modules, the endpoint address, and "bearer" to send the token in a header.
// Prints one JSON line per step; waits for a line on standard input before its last call.
const { createRequire } = require('node:module');
const path = require('node:path');
const readline = require('node:readline');

const [folder, address, mode] = process.argv.slice(2);
const sdk = createRequire(path.join(folder, 'package.json'));
const { Client } = sdk('@modelcontextprotocol/sdk/client/index.js');
const { StreamableHTTPClientTransport } = sdk('@modelcontextprotocol/sdk/client/streamableHttp.js');

const print = (step, value) => console.log(JSON.stringify({ step, ...value }));
const textOf = (result) => (result.content || []).map((part) => part.text || '').join('');

function connection() {
  let url = new URL(address);
  const headers = {};
  if (mode === 'bearer') {
    const token = url.pathname.split('/').filter(Boolean)[1];
    headers.Authorization = `Bearer ${token}`;
    url = new URL('/mcp', url);
  }
  return new StreamableHTTPClientTransport(url, { requestInit: { headers } });
}

async function main() {
  const client = new Client({ name: 'official-client-test', version: '1.0.0' });
  await client.connect(connection());
  const { tools } = await client.listTools();
  print('tools', { names: tools.map((tool) => tool.name) });
  for (const [name, args] of [
    ['read_goal', {}],
    ['attach_to_card', { title: 'Screenshot', detail: 'The page renders.' }],
    ['ask_person', { question: 'Which colour?', choices: ['Blue', 'Green'] }],
  ]) {
    const result = await client.callTool({ name, arguments: args });
    print(name, { text: textOf(result), isError: Boolean(result.isError) });
  }
  const lines = readline.createInterface({ input: process.stdin });
  await new Promise((resolve) => lines.once('line', resolve));
  lines.close();
  try {
    const result = await client.callTool({ name: 'read_goal', arguments: {} });
    print('after', { text: textOf(result), isError: Boolean(result.isError) });
  } catch (error) {
    print('after', { failed: String(error.message || error) });
  }
  process.exit(0);
}

main().catch((error) => {
  print('failed', { failed: String(error && error.stack ? error.stack : error) });
  process.exit(1);
});
