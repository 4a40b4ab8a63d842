// What the page's looks need beyond the style sheet: the file button names the file last
// picked, and a printed page carries the puzzle's text under the board.
'use strict';
(() => {
  const picker = document.getElementById('file');
  const label = document.getElementById('file-name');
  const chooser = document.getElementById('puzzle');
  const printed = document.getElementById('printed-puzzle');

  // The name stands while that file is the puzzle chosen in the list. The picker is emptied
  // as soon as its file is taken (so that the same file can be picked again), so the name is
  // read in the capturing phase, before that happens.
  const name = text => {
    label.textContent = text;
    label.hidden = !text;
  };
  name('');
  document.addEventListener('change', event => {
    if (event.target === picker && picker.files.length > 0) name(picker.files[0].name);
  }, true);
  chooser.addEventListener('change', () => {
    const option = chooser.selectedOptions[0];
    name(option && option.file ? option.file.name : '');
  });

  // The puzzle of the run, as its file reads: one byte a character, as the program reads it.
  // Each run names its puzzle on the board, so the text follows every run, however started.
  const board = document.getElementById('board');
  new MutationObserver(() => {
    const puzzle = window.quilloPage && window.quilloPage.current();
    printed.hidden = !puzzle;
    if (!puzzle) return;
    let text = '';
    for (const byte of puzzle.bytes) text += String.fromCharCode(byte);
    printed.querySelector('h2').textContent = puzzle.name;
    printed.querySelector('pre').textContent = text;
  }).observe(board, {attributes: true, attributeFilter: ['data-puzzle']});
})();
