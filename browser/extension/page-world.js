// Runs in the page's own world, before the page's scripts, in every frame. Every way a script
// opens a new window (window.open, document.open with three arguments, a scripted click on a
// link or a submit control whose target is another window, form.submit() and
// form.requestSubmit() into another window) first asks the content scripts' isolated world,
// synchronously: a cancelable event on a node only the two worlds hold. Cancelled means
// refused: no window is made and window.open returns null, as the browsers' own blockers do.
// An open that is not refused goes ahead; the isolated world marks it for the worker.
//
// A page can get around anything done in its own world; what gets around this wrapper is
// closed by the worker after the fact. The event can only refuse, so nothing here can keep a
// window open.
(() => {
    const HELLO = "velmora-hello";
    const READY = "velmora-ready";
    const ASK = "velmora-open";
    const dispatch = EventTarget.prototype.dispatchEvent;
    const listen = EventTarget.prototype.addEventListener;
    const unlisten = EventTarget.prototype.removeEventListener;
    const AskEvent = CustomEvent;
    const toText = JSON.stringify;
    // The page may replace these globals later; the wrappers keep the real ones.
    const Elem = Element;
    const closest = Elem.prototype.closest;
    const rootOf = Node.prototype.getRootNode;
    const ACTIVATING = "a[href], area[href], button, input";
    const [Anchor, Area, Button, Input, Shadow, Mouse, DomNode, Html] = [
        HTMLAnchorElement,
        HTMLAreaElement,
        HTMLButtonElement,
        HTMLInputElement,
        ShadowRoot,
        MouseEvent,
        Node,
        HTMLElement,
    ];

    // The node is handed over before any script of the page runs, whichever world starts
    // first: the isolated world takes it (and cancels the offer) from the first offer it
    // hears, and asks for it again with READY when it starts second.
    const channel = document.createElement("span");
    function offer() {
        if (!dispatch.call(window, new Mouse(HELLO, { relatedTarget: channel, cancelable: true })))
            unlisten.call(window, READY, offer, true);
    }
    listen.call(window, READY, offer, true);
    offer();

    // True when the isolated world refused the open. `refusable`: whether the open can still
    // be stopped (a dispatched event that is not cancelable cannot).
    // `opener`: the address of the frame window that opens, when it is not this one.
    function refused(url, refusable = true, opener = undefined) {
        try {
            return !dispatch.call(
                channel,
                new AskEvent(ASK, { cancelable: true, detail: toText({ url, refusable, opener }) }),
            );
        } catch {
            return false;
        }
    }

    // The windows this frame opened and kept, by name: an open naming one of them reuses it.
    const kept = new Map();

    // Whether a target name gives a new window: "new", "maybe" (a name this frame cannot
    // resolve for sure) or "no" (this frame, an ancestor, a named frame of the tab or a window
    // this frame opened).
    function newWindowFor(target, emptyIsNew) {
        const name = String(target ?? "");
        const keyword = name.toLowerCase();
        if (keyword === "") return emptyIsNew ? "new" : "no";
        if (keyword === "_blank") return "new";
        if (keyword === "_self" || keyword === "_parent" || keyword === "_top") return "no";
        if (keyword.startsWith("_")) return "maybe";
        if (name === window.name || frameNamed(name) || (kept.has(name) && !kept.get(name).closed))
            return "no";
        return "new";
    }

    // A frame of this tab with that name. A frame's name can be read across origins only
    // through its parent's named access, which also answers with the parent's own members
    // ("top", "open"): only an answer that is one of the parent's frames counts.
    function frameNamed(name) {
        let budget = 200;
        const search = (win, depth) => {
            let named;
            try {
                named = win[name];
            } catch {
                named = undefined;
            }
            try {
                for (let i = 0; i < win.length && budget-- > 0; i += 1) {
                    const child = win[i];
                    if (child === named || (depth < 8 && search(child, depth + 1))) return true;
                }
            } catch {
                // A window going away under the search.
            }
            return false;
        };
        return search(window.top, 0);
    }

    function baseTarget() {
        const base = document.querySelector("base[target]");
        return base ? base.target : "";
    }

    // What activating an element opens: { element, url, fate } for a link or a form's submit
    // control, null for anything else. The first element with an activation of its own, from
    // the clicked one outwards, is the one a click activates: found by the browser's own
    // selector matching in each tree, so that a click on a plain element costs one call.
    function activationOf(start) {
        let node = start;
        for (let hops = 0; node && hops < 64; hops += 1) {
            if (!(node instanceof Elem)) {
                // A text node or a document fragment: from its parent on.
                node = node.parentNode instanceof Shadow ? node.parentNode.host : node.parentNode;
                continue;
            }
            const found = Reflect.apply(closest, node, [ACTIVATING]);
            if (!found) {
                // Out of this tree: on to its shadow host, if it has one.
                const root = Reflect.apply(rootOf, node, []);
                node = root instanceof Shadow ? root.host : null;
                continue;
            }
            if ((found instanceof Anchor || found instanceof Area) && found.hasAttribute("href"))
                return {
                    element: found,
                    url: found.href,
                    fate: newWindowFor(found.target || baseTarget(), false),
                };
            if (found instanceof Button || found instanceof Input) {
                if (!found.form || (found.type !== "submit" && found.type !== "image")) return null;
                return submission(found.form, found);
            }
            // A link of another kind (an SVG one): its ancestors may still be one.
            node = found.parentNode instanceof Shadow ? found.parentNode.host : found.parentNode;
        }
        return null;
    }

    // A form's submission, by a submit control or by script; a control's own formaction and
    // formtarget come first.
    function submission(form, control) {
        const url = control?.hasAttribute("formaction") ? control.formAction : form.action || document.URL;
        const target = control?.hasAttribute("formtarget") ? control.formTarget : form.target || baseTarget();
        return { element: control ?? form, url, fate: newWindowFor(target, false) };
    }

    // Elements whose scripted activation a wrapper has judged already: the click listener
    // below leaves their click alone.
    const judged = new Set();

    // Asks for an activation; true when the caller must not go on. "maybe" is only marked.
    function refusedActivation(activation, refusable = true) {
        if (!activation || activation.fate === "no") return false;
        return refused(activation.url, refusable && activation.fate === "new");
    }

    // The element whose scripted click a wrapper found to open nothing, while it is clicked:
    // the click listener below, the first to hear it, would find the same.
    let plain = null;
    function plainly(element, run) {
        const outer = plain;
        plain = element;
        try {
            return run();
        } finally {
            plain = outer;
        }
    }

    function judging(element, run) {
        judged.add(element);
        try {
            return run();
        } finally {
            judged.delete(element);
        }
    }

    function openWith(real, self, args, opener = undefined) {
        const url = args.length > 0 && args[0] !== undefined ? String(args[0]) : "";
        const name = args.length > 1 && args[1] !== undefined ? String(args[1]) : "_blank";
        const fate = newWindowFor(name, true);
        if (fate !== "no" && refused(url, fate === "new", opener)) return null;
        const opened = Reflect.apply(real, self, [url, name, ...args.slice(2)]);
        if (opened && fate === "new" && name.toLowerCase() !== "_blank") kept.set(name, opened);
        return opened;
    }

    const realOpen = window.open;
    window.open = function open(...args) {
        return openWith(realOpen, this, args);
    };

    // document.open with three arguments is window.open.
    const realDocumentOpen = Document.prototype.open;
    Document.prototype.open = function open(...args) {
        if (args.length < 3) return Reflect.apply(realDocumentOpen, this, args);
        return openWith(realDocumentOpen, this, args);
    };

    // A link's click() works even on a link in no document, where no listener sees it.
    const realClick = HTMLElement.prototype.click;
    HTMLElement.prototype.click = function click(...args) {
        const activation = activationOf(this);
        if (!activation) return plainly(this, () => Reflect.apply(realClick, this, args));
        if (refusedActivation(activation)) return undefined;
        return judging(activation.element, () => Reflect.apply(realClick, this, args));
    };

    // A click event a script dispatches, on a link in the document or not. With a key or the
    // middle button the browser may make a new tab of a link to this very window: such a click
    // counts as one that opens a window.
    EventTarget.prototype.dispatchEvent = function dispatchEvent(event) {
        const judgeable =
            event instanceof Mouse && event.type === "click" && !event.isTrusted && this instanceof DomNode;
        let activation = judgeable ? activationOf(this) : null;
        if (!activation)
            return judgeable
                ? plainly(this, () => Reflect.apply(dispatch, this, [event]))
                : Reflect.apply(dispatch, this, [event]);
        const keyed = event.ctrlKey || event.shiftKey || event.metaKey || event.button === 1;
        const link = activation.element instanceof Anchor || activation.element instanceof Area;
        if (keyed && link) activation = { ...activation, fate: "new" };
        if (refusedActivation(activation)) return false;
        return judging(activation.element, () => Reflect.apply(dispatch, this, [event]));
    };

    // A frame's window can open windows before its own content scripts run, or without them:
    // its first document (about:blank) until a srcdoc, data:, javascript: or still loading
    // address replaces it, and any frame once it is removed. Its open and document.open get
    // this frame's wrapper as the page first reaches the frame's window (contentWindow,
    // contentDocument, or the frame put into the document, which frames[i] and window[name]
    // reach). A frame of another origin is out of reach of the page, and of this, alike.
    const ours = new WeakSet();
    function addressOf(win) {
        try {
            return String(win.location.href);
        } catch {
            return undefined;
        }
    }
    function wrapFrameWindow(win) {
        try {
            const current = win?.open;
            if (typeof current === "function" && !ours.has(current)) {
                const wrapper = function open(...args) {
                    return openWith(current, win, args, addressOf(win));
                };
                ours.add(wrapper);
                win.open = wrapper;
            }
            const proto = win?.Document?.prototype;
            const currentDocumentOpen = proto?.open;
            if (typeof currentDocumentOpen === "function" && !ours.has(currentDocumentOpen)) {
                const wrapper = function open(...args) {
                    if (args.length < 3) return Reflect.apply(currentDocumentOpen, this, args);
                    return openWith(currentDocumentOpen, this, args, addressOf(win));
                };
                ours.add(wrapper);
                proto.open = wrapper;
            }
        } catch {
            // Another origin's window: its own content scripts guard it.
        }
    }
    ours.add(window.open);
    ours.add(Document.prototype.open);

    const FRAMES = "iframe, frame, object";
    for (const Frame of [HTMLIFrameElement, HTMLFrameElement, HTMLObjectElement]) {
        for (const name of ["contentWindow", "contentDocument"]) {
            const property = Object.getOwnPropertyDescriptor(Frame.prototype, name);
            if (!property?.get) continue;
            const real = property.get;
            Object.defineProperty(Frame.prototype, name, {
                ...property,
                get: function () {
                    const value = Reflect.apply(real, this, []);
                    wrapFrameWindow(name === "contentWindow" ? value : value?.defaultView);
                    return value;
                },
            });
        }
    }
    const realWindowOf = Object.getOwnPropertyDescriptor(HTMLIFrameElement.prototype, "contentWindow").get;
    const realFrameWindowOf = Object.getOwnPropertyDescriptor(
        HTMLFrameElement.prototype,
        "contentWindow",
    ).get;
    const realObjectWindowOf = Object.getOwnPropertyDescriptor(
        HTMLObjectElement.prototype,
        "contentWindow",
    ).get;
    function frameWindow(frame) {
        if (frame instanceof HTMLIFrameElement) return Reflect.apply(realWindowOf, frame, []);
        if (frame instanceof HTMLFrameElement) return Reflect.apply(realFrameWindowOf, frame, []);
        if (frame instanceof HTMLObjectElement) return Reflect.apply(realObjectWindowOf, frame, []);
        return null;
    }
    const realMatches = Element.prototype.matches;
    const realQueryAll = Element.prototype.querySelectorAll;
    const realFirstChild = Object.getOwnPropertyDescriptor(Element.prototype, "firstElementChild").get;
    // The frames a subtree just put into the document holds.
    const realQueryAllShadow = DocumentFragment.prototype.querySelectorAll;
    function wrapFramesIn(node) {
        if (node instanceof Shadow) {
            for (const frame of Reflect.apply(realQueryAllShadow, node, [FRAMES]))
                wrapFrameWindow(frameWindow(frame));
            return;
        }
        if (!(node instanceof Element) || !node.isConnected) return;
        if (Reflect.apply(realMatches, node, [FRAMES])) wrapFrameWindow(frameWindow(node));
        if (Reflect.apply(realFirstChild, node, []) === null) return;
        for (const frame of Reflect.apply(realQueryAll, node, [FRAMES])) wrapFrameWindow(frameWindow(frame));
    }
    const inserting = [
        [Node.prototype, ["appendChild", "insertBefore", "replaceChild"], (args) => [args[0]]],
        [Element.prototype, ["append", "prepend", "after", "before", "replaceWith"], (args) => args],
        [Element.prototype, ["insertAdjacentElement"], (args) => [args[1]]],
    ];
    for (const [proto, names, inserted] of inserting) {
        for (const name of names) {
            const real = proto[name];
            proto[name] = {
                [name](...args) {
                    const result = Reflect.apply(real, this, args);
                    for (const node of inserted(args)) {
                        if (!(node instanceof DocumentFragment)) {
                            wrapFramesIn(node);
                        } else {
                            // A fragment's nodes are now this node's children, or its siblings.
                            wrapFramesIn(this);
                            wrapFramesIn(this.parentNode);
                        }
                    }
                    return result;
                },
            }[name];
        }
    }
    // Markup that makes frames: the element it was written into (or around) holds them after.
    const markup = [
        [Element.prototype, "innerHTML"],
        [Element.prototype, "outerHTML"],
        [ShadowRoot.prototype, "innerHTML"],
    ];
    for (const [proto, name] of markup) {
        const property = Object.getOwnPropertyDescriptor(proto, name);
        if (!property?.set) continue;
        const real = property.set;
        Object.defineProperty(proto, name, {
            ...property,
            set: function (value) {
                const parent = this.parentNode;
                Reflect.apply(real, this, [value]);
                wrapFramesIn(name === "outerHTML" ? parent : this);
            },
        });
    }
    const realAdjacentHTML = Element.prototype.insertAdjacentHTML;
    Element.prototype.insertAdjacentHTML = function insertAdjacentHTML(...args) {
        const result = Reflect.apply(realAdjacentHTML, this, args);
        wrapFramesIn(this.parentNode instanceof Element ? this.parentNode : this);
        return result;
    };

    // form.submit() fires no event at all; requestSubmit() fires one a listener cannot tell
    // from a user's.
    const realSubmit = HTMLFormElement.prototype.submit;
    HTMLFormElement.prototype.submit = function submit(...args) {
        if (refusedActivation(submission(this, null))) return undefined;
        return Reflect.apply(realSubmit, this, args);
    };
    const realRequestSubmit = HTMLFormElement.prototype.requestSubmit;
    if (realRequestSubmit) {
        HTMLFormElement.prototype.requestSubmit = function requestSubmit(...args) {
            const submitter = args[0] instanceof Html ? args[0] : null;
            if (refusedActivation(submission(this, submitter))) return undefined;
            return Reflect.apply(realRequestSubmit, this, args);
        };
    }

    // The scripted clicks the wrappers above did not see (a label passing its click on, say).
    listen.call(
        window,
        "click",
        (event) => {
            if (event.isTrusted || (plain !== null && event.target === plain)) return;
            const activation = activationOf(event.composedPath()[0]);
            if (!activation || judged.has(activation.element)) return;
            if (refusedActivation(activation, event.cancelable)) event.preventDefault();
        },
        true,
    );
})();
