// The page around the program: starts qvu.js on the canvas, turns the
// keyboard, the key bar and pasted text into the program's keys, and fills
// the program's folder with the sample saves when asked.
'use strict';

(() => {
  const $ = (id) => document.getElementById(id);
  const status = (text) => { $('status').textContent = text; };

  if (location.protocol === 'file:') {
    $('file-url').hidden = false;
    $('screen-box').hidden = true;
    return;
  }

  const {ScreenCanvas, parseGlyphs, Palette, CellWidth, CellHeight} = QvuScreenCanvas;
  const canvas = $('screen');
  const box = $('screen-box');
  const holder = $('screen-holder');
  let screen = null;

  // The keys the program has not read yet, and the program's wait for one.
  const MaxTypedAhead = 4096;
  const events = [];
  let waiter = null;
  function push(event) {
    if (waiter) {
      const {resolve, timer} = waiter;
      waiter = null;
      clearTimeout(timer);
      resolve(event);
    } else if (events.length < MaxTypedAhead) {
      events.push(event);
    }
  }
  function nextEvent(timeoutMs) {
    if (events.length) return Promise.resolve(events.shift());
    if (timeoutMs === 0) return Promise.resolve(null);
    return new Promise((resolve) => {
      waiter = {resolve, timer: null};
      if (timeoutMs > 0) {
        waiter.timer = setTimeout(() => {
          waiter = null;
          resolve(null);
        }, timeoutMs);
      }
    });
  }

  // The speaker, once the page has been touched (browsers start sound only
  // after a gesture). Made just after the key that wakes it is handled: its
  // making takes longer than a frame.
  let audio = null, oscillator = null, waking = false;
  function wakeAudio() {
    if (audio || waking || !window.AudioContext) return;
    waking = true;
    setTimeout(() => { audio = new AudioContext(); }, 0);
  }
  function tone(hertz) {
    if (oscillator) {
      oscillator.stop();
      oscillator = null;
    }
    if (!audio || hertz <= 0) return;
    const gain = audio.createGain();
    gain.gain.value = 0.05;
    gain.connect(audio.destination);
    oscillator = audio.createOscillator();
    oscillator.type = 'square';
    oscillator.frequency.value = hertz;
    oscillator.connect(gain);
    oscillator.start();
  }
  function bell() {
    if (!audio) return;
    tone(800);
    const sounding = oscillator;
    setTimeout(() => { if (oscillator === sounding) tone(0); }, 100);
  }

  // The largest whole number of device pixels per glyph pixel that fits the
  // space beside the page's other parts, and the canvas placed on whole
  // device pixels, so that nothing is blended. The canvas is sized in CSS
  // pixels as in device pixels and scaled down by a transform: layout would
  // round a size such as 400 / 1.5 CSS pixels, and the canvas be resampled.
  function layout() {
    if (!screen) return;
    const ratio = window.devicePixelRatio || 1;
    const width = document.documentElement.clientWidth - 32;
    // Room for the key bar and the buttons beneath; the rest of the page
    // (the backups, the notes) may scroll.
    const height = window.innerHeight - $('above').offsetHeight - $('keys').offsetHeight -
                   $('actions').offsetHeight - 48;
    const scale = Math.max(1, Math.floor(Math.min(width * ratio / (80 * CellWidth),
                                                  height * ratio / (25 * CellHeight))));
    if (scale !== screen.scale) screen.setScale(scale);
    canvas.style.width = `${canvas.width}px`;
    canvas.style.height = `${canvas.height}px`;
    holder.style.width = `${canvas.width / ratio}px`;
    holder.style.height = `${canvas.height / ratio}px`;
    const at = holder.getBoundingClientRect();
    const shift = (v) => (Math.round(v * ratio) - v * ratio) / ratio;
    canvas.style.transform = `translate(${shift(at.left)}px, ${shift(at.top)}px) scale(${1 / ratio})`;
  }
  // A change of zoom changes the device pixel ratio, and comes as a resize.
  window.addEventListener('resize', layout);

  function present(cells, columns, rows, cursorColumn, cursorRow, cursorShape, border) {
    screen.draw(cells, cursorColumn, cursorRow, cursorShape);
    box.style.background = `#${Palette[border & 0x0f].toString(16).padStart(6, '0')}`;
    performance.mark('qvu-frame');
  }

  // Keys the browser keeps for itself: its own shortcuts (Cmd on a Mac),
  // paste, full screen and its tools.
  function browsersKey(event) {
    if (event.metaKey) return true;
    if ((event.ctrlKey && event.code === 'KeyV') || (event.shiftKey && event.code === 'Insert'))
      return true;
    return event.code === 'F11' || event.code === 'F12';
  }
  canvas.addEventListener('keydown', (event) => {
    if (browsersKey(event) || event.isComposing) return;
    event.preventDefault();
    // From the moment the key was pressed, for the benchmark's keydown to frame.
    performance.mark('qvu-key', {startTime: event.timeStamp});
    wakeAudio();
    push({kind: 'key', code: event.code, key: event.key, shiftKey: event.shiftKey,
          ctrlKey: event.ctrlKey, altKey: event.altKey});
  });
  // Pasted text as typed: line breaks as Enter.
  canvas.addEventListener('paste', (event) => {
    event.preventDefault();
    const text = (event.clipboardData && event.clipboardData.getData('text')) || '';
    for (const ch of text.replace(/\r\n?/g, '\n')) {
      if (ch === '\n') push({kind: 'key', code: 'Enter', key: 'Enter'});
      else push({kind: 'key', code: '', key: ch});
    }
  });
  canvas.addEventListener('focus', () => { $('focus-hint').hidden = true; });
  canvas.addEventListener('blur', () => { $('focus-hint').hidden = false; });
  box.addEventListener('mousedown', (event) => {
    event.preventDefault();
    canvas.focus();
  });

  // The key bar: keys a Mac or a touch screen lacks. Pressing one keeps the
  // keyboard's focus on the screen.
  for (const button of document.querySelectorAll('#keys button')) {
    button.addEventListener('mousedown', (event) => event.preventDefault());
    button.addEventListener('click', () => {
      wakeAudio();
      performance.mark('qvu-key');
      if (button.dataset.code === 'Break') push({kind: 'break'});
      else push({kind: 'key', code: button.dataset.code, key: button.dataset.key});
      canvas.focus();
    });
  }

  function ended(code) {
    $('ended').hidden = false;
    $('exit-code').textContent = code;
    $('samples').disabled = true;
  }

  const glyphs = fetch('glyphs.bin').then((response) => {
    if (!response.ok) throw new Error(`glyphs.bin: ${response.status}`);
    return response.arrayBuffer();
  });

  // A file of the program's folder or the store handed to the user.
  function download(name, bytes) {
    const link = document.createElement('a');
    link.href = URL.createObjectURL(new Blob([bytes], {type: 'application/octet-stream'}));
    link.download = name;
    document.body.append(link);
    link.click();
    link.remove();
    setTimeout(() => URL.revokeObjectURL(link.href), 60000);
  }

  // ---- the program's files and the user's
  // The saves that stand for files outside the page, by their path in the
  // program's folder: a file handle (Chromium's pickers), written at each
  // flush, or a save opened without one, downloaded at each flush.
  const outside = new Map();
  const stateFolder = '/home/web_user/.local/state';
  const pathOf = (fd) => {
    const stream = Module.FS.getStream(fd);
    return stream ? stream.path : '';
  };
  const same = (a, b) => a.length === b.length && a.every((byte, i) => byte === b[i]);
  // DOS numbers of the browser's failures: 2 gone, 5 refused, 101 disk full.
  const dosNumber = (error, writing) => ({NotFoundError: 2, NotAllowedError: 5, SecurityError: 5,
    QuotaExceededError: 101})[error && error.name] || (writing ? 160 : 161);

  // The backup store lives in the browser's storage (IndexedDB), asked to
  // be kept (navigator.storage.persist()).
  let persistAsked = false;
  function syncState() {
    if (!persistAsked && navigator.storage && navigator.storage.persist) {
      persistAsked = true;
      navigator.storage.persist();
    }
    return new Promise((resolve) => Module.FS.syncfs(false, (error) => resolve(error ? dosNumber(error, true) : 0)));
  }

  // Before the program reads a save that stands for a user's file: the
  // user's file as it is now (the game may have written it).
  async function pull(fd) {
    const path = pathOf(fd), where = outside.get(path);
    if (!where || !where.handle) return 0;
    try {
      const bytes = new Uint8Array(await (await where.handle.getFile()).arrayBuffer());
      if (!same(bytes, Module.FS.readFile(path))) Module.FS.writeFile(path, bytes);
      return 0;
    } catch (error) {
      return dosNumber(error, false);
    }
  }
  // A flush: the save's bytes into the user's file (or offered as a
  // download), the store into the browser's storage; awaited.
  async function pushFile(fd) {
    const path = pathOf(fd);
    if (path === stateFolder || path.startsWith(`${stateFolder}/`)) return syncState();
    const where = outside.get(path);
    if (!where) return 0;
    const bytes = Module.FS.readFile(path);
    if (!where.handle) {
      download(where.name, bytes);
      status(`${where.name} was downloaded: copy it over the save in the game's folder.`);
      return 0;
    }
    try {
      const writable = await where.handle.createWritable();
      await writable.write(bytes);
      await writable.close();
      return 0;
    } catch (error) {
      return dosNumber(error, true);
    }
  }
  // 1 a user's save, 2 the backup store in the browser's storage, 0 the
  // page's own file.
  function standsFor(fd) {
    const path = pathOf(fd);
    if (outside.has(path)) return 1;
    return path === stateFolder || path.startsWith(`${stateFolder}/`) ? 2 : 0;
  }
  // The browser's locks, which keep two pages apart: by the save's name in
  // the folder it came from.
  const held = new Map();
  function lock(fd, exclusive) {
    if (!navigator.locks) return Promise.resolve(0);
    const path = pathOf(fd), where = outside.get(path);
    const name = `qvu ${where && where.folder ? `${where.folder}/${where.name}` : path}`;
    return new Promise((resolve) => {
      navigator.locks.request(name, {mode: exclusive ? 'exclusive' : 'shared', ifAvailable: true},
                              (taken) => {
        if (!taken) {
          resolve(1);
          return undefined;
        }
        resolve(0);
        return new Promise((release) => held.set(fd, release));
      });
    });
  }
  function unlock(fd) {
    const release = held.get(fd);
    held.delete(fd);
    if (release) release();
  }

  // The program's folder holds these saves alone from now on.
  function takeSaves(saves) {
    for (const name of Module.FS.readdir('/saves')) {
      if (name !== '.' && name !== '..') Module.FS.unlink(`/saves/${name}`);
    }
    outside.clear();
    for (const save of saves) {
      Module.FS.writeFile(`/saves/${save.name}`, save.bytes);
      outside.set(`/saves/${save.name}`, save);
    }
    const names = saves.map((save) => save.name).sort();
    status(names.length ? `The program's folder holds ${names.join(', ')}.`
                        : 'That folder holds no saves (*.SAV).');
    if (!$('backups').hidden) showBackups();
  }
  async function openFolder() {
    let folder;
    try {
      folder = await window.showDirectoryPicker({id: 'qvu-saves', mode: 'readwrite'});
    } catch (error) {
      if (error.name !== 'AbortError') status(`The folder could not be opened (${error.message}).`);
      return;
    }
    const saves = [];
    for await (const [name, handle] of folder.entries()) {
      if (handle.kind !== 'file' || !/\.sav$/i.test(name)) continue;
      const bytes = new Uint8Array(await (await handle.getFile()).arrayBuffer());
      saves.push({name, bytes, handle, folder: folder.name});
    }
    takeSaves(saves);
  }
  async function openFiles(files) {
    const saves = [];
    for (const file of files) {
      saves.push({name: file.name, bytes: new Uint8Array(await file.arrayBuffer())});
    }
    takeSaves(saves);
    $('download-note').hidden = false;
  }
  if (window.showDirectoryPicker) {
    $('open-folder').hidden = false;
    $('open-folder').addEventListener('click', () => openFolder().finally(() => canvas.focus()));
  } else {
    $('open-save').hidden = false;
    $('open-save').addEventListener('click', () => $('save-files').click());
    $('save-files').addEventListener('change', (event) => {
      openFiles([...event.target.files]).finally(() => canvas.focus());
    });
  }

  // A call of the program's with a text, while the program waits for a key
  // (ccall would wait for the program's end): the text it gives back.
  function callWithText(call, text) {
    const size = Module.lengthBytesUTF8(text) + 1;
    const at = Module._malloc(size);
    try {
      Module.stringToUTF8(text, at, size);
      return Module.UTF8ToString(call(at));
    } finally {
      Module._free(at);
    }
  }

  // The saves of the program's folder, as its picker matches them.
  function saveNames() {
    return Module.FS.readdir('/saves').filter((name) => /\.sav$/i.test(name)).sort();
  }

  // The backups panel: each save's backups as the program's own store lists
  // them, with Download and Restore (the store's restore, run by the
  // program between two keys).
  function showBackups() {
    const list = $('backup-list');
    list.replaceChildren();
    const saves = saveNames();
    if (!saves.length) list.textContent = 'The program\'s folder holds no saves.';
    for (const save of saves) {
      const path = `/saves/${save}`;
      const answer = JSON.parse(callWithText(Module._qvu_list_backups, path));
      const heading = document.createElement('h3');
      heading.textContent = save;
      list.append(heading);
      if (!Array.isArray(answer)) {
        list.append(`The backups cannot be listed: ${answer.error}.`);
        continue;
      }
      if (!answer.length) list.append('No backups yet.');
      const table = document.createElement('table');
      for (const backup of answer) {
        const row = table.insertRow();
        row.insertCell().textContent = backup.time;
        row.insertCell().textContent = `${backup.size} bytes`;
        row.insertCell().textContent = backup.byRestore ? 'replaced by a restore' : '';
        const get = document.createElement('button');
        get.textContent = 'Download';
        get.addEventListener('click', () => download(backup.name, Module.FS.readFile(backup.path)));
        const restore = document.createElement('button');
        restore.textContent = 'Restore';
        restore.addEventListener('click', () => {
          status(`Restoring ${save} from ${backup.time} ...`);
          push({kind: 'task', task: `restore\n${path}\n${backup.name}`});
        });
        row.insertCell().append(get, ' ', restore);
      }
      list.append(table);
    }
  }
  function taskDone(answer) {
    const [number, ...words] = answer.split(' ');
    if (number === '0') status(`Restored from the backup ${words.join(' ')}.`);
    else status(`Nothing was restored: ${words.join(' ')}.`);
    if (!$('backups').hidden) showBackups();
  }
  $('show-backups').addEventListener('click', () => {
    const shown = $('backups').hidden;
    $('backups').hidden = !shown;
    $('show-backups').setAttribute('aria-expanded', String(shown));
    if (shown) showBackups();
    canvas.focus();
  });

  $('samples').addEventListener('click', () => {
    const written = Module._qvu_write_samples();
    const names = Module.FS.readdir('.').filter((name) => name !== '.' && name !== '..').sort();
    if (written < 0) status(`The samples could not be written (error ${-written}).`);
    else status(`The program's folder holds ${names.join(', ')}.`);
    canvas.focus();
  });

  window.Module = {
    qvuPage: {present, nextEvent, tone, bell, taskDone},
    qvuFiles: {standsFor, pull, push: pushFile, lock, unlock},
    arguments: [],
    // The program's folder: empty until saves are put in it.
    preRun: [() => {
      Module.FS.mkdir('/saves');
      Module.FS.chdir('/saves');
      // The backup store, from the browser's storage.
      Module.FS.mkdirTree(stateFolder);
      Module.FS.mount(Module.FS.filesystems.IDBFS, {}, stateFolder);
      Module.addRunDependency('state');
      Module.FS.syncfs(true, (error) => {
        if (error) status(`The backups kept in this browser could not be read (${error.message}).`);
        Module.removeRunDependency('state');
      });
      // One page at a time: the backups in the browser's storage are one
      // for all its pages, and two would each write their own.
      if (navigator.locks) {
        Module.addRunDependency('page');
        const hold = () => {
          Module.removeRunDependency('page');
          return new Promise(() => {});
        };
        navigator.locks.request('qvu page', {ifAvailable: true}, (taken) => {
          if (taken) return hold();
          status('qvu is open in another tab or window of this browser: it starts here once that one is closed.');
          navigator.locks.request('qvu page', () => {
            status('');
            return hold();
          });
          return undefined;
        });
      }
      Module.addRunDependency('glyphs');
      glyphs.then((buffer) => {
        screen = new ScreenCanvas(canvas, parseGlyphs(buffer));
        layout();
        canvas.focus();
        Module.removeRunDependency('glyphs');
      }, (error) => status(`The page could not load its glyphs (${error.message}).`));
    }],
    print: (text) => console.log(text),
    printErr: (text) => console.warn(text),
    // main() by hand: it returns at its first wait for a key, and its exit
    // code comes once its last wait is over.
    noInitialRun: true,
    onRuntimeInitialized: () => {
      const first = Module._main(0, 0);
      if (Module.Asyncify.currData) Module.Asyncify.whenDone().then(ended);
      else ended(first);
    },
    onAbort: (what) => status(`The program stopped: ${what}`),
  };
  // What the tests read: the cells last drawn and the scale.
  window.qvuTest = {
    cells: () => screen && Array.from(screen.cells),
    scale: () => screen && screen.scale,
  };

  const script = document.createElement('script');
  script.src = 'qvu.js';
  script.onerror = () => status('The page could not load qvu.js.');
  document.body.appendChild(script);
})();
