// Fingers, pens and the on-screen keyboard for the web host, and where the
// keyboard goes. The mouse comes through emscripten's mouse callbacks
// (device/web_host.cpp); fingers and pens through Pointer Events here:
//
// - One finger is the left button: its press comes when it moves or has
//   rested for TOUCH_HOLD_MS, or with its lift for a tap, always at the
//   place it touched first; it then drags as the mouse does.
// - A second finger that lands before the first one's press has come makes
//   the touch a right-button click at the first finger's place, given when
//   the last finger lifts (a two-finger tap). When the two fingers move
//   instead, they zoom and pan the editor's view as the wheel and the
//   middle button do: their middle holds the middle button down and drags
//   it (a pan), and their spread turns the wheel there, one click for each
//   factor of WHEEL_STEP it grew by (a zoom about their middle), so that
//   the figure's point first under their middle stays under it. The figure
//   is not touched.
// - A pen presses at once, with its tip as the left button and its barrel
//   button as the right.
// - The host marks the presses and releases given from here as a touch
//   screen's, so that the menus take one beside a row's entries as on the
//   nearest of them (winlib/menu.cpp).
// - When the editor waits for a key after a touch (a prompt), the keyboard
//   bar comes up: a text field that feeds the prompt, which brings up the
//   device's on-screen keyboard, and buttons for Enter, Backspace and
//   Escape. It goes when the editor stops waiting for keys.
//   The bar's field shows what was typed into the prompt. While the bar is
//   up, the page follows the visual viewport (what a phone's keyboard
//   leaves in view): the bar sits at its top, and the screen is lifted so
//   that its foot, where the prompts are, lies above the keyboard.
// - A control that appears under a finger (the keyboard bar, the ending's
//   "Start again", the notice) never takes the click of a touch that began
//   before it was shown: a tap is a click of what it touched.
// - A click beside the screen gives the keyboard back to the screen (or to
//   the keyboard bar while a prompt waits on a touch device).
// - On touch devices the touch bar beside the screen gives the editing keys
//   (Delete, Duplicate, Copy, Paste, Undo, Redo, Grid, Snap, Turn, Mirror).
// Runs inside the module's scope (a pre-js).

var figedInput = {
  TOUCH_HOLD_MS: 150,  // a finger that rests this long presses
  TOUCH_SLOP: 6,       // CSS pixels a finger may move before it presses
  TEXT_LINGER_MS: 400, // the keyboard bar stays this long after a key is taken
  WHEEL_STEP: 1.25,    // the zoom of one wheel click (the editor's)
  FINGER_MM: 2.5,      // how far from what it touched a finger reaches
  CSS_PX_MM: 25.4 / 96,
  MOVE: 0, PRESS: 1, RELEASE: 2, WHEEL: 3,
  LEFT: 1, RIGHT: 2, MIDDLE: 4,

  host: 0,             // the web host, for the module's figed_*_input
  touch: null,         // the finger gesture under way
  touchUsed: false,    // a finger or pen was the last to press
  textWanted: false,
  lingering: null,
  typed: '',           // what the keyboard bar's field gave the prompt
  lastDown: {touch: false, at: -Infinity},  // the last pointer to touch the page
  shownAt: new Map(),  // controls that appear -> when they last appeared

  start(host) {
    if (this.host) return;
    this.host = host;
    const canvas = figedHost.canvas;
    this.touchUsed = matchMedia('(pointer: coarse)').matches;
    canvas.addEventListener('pointerdown', (e) => this.down(e));
    canvas.addEventListener('pointermove', (e) => this.move(e));
    canvas.addEventListener('pointerup', (e) => this.up(e, false));
    canvas.addEventListener('pointercancel', (e) => this.up(e, true));
    document.addEventListener('mousedown', (e) => this.besideScreen(e));
    this.guardAppearing(['touch-keys', 'ending', 'notice']);
    const typing = document.getElementById('typing');
    typing.addEventListener('input', (e) => {
      if (!e.isComposing) this.sendTyped(typing);
    });
    typing.addEventListener('compositionend', () => this.sendTyped(typing));
    typing.addEventListener('keydown', (e) => this.typingKey(e));
    for (const button of document.querySelectorAll('#touch-keys button[data-key]')) {
      // Pressing a button keeps the text field's focus, and so the keyboard.
      button.addEventListener('pointerdown', (e) => e.preventDefault());
      button.addEventListener('mousedown', (e) => e.preventDefault());
      button.addEventListener('click', () => this.typingButton(Number(button.dataset.key)));
    }
    // The touch bar's buttons give their keys as the keyboard would, and
    // leave the keyboard where it was.
    for (const button of document.querySelectorAll('#touch-bar button[data-keys]')) {
      button.addEventListener('pointerdown', (e) => e.preventDefault());
      button.addEventListener('mousedown', (e) => e.preventDefault());
      button.addEventListener('click', () => {
        for (const code of button.dataset.keys.split(' ')) this.key(Number(code));
      });
    }
    if (window.visualViewport) {
      for (const kind of ['resize', 'scroll']) {
        window.visualViewport.addEventListener(kind, () => this.followViewport());
      }
    }
    const coarse = matchMedia('(pointer: coarse)');
    coarse.addEventListener('change', () => this.showTouchBar(coarse.matches || this.touchUsed));
    this.showTouchBar(this.touchUsed);
  },

  // The elements (by id) that appear over the page: when one is shown, the
  // click of a touch that began before takes nothing in it. Keyboard
  // activations (detail 0) and mouse clicks are not touched.
  guardAppearing(ids) {
    document.addEventListener('pointerdown', (e) => {
      this.lastDown = {touch: e.pointerType !== 'mouse', at: e.timeStamp};
    }, true);
    const watch = new MutationObserver((changes) => {
      for (const change of changes) {
        if (!change.target.hidden) this.shownAt.set(change.target.id, performance.now());
      }
    });
    for (const id of ids) {
      const element = document.getElementById(id);
      if (!element) continue;
      watch.observe(element, {attributes: true, attributeFilter: ['hidden']});
      element.addEventListener('click', (e) => {
        if (e.detail !== 0 && this.lastDown.touch && this.lastDown.at < this.shownAt.get(id)) {
          e.preventDefault();
          e.stopPropagation();
        }
      }, true);
    }
  },

  // A finger's reach in screen pixels, for the screen at cssPerPixel CSS
  // pixels a screen pixel (a CSS pixel is 1/96 inch on the glass, as
  // browsers lay pages out for the device).
  setReach(cssPerPixel) {
    const reach = Math.floor(this.FINGER_MM / this.CSS_PX_MM / cssPerPixel);
    if (Module['_figed_touch_reach']) Module['_figed_touch_reach'](reach);
  },

  // The touch bar, on touch devices: the editing keys a keyboard would give.
  showTouchBar(shown) {
    const bar = document.getElementById('touch-bar');
    if (bar.hidden === !shown) return;
    bar.hidden = !shown;
    document.body.classList.toggle('touch', shown);
    window.dispatchEvent(new Event('resize'));  // the screen's place changed
  },

  send(kind, clientX, clientY, button) {
    Module['_figed_pointer_input'](this.host, kind, figedHost.pointerAt(clientX, clientY),
                                   button);
  },

  key(code) {
    Module['_figed_key_input'](this.host, code);
  },

  down(e) {
    if (e.pointerType === 'mouse') return;
    e.preventDefault();  // no mouse events made from it, no scrolling or zooming
    figedHost.canvas.setPointerCapture(e.pointerId);
    this.touchUsed = true;
    this.showTouchBar(true);
    if (!this.textWanted) figedHost.focus();
    if (e.pointerType === 'pen') {
      this.send(this.PRESS, e.clientX, e.clientY, e.button === 2 ? this.RIGHT : this.LEFT);
      return;
    }
    const touch = this.touch;
    if (!touch) {
      this.touch = {id: e.pointerId, x: e.clientX, y: e.clientY, pressed: false,
                    right: false, fingers: new Set([e.pointerId]),
                    places: new Map([[e.pointerId, {x: e.clientX, y: e.clientY}]]),
                    pinch: null, viewing: false,
                    timer: setTimeout(() => this.press(), this.TOUCH_HOLD_MS)};
      return;
    }
    touch.fingers.add(e.pointerId);
    touch.places.set(e.pointerId, {x: e.clientX, y: e.clientY});
    if (!touch.pressed && !touch.viewing) {
      touch.right = true;
      clearTimeout(touch.timer);
      if (touch.fingers.size === 2) touch.pinch = Object.assign(this.pinchOf(touch), {clicks: 0});
    }
  },

  // The two fingers' middle and spread.
  pinchOf(touch) {
    const places = Array.from(touch.places.values());
    const a = places[0], b = places[1];
    return {x: (a.x + b.x) / 2, y: (a.y + b.y) / 2,
            spread: Math.max(1, Math.hypot(a.x - b.x, a.y - b.y))};
  },

  // Two fingers that moved: once past the slop, the middle button pressed
  // at their first middle; then dragged to their middle now, and the wheel
  // turned there by the clicks their spread asks for and not yet given (the
  // editor pans before it zooms, so the pair keeps the first point under
  // them).
  pinchMove(touch) {
    const start = touch.pinch, now = this.pinchOf(touch);
    if (!touch.viewing) {
      if (Math.abs(now.spread - start.spread) <= this.TOUCH_SLOP &&
          Math.hypot(now.x - start.x, now.y - start.y) <= this.TOUCH_SLOP) {
        return;
      }
      touch.viewing = true;
      this.send(this.PRESS, start.x, start.y, this.MIDDLE);
    }
    this.send(this.MOVE, now.x, now.y, 0);
    const clicks = Math.round(Math.log(now.spread / start.spread) / Math.log(this.WHEEL_STEP));
    if (clicks !== start.clicks) this.send(this.WHEEL, now.x, now.y, clicks - start.clicks);
    start.clicks = clicks;
  },

  press() {
    const touch = this.touch;
    if (!touch || touch.pressed || touch.right) return;
    clearTimeout(touch.timer);
    touch.pressed = true;
    this.send(this.PRESS, touch.x, touch.y, this.LEFT);
  },

  move(e) {
    if (e.pointerType === 'mouse') return;
    if (e.pointerType === 'pen') {
      this.send(this.MOVE, e.clientX, e.clientY, 0);
      return;
    }
    const touch = this.touch;
    if (touch && touch.places.has(e.pointerId)) {
      touch.places.set(e.pointerId, {x: e.clientX, y: e.clientY});
    }
    if (touch && touch.pinch && touch.fingers.size === 2) {
      this.pinchMove(touch);
      return;
    }
    if (!touch || e.pointerId !== touch.id || touch.right) return;
    if (!touch.pressed &&
        Math.hypot(e.clientX - touch.x, e.clientY - touch.y) > this.TOUCH_SLOP) {
      this.press();
    }
    if (touch.pressed) this.send(this.MOVE, e.clientX, e.clientY, 0);
  },

  up(e, cancelled) {
    if (e.pointerType === 'mouse') return;
    if (e.pointerType === 'pen') {
      this.send(this.RELEASE, e.clientX, e.clientY, e.button === 2 ? this.RIGHT : this.LEFT);
      return;
    }
    const touch = this.touch;
    if (!touch || !touch.fingers.has(e.pointerId)) return;
    if (touch.viewing && touch.pinch) {
      // One finger left: the pan and the zoom end where they are.
      const at = this.pinchOf(touch);
      this.send(this.RELEASE, at.x, at.y, this.MIDDLE);
    }
    touch.fingers.delete(e.pointerId);
    touch.places.delete(e.pointerId);
    touch.pinch = null;
    if (touch.viewing) {
      if (touch.fingers.size === 0) this.touch = null;
      return;
    }
    if (touch.right) {
      if (touch.fingers.size > 0) return;
      this.send(this.PRESS, touch.x, touch.y, this.RIGHT);
      this.send(this.RELEASE, touch.x, touch.y, this.RIGHT);
    } else if (e.pointerId === touch.id) {
      if (!touch.pressed && cancelled) {
        clearTimeout(touch.timer);
        touch.right = true;  // nothing was pressed; nothing more comes of it
      } else {
        this.press();
        const x = cancelled ? touch.x : e.clientX, y = cancelled ? touch.y : e.clientY;
        this.send(this.RELEASE, x, y, this.LEFT);
        touch.right = true;  // the other fingers' lifts end the gesture
      }
    }
    if (touch.fingers.size === 0) this.touch = null;
  },

  // The editor waits for a key (a prompt, the error window) or stopped.
  wantText(waiting) {
    clearTimeout(this.lingering);
    if (waiting) {
      this.textWanted = true;
      if (this.touchUsed) this.showKeyboardBar(true);
      return;
    }
    this.lingering = setTimeout(() => {
      this.textWanted = false;
      this.showKeyboardBar(false);
    }, this.TEXT_LINGER_MS);
  },

  showKeyboardBar(shown) {
    const bar = document.getElementById('touch-keys');
    const typing = document.getElementById('typing');
    if (bar.hidden === !shown) return;
    bar.hidden = !shown;
    this.typed = '';
    typing.value = '';
    if (shown) {
      typing.focus({preventScroll: true});
    } else if (document.activeElement === typing) {
      figedHost.focus();
    }
    this.followViewport();
  },

  // The keyboard bar at the top of what is in view, and the screen's foot
  // above the phone's keyboard, while the bar is up; as laid out otherwise.
  followViewport() {
    const bar = document.getElementById('touch-keys');
    const place = document.getElementById('screen-place');
    const view = window.visualViewport;
    if (bar.hidden || !view || !figedHost.canvas) {
      bar.style.top = '';
      place.style.transform = '';
      return;
    }
    bar.style.top = view.offsetTop + 'px';
    place.style.transform = '';
    const foot = figedHost.canvas.getBoundingClientRect().bottom;
    const lift = Math.max(0, foot - (view.offsetTop + view.height));
    if (lift > 0) place.style.transform = 'translateY(' + -lift + 'px)';
  },

  // The text field shows what the prompt was given: what changed in it
  // goes to the prompt as Backspaces for what was taken away and then the
  // new characters (printable ones; the others are dropped from the field).
  sendTyped(typing) {
    const text = Array.from(typing.value).filter((c) => {
      const code = c.charCodeAt(0);
      return code >= 32 && code <= 126;
    }).join('');
    let same = 0;
    while (same < text.length && same < this.typed.length && text[same] === this.typed[same]) {
      ++same;
    }
    for (let i = same; i < this.typed.length; ++i) this.key(8);
    for (const c of text.slice(same)) this.key(c.charCodeAt(0));
    this.typed = text;
    if (typing.value !== text) typing.value = text;
  },

  // The keyboard bar's Enter, Backspace and Escape: their key, and the
  // field follows (an entry ends with Enter or Escape).
  typingButton(code) {
    const typing = document.getElementById('typing');
    this.typed = code === 8 ? this.typed.slice(0, -1) : '';
    typing.value = this.typed;
    this.key(code);
  },

  typingKey(e) {
    const codes = {Enter: 13, Backspace: 8, Escape: 27, Tab: 9};
    if (!(e.key in codes) || e.isComposing) return;
    if (e.key === 'Backspace' && e.target.value !== '') return;  // the field's own
    e.preventDefault();
    if (e.key === 'Tab') this.key(9);
    else this.typingButton(codes[e.key]);
  },

  // A click on the page outside its controls gives the keyboard back to the
  // screen, so that keys reach the editor; beside the screen it does so
  // always, on the files panel only while a prompt waits.
  besideScreen(e) {
    const target = e.target;
    if (target === figedHost.canvas || !figedHost.canvas) return;
    if (target.closest('input, button, a, label, select, textarea, #touch-keys')) return;
    if (!this.textWanted && !target.closest('#screen-place')) return;
    e.preventDefault();
    if (this.textWanted && !document.getElementById('touch-keys').hidden) {
      document.getElementById('typing').focus({preventScroll: true});
    } else {
      figedHost.focus();
    }
  },
};
