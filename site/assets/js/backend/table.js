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
    search: 'ค้นหา:',
    searchPlaceholder: 'พิมพ์คำค้น…',
    zeroRecords: 'ไม่พบรายการที่ตรงกับการค้นหา',
  };

  // stateDuration -1 keeps search, order, page and page length in sessionStorage, so a
  // reload after saving comes back to the same view, and a new tab starts fresh.
  function create(tableEl, options = {}) {
    if (!window.DataTable) return null;
    return new window.DataTable(tableEl, {
      language: LANGUAGE,
      stateSave: true,
      stateDuration: -1,
      pageLength: 25,
      lengthMenu: [10, 25, 50, 100, -1],
      autoWidth: false,
      ...options,
    });
  }

  // Adds a filter that sees each row's <tr>; it applies to this table only.
  function addRowFilter(table, keep) {
    const own = table.settings()[0];
    window.DataTable.ext.search.push((settings, data, index) => settings !== own || keep(table.row(index).node()));
  }

  // Row checkboxes (.row-select), the header box (#selectAll: every row the current search
  // and filters leave), the bar of bulk actions and its count.
  function selection(table, { bar, count, selectAll, onChange } = {}) {
    const chosen = new Set();
    const tableEl = table.table().node();

    function refresh() {
      if (bar) bar.hidden = chosen.size === 0;
      if (count) count.textContent = `เลือก ${chosen.size.toLocaleString('th-TH')} รายการ`;
      if (selectAll) {
        const visible = table.rows({ search: 'applied' }).nodes().toArray();
        const picked = visible.filter((tr) => chosen.has(tr)).length;
        selectAll.checked = visible.length > 0 && picked === visible.length;
        selectAll.indeterminate = picked > 0 && picked < visible.length;
      }
      if (onChange) onChange(chosen);
    }

    function set(tr, on) {
      if (on) chosen.add(tr);
      else chosen.delete(tr);
      const box = tr.querySelector('.row-select');
      if (box) box.checked = on;
      tr.classList.toggle('table-active', on);
    }

    tableEl.addEventListener('change', (event) => {
      const box = event.target.closest('.row-select');
      if (!box) return;
      set(box.closest('tr'), box.checked);
      refresh();
    });
    if (selectAll) {
      selectAll.addEventListener('click', (event) => event.stopPropagation());
      selectAll.addEventListener('change', () => {
        for (const tr of table.rows({ search: 'applied' }).nodes().toArray()) set(tr, selectAll.checked);
        refresh();
      });
    }
    table.on('draw', refresh);

    return {
      rows: () => [...chosen],
      add(trs) {
        for (const tr of trs) set(tr, true);
        refresh();
      },
      clear() {
        for (const tr of [...chosen]) set(tr, false);
        refresh();
      },
      forget(tr) {
        chosen.delete(tr);
        refresh();
      },
      refresh,
    };
  }

  window.TarvoTable = { create, addRowFilter, selection };
})();
