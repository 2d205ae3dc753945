// The browser side of the web host (device/web_host.cpp): the canvas and its
// scale, the pointer picture as a CSS cursor, the wait for input, file
// locks across tabs, and the figures files (web/storage.js). Runs inside
// the module's scope (a pre-js), so FS and HEAPU8 are at hand.

var figedHost = {
  canvas: null,
  context: null,
  image: null,
  width: 0,
  height: 0,
  wake: null,
  deviceScale: 1,      // device pixels per screen pixel (0: scaled down)
  fittedRatio: 1,      // the pixel density the screen was fitted at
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

  // A new pixel density (zoom, another monitor) that resizes nothing in CSS
  // pixels is told as a resize of the window, which refits the screen; the
  // density is looked at on every wait for input (browsers do not all tell
  // of its changes).
  followRatio() {
    if ((window.devicePixelRatio || 1) !== this.fittedRatio) {
      window.dispatchEvent(new Event('resize'));
    }
  },

  close() {
    if (!this.canvas) return;
    this.context.fillStyle = '#000';
    this.context.fillRect(0, 0, this.width, this.height);
    this.canvas.style.cursor = 'default';
  },

  // The screen at the largest whole number of device pixels per screen
  // pixel that fits its place in the page, so that at any pixel density
  // every screen pixel is the same size; placed on whole device pixels.
  // Where its place is smaller than one CSS pixel per screen pixel (a
  // phone), whole device pixels would leave much of it empty: the screen is
  // scaled smoothly to fill it, as it is where not even one device pixel
  // per screen pixel fits. Returns the CSS pixels per screen pixel,
  // rounded, at least one (the pointer picture's scale).
  fit() {
    const room = this.canvas.parentElement.getBoundingClientRect();
    const ratio = window.devicePixelRatio || 1;
    const filling = Math.min(room.width / this.width, room.height / this.height);
    const whole = filling < 1 ? 0 :
        Math.floor(Math.min(Math.floor(room.width * ratio) / this.width,
                            Math.floor(room.height * ratio) / this.height));
    const css = whole >= 1 ? whole / ratio : filling;
    const width = layoutSize(this.width * css), height = layoutSize(this.height * css);
    const style = this.canvas.style;
    style.width = width + 'px';
    style.height = height + 'px';
    style.marginLeft = onDevicePixel(room.left, room.width, width, ratio) + 'px';
    style.marginTop = onDevicePixel(room.top, room.height, height, ratio) + 'px';
    style.imageRendering = whole >= 1 ? 'pixelated' : 'auto';
    this.deviceScale = whole;
    this.fittedRatio = ratio;
    figedInput.setReach(css);
    return Math.max(1, Math.round(css));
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
    if (this.canvas) this.followRatio();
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

  // Stores the changed files (the editor's poll, and the end of the runtime).
  store() {
    return figedStorage.store();
  },

  storageChanged() {
    return figedStorage.waiting();
  },

  async finish() {
    await figedStorage.store();
  },

  // Before main: the folder mounted and read back from storage. The
  // editor's recovery file lives in it too (XDG_STATE_HOME), so work not yet
  // saved comes back after a reload or a closed tab.
  mountStorage() {
    ENV['XDG_STATE_HOME'] = figedStorage.folder + '/.state';
    addRunDependency('figed-storage');
    figedStorage.mount(() => {
      removeRunDependency('figed-storage');
      figedPageEvent('stored');
    });
  },

  // The advisory lock of an open file (flock), as a Web Lock named after
  // the file's path, so that it holds across the tabs of the page and goes
  // when the tab closes. Resolves to 0, once the folder holds what storage
  // holds, or -1 when another holds it.
  locks: new Map(),  // fd -> the function that gives its Web Lock back

  lockName(fd) {
    const stream = FS.getStream(fd);
    return stream ? 'figed ' + stream.path : null;
  },

  async flock(fd, operation) {
    const LOCK_SH = 1, LOCK_NB = 4, LOCK_UN = 8;
    const name = this.lockName(fd);
    if (name === null) return -1;
    if (operation & LOCK_UN) {
      this.unlock(fd);
      return 0;
    }
    if (this.locks.has(fd)) return 0;
    if (!navigator.locks) return 0;  // no Web Locks: every lock is granted, as before
    const options = {mode: operation & LOCK_SH ? 'shared' : 'exclusive',
                     ifAvailable: (operation & LOCK_NB) !== 0};
    const got = await new Promise((resolve) => {
      navigator.locks.request(name, options, (lock) => {
        if (!lock) {
          resolve(-1);
          return undefined;
        }
        resolve(0);
        return new Promise((release) => this.locks.set(fd, release));
      }).catch(() => resolve(-1));
    });
    // What another tab stored while this one waited comes in before the
    // file is read or written under the lock: no save works from a stale
    // copy.
    if (got === 0) await figedStorage.load();
    return got;
  },

  unlock(fd) {
    const release = this.locks.get(fd);
    this.locks.delete(fd);
    if (release) release();
  },

  // Closing a file gives its lock back, as closing the last descriptor does.
  watchCloses() {
    const close = FS.close;
    FS.close = function(stream) {
      if (stream) figedHost.unlock(stream.fd);
      return close.apply(FS, arguments);
    };
  },

  // For the page: the figures files in storage, one file's bytes, and a
  // file from the computer put into storage under its own name.
  list() {
    const folder = figedStorage.folder;
    return FS.readdir(folder).filter((name) => name !== '.' && name !== '..' &&
        FS.isFile(FS.stat(folder + '/' + name).mode)).sort();
  },

  read(name) {
    return FS.readFile(figedStorage.folder + '/' + name);
  },

  // Bytes handed to the browser as a download of the given name.
  offer(name, bytes) {
    const blob = new Blob([bytes], {type: 'application/octet-stream'});
    const link = document.createElement('a');
    link.href = URL.createObjectURL(blob);
    link.download = name;
    document.body.appendChild(link);
    link.click();
    link.remove();
    setTimeout(() => URL.revokeObjectURL(link.href), 60000);
  },

  // A file the editor made (a picture) handed to the browser as a download;
  // the page can watch them through Module.onDownload(name, bytes).
  download(name, bytes) {
    this.offer(name, bytes);
    if (Module['onDownload']) Module['onDownload'](name, bytes);
    return 1;
  },

  // The SVG pictures of a stored file's live figures, made by the wasm's
  // figed_file_pictures (web/file_pictures.cpp): {pictures: [{name,
  // bytes}], problem}, the problem empty when the pictures are good.
  picturing: null,

  pictures(file) {
    this.picturing = {file, pictures: [], problem: ''};
    try {
      Module['_figed_file_pictures']();
      return this.picturing;
    } finally {
      this.picturing = null;
    }
  },

  // True when the file is kept in storage.
  async put(name, bytes) {
    FS.writeFile(figedStorage.folder + '/' + name, bytes);
    return this.store();
  },
};

// The page listens through Module.onFiguresEvent(kind, detail): 'stored'
// after every store or load, 'storage-error' with the browser's message
// and the error's name (QuotaExceededError when the storage is full),
// 'no-storage' when the browser offers no IndexedDB.
// Browsers lay pages out in 64ths of a CSS pixel, and some snap a layer to
// whole CSS pixels: a size is rounded up to a 64th, and the screen's edge
// goes where a device pixel's edge is a whole CSS pixel too (or else a
// 64th), nearest the middle of the room and inside it, so that no edge is
// blended or moved.
const LAYOUT_UNITS = 64;

function layoutSize(css) {
  return Math.ceil(css * LAYOUT_UNITS - 1e-6) / LAYOUT_UNITS;
}

function onDevicePixel(start, room, size, ratio) {
  const middle = Math.round((start + Math.max(0, room - size) / 2) * ratio);
  const first = Math.ceil(start * ratio - 1e-6);
  const last = Math.max(first, Math.floor((start + room - size) * ratio + 1e-6));
  for (const units of [1, LAYOUT_UNITS]) {
    for (let step = 0; step <= 2 * LAYOUT_UNITS; ++step) {
      const device = middle + (step % 2 ? -1 : 1) * Math.ceil(step / 2);
      const css = device / ratio;
      if (device >= first && device <= last &&
          Math.abs(css * units - Math.round(css * units)) < 1e-6) {
        return css - start;
      }
    }
  }
  return Math.max(0, middle / ratio - start);
}

function figedPageEvent(kind, detail, name) {
  if (Module['onFiguresEvent']) Module['onFiguresEvent'](kind, detail, name);
}

Module['figedHost'] = figedHost;
Module['preRun'] = (Module['preRun'] || []).concat([() => {
  figedHost.watchCloses();
  figedHost.mountStorage();
}]);
