// A small reader and runner of the page template language, for checking the site's
// templates and rendering them with sample data in previews. It follows the language's
// syntax; escaping is plain HTML escaping (enough for previews, not a security boundary).

export class TemplateError extends Error {
  constructor(file, line, message) {
    super(`${file}:${line}: ${message}`);
    this.file = file;
    this.line = line;
  }
}

// --- lexing: text and actions ---------------------------------------------------------

function lineAt(src, index) {
  let line = 1;
  for (let i = 0; i < index; i++) if (src.charCodeAt(i) === 10) line++;
  return line;
}

// Splits a file into text pieces and actions, applying the {{- / -}} trims.
export function split(src, file) {
  const parts = [];
  let i = 0;
  while (i < src.length) {
    const open = src.indexOf('{{', i);
    if (open === -1) {
      parts.push({ kind: 'text', text: src.slice(i), line: lineAt(src, i) });
      break;
    }
    let text = src.slice(i, open);
    let start = open + 2;
    const trimLeft = src.startsWith('- ', start) || src.startsWith('-\n', start) || src.startsWith('-\t', start);
    if (trimLeft) {
      text = text.replace(/\s+$/, '');
      start += 1;
    }
    if (text) parts.push({ kind: 'text', text, line: lineAt(src, i) });
    // Find the closing }} outside string literals and comments.
    let j = start;
    let body = null;
    while (j < src.length) {
      while (j < src.length && /\s/.test(src[j])) j++;
      if (src.startsWith('/*', j)) {
        const end = src.indexOf('*/', j + 2);
        if (end === -1) throw new TemplateError(file, lineAt(src, open), 'unclosed comment');
        j = end + 2;
        continue;
      }
      const c = src[j];
      if (c === '"' || c === '`' || c === "'") {
        j++;
        while (j < src.length && src[j] !== c) j += src[j] === '\\' && c !== '`' ? 2 : 1;
        j++;
        continue;
      }
      if (src.startsWith('}}', j)) {
        body = src.slice(start, j);
        break;
      }
      j++;
    }
    if (body === null) throw new TemplateError(file, lineAt(src, open), 'unclosed action');
    let trimRight = false;
    if (/\s-$/.test(body)) {
      trimRight = true;
      body = body.slice(0, -1);
    }
    parts.push({ kind: 'action', body: body.trim(), line: lineAt(src, open) });
    i = j + 2;
    if (trimRight) while (i < src.length && /\s/.test(src[i])) i++;
  }
  return parts;
}

// --- tokens of one action ----------------------------------------------------------------

const KEYWORDS = new Set(['if', 'else', 'end', 'range', 'with', 'define', 'template', 'block', 'break', 'continue']);

function tokenize(body, file, line) {
  const tokens = [];
  let i = 0;
  const fail = (m) => { throw new TemplateError(file, line, m); };
  while (i < body.length) {
    const c = body[i];
    if (/\s/.test(c)) { i++; continue; }
    if (body.startsWith('/*', i)) {
      const end = body.indexOf('*/', i);
      tokens.push({ t: 'comment' });
      i = end + 2;
      continue;
    }
    if (c === '"') {
      let j = i + 1;
      let value = '';
      while (j < body.length && body[j] !== '"') {
        if (body[j] === '\\') {
          const n = body[j + 1];
          value += { n: '\n', t: '\t', r: '\r', '"': '"', '\\': '\\' }[n] ?? n;
          j += 2;
        } else value += body[j++];
      }
      if (j >= body.length) fail('unterminated string');
      tokens.push({ t: 'string', value });
      i = j + 1;
      continue;
    }
    if (c === '`') {
      const j = body.indexOf('`', i + 1);
      if (j === -1) fail('unterminated raw string');
      tokens.push({ t: 'string', value: body.slice(i + 1, j) });
      i = j + 1;
      continue;
    }
    if (body.startsWith(':=', i)) { tokens.push({ t: ':=' }); i += 2; continue; }
    if ('()|=,'.includes(c)) { tokens.push({ t: c }); i++; continue; }
    const num = body.slice(i).match(/^-?\d+(\.\d+)?/);
    if (num && (c !== '-' || /\d/.test(body[i + 1]))) {
      tokens.push({ t: 'number', value: Number(num[0]), isInt: !num[1] });
      i += num[0].length;
      continue;
    }
    const field = body.slice(i).match(/^(\$[A-Za-z0-9_]*)?((\.[A-Za-z_][A-Za-z0-9_]*)+|\.)?/);
    if (field && field[0]) {
      const [all, variable, chain] = field;
      const names = chain && chain !== '.' ? chain.slice(1).split('.') : [];
      if (variable) tokens.push({ t: 'var', name: variable, chain: names });
      else tokens.push({ t: names.length ? 'field' : 'dot', chain: names });
      i += all.length;
      continue;
    }
    const ident = body.slice(i).match(/^[A-Za-z_][A-Za-z0-9_]*/);
    if (ident) {
      const w = ident[0];
      if (w === 'true' || w === 'false') tokens.push({ t: 'bool', value: w === 'true' });
      else if (w === 'nil') tokens.push({ t: 'nil' });
      else tokens.push({ t: KEYWORDS.has(w) ? 'kw' : 'ident', value: w });
      i += w.length;
      continue;
    }
    fail(`unexpected character ${JSON.stringify(c)}`);
  }
  return tokens;
}

// --- pipelines ---------------------------------------------------------------------------

function parsePipeline(tokens, pos, file, line, stopAtParen = false) {
  const fail = (m) => { throw new TemplateError(file, line, m); };
  const pipe = { decl: [], assign: false, cmds: [], line };
  // Variable declarations: $x := / $i, $e := / $x =
  const save = pos;
  const vars = [];
  while (tokens[pos] && tokens[pos].t === 'var' && tokens[pos].chain.length === 0) {
    vars.push(tokens[pos].name);
    pos++;
    if (tokens[pos] && tokens[pos].t === ',') { pos++; continue; }
    break;
  }
  if (vars.length && tokens[pos] && (tokens[pos].t === ':=' || tokens[pos].t === '=')) {
    pipe.decl = vars;
    pipe.assign = tokens[pos].t === '=';
    pos++;
  } else {
    pos = save;
  }
  let cmd = [];
  while (pos < tokens.length) {
    const tok = tokens[pos];
    if (tok.t === ')') {
      if (!stopAtParen) fail('unexpected )');
      break;
    }
    if (tok.t === '|') {
      if (!cmd.length) fail('missing command before |');
      pipe.cmds.push(cmd);
      cmd = [];
      pos++;
      continue;
    }
    if (tok.t === '(') {
      const [inner, next] = parsePipeline(tokens, pos + 1, file, line, true);
      if (!tokens[next] || tokens[next].t !== ')') fail('missing )');
      pos = next + 1;
      let chain = [];
      if (tokens[pos] && tokens[pos].t === 'field') { chain = tokens[pos].chain; pos++; }
      cmd.push({ kind: 'pipe', pipe: inner, chain });
      continue;
    }
    if (tok.t === 'kw') fail(`unexpected keyword ${tok.value}`);
    if (tok.t === ',' || tok.t === ':=' || tok.t === '=') fail(`unexpected ${tok.t}`);
    cmd.push(argOf(tok));
    pos++;
  }
  if (cmd.length) pipe.cmds.push(cmd);
  if (!pipe.cmds.length) fail('missing value');
  return [pipe, pos];
}

function argOf(tok) {
  switch (tok.t) {
    case 'field': return { kind: 'field', chain: tok.chain };
    case 'dot': return { kind: 'dot' };
    case 'var': return { kind: 'var', name: tok.name, chain: tok.chain };
    case 'string': return { kind: 'const', value: tok.value, type: 'text' };
    case 'number': return { kind: 'const', value: tok.value, type: tok.isInt ? 'int' : 'float' };
    case 'bool': return { kind: 'const', value: tok.value, type: 'bool' };
    case 'nil': return { kind: 'const', value: null, type: 'nil' };
    case 'ident': return { kind: 'func', name: tok.value };
    default: throw new Error(`bad token ${tok.t}`);
  }
}

// --- tree --------------------------------------------------------------------------------

// Parses one file into { name, nodes, defines: Map(name -> {nodes, file, line}) }.
export function parseFile(src, file) {
  const parts = split(src, file);
  const defines = new Map();
  const root = { nodes: [] };
  const stack = [{ kind: 'root', node: root, into: root.nodes, line: 1 }];
  const top = () => stack[stack.length - 1];

  for (const part of parts) {
    if (part.kind === 'text') {
      top().into.push({ kind: 'text', text: part.text, line: part.line });
      continue;
    }
    const { line } = part;
    const fail = (m) => { throw new TemplateError(file, line, m); };
    const tokens = tokenize(part.body, file, line);
    if (!tokens.length) fail('empty action');
    if (tokens[0].t === 'comment') {
      if (tokens.length > 1) fail('text after comment');
      continue;
    }
    const head = tokens[0];
    if (head.t === 'kw') {
      switch (head.value) {
        case 'if': case 'with': case 'range': {
          const [pipe, end] = parsePipeline(tokens, 1, file, line);
          if (end !== tokens.length) fail(`unexpected text in ${head.value}`);
          const node = { kind: head.value, pipe, body: [], else: null, line };
          top().into.push(node);
          stack.push({ kind: head.value, node, into: node.body, line, chainDepth: 0 });
          break;
        }
        case 'else': {
          const frame = top();
          if (!['if', 'with', 'range'].includes(frame.kind)) fail('{{else}} outside if/range/with');
          if (frame.node.else) fail('second {{else}}');
          if (tokens[1] && tokens[1].t === 'kw' && (tokens[1].value === 'if' || tokens[1].value === 'with')) {
            if (frame.kind !== tokens[1].value) fail(`else ${tokens[1].value} inside ${frame.kind}`);
            const [pipe, end] = parsePipeline(tokens, 2, file, line);
            if (end !== tokens.length) fail('unexpected text in else if');
            const inner = { kind: frame.kind, pipe, body: [], else: null, line, chained: true };
            frame.node.else = [inner];
            stack.pop();
            stack.push({ kind: frame.kind, node: inner, into: inner.body, line, chained: (frame.chained || 0) + 1 });
          } else {
            if (tokens.length > 1) fail('unexpected text after else');
            frame.node.else = [];
            frame.into = frame.node.else;
          }
          break;
        }
        case 'end': {
          if (tokens.length > 1) fail('unexpected text after end');
          const frame = stack.pop();
          if (frame.kind === 'root') fail('{{end}} without an opening action');
          if (frame.kind === 'define') defines.set(frame.name, { nodes: frame.node.body, file, line: frame.line });
          if (frame.kind === 'block') defines.set(frame.name, { nodes: frame.node.body, file, line: frame.line, block: true });
          break;
        }
        case 'define': case 'block': {
          if (!tokens[1] || tokens[1].t !== 'string') fail(`${head.value} needs a quoted name`);
          const name = tokens[1].value;
          if (head.value === 'define') {
            if (tokens.length > 2) fail('unexpected text in define');
            if (stack.length > 1) fail('define inside another action');
            if (defines.has(name)) fail(`template ${name} defined twice in this file`);
            const node = { kind: 'define', body: [] };
            stack.push({ kind: 'define', node, into: node.body, line, name });
          } else {
            const [pipe, end] = parsePipeline(tokens, 2, file, line);
            if (end !== tokens.length) fail('unexpected text in block');
            const node = { kind: 'block', name, pipe, body: [], line };
            top().into.push({ kind: 'template', name, pipe, line });
            stack.push({ kind: 'block', node, into: node.body, line, name });
          }
          break;
        }
        case 'template': {
          if (!tokens[1] || tokens[1].t !== 'string') fail('template needs a quoted name');
          let pipe = null;
          if (tokens.length > 2) {
            const [p, end] = parsePipeline(tokens, 2, file, line);
            if (end !== tokens.length) fail('unexpected text in template');
            pipe = p;
          }
          top().into.push({ kind: 'template', name: tokens[1].value, pipe, line });
          break;
        }
        case 'break': case 'continue': {
          if (!stack.some((f) => f.kind === 'range')) fail(`{{${head.value}}} outside range`);
          top().into.push({ kind: head.value, line });
          break;
        }
        default: fail(`unexpected ${head.value}`);
      }
      continue;
    }
    const [pipe, end] = parsePipeline(tokens, 0, file, line);
    if (end !== tokens.length) fail('unexpected text');
    top().into.push({ kind: 'action', pipe, line });
  }
  if (stack.length > 1) {
    const open = top();
    throw new TemplateError(file, open.line, `{{${open.kind}}} is never closed with {{end}}`);
  }
  return { file, nodes: root.nodes, defines };
}

// A set: the main file's nodes plus every file's named templates (later files win).
export function parseSet(files) {
  const set = { main: null, templates: new Map(), files: [] };
  for (const { name, src, file } of files) {
    const parsed = parseFile(src, file);
    set.files.push(parsed);
    set.templates.set(name, { nodes: parsed.nodes, file, line: 1 });
    for (const [n, d] of parsed.defines) set.templates.set(n, d);
    if (!set.main) set.main = name;
  }
  return set;
}

// --- running -----------------------------------------------------------------------------

const truth = (v) => !(v === undefined || v === null || v === false || v === 0 || v === '' ||
  (Array.isArray(v) && v.length === 0) || (typeof v === 'object' && !Array.isArray(v) && Object.keys(v).length === 0 && !(v instanceof Number)));

export function formatNumber(x) {
  const fixed = Number(x).toFixed(2);
  if (Number(x) < 1000) return fixed;
  const [int, dec] = fixed.split('.');
  return `${int.replace(/\B(?=(\d{3})+(?!\d))/g, ',')}.${dec}`;
}

const THAI_MONTHS = ['มกราคม', 'กุมภาพันธ์', 'มีนาคม', 'เมษายน', 'พฤษภาคม', 'มิถุนายน', 'กรกฎาคม', 'สิงหาคม', 'กันยายน', 'ตุลาคม', 'พฤศจิกายน', 'ธันวาคม'];

const FUNCS = {
  and: (...a) => { for (const v of a) if (!truth(v)) return v; return a[a.length - 1]; },
  or: (...a) => { for (const v of a) if (truth(v)) return v; return a[a.length - 1]; },
  not: (a) => !truth(a),
  len: (a) => (a == null ? 0 : typeof a === 'string' ? Buffer.byteLength(a) : Array.isArray(a) ? a.length : Object.keys(a).length),
  index: (x, ...ks) => ks.reduce((v, k) => (v == null ? undefined : v[k]), x),
  eq: (a, ...b) => b.some((v) => v === a),
  ne: (a, b) => a !== b,
  lt: (a, b) => a < b,
  le: (a, b) => a <= b,
  gt: (a, b) => a > b,
  ge: (a, b) => a >= b,
  print: (...a) => a.map((v) => (v == null ? '' : String(v))).join(''),
  printf: (f, ...a) => { let i = 0; return f.replace(/%(\.\d+)?[sdvf%]/g, (m, p) => (m === '%%' ? '%' : p ? Number(a[i++]).toFixed(Number(p.slice(1))) : String(a[i++]))); },
  add: (a, b) => a + b,
  formatNumber,
  thaiDate: (t) => {
    const m = /^(\d{4})-(\d{2})-(\d{2})(?:[ T](\d{2}):(\d{2})(?::(\d{2}))?)?$/.exec(t ?? '');
    if (!m || m[2] < 1 || m[2] > 12) return t;
    const date = `${Number(m[3])} ${THAI_MONTHS[m[2] - 1]} ${Number(m[1]) + 543}`;
    return m[4] ? `${date} ${m[4]}:${m[5]}${m[6] ? `:${m[6]}` : ''} น.` : date;
  },
  thaiTime: (t) => (/^\d{2}:\d{2}(:\d{2})?$/.test(t ?? '') ? `${t} น.` : t),
  // Previews have no picture files: pictures show as stored, without size or variants.
  picture: () => ({ Width: 0, Height: 0, Variants: [] }),
  video_picture: () => ({ Width: 0, Height: 0, Variants: [], Src: '/images/page4.jpg' }),
  asset: (address) => address,
};
export const FUNCTION_NAMES = new Set(Object.keys(FUNCS));

const escapeHtml = (s) => String(s).replace(/[&<>"'\0]/g, (c) => ({ '&': '&amp;', '<': '&lt;', '>': '&gt;', '"': '&#34;', "'": '&#39;', '\0': '\uFFFD' })[c]);

class Break {}
class Continue {}

export function render(set, data) {
  let out = '';
  const run = (nodes, dot, scope) => {
    for (const node of nodes) {
      switch (node.kind) {
        case 'text': out += node.text; break;
        case 'action': {
          const v = pipeline(node.pipe, dot, scope);
          // Whole values go only into <script type="application/json"> data blocks (the
          // checker sees to that), where they are JSON with "<" escaped, as the server writes them.
          if (!node.pipe.decl.length) out += v == null ? '' : (typeof v === 'object' ? JSON.stringify(v).replace(/</g, '\\u003c') : escapeHtml(v));
          break;
        }
        case 'if': case 'with': {
          const v = pipeline(node.pipe, dot, scope);
          const inner = new Map(scope);
          if (truth(v)) run(node.body, node.kind === 'with' ? v : dot, inner);
          else if (node.else) run(node.else, dot, inner);
          break;
        }
        case 'range': {
          const v = pipeline(node.pipe, dot, new Map(scope), true);
          const items = Array.isArray(v) ? v.map((e, i) => [i, e]) : v && typeof v === 'object' ? Object.keys(v).sort().map((k) => [k, v[k]]) : [];
          if (!items.length) { if (node.else) run(node.else, dot, new Map(scope)); break; }
          for (const [k, e] of items) {
            const inner = new Map(scope);
            if (node.pipe.decl.length === 1) inner.set(node.pipe.decl[0], e);
            if (node.pipe.decl.length === 2) { inner.set(node.pipe.decl[0], k); inner.set(node.pipe.decl[1], e); }
            try { run(node.body, e, inner); } catch (x) { if (x instanceof Break) break; if (x instanceof Continue) continue; throw x; }
          }
          break;
        }
        case 'template': {
          const t = set.templates.get(node.name);
          if (!t) throw new Error(`no template ${node.name}`);
          const v = node.pipe ? pipeline(node.pipe, dot, scope) : undefined;
          run(t.nodes, v, new Map([['$', v]]));
          break;
        }
        case 'break': throw new Break();
        case 'continue': throw new Continue();
        default: break;
      }
    }
  };
  const field = (v, chain) => chain.reduce((o, k) => (o == null ? undefined : o[k]), v);
  const arg = (a, dot, scope, final) => {
    switch (a.kind) {
      case 'dot': return dot;
      case 'field': return field(dot, a.chain);
      case 'var': return field(scope.get(a.name), a.chain);
      case 'const': return a.value;
      case 'pipe': return field(pipeline(a.pipe, dot, scope), a.chain);
      case 'func': return FUNCS[a.name](...(final === undefined ? [] : [final]));
      default: return undefined;
    }
  };
  const pipeline = (pipe, dot, scope, isRange = false) => {
    let value;
    pipe.cmds.forEach((cmd, i) => {
      const [first, ...rest] = cmd;
      if (first.kind === 'func') {
        const args = rest.map((a) => arg(a, dot, scope));
        if (i > 0) args.push(value);
        value = FUNCS[first.name](...args);
      } else {
        value = arg(first, dot, scope);
      }
    });
    if (pipe.decl.length && !isRange) for (const name of pipe.decl) scope.set(name, value);
    return value;
  };
  const main = set.templates.get(set.main);
  run(main.nodes, data, new Map([['$', data]]));
  return out;
}
