// The page's start-up, run before main: the program's options from the address, the one game per
// browser profile lock, and the store's folder on IndexedDB loaded into the file system.
//
// The address is not a command line: a link anyone can send must not reach the settings (endpoints,
// built-in keys), the data folder or the configuration, since any of them could cost the player the
// saved game. It carries only ?seed=N (tests replay a level with it) and, in a page built for
// development (scripts/web.sh --development), ?dev-host; every other key is ignored. The saved game
// lives in $XDG_DATA_HOME/armybattle = /persistent/armybattle, emscripten's IndexedDB file system;
// armybattleStore writes it through to IndexedDB when its files (the store's second copy among them)
// have changed (the host asks after every frame), one write at a time.

Module['armybattlePageArguments'] = function (search, development) {
  var query = new URLSearchParams(search);
  var args = [];
  var seed = query.get('seed');
  if (seed !== null && /^[0-9]{1,19}$/.test(seed)) args.push('--seed', seed);
  if (development && query.has('dev-host')) args.push('--dev-host');
  return args;
};
// Kept apart as well: the runtime takes Module.arguments for itself.
Module['armybattleArguments'] = Module['armybattlePageArguments'](window.location.search,
                                                                  Module['armybattleDevelopment'] === true);
Module['arguments'] = Module['armybattleArguments'].slice();

// What the host asks of the page (WebHost.cpp), and the player's notices.
Module['armybattlePage'] = {
  // CSS pixels of env(safe-area-inset-*) for edge 0 top, 1 right, 2 bottom, 3 left.
  safeAreaInset: function (edge) {
    var probe = document.getElementById('safe-area');
    if (!probe) return 0;
    var style = getComputedStyle(probe);
    var side = ['paddingTop', 'paddingRight', 'paddingBottom', 'paddingLeft'][edge];
    return parseFloat(style[side]) || 0;
  },
  // The page's "turn your phone" screen is showing (index.html's media query: a touch screen held
  // sideways).
  turnedSideways: function () {
    var turn = document.getElementById('turn');
    return !!turn && getComputedStyle(turn).display !== 'none';
  },
  // A saved game that cannot be read or written is told to the player on the page. `onPlay`, when
  // given, is what the "Play without saving" button does; without it the notice does not hold the game.
  showSaveProblem: function (detail, onPlay) {
    var box = document.getElementById('save-problem');
    if (!box) return;
    box.querySelector('.detail').textContent = detail;
    var play = box.querySelector('button');
    play.hidden = !onPlay;
    play.onclick = function () {
      box.hidden = true;
      onPlay();
    };
    box.hidden = false;
    box.classList.toggle('blocking', !!onPlay);
  },
  // A passing notice (the saved game restored): over the game for a few seconds, or until tapped.
  showNotice: function (text) {
    var box = document.getElementById('notice');
    if (!box) return;
    box.textContent = text;
    box.hidden = false;
    var hide = function () { box.hidden = true; };
    box.onclick = hide;
    setTimeout(hide, 8000);
  },
  hideSaveProblem: function () {
    var box = document.getElementById('save-problem');
    if (box && !box.classList.contains('blocking')) box.hidden = true;
  },
};

// What the last frame showed (WebHost::DescribeScreen), for tests and tools.
Module['armybattleScreen'] = function () {
  return JSON.parse(UTF8ToString(Module['_armybattle_describe_screen']()));
};

// An IndexedDB error as words: the event's request error, else the error itself.
function armybattleErrorText(error) {
  var cause = error && error.target && error.target.error ? error.target.error : error;
  return cause && cause.message ? cause.name + ': ' + cause.message : String(cause);
}

Module['armybattleStore'] = {
  dir: '/persistent/armybattle',
  files: ['prefs.sqlite3', 'prefs.sqlite3-wal', 'prefs.sqlite3-journal', 'prefs.sqlite3.copy'],
  locked: false,    // this page holds the lock on the saved game
  mounted: false,
  loaded: false,    // the saved files have been read from IndexedDB
  writes: 0,        // write-throughs completed
  failedWrites: 0,  // write-throughs IndexedDB refused (the notice shows until one succeeds)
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
      if (error) {
        console.error('Cannot write the saved game to IndexedDB: ' + armybattleErrorText(error));
        store.failedWrites++;
        store.lastStamp = '';  // try again after the next change
        Module['armybattlePage'].showSaveProblem('The last change could not be stored: ' +
                                                 armybattleErrorText(error));
      } else {
        store.writes++;
        Module['armybattlePage'].hideSaveProblem();
      }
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

// Start-up messages (a refusal, a broken asset) are shown to the player, not only to the console. The
// log's lines ("[Error] …") are for developers: the console has them, and the host words for the player
// what the player must know (WebHost::ShowNotice).
Module['printErr'] = function (text) {
  console.error(text);
  if (Module['armybattleFirstFrame'] === undefined && !/^\[[A-Za-z]+\] /.test(text)) {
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
      store.lastStamp = store.stamp();
      if (!error) {
        store.loaded = true;
        removeRunDependency('armybattle-lock');
        return;
      }
      // A fresh game must not start silently over a save that is there but unreadable: the player is
      // told and chooses. Playing on writes nothing through, so the stored save stays as it was.
      console.error('Cannot read the saved game from IndexedDB: ' + armybattleErrorText(error));
      Module['armybattlePage'].showSaveProblem('The saved game cannot be read: ' + armybattleErrorText(error),
                                               function () { removeRunDependency('armybattle-lock'); });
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
