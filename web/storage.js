// The figures files in the browser's storage (IndexedDB, in IDBFS's own
// database and records), shared by every tab of the page. The folder is an
// in-memory file system mounted as the editor's current folder; a store
// writes or removes only the paths that this tab changed, and what another
// tab stored comes in when it says so (BroadcastChannel) or when this tab
// gets the focus back. An fsync in the editor is a store (IDBFS's syncfs
// is replaced), so a failed store fails the write that asked for it.
//
// Every file the editor opens lives in the folder: a path that leaves it
// (absolute, or through "..") is refused as a file that cannot be created.
// Without IndexedDB the folder is kept in memory only, and the page says so.
//
// Each file has an id of its own that lasts across loads and tabs: its
// node's number (what stat gives as the inode), drawn at random when the
// file is made and kept in its record beside its bytes (figedId), so that
// the editor's recovery note can tell the same file from a replaced one.
// (No destructuring in loops: the build's JavaScript minifier loses it.)
// Runs inside the module's scope (a pre-js), so FS, IDBFS and PATH_FS are
// at hand.

var figedStorage = {
  folder: '/figures',
  db: null,            // the IndexedDB database; null: files last as long as the tab
  changed: new Set(),  // paths changed here and not yet stored
  failing: false,      // a store failed, and no store that wrote bytes has worked since
  known: new Map(),    // path -> timestamp (ms) of the record last stored or loaded
  applying: false,     // true while records of another tab are put into the folder
  channel: null,
  storing: Promise.resolve(true),

  // A file's lasting id: a random whole number from 2^32 to 2^53, above
  // the node numbers the runtime counts up for folders and devices.
  newId() {
    const halves = crypto.getRandomValues(new Uint32Array(2));
    return (halves[0] % 0x1FFFFF + 1) * 0x100000000 + halves[1];
  },

  // Every file made gets a lasting id of its own.
  giveIds() {
    const createNode = FS.createNode;
    FS.createNode = function(parent, name, mode, rdev) {
      const node = createNode.call(FS, parent, name, mode, rdev);
      if (FS.isFile(mode)) node.id = figedStorage.newId();
      return node;
    };
  },

  // The runtime's rename over a file leaves the replaced file findable by
  // its name once the moved one is unlinked: the replaced one is dropped.
  renameDropsReplaced() {
    const rename = FS.rename;
    FS.rename = function(from, to) {
      const nodeAt = (path) => {
        try {
          return FS.lookupPath(path).node;
        } catch (e) {
          return null;
        }
      };
      const moved = nodeAt(from), replaced = nodeAt(to);
      const result = rename.call(FS, from, to);
      if (replaced && replaced !== moved) FS.hashRemoveNode(replaced);
      return result;
    };
  },

  inFolder(path) {
    return path === this.folder || path.startsWith(this.folder + '/');
  },

  // The path as the folder sees it, or null when it is not a string.
  absolute(path) {
    return typeof path === 'string' ? PATH_FS.resolve(path) : null;
  },

  note(path) {
    if (this.applying || path === null || !this.inFolder(path)) return;
    this.changed.add(path);
    if (!this.db) this.announce();
  },

  // Without storage nothing is stored, but the page's list follows the
  // folder all the same.
  announcing: null,
  announce() {
    if (this.announcing === null) {
      this.announcing = setTimeout(() => {
        this.announcing = null;
        figedPageEvent('stored');
      }, 0);
    }
  },

  // Paths whose changes a store would write (none without storage).
  waiting() {
    return this.db !== null && this.changed.size > 0;
  },

  // Whether closing the tab loses something: changes not yet stored, or,
  // without storage, any file made or changed in this tab.
  wouldLose() {
    return this.changed.size > 0;
  },

  // Every change of the folder notes its paths: creating, writing,
  // truncating, renaming, removing, making and removing folders. Opening a
  // path outside the folder (except the runtime's devices) fails as a file
  // that may not be created.
  watch() {
    const wrap = (name, paths) => {
      const original = FS[name];
      FS[name] = function(...args) {
        const result = original.apply(FS, args);
        for (const path of paths(...args)) figedStorage.note(figedStorage.absolute(path));
        return result;
      };
    };
    const streamPath = (stream) => [stream && stream.path];
    wrap('write', streamPath);
    wrap('ftruncate', (fd) => [FS.getStream(fd) && FS.getStream(fd).path]);
    wrap('truncate', (path) => [typeof path === 'string' ? path : path && path.path]);
    wrap('mknod', (path) => [path]);
    wrap('mkdir', (path) => [path]);
    wrap('rmdir', (path) => [path]);
    wrap('unlink', (path) => [path]);
    wrap('rename', (from, to) => [from, to]);
    const open = FS.open;
    FS.open = function(path, ...rest) {
      const full = figedStorage.absolute(path);
      if (full !== null && !figedStorage.inFolder(full) && !full.startsWith('/dev/') &&
          !full.startsWith('/proc/')) {
        throw new FS.ErrnoError(2);  // EACCES
      }
      return open.call(FS, path, ...rest);
    };
  },

  // Before main: the folder mounted and filled from storage.
  mount(done) {
    this.giveIds();
    this.renameDropsReplaced();
    FS.mkdir(this.folder);
    FS.mount(IDBFS, {}, this.folder);
    FS.chdir(this.folder);
    IDBFS.syncfs = (mount, populate, callback) =>
        (populate ? this.load() : this.store()).then((ok) => callback(ok ? null : 29));  // EIO
    const opened = (error, db) => {
      if (error) {
        figedPageEvent('no-storage', String(error));
        this.watch();
        done();
        return;
      }
      this.db = db;
      this.load().then(() => {
        this.watch();
        this.listen();
        done();
      });
    };
    // IDBFS's own look for IndexedDB ends the program where there is none.
    if (typeof indexedDB === 'undefined' || !indexedDB) opened('no IndexedDB');
    else IDBFS.getDB(this.folder, opened);
  },

  // Another tab's stores reach this one by message and on focus.
  listen() {
    if (typeof BroadcastChannel === 'function') {
      this.channel = new BroadcastChannel('figed-storage');
      this.channel.onmessage = () => this.load();
    }
    window.addEventListener('focus', () => this.load());
    document.addEventListener('visibilitychange', () => {
      if (document.visibilityState === 'visible') this.load();
    });
  },

  transaction(mode) {
    return this.db.transaction([IDBFS.DB_STORE_NAME], mode);
  },

  // The records of the store, path -> timestamp in ms.
  remoteTimes() {
    return new Promise((resolve, reject) => {
      IDBFS.getRemoteSet({mountpoint: this.folder}, (error, remote) => {
        if (error) return reject(error);
        const times = new Map();
        for (const path of Object.keys(remote.entries)) {
          times.set(path, remote.entries[path].timestamp.getTime());
        }
        resolve(times);
      });
    });
  },

  // Whether the folder lists the path (the listing, not a lookup of the
  // name, is what the folder holds).
  exists(path) {
    const slash = path.lastIndexOf('/');
    try {
      return FS.readdir(path.slice(0, slash) || '/').includes(path.slice(slash + 1));
    } catch (e) {
      return false;
    }
  },

  // What other tabs stored since the last look comes into the folder; what
  // they removed goes. A path changed here and not yet stored stays as it
  // is here. One load or store at a time; true when it worked.
  load() {
    this.storing = this.storing.then(() => this.loadChanges());
    return this.storing;
  },

  async loadChanges() {
    if (!this.db) return true;
    try {
      const remote = await this.remoteTimes();
      const fresh = [...remote.keys()].filter((path) => !this.changed.has(path) &&
          this.known.get(path) !== remote.get(path)).sort();
      const gone = [...this.known.keys()].filter((path) => !remote.has(path) &&
          !this.changed.has(path)).sort().reverse();
      if (fresh.length === 0 && gone.length === 0) return true;
      const store = this.transaction('readonly').objectStore(IDBFS.DB_STORE_NAME);
      const entries = await Promise.all(fresh.map((path) => new Promise((resolve, reject) =>
          IDBFS.loadRemoteEntry(store, path, (error, entry) => error ? reject(error) :
              resolve(entry)))));
      this.applying = true;
      try {
        fresh.forEach((path, i) => {
          if (!entries[i]) return;
          IDBFS.storeLocalEntry(path, entries[i], () => {});
          this.known.set(path, remote.get(path));
          this.takeId(path, entries[i]);
        });
        for (const path of gone) {
          if (this.exists(path)) IDBFS.removeLocalEntry(path, () => {});
          this.known.delete(path);
        }
      } finally {
        this.applying = false;
      }
      figedPageEvent('stored');
      return true;
    } catch (error) {
      figedPageEvent('storage-error', String(error));
      return false;
    }
  },

  // A file read from storage has the id of its record; a record stored
  // before files had ids is stored again with the one its file was given.
  takeId(path, entry) {
    if (!FS.isFile(entry.mode)) return;
    const node = FS.lookupPath(path).node;
    if (typeof entry.figedId === 'number' && entry.figedId >= 0x100000000) {
      node.id = entry.figedId;
    } else {
      this.changed.add(path);
    }
  },

  // Writes or removes the changed paths, one store at a time; true when all
  // are kept. On a failure they stay changed, for the next store.
  store() {
    this.storing = this.storing.then(() => this.storeChanged());
    return this.storing;
  },

  async storeChanged() {
    if (!this.db || this.changed.size === 0) return true;
    const paths = [...this.changed].sort();
    this.changed.clear();
    const times = new Map();
    let wroteBytes = false;
    try {
      await new Promise((resolve, reject) => {
        const transaction = this.transaction('readwrite');
        const store = transaction.objectStore(IDBFS.DB_STORE_NAME);
        transaction.oncomplete = resolve;
        transaction.onerror = (event) => {
          event.preventDefault();
          reject(transaction.error || event.target.error);
        };
        transaction.onabort = () => reject(transaction.error || new Error('aborted'));
        const failed = (error) => {
          if (error) reject(error);
        };
        // Tabs know a stored file by its record's time: each record is given
        // a later one than the record it replaces, as two tabs' changes can
        // fall in one millisecond (the file's own time follows it, so that
        // both sides agree). The stored times come first, from their index
        // alone.
        const stored = new Map();
        const cursor = store.index('timestamp').openKeyCursor();
        cursor.onerror = () => reject(cursor.error);
        cursor.onsuccess = () => {
          const at = cursor.result;
          if (at) {
            stored.set(at.primaryKey, at.key.getTime());
            at.continue();
            return;
          }
          for (const path of paths) {
            if (!this.exists(path)) {
              IDBFS.removeRemoteEntry(store, path, failed);
              times.set(path, null);
              continue;
            }
            IDBFS.loadLocalEntry(path, (error, entry) => {
              if (error) return reject(error);
              if (entry.contents) entry.figedId = FS.lookupPath(path).node.id;
              if (entry.contents && entry.contents.length > 0) wroteBytes = true;
              let time = entry.timestamp.getTime();
              if (stored.has(path) && time <= stored.get(path)) {
                time = stored.get(path) + 1;
                entry.timestamp = new Date(time);
                FS.utime(path, time, time);
              }
              times.set(path, time);
              IDBFS.storeRemoteEntry(store, path, entry, failed);
            });
          }
        };
      });
    } catch (error) {
      for (const path of paths) this.changed.add(path);
      this.failing = true;
      figedPageEvent('storage-error', String(error), error && error.name);
      return false;
    }
    if (wroteBytes) this.failing = false;
    times.forEach((time, path) => {
      if (time === null) this.known.delete(path);
      else this.known.set(path, time);
    });
    if (this.channel) this.channel.postMessage({stored: paths});
    // 'all' once nothing waits and, after a failure, bytes were stored again:
    // a full storage still takes removals and empty files, which prove
    // nothing (a failed save removes what it had begun).
    figedPageEvent('stored', this.changed.size === 0 && !this.failing ? 'all' : 'some');
    return true;
  },
};
