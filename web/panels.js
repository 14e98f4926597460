// The page's other panels: the response spectra, the storey drifts and a suite's table.
import { colour } from './charts.js';
import uPlot from './uPlot.esm.js';

// The rows of a CSV text (no quoted commas in what tav writes), the header first.
export function csvRows(text) {
  return text.split(/\r?\n/).filter((line) => line !== '').map((line) => line.split(','));
}

function chart(box, title, xLabel, series, columns, logX) {
  box.replaceChildren();
  return new uPlot({
    title,
    width: Math.max(400, box.clientWidth - 20),
    height: 300,
    series: [{ label: xLabel }, ...series],
    scales: { x: { time: false, distr: logX ? 3 : 1 } },
    legend: { live: false },
  }, columns, box);
}

// psa against the period, a curve per damping, node and component (and the broadened ones).
export function drawSpectra(box, text) {
  const rows = csvRows(text).slice(1);
  const periods = [...new Set(rows.map((r) => Number(r[1])))].sort((a, b) => a - b);
  const curves = new Map();
  let unit = '';
  for (const [damping, period, quantity, id, component, value, rowUnit] of rows) {
    if (!quantity.startsWith('psa')) continue;
    unit = rowUnit;
    const key = `${quantity} ${id} ${component} ζ=${damping}`;
    if (!curves.has(key)) curves.set(key, new Map());
    curves.get(key).set(Number(period), Number(value));
  }
  const keys = [...curves.keys()];
  const series = keys.map((label, i) => ({ label, stroke: colour(i, keys.length), width: 1 }));
  const columns = [periods, ...keys.map((k) => periods.map((p) => curves.get(k).get(p) ?? null))];
  box.dataset.curves = String(keys.length);
  return chart(box, `psa (${unit}) against the period (s)`, 'period (s)', series, columns, true);
}

// The drift table's rows: per storey and direction the peak ratio and the residual one.
export function drawDrifts(box, table, text) {
  const rows = text.split(/\r?\n/).filter((line) => /^\s+\d/.test(line)).map((l) => l.trim().split(/\s+/));
  table.replaceChildren();
  for (const line of text.split(/\r?\n/).filter((l) => l.trim() !== '')) {
    const tr = document.createElement('tr');
    const td = document.createElement('td');
    td.textContent = line;
    tr.appendChild(td);
    table.appendChild(tr);
  }
  const limitLine = /limit\s+(\S+)/i.exec(text);
  const limit = limitLine ? Number(limitLine[1]) : null;
  const storeys = [...new Set(rows.map((r) => Number(r[0])))];
  const directions = [...new Set(rows.map((r) => r[3]))];
  const series = [];
  const columns = [storeys];
  directions.forEach((direction, i) => {
    const of = (column) => storeys.map((s) => {
      const row = rows.find((r) => Number(r[0]) === s && r[3] === direction);
      return row ? Math.abs(Number(row[column])) : null;
    });
    series.push({ label: `peak ${direction}`, stroke: colour(i, directions.length), width: 2 });
    columns.push(of(4));
    series.push({ label: `residual ${direction}`, stroke: colour(i, directions.length), width: 1, dash: [4, 3] });
    columns.push(of(7));
  });
  if (limit !== null) {
    series.push({ label: 'limit', stroke: '#000', width: 1, dash: [8, 4] });
    columns.push(storeys.map(() => limit));
  }
  box.dataset.storeys = String(storeys.length);
  return chart(box, 'drift ratio by storey (ground first)', 'storey', series, columns, false);
}

// A table a click on whose heading sorts it by that column (again: the other way).
export function sortableTable(table, text) {
  const [header, ...rows] = csvRows(text);
  // The table's unit row stays under the headings, out of the sorting and the count.
  const units = rows.length > 0 && rows[0][0] === 'unit' ? rows.shift() : null;
  let order = { column: -1, sign: 1 };
  function draw() {
    table.replaceChildren();
    const head = document.createElement('tr');
    header.forEach((name, column) => {
      const th = document.createElement('th');
      th.textContent = name;
      th.addEventListener('click', () => {
        order = { column, sign: order.column === column ? -order.sign : 1 };
        const number = (v) => (v === '' || Number.isNaN(Number(v)) ? null : Number(v));
        rows.sort((a, b) => {
          const [x, y] = [number(a[column]), number(b[column])];
          if (x !== null && y !== null) return order.sign * (x - y);
          return order.sign * String(a[column]).localeCompare(String(b[column]));
        });
        draw();
      });
      head.appendChild(th);
    });
    table.appendChild(head);
    for (const row of units ? [units, ...rows] : rows) {
      const tr = document.createElement('tr');
      for (const cell of row) {
        const td = document.createElement('td');
        td.textContent = cell;
        tr.appendChild(td);
      }
      table.appendChild(tr);
    }
  }
  draw();
  return rows.length;
}
