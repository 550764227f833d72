// Parses SQL Server texts with a real T-SQL grammar (antlr4ts-sql) and reports every text
// that does not parse, by name.
//
//   node check.js statements.json [script.sql ...]
//
// statements.json is what tarvo-sql-statements --json prints: [{name, sqlserver, call}, ...].
// Each script.sql is split at its GO lines and every batch is checked as well.
'use strict';

const fs = require('fs');
const path = require('path');
const { antlr4tsSQL, SQLDialect } = require('antlr4ts-sql');

const MAX_MESSAGE = 160;

// The parser's complaints about one text; empty when it parses.
function parseErrors(sql) {
  const errors = [];
  const listener = {
    syntaxError(recognizer, symbol, line, column, message) {
      const short = message.length > MAX_MESSAGE ? message.slice(0, MAX_MESSAGE) + '...' : message;
      errors.push(`line ${line}:${column} ${short}`);
    },
  };
  const parser = new antlr4tsSQL(SQLDialect.TSQL);
  const tokens = parser.getTokens(sql, [listener]);
  parser.getParseTree(parser.getParser(tokens, [listener]));
  return errors;
}

// [{name, text}] -> [{name, errors}] for the texts that do not parse.
function checkTexts(items) {
  const failures = [];
  for (const item of items) {
    const errors = parseErrors(item.text);
    if (errors.length > 0) failures.push({ name: item.name, errors });
  }
  return failures;
}

function statementItems(statements) {
  const items = [];
  for (const s of statements) {
    items.push({ name: s.name, text: s.sqlserver });
    if (s.call && s.call !== s.sqlserver) items.push({ name: `${s.name} (sp_executesql call)`, text: s.call });
  }
  return items;
}

function scriptItems(file) {
  const text = fs.readFileSync(file, 'utf8');
  return text.split(/^\s*GO\s*$/m)
    .map((batch, i) => ({ name: `${path.basename(file)} batch ${i + 1}`, text: batch }))
    .filter((item) => item.text.replace(/--.*$/gm, '').trim() !== '');
}

function main(args) {
  if (args.length < 1) {
    console.error('usage: node check.js statements.json [script.sql ...]');
    return 2;
  }
  const statements = JSON.parse(fs.readFileSync(args[0], 'utf8'));
  const items = statementItems(statements);
  for (const file of args.slice(1)) items.push(...scriptItems(file));
  const failures = checkTexts(items);
  for (const f of failures) console.error(`FAIL ${f.name}\n  ${f.errors.join('\n  ')}`);
  console.log(`${items.length - failures.length} passed, ${failures.length} failed`);
  return failures.length === 0 ? 0 : 1;
}

module.exports = { parseErrors, checkTexts, statementItems };

if (require.main === module) process.exitCode = main(process.argv.slice(2));
