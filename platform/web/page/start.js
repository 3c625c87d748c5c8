// The page's start-up, run before main: the program's options from the query string, the one game per
// browser profile lock, and the store's folder on IndexedDB loaded into the file system.
//
// The query string carries the command line: ?seed=3&dev-host is `--seed 3 --dev-host`, and a key may
// repeat (?set=a=1&set=b=2). The saved game lives in $XDG_DATA_HOME/armybattle = /persistent/armybattle,
// emscripten's IndexedDB file system; armybattleStore writes it through to IndexedDB when its files
// (the store's second copy among them) have changed (the host asks after every frame), one write at a
// time.

Module['arguments'] = (function (search) {
  var args = [];
  new URLSearchParams(search).forEach(function (value, key) {
    args.push('--' + key);
    if (value !== '') args.push(value);
  });
  return args;
})(window.location.search);

Module['armybattleStore'] = {
  dir: '/persistent/armybattle',
  files: ['prefs.sqlite3', 'prefs.sqlite3-wal', 'prefs.sqlite3-journal', 'prefs.sqlite3.copy'],
  locked: false,    // this page holds the lock on the saved game
  mounted: false,
  loaded: false,    // the saved files have been read from IndexedDB
  writes: 0,        // write-throughs completed
  writing: false,
  again: false,
  lastStamp: '',
  stamp: function () {
    var dir = this.dir;
    return this.files.map(function (name) {
      try {
        var node = FS.lookupPath(dir + '/' + name).node;
        return name + ':' + node.timestamp + ':' + (node.usedBytes || 0);
      } catch (e) {
        return name + ':-';
      }
    }).join(' ');
  },
  writeThroughIfChanged: function () {
    if (!this.mounted || !this.loaded) return;
    var stamp = this.stamp();
    if (stamp === this.lastStamp) return;
    this.lastStamp = stamp;
    this.writeThrough();
  },
  writeThrough: function () {
    var store = this;
    if (store.writing) {
      store.again = true;
      return;
    }
    store.writing = true;
    FS.syncfs(false, function (error) {
      store.writing = false;
      if (error) console.error('Cannot write the saved game to IndexedDB: ' + error);
      else store.writes++;
      if (store.again) {
        store.again = false;
        store.writeThrough();
      }
    });
  },
};

// pagehide took the quit path; a page the browser brings back from its back-forward cache starts anew.
window.addEventListener('pageshow', function (event) {
  if (event.persisted) window.location.reload();
});

// Start-up messages (a refusal, a broken asset) are shown to the player, not only to the console.
Module['printErr'] = function (text) {
  console.error(text);
  if (Module['armybattleFirstFrame'] === undefined) {
    var box = document.getElementById('message');
    if (box) {
      box.textContent += (box.textContent ? '\n' : '') + text;
      box.hidden = false;
    }
  }
};

// The packaged assets hook into preRun as well: add to it, do not replace it.
Module['preRun'] = Module['preRun'] || [];
Module['preRun'].push(function () {
  var store = Module['armybattleStore'];
  ENV['XDG_DATA_HOME'] = '/persistent';
  FS.mkdir('/persistent');
  FS.mkdir(store.dir);
  // A second tab (or window) of the game on the same storage must not write the same save: the first
  // holds the lock until it closes, the others are refused before they read anything.
  addRunDependency('armybattle-lock');
  var claimed = function (held) {
    store.locked = held;
    if (!held) {
      removeRunDependency('armybattle-lock');
      return;
    }
    FS.mount(IDBFS, {}, store.dir);
    store.mounted = true;
    FS.syncfs(true, function (error) {
      if (error) console.error('Cannot read the saved game from IndexedDB: ' + error);
      store.loaded = !error;
      store.lastStamp = store.stamp();
      removeRunDependency('armybattle-lock');
    });
  };
  if (!navigator.locks) {
    claimed(true);  // a browser without Web Locks (older than 2022) runs unguarded
    return;
  }
  navigator.locks.request('armybattle-saved-game', { ifAvailable: true }, function (lock) {
    claimed(!!lock);
    // Held until the page goes away.
    return lock ? new Promise(function () {}) : undefined;
  });
});
