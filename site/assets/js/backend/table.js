// Back-office tables: DataTables with Thai texts and state kept for the browser tab, row
// filters of our own, and the row selection that feeds the bulk actions.
(() => {
  'use strict';

  const LANGUAGE = {
    aria: {
      orderable: ': กดเพื่อเรียงลำดับ',
      orderableRemove: ': กดเพื่อยกเลิกการเรียงลำดับ',
      orderableReverse: ': กดเพื่อเรียงลำดับย้อนกลับ',
      paginate: { first: 'หน้าแรก', last: 'หน้าสุดท้าย', next: 'หน้าถัดไป', previous: 'หน้าก่อนหน้า', number: '' },
    },
    emptyTable: 'ยังไม่มีข้อมูล',
    entries: { _: 'รายการ', 1: 'รายการ' },
    info: 'แสดง _START_ ถึง _END_ จาก _TOTAL_ รายการ',
    infoEmpty: 'ไม่มีรายการที่แสดง',
    infoFiltered: '(กรองจากทั้งหมด _MAX_ รายการ)',
    lengthLabels: { '-1': 'ทั้งหมด' },
    lengthMenu: 'แสดง _MENU_ รายการต่อหน้า',
    loadingRecords: 'กำลังโหลด…',
    processing: 'กำลังโหลด…',
    search: 'ค้นหา:',
    searchPlaceholder: 'พิมพ์คำค้น…',
    zeroRecords: 'ไม่พบรายการที่ตรงกับการค้นหา',
  };

  // Texts with Thai letters sort in the browser's language order, as DataTables' own
  // "string-utf8" ordering does, but through one collator instead of a localeCompare
  // call per comparison: sorting thousands of rows takes milliseconds, not half a second.
  if (window.DataTable) {
    const collator = new Intl.Collator(navigator.languages?.[0] || navigator.language, { numeric: true, ignorePunctuation: true, sensitivity: 'accent' });
    const key = (value) => (value == null ? '' : String(value));
    window.DataTable.type('string-utf8', {
      order: {
        asc: (a, b) => collator.compare(key(a), key(b)),
        desc: (a, b) => collator.compare(key(b), key(a)),
      },
    });
  }

  // stateDuration -1 keeps search, order, page and page length in sessionStorage, so a
  // reload after saving comes back to the same view, and a new tab starts fresh.
  function create(tableEl, options = {}) {
    if (!window.DataTable) return null;
    const table = new window.DataTable(tableEl, {
      language: LANGUAGE,
      stateSave: true,
      stateDuration: -1,
      pageLength: 25,
      lengthMenu: [10, 25, 50, 100, -1],
      autoWidth: false,
      ...options,
    });
    labelCells(table);
    table.on('draw', () => labelCells(table));
    return table;
  }

  // Each cell of the rows on screen names its column (data-label): on a phone the rows
  // are stacked cards (backend.css), each value under the heading it would have had.
  function labelCells(table) {
    const labels = [...table.table().header().querySelectorAll('th')]
      .map((th) => (th.querySelector('.dt-column-title') ?? th).textContent.trim());
    for (const tr of table.rows({ page: 'current' }).nodes().toArray()) {
      if (tr.dataset.labelled) continue;
      [...tr.cells].forEach((td, i) => { td.dataset.label = labels[i] ?? ''; });
      tr.dataset.labelled = 'true';
    }
  }

  // Adds a filter that sees each row's data (the row's <tr> where the rows came from the
  // page's HTML); it applies to this table only.
  function addRowFilter(table, keep) {
    const own = table.settings()[0];
    window.DataTable.ext.search.push((settings, searchData, index, rowData) => settings !== own || keep(rowData, index));
  }

  // Row checkboxes (.row-select), the header box (#selectAll: every row the current search
  // and filters leave), the bar of bulk actions and its count. Rows are kept by their
  // index in the table, so rows that were never drawn can be chosen too.
  function selection(table, { bar, count, selectAll, onChange } = {}) {
    const chosen = new Set();
    const tableEl = table.table().node();
    const indexOf = (row) => table.row(row).index();

    function show(index) {
      const tr = table.row(index).node();
      if (!tr) return;
      const on = chosen.has(index);
      const box = tr.querySelector('.row-select');
      if (box) box.checked = on;
      tr.classList.toggle('table-active', on);
    }

    function refresh() {
      if (bar) bar.hidden = chosen.size === 0;
      if (count) count.textContent = `เลือก ${chosen.size.toLocaleString('th-TH')} รายการ`;
      if (selectAll) {
        const visible = table.rows({ search: 'applied' }).indexes().toArray();
        const picked = visible.filter((i) => chosen.has(i)).length;
        selectAll.checked = visible.length > 0 && picked === visible.length;
        selectAll.indeterminate = picked > 0 && picked < visible.length;
      }
      if (onChange) onChange(chosen);
    }

    function set(index, on) {
      if (index === undefined || index === null) return;
      if (on) chosen.add(index);
      else chosen.delete(index);
      show(index);
    }

    tableEl.addEventListener('change', (event) => {
      const box = event.target.closest('.row-select');
      if (!box) return;
      set(indexOf(box.closest('tr')), box.checked);
      refresh();
    });
    if (selectAll) {
      selectAll.addEventListener('click', (event) => event.stopPropagation());
      selectAll.addEventListener('change', () => {
        for (const i of table.rows({ search: 'applied' }).indexes().toArray()) set(i, selectAll.checked);
        refresh();
      });
    }
    table.on('draw', () => {
      for (const i of table.rows({ page: 'current' }).indexes().toArray()) show(i);
      refresh();
    });

    return {
      indexes: () => [...chosen],
      rows: () => [...chosen].map((i) => table.row(i).node()),
      // rows: <tr> elements or row indexes
      add(rows) {
        for (const row of rows) set(indexOf(row), true);
        refresh();
      },
      clear() {
        for (const i of [...chosen]) set(i, false);
        refresh();
      },
      forget(row) {
        chosen.delete(indexOf(row));
        refresh();
      },
      refresh,
    };
  }

  window.TarvoTable = { create, addRowFilter, selection };
})();
