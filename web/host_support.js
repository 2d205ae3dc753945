// The browser side of the web host (device/web_host.cpp): the canvas and its
// whole-number scale, the pointer picture as a CSS cursor, the wait for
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
  cursor: 'default',  // the CSS cursor of the pointer's shape
  cursorShown: false,
  frames: 0,           // frames shown
  firstFrameAt: null,  // when the first was, in ms from the start of the page's load

  // The canvas at the screen's size: its scale, or 0 without a 2D context.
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
    this.focus();
    return this.fit();
  },

  close() {
    if (!this.canvas) return;
    this.context.fillStyle = '#000';
    this.context.fillRect(0, 0, this.width, this.height);
    this.canvas.style.cursor = 'default';
  },

  // The largest whole number of CSS pixels per screen pixel that fits the
  // canvas's place in the page, at least one, returned; centred on whole
  // pixels, so that no screen pixel straddles two of the page's.
  fit() {
    const place = this.canvas.parentElement;
    const scale = Math.max(1, Math.floor(Math.min(place.clientWidth / this.width,
                                                  place.clientHeight / this.height)));
    const style = this.canvas.style;
    style.width = this.width * scale + 'px';
    style.height = this.height * scale + 'px';
    style.marginLeft = Math.max(0, Math.floor((place.clientWidth - this.width * scale) / 2)) + 'px';
    style.marginTop = Math.max(0, Math.floor((place.clientHeight - this.height * scale) / 2)) + 'px';
    return scale;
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

  // The pointer picture (0xAARRGGBB pixels, rows top to bottom) as the
  // canvas's CSS cursor.
  setCursor(pixels, width, height, hotX, hotY) {
    const source = HEAPU32.subarray(pixels >> 2, (pixels >> 2) + width * height);
    const picture = document.createElement('canvas');
    picture.width = width;
    picture.height = height;
    const paint = picture.getContext('2d');
    const image = paint.createImageData(width, height);
    source.forEach((pixel, i) => {
      image.data[4 * i] = pixel >>> 16 & 255;
      image.data[4 * i + 1] = pixel >>> 8 & 255;
      image.data[4 * i + 2] = pixel & 255;
      image.data[4 * i + 3] = pixel >>> 24;
    });
    paint.putImageData(image, 0, 0);
    this.cursor = 'url(' + picture.toDataURL('image/png') + ') ' + hotX + ' ' + hotY + ', default';
    this.showCursor(this.cursorShown);
  },

  showCursor(visible) {
    this.cursorShown = visible;
    if (this.canvas) this.canvas.style.cursor = visible ? this.cursor : 'none';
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

  // Before main: the folder mounted and read back from IndexedDB. The
  // editor's recovery file lives in it too (XDG_STATE_HOME), so work not yet
  // saved comes back after a reload or a closed tab.
  mountStorage() {
    ENV['XDG_STATE_HOME'] = this.folder + '/.state';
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
