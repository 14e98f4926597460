// A list of numbered entries that stays smooth at any length: only the rows in view are drawn.
// Click selects one, Ctrl+click adds or removes one, Shift+click a range, Ctrl+A all; typing
// numbers and ranges such as 1-10,15 in the filter selects those entries.

const ROW = 18;

// The numbers a text such as "1-10,15" names, or null when it is not such a text.
export function parseRanges(text) {
  const ranges = [];
  for (const part of text.split(',')) {
    const item = part.trim();
    if (item === '') continue;
    const match = /^(\d+)\s*(?:-\s*(\d+))?$/.exec(item);
    if (!match) return null;
    const first = Number(match[1]);
    const last = match[2] === undefined ? first : Number(match[2]);
    ranges.push([Math.min(first, last), Math.max(first, last)]);
  }
  return ranges;
}

// Ascending numbers as the shortest list of ranges: 1,2,3,7 is "1-3,7".
export function rangesText(numbers) {
  const parts = [];
  for (let i = 0; i < numbers.length;) {
    let j = i;
    while (j + 1 < numbers.length && numbers[j + 1] === numbers[j] + 1) j++;
    parts.push(j > i + 1 ? `${numbers[i]}-${numbers[j]}` : j === i + 1 ? `${numbers[i]},${numbers[j]}` : `${numbers[i]}`);
    i = j + 1;
  }
  return parts.join(',');
}

export function makeList(box, countLabel, filter, onChange) {
  const state = { items: [], selected: new Set(), anchor: -1 };
  const spacer = document.createElement('div');
  spacer.className = 'spacer';
  box.appendChild(spacer);
  const rows = [];

  function draw() {
    const first = Math.floor(box.scrollTop / ROW);
    const count = Math.ceil(box.clientHeight / ROW) + 1;
    while (rows.length < count) {
      const row = document.createElement('div');
      row.addEventListener('click', (event) => pick(Number(row.dataset.index), event));
      box.appendChild(row);
      rows.push(row);
    }
    rows.forEach((row, k) => {
      const index = first + k;
      if (index >= state.items.length) {
        row.hidden = true;
        return;
      }
      row.hidden = false;
      row.dataset.index = String(index);
      row.dataset.number = String(state.items[index]);
      row.textContent = String(state.items[index]);
      row.style.top = `${index * ROW}px`;
      row.classList.toggle('selected', state.selected.has(state.items[index]));
    });
    countLabel.textContent = `${state.selected.size} of ${state.items.length} selected`;
  }

  function changed() {
    draw();
    onChange();
  }

  function pick(index, event) {
    const number = state.items[index];
    if (event.shiftKey && state.anchor >= 0) {
      const [a, b] = [Math.min(state.anchor, index), Math.max(state.anchor, index)];
      if (!event.ctrlKey) state.selected.clear();
      for (let i = a; i <= b; i++) state.selected.add(state.items[i]);
    } else if (event.ctrlKey || event.metaKey) {
      if (state.selected.has(number)) state.selected.delete(number);
      else state.selected.add(number);
      state.anchor = index;
    } else {
      state.selected = new Set([number]);
      state.anchor = index;
    }
    changed();
  }

  box.addEventListener('scroll', draw);
  box.addEventListener('keydown', (event) => {
    if ((event.ctrlKey || event.metaKey) && event.key === 'a') {
      event.preventDefault();
      selectAll();
    }
  });
  filter.addEventListener('input', () => {
    const ranges = parseRanges(filter.value);
    if (ranges === null) {
      filter.classList.add('invalid');
      return;
    }
    filter.classList.remove('invalid');
    state.selected = new Set(state.items.filter((n) => ranges.some(([a, b]) => n >= a && n <= b)));
    const firstSelected = state.items.findIndex((n) => state.selected.has(n));
    if (firstSelected >= 0) box.scrollTop = firstSelected * ROW;
    changed();
  });

  function selectAll() {
    state.selected = new Set(state.items);
    changed();
  }

  return {
    setItems(items) {
      state.items = items;
      state.selected = new Set();
      state.anchor = -1;
      spacer.style.height = `${items.length * ROW}px`;
      box.scrollTop = 0;
      draw();
    },
    selectAll,
    selectedText() {
      return rangesText(state.items.filter((n) => state.selected.has(n)));
    },
  };
}
