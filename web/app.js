// The page of tav serve: the work directory, the selection, the histories with their peaks, the
// downloads. Every request carries the token in the cookie the page was given with it.
import { drawCharts } from './charts.js';
import { drawDrifts, drawSpectra, driftProfile } from './panels.js';
import { makeList } from './selection.js';
import { showSuite } from './suite.js';

const $ = (id) => document.getElementById(id);
const DOWNLOADS = ['report.rez', 'peaks.txt', 'values.csv', 'plot.svg', 'spectra.csv',
  'spectra.svg', 'drift.txt', 'drift.svg', 'demands.json'];
let dir = 0;
let plots = [];
let shown = null; // the query the charts show

function status(text, refused) {
  $('status').textContent = text;
  $('status').classList.toggle('refused', Boolean(refused));
}

async function fetchText(url) {
  const response = await fetch(url, { credentials: 'same-origin' });
  const text = await response.text();
  if (!response.ok) throw new Error(text.trim());
  return text;
}

const nodes = makeList($('node-list'), $('node-count'), $('node-filter'), () => {});
const elements = makeList($('element-list'), $('element-count'), $('element-filter'), () => {});
$('nodes-all').addEventListener('click', () => nodes.selectAll());
$('elements-all').addEventListener('click', () => elements.selectAll());

// The choices as the batch command's options, for the data and the downloads.
function choices(start, end) {
  const query = new URLSearchParams();
  const n = nodes.selectedText();
  const e = elements.selectedText();
  if (n) query.set('nodes', n);
  if (e) query.set('elements', e);
  query.set('start', start ?? $('start').value);
  query.set('end', end ?? $('end').value);
  if ($('language').value) query.set('language', $('language').value);
  return query;
}

function peakTable(text) {
  const table = $('peaks');
  table.replaceChildren();
  for (const line of text.split(/\r?\n/)) {
    if (line.trim() === '') continue;
    const row = document.createElement('tr');
    // Values hold no blank; the headings' names may ("TIME (sec)"), and stand two blanks apart.
    const isData = /^\d/.test(line);
    const cells = line.trim().split(isData ? /\s+/ : /\s{2,}/);
    if (isData) {
      row.className = 'peak-row';
      const time = Number(cells[cells.length - 1]);
      row.addEventListener('click', () => centreOn(time));
    }
    for (const cell of cells) {
      const td = document.createElement(isData ? 'td' : 'th');
      td.textContent = cell;
      row.appendChild(td);
    }
    table.appendChild(row);
  }
}

function downloads(query) {
  const list = $('downloads');
  list.replaceChildren();
  for (const file of DOWNLOADS) {
    const item = document.createElement('li');
    const link = document.createElement('a');
    link.href = `/w/${dir}/${file}?${query}`;
    link.textContent = file;
    link.download = file;
    item.appendChild(link);
    list.appendChild(item);
  }
}

async function show(start, end, zoom) {
  const query = choices(start, end);
  const columns = Math.max(200, Math.round($('charts').clientWidth));
  status('Reading…');
  try {
    const data = JSON.parse(await fetchText(`/w/${dir}/histories.json?${query}&columns=${columns}`));
    const peaks = zoom ? null : await fetchText(`/w/${dir}/peaks.txt?${query}`);
    plots = drawCharts($('charts'), data, (a, b) => show(a.toFixed(4), b.toFixed(4), true), plots);
    if (peaks !== null) {
      peakTable(peaks);
      downloads(query);
    }
    shown = { start: Number(query.get('start')), end: Number(query.get('end')) };
    status(`Steps ${data.firstStep} to ${data.lastStep}`);
  } catch (error) {
    status(error.message, true); // a refused selection changes nothing else
  }
}

function centreOn(time) {
  if (!shown) return;
  const half = (shown.end - shown.start) / 4;
  show((time - half).toFixed(4), (time + half).toFixed(4), true);
}

// Fetches a text for a panel, showing a refusal in the panel's own status line.
async function panelText(url, statusId) {
  $(statusId).textContent = 'Reading…';
  $(statusId).classList.remove('refused');
  try {
    const text = await fetchText(url);
    $(statusId).textContent = '';
    return text;
  } catch (error) {
    $(statusId).textContent = error.message;
    $(statusId).classList.add('refused');
    return null;
  }
}

function optional(query, names) {
  for (const name of names) if ($(name).value.trim() !== '') query.set(name, $(name).value);
  return query;
}

async function spectra() {
  const query = optional(choices(), ['damping', 'periods', 'broaden']);
  const text = await panelText(`/w/${dir}/spectra.csv?${query}`, 'spectra-status');
  if (text !== null) drawSpectra($('spectra-chart'), text);
}

async function drifts() {
  const query = optional(choices(), ['floors', 'storey-heights', 'drift-limit']);
  const text = await panelText(`/w/${dir}/drift.txt?${query}`, 'drift-status');
  if (text === null) return;
  drawDrifts($('drift-chart'), $('drift-table'), text);
  // The profile at a step: the server reads that step's records of the floors.
  const profileAt = async (step) => JSON.parse(await fetchText(`/w/${dir}/drift-profile.json?${query}&step=${step}`));
  const first = await panelText(`/w/${dir}/drift-profile.json?${query}`, 'drift-status');
  if (first === null) return;
  const envelope = JSON.parse($('drift-chart').dataset.envelope);
  driftProfile($('drift-profile'), $('drift-step'), $('drift-step-label'), $('drift-play'), JSON.parse(first), profileAt, envelope);
}

async function openDir(index) {
  dir = index;
  // Nothing of the directory shown before stays beside this one's facts.
  for (const plot of plots) plot.destroy();
  plots = [];
  shown = null;
  for (const id of ['charts', 'peaks', 'downloads', 'spectra-chart', 'drift-chart', 'drift-profile', 'drift-table']) {
    $(id).replaceChildren();
  }
  const data = JSON.parse(await fetchText(`/w/${dir}/info.json`));
  const info = data.info ?? {};
  const files = (info.resultFiles ?? []).map((f) => `${f.name} ${f.found ? `${f.completeSteps} steps` : 'missing'}`);
  $('info').textContent = [
    info.workDir ?? data.path,
    `${info.nodeCount} nodes (${info.offeredNodeCount} offered), ${info.elementCount} elements, ` +
      `${info.K} components; DT ${info.DT} s, TT ${info.TT} s: ${info.expectedSteps} steps; ${info.language}`,
    files.join(', '),
    data.consistent ? 'The files agree.' : data.message,
  ].join('\n');
  $('problems').replaceChildren();
  for (const problem of [...(info.problems ?? []), ...(info.notes ?? [])]) {
    const item = document.createElement('li');
    item.textContent = typeof problem === 'string' ? problem : JSON.stringify(problem);
    $('problems').appendChild(item);
  }
  nodes.setItems(data.nodes);
  elements.setItems(Array.from({ length: data.elementCount }, (_, i) => i + 1));
  $('start').value = '0';
  $('end').value = String(data.tt ?? '');
}

async function start() {
  const served = JSON.parse(await fetchText('/api/workdirs.json'));
  for (const workDir of served.workDirs) {
    const option = document.createElement('option');
    option.value = workDir.index;
    option.textContent = workDir.path;
    $('workdir').appendChild(option);
  }
  $('workdir').addEventListener('change', () => openDir(Number($('workdir').value)));
  $('show').addEventListener('click', () => show());
  $('whole').addEventListener('click', () => show());
  $('spectra').addEventListener('click', spectra);
  $('drifts').addEventListener('click', drifts);
  // A suite's run served here opens at the top of the page, as the list above would open it.
  const openRun = async (index) => {
    $('workdir').value = String(index);
    await openDir(index);
    window.scrollTo(0, 0);
    status(`Opened ${$('workdir').selectedOptions[0].textContent}`);
  };
  if (served.suite) await showSuite(panelText, openRun);
  if (served.workDirs.length > 0) await openDir(0);
  status('Ready');
}

start().catch((error) => status(error.message, true));
