// Checks a template set the way the server's engine would reject it, and more strictly:
// balanced actions, templates that exist, keys and fields that the page really receives,
// value kinds that fit the functions, and actions only in places with a safe escaping
// (text, quoted attribute values of ordinary attributes, <title>/<textarea>).

import { FUNCTION_NAMES, parseSet } from './template.mjs';
import { int, list, text } from './page-data.mjs';

const any = { k: 'any' };
const bool = { k: 'bool' };
const nil = { k: 'nil' };
// What the server's "picture" function gives: the size and the WebP variants of a picture;
// "video_picture" adds the address of the picture it chose.
const PICTURE = {
  k: 'map',
  name: 'picture',
  fields: { Width: int, Height: int, Variants: list({ k: 'map', name: 'variant', fields: { Name: text, Width: int } }) },
};
const VIDEO_PICTURE = { ...PICTURE, name: 'video picture', fields: { ...PICTURE.fields, Src: text } };

function describe(t) {
  if (!t) return 'nothing';
  if (t.k === 'list') return `list of ${describe(t.elem)}`;
  return t.name || t.k;
}

// ----- kinds of values -----------------------------------------------------------------

function checkTypes(set, rootType, errors) {
  const checked = new Set();
  const err = (file, line, msg) => errors.push(`${file}:${line}: ${msg}`);

  function access(type, names, file, line) {
    let t = type;
    for (const name of names) {
      if (t.k === 'any') return any;
      if (t.k === 'record' || t.k === 'map') {
        if (!(name in t.fields)) {
          err(file, line, `"${name}" is not ${t.k === 'record' ? 'a field of' : 'a key of'} ${t.name}`);
          return any;
        }
        t = t.fields[name];
      } else {
        err(file, line, `cannot take .${name} of ${describe(t)}`);
        return any;
      }
    }
    return t;
  }

  function argType(a, dot, scope, file, line) {
    switch (a.kind) {
      case 'dot': return dot;
      case 'field': return access(dot, a.chain, file, line);
      case 'var': {
        if (!scope.has(a.name)) {
          err(file, line, `undefined variable ${a.name}`);
          return any;
        }
        return access(scope.get(a.name), a.chain, file, line);
      }
      case 'const': return { text, int, float: { k: 'float' }, bool, nil }[a.type];
      case 'pipe': return access(pipeType(a.pipe, dot, scope, file), a.chain, file, line);
      default: return any;
    }
  }

  const numeric = (t) => ['int', 'float', 'any'].includes(t.k);
  const basic = (t) => ['int', 'float', 'text', 'bool', 'any', 'nil'].includes(t.k);

  function callType(name, args, file, line) {
    if (!FUNCTION_NAMES.has(name)) {
      err(file, line, `unknown function ${name}`);
      return any;
    }
    switch (name) {
      case 'and': case 'or': return args.every((t) => t.k === args[0].k) ? args[0] : any;
      case 'not': return bool;
      case 'eq': case 'ne': case 'lt': case 'le': case 'gt': case 'ge': {
        if (args.length < 2) err(file, line, `${name} needs two values`);
        for (const t of args) if (!basic(t)) err(file, line, `${name} compares basic values, not ${describe(t)}`);
        const [a, ...rest] = args;
        for (const b of rest) {
          const same = a.k === b.k || (numeric(a) && numeric(b)) || a.k === 'any' || b.k === 'any';
          if (!same) err(file, line, `${name} compares ${describe(a)} with ${describe(b)}`);
        }
        return bool;
      }
      case 'len':
        if (args.length !== 1 || !['list', 'map', 'record', 'text', 'any'].includes(args[0].k)) err(file, line, 'len needs one list, map or text');
        return int;
      case 'index': return args[0] && args[0].k === 'list' ? args[0].elem : any;
      case 'print': case 'printf': return text;
      case 'add':
        if (args.length !== 2 || !args.every((t) => t.k === 'int' || t.k === 'any')) err(file, line, `add needs two integers, got ${args.map(describe).join(', ')}`);
        return int;
      case 'picture': case 'video_picture':
        if (args.length !== 1 || !['text', 'any'].includes(args[0].k)) err(file, line, `${name} needs one ${name === 'picture' ? 'path' : 'video id'}, got ${args.map(describe).join(', ')}`);
        return name === 'picture' ? PICTURE : VIDEO_PICTURE;
      case 'asset':
        if (args.length !== 1 || !['text', 'any'].includes(args[0].k)) err(file, line, `asset needs one address, got ${args.map(describe).join(', ')}`);
        return text;
      case 'thaiDate': case 'thaiTime':
        if (args.length !== 1 || !['text', 'any'].includes(args[0].k)) err(file, line, `${name} needs one text, got ${args.map(describe).join(', ')}`);
        return text;
      case 'formatNumber':
        // The server's formatNumber takes a decimal (prices); a count is no price.
        if (args.length !== 1 || !['float', 'any'].includes(args[0].k)) err(file, line, `formatNumber needs one decimal number, got ${args.map(describe).join(', ')}`);
        return text;
      default: return any;
    }
  }

  function pipeType(pipe, dot, scope, file) {
    let value = null;
    pipe.cmds.forEach((cmd, i) => {
      const [first, ...rest] = cmd;
      if (first.kind === 'func') {
        const args = rest.map((a) => argType(a, dot, scope, file, pipe.line));
        if (i > 0) args.push(value);
        value = callType(first.name, args, file, pipe.line);
      } else {
        if (rest.length || i > 0) err(file, pipe.line, 'a value cannot take arguments');
        value = argType(first, dot, scope, file, pipe.line);
      }
    });
    return value;
  }

  function walk(nodes, dot, scope, file) {
    for (const node of nodes) {
      switch (node.kind) {
        case 'action': {
          const t = pipeType(node.pipe, dot, scope, file);
          if (node.pipe.decl.length) {
            for (const v of node.pipe.decl) {
              if (node.pipe.assign && !scope.has(v)) err(file, node.line, `assignment to undeclared ${v}`);
              scope.set(v, t);
            }
          } else if (['list', 'record', 'map'].includes(t.k) && !node.inDataBlock) {
            err(file, node.line, `writes a whole ${describe(t)} into the page`);
          }
          break;
        }
        case 'if': case 'with': {
          const t = pipeType(node.pipe, dot, new Map(scope), file);
          const inner = new Map(scope);
          for (const v of node.pipe.decl) inner.set(v, t);
          walk(node.body, node.kind === 'with' ? t : dot, inner, file);
          if (node.else) walk(node.else, dot, new Map(scope), file);
          break;
        }
        case 'range': {
          const t = pipeType({ ...node.pipe, decl: [] }, dot, scope, file);
          let key = int;
          let elem = any;
          if (t.k === 'list') elem = t.elem;
          else if (t.k === 'map' || t.k === 'any') { key = text; elem = any; }
          else err(file, node.line, `range over ${describe(t)}`);
          const inner = new Map(scope);
          if (node.pipe.decl.length === 1) inner.set(node.pipe.decl[0], elem);
          if (node.pipe.decl.length === 2) { inner.set(node.pipe.decl[0], key); inner.set(node.pipe.decl[1], elem); }
          if (node.pipe.decl.length > 2) err(file, node.line, 'range declares at most two variables');
          walk(node.body, elem, inner, file);
          if (node.else) walk(node.else, dot, new Map(scope), file);
          break;
        }
        case 'template': {
          const t = set.templates.get(node.name);
          if (!t) {
            err(file, node.line, `no template named "${node.name}" in the set`);
            break;
          }
          const arg = node.pipe ? pipeType(node.pipe, dot, scope, file) : nil;
          const key = `${node.name}|${JSON.stringify(arg)}`;
          if (checked.has(key)) break;
          checked.add(key);
          walk(t.nodes, arg, new Map([['$', arg]]), t.file);
          break;
        }
        default: break;
      }
    }
  }

  const main = set.templates.get(set.main);
  walk(main.nodes, rootType, new Map([['$', rootType]]), main.file);
}

// ----- HTML context ------------------------------------------------------------------------

const RAW = new Set(['script', 'style', 'title', 'textarea']);
const ACTION_OK_RAW = new Set(['title', 'textarea']);
// A <script type="application/json"> (or structured data, "application/ld+json") is a data
// block: the browser never runs it, and the engine writes a value there as JSON.
const DATA_BLOCK_TYPES = new Set(['application/json', 'application/ld+json']);
const enter = (s) => (RAW.has(s.tag) ? { s: 'raw', tag: s.tag, data: Boolean(s.data) } : { s: 'text' });
const inTag = (s) => ({ s: 'tag', tag: s.tag, data: s.data });
const closeValue = (s) => ({ ...inTag(s), data: s.data || (s.tag === 'script' && s.attr === 'type' && DATA_BLOCK_TYPES.has(s.text.trim().toLowerCase())) });

function scan(state, chunk) {
  let s = { ...state };
  for (let i = 0; i < chunk.length; i++) {
    const c = chunk[i];
    switch (s.s) {
      case 'text':
        if (c === '<') {
          if (chunk.startsWith('<!--', i)) { s = { s: 'comment' }; i += 3; }
          else if (chunk[i + 1] === '/') { s = { s: 'endtag' }; i += 1; }
          else if (/[A-Za-z!]/.test(chunk[i + 1] || '')) s = { s: 'tagopen', tag: '' };
        }
        break;
      case 'tagopen':
        if (/[A-Za-z0-9!-]/.test(c)) s.tag += c.toLowerCase();
        else if (c === '>') s = enter(s);
        else s = inTag(s);
        break;
      case 'tag':
        if (c === '>') s = enter(s);
        else if (!/[\s/]/.test(c)) s = { ...inTag(s), s: 'attr', attr: c.toLowerCase() };
        break;
      case 'attr':
        if (c === '=') s = { ...s, s: 'beforeval' };
        else if (/\s/.test(c)) s = { ...s, s: 'afterattr' };
        else if (c === '>') s = enter(s);
        else s.attr += c.toLowerCase();
        break;
      case 'afterattr':
        if (c === '=') s = { ...s, s: 'beforeval' };
        else if (c === '>') s = enter(s);
        else if (!/\s/.test(c)) s = { ...inTag(s), s: 'attr', attr: c.toLowerCase() };
        break;
      case 'beforeval':
        if (c === '"') s = { ...s, s: 'dq', v: 0, text: '' };
        else if (c === "'") s = { ...s, s: 'sq', v: 0, text: '' };
        else if (c === '>') s = enter(s);
        else if (!/\s/.test(c)) s = { ...s, s: 'uq' };
        break;
      case 'dq': if (c === '"') s = closeValue(s); else { s.v += 1; s.text += c; } break;
      case 'sq': if (c === "'") s = closeValue(s); else { s.v += 1; s.text += c; } break;
      case 'uq':
        if (/\s/.test(c)) s = inTag(s);
        else if (c === '>') s = enter(s);
        break;
      case 'comment':
        if (chunk.startsWith('-->', i)) { s = { s: 'text' }; i += 2; }
        break;
      case 'raw':
        if (chunk.slice(i, i + 2 + s.tag.length).toLowerCase() === `</${s.tag}`) { i += 1 + s.tag.length; s = { s: 'endtag' }; }
        break;
      case 'endtag':
        if (c === '>') s = { s: 'text' };
        break;
      default: break;
    }
  }
  return s;
}

const key = (s) => `${s.s}${s.tag && ['raw', 'dq', 'sq', 'uq', 'attr', 'tag'].includes(s.s) ? `<${s.tag}` : ''}${s.attr && ['dq', 'sq', 'uq'].includes(s.s) ? `@${s.attr}` : ''}`;
const where = (s) => ({
  text: 'text', tagopen: 'a tag name', tag: 'a tag (where attribute names go)', attr: 'an attribute name',
  afterattr: 'a tag (where attribute names go)', beforeval: 'an attribute before its value',
  dq: `the value of ${s.attr}`, sq: `the value of ${s.attr}`, uq: `the unquoted value of ${s.attr}`,
  comment: 'an HTML comment', raw: `<${s.tag}> content`, endtag: 'an end tag',
})[s.s];

function actionAllowed(s) {
  if (s.s === 'text') return true;
  if (s.s === 'dq' || s.s === 'sq') return !/^on/.test(s.attr) && s.attr !== 'style';
  if (s.s === 'raw') return ACTION_OK_RAW.has(s.tag) || s.data;
  return false;
}

// Fields that hold a path with "/" in it ("images/logo_brand/Logo Honda.png"). After a
// literal start of a URL ("/{{.Logo}}") the engine encodes a value as one path segment,
// so "/" would become %2F; these must fill a URL attribute from its start.
const PATH_FIELDS = new Set(['Logo', 'BrandLogo', 'PR_IMG']);
const URL_ATTRS = new Set(['href', 'src', 'action', 'formaction', 'poster', 'cite', 'data']);

function pathField(pipe) {
  if (pipe.cmds.length !== 1 || pipe.cmds[0].length !== 1) return null;
  const a = pipe.cmds[0][0];
  const chain = a.chain || [];
  return chain.length && PATH_FIELDS.has(chain[chain.length - 1]) ? chain[chain.length - 1] : null;
}

function checkContexts(set, errors) {
  const err = (file, line, msg) => errors.push(`${file}:${line}: ${msg}`);
  function walk(nodes, state, file) {
    let s = state;
    for (const node of nodes) {
      switch (node.kind) {
        case 'text': s = scan(s, node.text); break;
        case 'action': {
          if (node.pipe.decl.length) break;
          if (!actionAllowed(s)) err(file, node.line, `value written inside ${where(s)}`);
          node.inDataBlock = s.s === 'raw' && s.data;
          const field = pathField(node.pipe);
          if (field && (s.s === 'dq' || s.s === 'sq') && URL_ATTRS.has(s.attr) && s.v > 0) {
            err(file, node.line, `${field} holds a path; write the whole URL in one value ({{print "/" .${field}}}), or its "/" is encoded`);
          }
          if (s.s === 'dq' || s.s === 'sq') s = { ...s, v: s.v + 1 };
          break;
        }
        case 'template':
          if (s.s !== 'text') err(file, node.line, `template "${node.name}" called inside ${where(s)}; call templates from HTML text only`);
          break;
        case 'if': case 'with': case 'range': {
          if (!['text', 'dq', 'sq', 'raw'].includes(s.s)) err(file, node.line, `{{${node.kind}}} inside ${where(s)}`);
          const a = walk(node.body, s, file);
          const b = node.else ? walk(node.else, s, file) : s;
          if (node.kind === 'range' && key(a) !== key(s)) err(file, node.line, `range body ends in ${where(a)} but starts in ${where(s)}`);
          if (key(a) !== key(b)) err(file, node.line, `{{${node.kind}}} branches end in different places: ${where(a)} and ${where(b)}`);
          s = a;
          break;
        }
        default: break;
      }
    }
    return s;
  }
  for (const parsed of set.files) {
    const end = walk(parsed.nodes, { s: 'text' }, parsed.file);
    if (!['text', 'raw'].includes(end.s)) err(parsed.file, 1, `file ends inside ${where(end)}`);
    for (const [name, d] of parsed.defines) {
      const e = walk(d.nodes, { s: 'text' }, d.file);
      if (e.s !== 'text') err(d.file, d.line, `template "${name}" ends inside ${where(e)}`);
    }
  }
}

// ----- one page ------------------------------------------------------------------------------

// files: [{ name, file, src }] with the page first; rootType: the page's data.
export function checkSet(files, rootType) {
  const errors = [];
  let set;
  try {
    set = parseSet(files);
  } catch (e) {
    return [e.message];
  }
  // The same template name in two files: the later one silently wins on the server.
  const seen = new Map();
  for (const parsed of set.files) {
    for (const name of parsed.defines.keys()) {
      if (seen.has(name)) errors.push(`${parsed.file}: template "${name}" is also defined in ${seen.get(name)}`);
      else seen.set(name, parsed.file);
    }
  }
  // Contexts first: they mark the actions in data blocks, where whole values are written as JSON.
  checkContexts(set, errors);
  checkTypes(set, rootType, errors);
  return [...new Set(errors)];
}

export { list };
