// The back-office pages read every reply form of the endpoints through assets/js/api.js;
// this runs that file against canned replies and checks the result each form gives.
//
//   node --test tests/e2e/api-replies.test.mjs
import { readFileSync } from 'node:fs';
import path from 'node:path';
import vm from 'node:vm';
import { fileURLToPath } from 'node:url';
import test from 'node:test';
import assert from 'node:assert/strict';

const here = path.dirname(fileURLToPath(import.meta.url));
const source = readFileSync(path.resolve(here, '../../site/assets/js/api.js'), 'utf8');

// Loads api.js with a fetch that answers [status, body] and a document that records toasts.
function load(status, body) {
  const toasts = [];
  const node = () => ({
    className: '', textContent: '', children: [], setAttribute() {}, addEventListener() {},
    append(...c) { this.children.push(...c); }, classList: { add() {} },
  });
  const area = { append: (t) => toasts.push(t) };
  const window = {
    fetch: async () => new Response(body, { status }),
  };
  const context = {
    window,
    fetch: window.fetch,
    Response,
    URLSearchParams,
    document: { getElementById: () => area, createElement: node, body: area },
  };
  vm.runInNewContext(source, context);
  return { api: window.TarvoApi, toasts };
}

const CASES = [
  // name, status, body, ok, Thai message, server's own text kept as detail
  ['outcome object, success', 200, '{"success":true}\n', true, '', ''],
  ['outcome object with a Thai message', 200, '{"message":"บันทึกข้อมูลเสร็จแล้ว 3 รายการ","success":true}\n', true, 'บันทึกข้อมูลเสร็จแล้ว 3 รายการ', ''],
  ['formatted failure with a database text', 200, '{"success":false, "message":"UNIQUE constraint \\"PK\\" failed"}', false, 'ฐานข้อมูลหรือระบบแจ้งข้อผิดพลาด', 'UNIQUE constraint "PK" failed'],
  ['formatted prepare failure', 200, '{"success":false, "message":"Prepare failed: no such table"}', false, 'ฐานข้อมูลขัดข้อง', 'Prepare failed: no such table'],
  ['guard reply', 200, '{"success":false, "message":"Internal Server Panic"}', false, 'ระบบขัดข้อง ไม่มีรายการใดถูกเปลี่ยน', 'Internal Server Panic'],
  ['picture upload success', 200, '{"status":"success", "filename":"pd_HON_002_F01_NF110_.JPG"}', true, '', ''],
  ['picture upload failure', 200, '{"message":"Database update failed","status":"error"}\n', false, 'บันทึกลงฐานข้อมูลไม่สำเร็จ', 'Database update failed'],
  ['plain-text 400', 400, 'Missing required parameters\n', false, 'ข้อมูลไม่ครบถ้วน', 'Missing required parameters'],
  ['plain-text 400 with the reader error', 400, 'Invalid request: unexpected end of JSON\n', false, 'ข้อมูลที่ส่งไม่ถูกต้อง', 'Invalid request: unexpected end of JSON'],
  ['plain-text 500 from the multipart reader', 500, 'multipart: NextPart: EOF\n', false, 'เซิร์ฟเวอร์ขัดข้อง กรุณาลองใหม่อีกครั้ง', 'multipart: NextPart: EOF'],
  ['JSON-first 405', 405, '{"message":"Method not allowed","success":false}\n', false, 'ระบบไม่รองรับคำขอนี้', 'Method not allowed'],
  ['delete of one id failed', 200, '{"message":"Error deleting ID 15","success":false}\n', false, 'ลบรายการรหัส 15 ไม่สำเร็จ ไม่มีรายการใดถูกลบ', 'Error deleting ID 15'],
  ['Thai failure message passes unchanged', 200, '{"message":"สามารถอัพโหลดรูปภาพได้สูงสุด 4 รูปเท่านั้น","success":false}\n', false, 'สามารถอัพโหลดรูปภาพได้สูงสุด 4 รูปเท่านั้น', ''],
  ['"success" true with an error status is no success', 500, '{"success":true}', false, 'เซิร์ฟเวอร์ขัดข้อง กรุณาลองใหม่อีกครั้ง', ''],
  ['empty 200 body is no success', 200, '', false, 'ไม่ได้รับผลการทำรายการจากเซิร์ฟเวอร์ กรุณาตรวจสอบอีกครั้ง', ''],
];

test('each reply form gives one result', async (t) => {
  for (const [name, status, body, ok, message, detail] of CASES) {
    await t.test(name, async () => {
      const { api } = load(status, body);
      const r = await api.postJSON('/api/x', {});
      assert.equal(r.ok, ok);
      assert.equal(r.status, status);
      assert.equal(r.message, message);
      assert.equal(r.detail, detail);
    });
  }
});

test('a refused session tells the staff member once, with a way to log in', async () => {
  const { api, toasts } = load(401, 'Unauthorized\n');
  const first = await api.postForm('/api/update_model_status', { NEW_STATUS: 'O' });
  await api.postForm('/api/update_model_status', { NEW_STATUS: 'C' });
  assert.equal(first.ok, false);
  assert.equal(first.message, 'หมดเวลาการเข้าสู่ระบบ กรุณาเข้าสู่ระบบใหม่');
  assert.equal(toasts.length, 1);
});

test('a network failure is a failure with a Thai message', async () => {
  const context = { window: { fetch: async () => { throw new TypeError('Failed to fetch'); } } };
  context.fetch = context.window.fetch;
  vm.runInNewContext(source, Object.assign(context, { URLSearchParams, document: {} }));
  const r = await context.window.TarvoApi.postJSON('/api/x', {});
  assert.equal(r.ok, false);
  assert.equal(r.status, 0);
  assert.match(r.message, /ไม่สามารถเชื่อมต่อเซิร์ฟเวอร์ได้/);
});
