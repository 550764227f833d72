// The T-SQL check itself: it must pass the shapes the site uses and catch typos and
// dialect slips, naming the statement.
'use strict';

const test = require('node:test');
const assert = require('node:assert');
const { checkTexts, parseErrors } = require('./check.js');

test('accepts the shapes the site uses', () => {
  const good = [
    'SELECT TOP 3 T1.PN_ID, T4.PNT_TYPENAME FROM CONFIG.dbo.NEWPXR_PROMOTION_NEWS T1 ' +
      'LEFT JOIN CONFIG.dbo.NEWPXR_PN_TYPE T4 ON T1.PN_TYPE = T4.PNT_TYPE ORDER BY T1.PN_ID DESC',
    'IF EXISTS (SELECT 1 FROM CONFIG.dbo.T WHERE RTRIM(a) = RTRIM(@p1)) UPDATE CONFIG.dbo.T SET b = @p2 ' +
      'WHERE RTRIM(a) = RTRIM(@p1) ELSE INSERT INTO CONFIG.dbo.T (a, b) VALUES (@p1, @p2)',
    "SELECT a FROM TARVODB.dbo.X WHERE c NOT LIKE '%สามล้อ%' AND ISNULL(d.cnt1, 0) > 0",
    "EXEC sp_executesql @P1, N'@p1 NVARCHAR(MAX), @p2 BIGINT', @P2, @P3",
  ];
  for (const sql of good) assert.deepStrictEqual(parseErrors(sql), [], sql);
});

test('catches a typo and LIMIT, naming the statement', () => {
  const failures = checkTexts([
    { name: 'demo.typo', text: 'SELEC PR_CODE FROM TARVODB.dbo.PROV' },
    { name: 'demo.limit', text: 'SELECT PR_CODE FROM TARVODB.dbo.PROV ORDER BY PR_NAME LIMIT 3' },
    { name: 'demo.fine', text: 'SELECT PR_CODE FROM TARVODB.dbo.PROV WHERE PR_CODE = @p1' },
    { name: 'demo.comma', text: 'UPDATE CONFIG.dbo.T SET a = @p1, WHERE b = @p2' },
  ]);
  assert.deepStrictEqual(failures.map((f) => f.name), ['demo.typo', 'demo.limit', 'demo.comma']);
  for (const f of failures) assert.ok(f.errors.length > 0 && f.errors[0].startsWith('line 1:'));
});
