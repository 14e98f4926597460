// The suite's panel: the demand table (a run whose work directory is served here opens with a
// click on its label), its statistics, the failed runs, and the profiles along the height with
// their median and 84th percentile, as tav collect --profiles and --profiles-plot give them; with
// limits typed, the picture draws them and the acceptance judges each storey and floor.
import { csvRows, sortableTable } from './panels.js';

const $ = (id) => document.getElementById(id);

// The picture as elements of the page (it holds no script or style), so its lines and texts
// can be read back and their titles show on hovering.
function placePicture(box, text) {
  const picture = new DOMParser().parseFromString(text, 'image/svg+xml').documentElement;
  box.replaceChildren(document.importNode(picture, true));
  const titles = [...box.querySelectorAll('text')].filter((t) => /, direction \d/.test(t.textContent));
  box.dataset.panels = String(titles.length);
}

// The label's cell of a run served here: a button that opens its work directory.
function runOpener(runs, open) {
  const served = new Map(runs.filter((run) => run.served !== null).map((run) => [run.label, run]));
  return (row, column) => {
    const run = column === 0 ? served.get(row[0]) : undefined;
    if (!run) return null;
    const button = document.createElement('button');
    button.type = 'button';
    button.className = 'open-run';
    button.textContent = row[0];
    button.title = `open ${run.workDir}`;
    button.dataset.dir = String(run.served);
    button.addEventListener('click', () => open(run.served));
    return button;
  };
}

// Draws the panel; `panelText(url, statusId)` fetches a text or shows why not, `open(index)`
// switches the page to a served work directory.
export async function showSuite(panelText, open) {
  $('suite-section').hidden = false;
  const runs = await panelText('/suite/runs.json', 'suite-status');
  const table = await panelText('/suite/table.csv', 'suite-status');
  if (runs === null || table === null) return;
  const count = sortableTable($('suite-table'), table, runOpener(JSON.parse(runs).runs, open));
  const stats = await panelText('/suite/stats.csv', 'suite-status');
  if (stats !== null) sortableTable($('suite-stats'), stats);
  const failed = await panelText('/suite/failed.csv', 'suite-status');
  if (failed !== null) sortableTable($('suite-failed'), failed);
  const profiles = await panelText('/suite/profiles.csv', 'suite-status');
  if (profiles !== null) sortableTable($('suite-profile-table'), profiles);
  const picture = await panelText('/suite/profiles.svg', 'suite-status');
  if (picture !== null) placePicture($('suite-profiles'), picture);
  $('suite-judge').onclick = () => judge(panelText);
  $('suite-status').textContent = `${count} runs`;
}

// The limits typed (TYPE=VALUE, joined by commas) against the statistic chosen: the picture
// again with its limit lines, and the acceptance table; a refusal leaves both as they were.
async function judge(panelText) {
  const query = new URLSearchParams({ accept: $('suite-accept').value });
  const limits = $('suite-limits').value.trim();
  if (limits !== '') query.set('limit', limits);
  const picture = await panelText(`/suite/profiles.svg?${query}`, 'suite-judge-status');
  if (picture === null) return;
  if (limits === '') {
    placePicture($('suite-profiles'), picture);
    $('suite-acceptance').replaceChildren();
    $('suite-acceptance-title').hidden = true;
    return;
  }
  const acceptance = await panelText(`/suite/acceptance.csv?${query}`, 'suite-judge-status');
  if (acceptance === null) return;
  placePicture($('suite-profiles'), picture);
  sortableTable($('suite-acceptance'), acceptance);
  $('suite-acceptance-title').hidden = false;
  const [header, ...rows] = csvRows(acceptance);
  const failing = rows.filter((row) => row[header.indexOf('verdict')] === 'fail').length;
  $('suite-judge-status').textContent =
    rows.length === 0 ? 'no storey or floor to judge'
      : failing === 0 ? `all ${rows.length} pass` : `${failing} of ${rows.length} fail`;
}
