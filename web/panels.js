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
    axes: [{}, { size: 70 }],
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
  // The peaks and the limit, for the profile at a step drawn beside them.
  const envelope = series.map((line, i) => ({ label: line.label, values: columns[i + 1] }))
    .filter((line) => line.label.startsWith('peak') || line.label === 'limit');
  box.dataset.envelope = JSON.stringify(envelope);
  return chart(box, 'drift ratio by storey (ground first)', 'storey', series, columns, false);
}

// A table a click on whose heading sorts it by that column (again: the other way);
// `cellContent(row, column)` may give an element to show in a data cell instead of its text.
export function sortableTable(table, text, cellContent = () => null) {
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
      row.forEach((cell, column) => {
        const td = document.createElement('td');
        const content = row === units ? null : cellContent(row, column);
        if (content) td.appendChild(content);
        else td.textContent = cell;
        tr.appendChild(td);
      });
      table.appendChild(tr);
    }
  }
  draw();
  return rows.length;
}

// The drift profile at any step of the window, each step's ratios asked from the server (it
// reads that step's records of the floors alone); a slider picks the step and Play runs through
// the window. `first` is the profile at the window's first step, `profileAt(step)` fetches one.
export function driftProfile(box, slider, label, play, first, profileAt, envelope) {
  const storeys = first.ratios[0].map((_, i) => i + 1);
  const columns = (profile) => [storeys, ...profile.ratios, ...envelope.map((line) => line.values)];
  box.replaceChildren();
  const plot = new uPlot({
    title: 'drift ratio by storey at the chosen step, beside the peaks',
    width: Math.max(400, box.clientWidth - 20),
    height: 300,
    series: [{ label: 'storey' },
      ...first.directions.map((d, i) => ({ label: `${d} at the step`, stroke: colour(i, 2), width: 2 })),
      ...envelope.map((line) => ({ label: line.label, stroke: '#888', width: 1, dash: [4, 3] }))],
    axes: [{}, { size: 70 }],
    scales: { x: { time: false }, y: { range: (u, min, max) => [Math.min(min, -max), Math.max(max, -min)] } },
    legend: { live: false },
  }, columns(first), box);
  const draw = (profile) => {
    plot.setData(columns(profile));
    label.textContent = `step ${profile.step} (${profile.time} s)`;
    box.dataset.step = String(profile.step);
    box.dataset.ratios = profile.ratios[0].map((v) => v.toPrecision(4)).join(' ');
  };
  slider.min = String(first.firstStep);
  slider.max = String(first.lastStep);
  slider.value = String(first.firstStep);
  // One request at a time: a step chosen while one is on its way is asked for when it is back.
  let wanted = null;
  let busy = false;
  const show = async () => {
    wanted = Number(slider.value);
    if (busy) return;
    busy = true;
    while (wanted !== null) {
      const step = wanted;
      wanted = null;
      try {
        draw(await profileAt(step));
      } catch (error) {
        label.textContent = error.message;
      }
    }
    busy = false;
  };
  slider.oninput = show;
  let timer = null;
  play.onclick = () => {
    if (timer) {
      clearInterval(timer);
      timer = null;
      return;
    }
    const stride = Math.max(1, Math.round((first.lastStep - first.firstStep + 1) / 200));
    timer = setInterval(() => {
      const next = Number(slider.value) + stride;
      if (next > first.lastStep) {
        clearInterval(timer);
        timer = null;
        return;
      }
      slider.value = String(next);
      show();
    }, 50);
  };
  draw(first);
}
