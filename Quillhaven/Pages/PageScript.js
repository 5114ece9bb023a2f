// The script every page view and page capture puts into a page before the page's own
// scripts run: it reports the page's problems and lets the person point at an element.
// It talks to the program through tagged console lines, which the program reads and
// checks again (the page can write such lines too).
(function () {
  if (window.__quillhaven) return;
  var debug = console.debug.bind(console);
  var origin = 'quillhaven-page://site/';
  function post(m) {
    try { debug('\u0001quillhaven:' + JSON.stringify(m)); } catch (e) {}
  }
  function str(v) {
    try {
      if (typeof v === 'string') return v;
      if (v && v.stack) return String(v.stack);
      if (v && v.message) return String(v.message);
      var json = JSON.stringify(v);
      return json === undefined ? String(v) : json;
    } catch (e) {
      try { return String(v); } catch (e2) { return ''; }
    }
  }
  function file(u) {
    u = u || '';
    if (u.indexOf(origin) === 0) u = u.slice(origin.length);
    var q = u.indexOf('?');
    return q >= 0 ? u.slice(0, q) : u;
  }

  window.addEventListener('error', function (e) {
    var t = e.target;
    if (t && t !== window && (t.src || t.href)) {
      post({ type: 'issue', kind: 'missing', message: 'Couldn\u2019t load ' + file(t.src || t.href) });
      return;
    }
    var source = e.filename ? file(e.filename) + (e.lineno ? ':' + e.lineno : '') : '';
    post({ type: 'issue', kind: 'error', message: e.message || 'Script error', source: source });
  }, true);
  window.addEventListener('unhandledrejection', function (e) {
    post({ type: 'issue', kind: 'error', message: 'Unhandled promise rejection: ' + str(e.reason) });
  });
  var error = console.error;
  console.error = function () {
    var parts = [];
    for (var i = 0; i < arguments.length; i++) parts.push(str(arguments[i]));
    post({ type: 'issue', kind: 'console', message: parts.join(' ') });
    return error.apply(this, arguments);
  };

  // fetch() refuses the page scheme; its files are fetched through XMLHttpRequest.
  var nativeFetch = window.fetch ? window.fetch.bind(window) : null;
  window.fetch = function (input, init) {
    var url = typeof input === 'string' ? input : (input && input.url) || String(input);
    var absolute;
    try { absolute = new URL(url, document.baseURI).href; } catch (e) { absolute = url; }
    if (absolute.indexOf('quillhaven-page:') !== 0 && nativeFetch) return nativeFetch(input, init);
    return new Promise(function (resolve, reject) {
      var xhr = new XMLHttpRequest();
      xhr.open((init && init.method) || 'GET', absolute);
      xhr.responseType = 'arraybuffer';
      xhr.onload = function () {
        resolve(new Response(xhr.response, {
          status: xhr.status || 200,
          headers: { 'Content-Type': xhr.getResponseHeader('Content-Type') || '' }
        }));
      };
      xhr.onerror = function () { reject(new TypeError('Failed to fetch')); };
      xhr.send((init && init.body) || null);
    });
  };

  var pointing = false, hovered = null, picked = null;
  function box(colour, fill) {
    var b = document.createElement('div');
    b.setAttribute('data-quillhaven', '');
    b.style.cssText = 'position:fixed;z-index:2147483647;pointer-events:none;border:2px solid ' + colour +
      ';background:' + fill + ';border-radius:3px;display:none;box-sizing:border-box;transition:all .08s ease-out';
    return b;
  }
  var hoverBox = box('#E0904F', 'rgba(224,144,79,.10)');
  var chosenBox = box('#C8692F', 'rgba(200,105,47,.18)');
  function place(b, el) {
    if (!el) { b.style.display = 'none'; return; }
    var root = document.documentElement;
    if (!b.parentNode && root) root.appendChild(b);
    var r = el.getBoundingClientRect();
    b.style.left = (r.left - 2) + 'px';
    b.style.top = (r.top - 2) + 'px';
    b.style.width = (r.width + 4) + 'px';
    b.style.height = (r.height + 4) + 'px';
    b.style.display = 'block';
  }
  function target(e) {
    var t = e.target;
    return t && t.nodeType === 1 && !t.hasAttribute('data-quillhaven') ? t : null;
  }
  function swallow(e) {
    if (!pointing) return;
    e.preventDefault();
    e.stopImmediatePropagation();
  }
  function esc(s) { return window.CSS && CSS.escape ? CSS.escape(s) : s; }
  function selector(el) {
    if (el.id) return '#' + esc(el.id);
    var parts = [], root = document.documentElement, node = el;
    while (node && node.nodeType === 1 && node !== root && parts.length < 5) {
      if (node.id) { parts.push('#' + esc(node.id)); break; }
      var part = node.tagName.toLowerCase(), kept = 0;
      for (var i = 0; i < node.classList.length && kept < 2; i++) {
        var c = node.classList[i];
        if (/^(is-|has-|js-)/.test(c)) continue;
        part += '.' + esc(c);
        kept++;
      }
      var parent = node.parentElement;
      if (parent) {
        var same = [];
        for (var j = 0; j < parent.children.length; j++)
          if (parent.children[j].tagName === node.tagName) same.push(parent.children[j]);
        if (same.length > 1) part += ':nth-of-type(' + (same.indexOf(node) + 1) + ')';
      }
      parts.push(part);
      node = parent;
    }
    return parts.reverse().join(' > ');
  }
  function pick(e) {
    swallow(e);
    if (!pointing) return;
    var el = target(e);
    if (!el) return;
    picked = el;
    place(chosenBox, el);
    place(hoverBox, null);
    var text = el.innerText || el.value || el.alt || el.title || '';
    post({
      type: 'picked', selector: selector(el), tag: el.tagName.toLowerCase(),
      text: String(text).trim().slice(0, 200), html: String(el.outerHTML || '').slice(0, 900)
    });
  }
  document.addEventListener('mousemove', function (e) {
    if (!pointing) return;
    hovered = target(e);
    place(hoverBox, hovered);
  }, true);
  // Picking happens on pointerdown: cancelling pointerdown would keep the mouse events
  // that follow from ever coming, so those are swallowed instead.
  document.addEventListener('pointerdown', pick, true);
  ['mousedown', 'mouseup', 'click', 'dblclick', 'pointerup', 'submit', 'contextmenu'].forEach(function (name) {
    document.addEventListener(name, swallow, true);
  });
  window.addEventListener('scroll', function () {
    if (!pointing) return;
    place(chosenBox, picked);
    place(hoverBox, hovered);
  }, true);

  // The outcome of a script of the program's, run as the body of an async function,
  // comes back as a tagged line.
  function settle(id, promise) {
    Promise.resolve(promise).then(function (v) {
      var value;
      try { value = v === undefined ? null : JSON.parse(JSON.stringify(v)); } catch (e) { value = String(v); }
      post({ type: 'result', id: String(id), ok: true, value: value === undefined ? null : value });
    }, function (e) {
      post({ type: 'result', id: String(id), ok: false, value: str(e && e.message !== undefined ? e.message : e) });
    });
  }

  // The page's height once it has drawn two more frames, so one at that height: the
  // camera's sign that it may look. The engine's own frame call, kept before the page's
  // scripts can replace it.
  var nextFrame = window.requestAnimationFrame.bind(window);
  function drawn(id) {
    nextFrame(function () {
      nextFrame(function () {
        post({ type: 'result', id: String(id), ok: true, value: window.innerHeight });
      });
    });
  }

  Object.defineProperty(window, '__quillhaven', {
    value: Object.freeze({
      point: function (on) {
        pointing = !!on;
        if (document.documentElement) document.documentElement.style.cursor = pointing ? 'crosshair' : '';
        if (!pointing) {
          picked = null; hovered = null;
          place(hoverBox, null); place(chosenBox, null);
        }
      },
      settle: settle,
      drawn: drawn
    })
  });
})();
