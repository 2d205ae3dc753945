// The browser side of the web host (device/web_host.cpp): the canvas and its
// whole-number scale, the pointer shape as a CSS cursor, the wait for
// input, and the figures files in IndexedDB through IDBFS, mounted as the
// editor's current folder. Runs inside the module's scope (a pre-js), so
// FS, IDBFS and HEAPU8 are at hand.

var figedHost = {
  folder: '/figures',
  canvas: null,
  context: null,
  image: null,
  width: 0,
  height: 0,
  wake: null,
  storageDirty: false,
  storing: Promise.resolve(),
  cursors: new Map(),
  frames: 0,           // frames shown
  firstFrameAt: null,  // when the first was, in ms from the start of the page's load

  open(width, height) {
    const canvas = document.getElementById('figed-screen');
    const context = canvas && canvas.getContext('2d', {alpha: false});
    if (!context) return 0;
    canvas.width = width;
    canvas.height = height;
    context.imageSmoothingEnabled = false;
    canvas.oncontextmenu = (event) => event.preventDefault();
    this.canvas = canvas;
    this.context = context;
    this.image = context.createImageData(width, height);
    this.width = width;
    this.height = height;
    canvas.hidden = false;
    this.fit();
    this.focus();
    return 1;
  },

  close() {
    if (!this.canvas) return;
    this.context.fillStyle = '#000';
    this.context.fillRect(0, 0, this.width, this.height);
    this.canvas.style.cursor = 'default';
  },

  // The largest whole number of CSS pixels per screen pixel that fits the
  // canvas's place in the page, at least one; centred on whole pixels, so
  // that no screen pixel straddles two of the page's.
  fit() {
    const place = this.canvas.parentElement;
    const scale = Math.max(1, Math.floor(Math.min(place.clientWidth / this.width,
                                                  place.clientHeight / this.height)));
    const style = this.canvas.style;
    style.width = this.width * scale + 'px';
    style.height = this.height * scale + 'px';
    style.marginLeft = Math.max(0, Math.floor((place.clientWidth - this.width * scale) / 2)) + 'px';
    style.marginTop = Math.max(0, Math.floor((place.clientHeight - this.height * scale) / 2)) + 'px';
  },

  focus() {
    if (this.canvas) this.canvas.focus({preventScroll: true});
  },

  show(pointer, bytes) {
    this.image.data.set(HEAPU8.subarray(pointer, pointer + bytes));
    this.context.putImageData(this.image, 0, 0);
    if (this.frames++ === 0) this.firstFrameAt = performance.now();
  },

  // Page coordinates to screen pixels, clamped, packed as x << 16 | y.
  pointerAt(clientX, clientY) {
    const box = this.canvas.getBoundingClientRect();
    const clamp = (v, top) => Math.min(Math.max(v, 0), top - 1);
    const x = clamp(Math.floor((clientX - box.left) * this.width / box.width), this.width);
    const y = clamp(Math.floor((clientY - box.top) * this.height / box.height), this.height);
    return x << 16 | y;
  },

  // The driver's masks: screen 0 and cursor 0 black, screen 0 and cursor 1
  // white, screen 1 and cursor 0 transparent; inverted pixels show white.
  setCursor(visible, masks, hotX, hotY) {
    if (!this.canvas) return;
    if (!visible) {
      this.canvas.style.cursor = 'none';
      return;
    }
    const rows = Array.from(HEAPU16.subarray(masks >> 1, (masks >> 1) + 32));
    const key = rows.join(',') + ':' + hotX + ',' + hotY;
    let css = this.cursors.get(key);
    if (!css) {
      const picture = document.createElement('canvas');
      picture.width = picture.height = 16;
      const paint = picture.getContext('2d');
      const pixels = paint.createImageData(16, 16);
      for (let y = 0; y < 16; y++) {
        for (let x = 0; x < 16; x++) {
          const bit = 0x8000 >> x;
          const screen = rows[y] & bit, cursor = rows[16 + y] & bit;
          const at = 4 * (16 * y + x);
          const level = cursor ? 255 : 0;
          pixels.data[at] = pixels.data[at + 1] = pixels.data[at + 2] = level;
          pixels.data[at + 3] = screen && !cursor ? 0 : 255;
        }
      }
      paint.putImageData(pixels, 0, 0);
      css = 'url(' + picture.toDataURL('image/png') + ') ' + hotX + ' ' + hotY + ', default';
      this.cursors.set(key, css);
    }
    this.canvas.style.cursor = css;
  },

  // Resolves when an event arrives (wakeUp) or after timeoutMs.
  waitInput(timeoutMs) {
    return new Promise((resolve) => {
      const done = () => {
        clearTimeout(timer);
        this.wake = null;
        resolve();
      };
      const timer = setTimeout(done, timeoutMs);
      this.wake = done;
    });
  },

  wakeUp() {
    if (this.wake) this.wake();
  },

  // Writes what changed in the folder into IndexedDB; one store at a time.
  store() {
    this.storageDirty = false;
    this.storing = this.storing.then(() => new Promise((resolve) => {
      FS.syncfs(false, (error) => {
        if (error) figedPageEvent('storage-error', String(error));
        figedPageEvent('stored');
        resolve();
      });
    }));
    return this.storing;
  },

  // Before the runtime ends: what changed in the folder is stored.
  async finish() {
    if (this.storageDirty) await this.store();
    await this.storing;
  },

  // Every change of the folder's files marks the storage for the next poll:
  // creating, writing, truncating, renaming, removing.
  watchFolder() {
    const inFolder = (path) => typeof path === 'string' &&
        (!path.startsWith('/') || path === this.folder || path.startsWith(this.folder + '/'));
    const mark = (name, pathOf) => {
      const original = FS[name];
      FS[name] = function(...args) {
        if (inFolder(pathOf(...args))) figedHost.storageDirty = true;
        return original.apply(FS, args);
      };
    };
    mark('write', (stream) => stream && stream.path);
    mark('mknod', (path) => path);
    mark('truncate', (path) => typeof path === 'string' ? path : this.folder);
    mark('ftruncate', () => this.folder);
    mark('rename', (from) => from);
    mark('unlink', (path) => path);
  },

  // Before main: the folder mounted and read back from IndexedDB.
  mountStorage() {
    FS.mkdir(this.folder);
    FS.mount(IDBFS, {}, this.folder);
    FS.chdir(this.folder);
    addRunDependency('figed-storage');
    FS.syncfs(true, (error) => {
      if (error) figedPageEvent('storage-error', String(error));
      this.watchFolder();
      removeRunDependency('figed-storage');
      figedPageEvent('stored');
    });
  },

  // For the page: the figures files in storage, one file's bytes, and a
  // file from the computer put into storage under its own name.
  list() {
    return FS.readdir(this.folder).filter((name) => name !== '.' && name !== '..' &&
        FS.isFile(FS.stat(this.folder + '/' + name).mode)).sort();
  },

  read(name) {
    return FS.readFile(this.folder + '/' + name);
  },

  async put(name, bytes) {
    FS.writeFile(this.folder + '/' + name, bytes);
    await this.store();
  },
};

// The page listens through Module.onFiguresEvent(kind, detail): 'stored'
// after every store, 'storage-error' with the browser's message.
function figedPageEvent(kind, detail) {
  if (Module['onFiguresEvent']) Module['onFiguresEvent'](kind, detail);
}

Module['figedHost'] = figedHost;
Module['preRun'] = (Module['preRun'] || []).concat([() => figedHost.mountStorage()]);
