// The page around the editor: what the program writes and how it ended,
// the figures files kept in the browser with a download and pictures of
// each, and the opening of a .fig file from the computer into that storage.
'use strict';

const FIG_VERSION = 321091;
const LONGEST_FILE_NAME = 23;  // what the file prompt takes, with ".fig"

// A name as the file prompt makes it: ".fig" added where the last part has
// no ending of its own.
function withEnding(name) {
  return /\.[^./]*$/.test(name) ? name : name + '.fig';
}

let refusedArgument = null;  // a ?file= name longer than the file prompt takes

// "?file=PLAN" in the address is the editor's command-line argument, held
// to the file prompt's length.
function editorArguments() {
  const file = new URLSearchParams(location.search).get('file');
  if (!file) return [];
  if (withEnding(file).length > LONGEST_FILE_NAME) {
    refusedArgument = file;
    return [];
  }
  return [file];
}

function element(id) {
  return document.getElementById(id);
}

function say(text) {
  element('files-message').textContent = text;
}

// A message that must be seen wherever the files panel is: over the page's
// foot until dismissed, or until what it says no longer holds (its kind).
let noticeKind = null;

function warn(text, kind = null) {
  element('notice-text').textContent = text;
  element('notice').hidden = false;
  noticeKind = kind;
}

function unwarn(kind) {
  if (noticeKind !== kind) return;
  element('notice').hidden = true;
  noticeKind = null;
}

let storageKept = true;  // false: no IndexedDB, files last as long as the tab

function keptWhere() {
  return storageKept ? 'Saved figures files stay in this browser.'
                     : 'This browser kept no files for this page; downloaded files are all ' +
                       'that is left of them.';
}

function showOutput(text) {
  element('program-output').textContent += text + '\n';
}

function host() {
  return Module['figedHost'];
}

function download(name) {
  host().offer(name, host().read(name));
}

// The SVG picture of each live figure of a stored file, one download each
// (STEM-FIGURE.svg), as figtool export writes them; or why there is none.
function picture(name) {
  let made;
  try {
    made = host().pictures(name);
  } catch (error) {
    made = {pictures: [], problem: `could not be read (${error})`};
  }
  if (made.problem) {
    say(`${name} ${made.problem}; no picture was made.`);
    return;
  }
  for (const {name: file, bytes} of made.pictures) host().download(file, bytes);
  say(`Downloaded ${made.pictures.map((p) => p.name).join(', ')}.`);
}

// One action on a stored file, as a link shown as text ("download") and
// named with the file ("download PLAN.fig").
function fileLink(text, name, action) {
  const link = document.createElement('a');
  link.href = '#';
  link.textContent = text;
  link.setAttribute('aria-label', `${text} ${name}`);
  link.dataset.file = name;
  link.onclick = (event) => {
    event.preventDefault();
    action(name);
  };
  return link;
}

// The stored files, one item each: the name, then its actions.
function listStoredFiles() {
  const list = element('stored-files');
  list.replaceChildren();
  const names = host().list();
  for (const name of names) {
    const item = document.createElement('li');
    const label = document.createElement('span');
    label.textContent = name;
    const actions = document.createElement('span');
    actions.className = 'file-actions';
    actions.append(fileLink('download', name, download), fileLink('picture', name, picture));
    item.append(label, actions);
    list.append(item);
  }
  if (names.length === 0) {
    const none = document.createElement('li');
    none.textContent = 'No figures files yet.';
    list.append(none);
  }
}

// One rule for the names of stored files, in and out: what the file
// prompt can type (printable ASCII, at most LONGEST_FILE_NAME characters
// with the ending) that the folder can hold (no "/", not "." or "..").
// Every name the editor makes keeps to it, and a file from the computer is
// stored under a name that does: characters outside it become "_", the stem
// is upper-cased as typed names show and shortened to fit, an ending of
// ".fig" in any case becomes ".fig" (a name without an ending gets it).
function storedName(fileName) {
  const dot = fileName.lastIndexOf('.');
  let stem = dot >= 0 ? fileName.slice(0, dot) : fileName;
  let ending = dot >= 0 ? fileName.slice(dot) : '.fig';
  if (/^\.fig$/i.test(ending) || ending.length > 4) {
    stem = /^\.fig$/i.test(ending) ? stem : fileName;
    ending = '.fig';
  }
  const keep = (text) => Array.from(text, (c) => {
    const code = c.codePointAt(0);
    return code >= 32 && code <= 126 && c !== '/' ? c : '_';
  }).join('');
  stem = keep(stem).toUpperCase().slice(0, LONGEST_FILE_NAME - ending.length) || '_';
  const name = stem + keep(ending);
  return name === '.' || name === '..' ? '_' + name : name;
}

function isFiguresFile(bytes) {
  if (bytes.length === 0) return true;
  if (bytes.length < 36) return false;
  return new DataView(bytes.buffer, bytes.byteOffset, 4).getInt32(0, true) === FIG_VERSION;
}

async function openFromComputer(input) {
  const file = input.files[0];
  input.value = '';
  if (file) await openFile(file);
}

// A .fig file from the computer (chosen, or opened with the installed page
// from the desktop), stored in the browser under a name the editor opens.
async function openFile(file) {
  const name = storedName(file.name);
  const bytes = new Uint8Array(await file.arrayBuffer());
  if (!isFiguresFile(bytes)) {
    say(`${file.name} is not a figures file.`);
    return;
  }
  if (host().list().includes(name) && !confirm(`Replace ${name} in this browser?`)) return;
  const kept = await host().put(name, bytes);
  const typed = name.endsWith('.fig') ? name.slice(0, -4) : name;
  say(kept || !storageKept ? `${file.name} opened as ${name}: type ${typed} at the editor's ` +
                             'file prompt.'
                           : `${name} could not be stored in this browser.`);
}

function showEnding(status) {
  document.body.classList.add('ended');
  element('figed-screen').hidden = true;
  element('ending-text').textContent =
      `The figures editor has ended (exit status ${status}). ${keptWhere()}`;
  element('ending').hidden = false;
}

// The browser may evict what a page stores unless asked to keep it: once
// the first file is stored, the page asks (once a load) and says so when
// the browser refuses.
let persistenceAsked = false;

function askPersistence() {
  if (persistenceAsked || !storageKept || host().list().length === 0) return;
  persistenceAsked = true;
  if (!navigator.storage || !navigator.storage.persist) return;
  navigator.storage.persisted()
      .then((already) => already || navigator.storage.persist())
      .then((kept) => {
        if (!kept) {
          element('persistence').textContent = 'The browser may remove these files when it ' +
              'runs short of space (it did not agree to keep them for good): download the ' +
              'ones you need.';
        }
      })
      .catch((error) => console.warn('no persistent storage:', error));
}

// 'stored' comes after every load and store, with detail 'all' once a
// store has left nothing waiting and nothing that failed unstored: a
// failure's notice then no longer holds.
function onFiguresEvent(kind, detail, name) {
  if (kind === 'stored') {
    element('loading').hidden = true;
    listStoredFiles();
    askPersistence();
    if (detail === 'all') unwarn('storage-error');
  } else if (kind === 'storage-error') {
    const what = name === 'QuotaExceededError' ? "The browser's storage failed: it is full"
                                               : `The browser's storage failed (${detail})`;
    warn(`${what}: what was saved since is not kept in this browser. Download your files ` +
         'to keep them.', 'storage-error');
  } else if (kind === 'no-storage') {
    storageKept = false;
    const text = 'This browser keeps no files for this page: files last until this tab ' +
        'closes. Download them to keep them.';
    element('storage-hint').textContent = text;
    warn(text, 'no-storage');
    element('loading').hidden = true;
    listStoredFiles();
  }
}

// The touch bar stands beside the screen on small screens, where the files
// panel is folded away, and heads the panel on larger ones.
const smallScreen = matchMedia('(max-width: 700px), (max-height: 500px)');

function placeTouchBar() {
  const home = smallScreen.matches ? element('tools') : element('files');
  if (element('touch-bar').parentElement !== home) home.prepend(element('touch-bar'));
  window.dispatchEvent(new Event('resize'));  // the screen's place changed
}

// The files panel, folded away on small screens, unfolds over the page.
function showFiles(shown) {
  document.body.classList.toggle('files-open', shown);
  element('files-toggle').setAttribute('aria-expanded', String(shown));
  if (!shown && Module['figedHost']) Module['figedHost'].focus();
}

// Closing or reloading asks first while the editor's title has the unsaved
// mark, or while files wait to be stored (without storage: while the tab
// holds files it made).
// The editor's title is "FIGURES EDITOR - NAME", then "*" when unsaved, then
// " (FILE)" when a file is open.
function unsavedWork() {
  return /\*( \(.*\))?$/.test(document.title) ||
      (typeof figedStorage !== 'undefined' && figedStorage.wouldLose());
}

window.addEventListener('beforeunload', (event) => {
  if (!unsavedWork() || !element('ending').hidden) return;
  event.preventDefault();
  event.returnValue = '';
});

var Module = {
  arguments: editorArguments(),
  print: showOutput,
  // What the editor writes to its standard error (a usage error) is shown
  // on the page too.
  printErr: (text) => {
    showOutput(text);
    console.warn(text);
  },
  onFiguresEvent: onFiguresEvent,
  // Every way out (EXIT, no screen, a command-line option) ends the runtime
  // once the figures files are stored and the output is written.
  onExit: showEnding,
  onAbort: (what) => {
    showEnding('none');
    element('ending-text').textContent = `The figures editor stopped on an error: ${what}. ` +
        `${keptWhere()} Reload the page to start again.`;
  },
};

// The forced exit at the end throws the runtime's ExitStatus out of the
// resumed wait; it is the normal way out, not an error.
window.addEventListener('unhandledrejection', (event) => {
  if (event.reason && event.reason.name === 'ExitStatus') event.preventDefault();
});

window.addEventListener('DOMContentLoaded', () => {
  element('open-file').onchange = (event) => openFromComputer(event.target);
  // The installed page opens .fig files from the desktop (the manifest's
  // file handler): each is stored as if chosen here, once the editor runs.
  if ('launchQueue' in window) {
    launchQueue.setConsumer(async (launch) => {
      while (!Module['figedHost'] || !element('loading').hidden) {
        await new Promise((resolve) => setTimeout(resolve, 100));
      }
      for (const handle of launch.files || []) await openFile(await handle.getFile());
    });
  }
  element('restart').onclick = () => location.reload();
  element('notice-close').onclick = () => {
    element('notice').hidden = true;
    noticeKind = null;
  };
  element('files-toggle').onclick = () =>
      showFiles(!document.body.classList.contains('files-open'));
  element('files-close').onclick = () => showFiles(false);
  placeTouchBar();
  smallScreen.addEventListener('change', placeTouchBar);
  if (refusedArgument !== null) {
    warn(`${refusedArgument}: a file name of at most ${LONGEST_FILE_NAME} characters with ` +
         '".fig" is needed; the editor starts without it.');
  }
});

// The page's files are kept for use without a network.
if ('serviceWorker' in navigator) {
  window.addEventListener('load', () => navigator.serviceWorker.register('service-worker.js')
      .catch((error) => console.warn('no offline copy of the page:', error)));
}
