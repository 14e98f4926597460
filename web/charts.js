// The histories' charts: a chart per quantity, a curve per node component or element drawn as
// the lowest and the highest value of every pixel column, so no peak is lost at any zoom.
import uPlot from './uPlot.esm.js';

const COLOURS = ['#1f77b4', '#d62728', '#2ca02c', '#9467bd', '#ff7f0e', '#17becf', '#8c564b',
  '#e377c2', '#7f7f7f', '#bcbd22'];

// A colour per curve, distinct at any count: the palette first, then hues spread evenly.
export function colour(index, count) {
  if (count <= COLOURS.length) return COLOURS[index];
  return `hsl(${Math.round((index * 360) / count)}, 70%, 42%)`;
}

// Draws the charts of `data` (histories.json) into `box`; `onZoom(start, end)` is called when the
// user drags over a chart to see a shorter time range.
export function drawCharts(box, data, onZoom, previous) {
  for (const plot of previous) plot.destroy();
  box.replaceChildren();
  const plots = [];
  const width = Math.max(400, box.clientWidth - 20);
  const sync = uPlot.sync('histories');
  for (const chart of data.charts) {
    const figure = document.createElement('figure');
    figure.className = 'chart';
    figure.dataset.quantity = chart.quantity;
    box.appendChild(figure);
    const series = [{ label: 'time (s)' }];
    const columns = [data.times];
    chart.series.forEach((curve, i) => {
      const stroke = colour(i, chart.series.length);
      series.push({ label: `${curve.label} high`, stroke, width: 1 });
      series.push({ label: `${curve.label} low`, stroke, width: 1, dash: [4, 2] });
      columns.push(curve.high, curve.low);
    });
    // What the axes and curves show stays readable on the figure, for a test or a script.
    const ticks = (axis) => (u, splits) => {
      const texts = splits.map((v) => (v == null ? '' : String(+v.toPrecision(6))));
      figure.dataset[axis] = texts.join(' ');
      return texts;
    };
    figure.dataset.points = String(data.times.length * chart.series.length);
    figure.dataset.highest = String(Math.max(...chart.series.flatMap((c) => c.high.filter((v) => v !== null))));
    const plot = new uPlot({
      title: `${chart.quantity} (${chart.unit})`,
      width,
      height: 260,
      series,
      cursor: { sync: { key: sync.key }, drag: { x: true, y: false, setScale: false } },
      legend: { live: false },
      scales: { x: { time: false } },
      axes: [{ values: ticks('xTicks') }, { values: ticks('yTicks'), size: 80 }],
      hooks: {
        setSelect: [(u) => {
          if (u.select.width < 2) return;
          const start = u.posToVal(u.select.left, 'x');
          const end = u.posToVal(u.select.left + u.select.width, 'x');
          u.setSelect({ left: 0, width: 0 }, false);
          onZoom(start, end);
        }],
      },
    }, columns, figure);
    plots.push(plot);
  }
  return plots;
}
