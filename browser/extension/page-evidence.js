// Runs in the content scripts' isolated world, before the page's scripts, in every frame.
// It gives the verdict on the windows the page's scripts open, at once, before any window
// exists (page-world.js asks), and it tells the worker what only a user does: the modifier
// keys held, and the links (and a form's submit controls) a user activated. It takes trusted
// events only, which a page's script cannot make, and a link only as it was pressed and only
// where the user could see it.
(() => {
    const { api } = globalThis.velmoraAdapter;
    const { normalizeSettings, decide } = globalThis.velmoraDecision;
    const { EvidenceBook, linkFollowsPress, siteOf } = globalThis.velmoraEvidence;
    const { makeGuard } = globalThis.velmoraTabUnderGuard;
    const HELLO = "velmora-hello";
    const READY = "velmora-ready";
    const ASK = "velmora-open";
    // Tells the worker's look at the open tabs that this frame is covered; a script left from
    // before the extension's reload or update no longer reaches it and does not count.
    const alive = () => typeof api.runtime?.id === "string";
    globalThis.velmoraCovered = alive;
    // Below this opacity, along the clicked element and its ancestors, a link is not seen.
    const NEARLY_TRANSPARENT = 0.1;
    // Elements that show something of their own even when empty.
    const REPLACED =
        "img, svg, video, canvas, picture, object, embed, iframe, input, select, textarea, button";

    function send(message) {
        try {
            const sent = api.runtime.sendMessage(message);
            if (sent && typeof sent.catch === "function") sent.catch(() => {});
        } catch {
            // The extension was reloaded under this page; nothing to tell.
        }
    }

    // What a verdict needs besides the page's own events: the settings the extension keeps,
    // and from the worker the tab's page address and the keys held in the tab's other frames.
    // Until both are here no open is refused in the page; the worker closes what goes by.
    let settings = null;
    let tab = null;
    // The panel's "allow once" for this tab as the worker told it ({ site, until }), or null.
    let once = null;
    let onceHeard = false;
    api.storage.local.get("settings").then(
        (stored) => {
            settings ??= normalizeSettings(stored?.settings);
        },
        () => {},
    );
    api.storage.onChanged.addListener((changes, area) => {
        if (area === "local" && "settings" in changes)
            settings = normalizeSettings(changes.settings.newValue);
    });

    // This frame's name in the key snapshots the worker passes on to the tab's frames.
    const self = Math.random().toString(36).slice(2);
    let modifiers = { ctrl: false, shift: false, alt: false };
    let keysSeen = false;
    function setModifiers({ ctrl, shift, alt }) {
        modifiers = { ctrl: ctrl === true, shift: shift === true, alt: alt === true };
    }
    function noteModifiers(ctrl, shift, alt) {
        keysSeen = true;
        if (ctrl === modifiers.ctrl && shift === modifiers.shift && alt === modifiers.alt) return;
        setModifiers({ ctrl, shift, alt });
        send({ type: "modifiers", ...modifiers, from: self });
    }

    try {
        api.runtime.sendMessage({ type: "hello" }).then(
            (answer) => {
                if (!answer || typeof answer !== "object") return;
                tab = { page: typeof answer.page === "string" ? answer.page : "" };
                // What this frame saw itself is newer.
                if (!keysSeen && answer.modifiers) setModifiers(answer.modifiers);
                // What the worker told since is newer.
                if (!onceHeard) once = answer.once ?? null;
            },
            () => {},
        );
    } catch {
        // The extension was reloaded under this page: the worker decides alone.
    }
    api.runtime.onMessage.addListener((message) => {
        if (message?.type !== "tab") return;
        if (message.modifiers && message.from !== self) setModifiers(message.modifiers);
        if (typeof message.page === "string" && tab) tab.page = message.page;
        if ("once" in message) {
            once = message.once ?? null;
            onceHeard = true;
        }
    });

    // The next open of this frame's site goes ahead, once: the worker decides on its window
    // (and closes it should the allowance have ended meanwhile).
    function takeOnce() {
        if (!once || !(Date.now() < once.until) || once.site !== siteOf(document.URL)) return false;
        once = null;
        return true;
    }

    function pageAddress() {
        if (window.top === window) return document.URL;
        try {
            return window.top.location.href;
        } catch {
            return tab?.page ?? "";
        }
    }

    // This frame's own activations, to tell a script's open that a user's click explains.
    const own = new EvidenceBook();
    const OWN = 0;
    function noteLink(kind, href) {
        own.noteLink(OWN, kind, href, performance.now());
        send({ type: "link", kind, href });
    }

    // Whether activating a link or a submit control with this target and the event's keys
    // stays in this tab (else it opens a window, or goes to another frame).
    function opensHere(target, event) {
        if (event.ctrlKey || event.shiftKey || event.metaKey || event.button === 1) return false;
        const name = String(target || document.querySelector?.("base[target]")?.target || "").toLowerCase();
        return (
            name === "" ||
            name === "_self" ||
            (window.top === window && (name === "_top" || name === "_parent"))
        );
    }
    // A user's activation of a link or a submit control, which the tab-under guard hears too.
    function userLink(kind, href, target, event) {
        noteLink(kind, href);
        if (kind !== "menu") tabUnder.noteUserLink(href, opensHere(target, event));
    }
    const targetOf = (control) =>
        control.hasAttribute("formtarget") ? control.formTarget : control.form.target;

    function resolve(url) {
        if (url === "") return "about:blank";
        try {
            return new URL(url, document.baseURI).href;
        } catch {
            return url;
        }
    }

    // The decision on a popup at `url` from this frame, or null until the frame can decide.
    function verdictOn(url, ...others) {
        if (!settings || !tab) return null;
        return decide({
            settings,
            modifiers,
            popupUrl: url,
            openerUrls: [document.URL, pageAddress(), ...others],
        });
    }
    const tabUnder = makeGuard({ verdict: verdictOn, send, now: () => performance.now() });

    // One open of the page's scripts: refused (the event cancelled) when the decision blocks
    // it, else marked for the worker, which closes it at once should it decide otherwise.
    function onAsk(event) {
        // A refusal from a script the extension left behind could not be reported.
        if (!alive()) return;
        let request;
        try {
            request = JSON.parse(String(event.detail));
        } catch {
            return;
        }
        const url = resolve(String(request?.url ?? ""));
        const refusable = request?.refusable === true;
        // A frame window the page reached into asks here for itself.
        const opener =
            typeof request?.opener === "string" && request.opener !== "about:blank" ? [request.opener] : [];
        const plan = tabUnder.open(url);
        // A script that opens the address of the link a user just clicked opens that link;
        // a same-tab link's own tab is where it goes.
        if (own.classify(OWN, url, performance.now()).userLink) {
            if (plan === "land" && refusable && verdictOn(url, ...opener)?.block) {
                event.preventDefault();
                tabUnder.land(url);
            }
            return;
        }
        if (refusable && verdictOn(url, ...opener)?.block && !takeOnce()) {
            event.preventDefault();
            tabUnder.report({ type: "refused", url, time: Date.now() }, plan);
            return;
        }
        send({ type: "scripted", url });
    }

    // The node page-world.js asks on, taken from its first offer (see there).
    let channel = null;
    function adopt(event) {
        if (channel || !event.relatedTarget) return;
        channel = event.relatedTarget;
        event.preventDefault();
        window.removeEventListener(HELLO, adopt, true);
        channel.addEventListener(ASK, onAsk);
    }
    window.addEventListener(HELLO, adopt, true);
    window.dispatchEvent(new Event(READY));

    function fromEvent(event) {
        if (!event.isTrusted) return;
        noteModifiers(event.ctrlKey, event.shiftKey, event.altKey);
        if (event.type !== "keyup") tabUnder.noteActivation();
    }
    // Keys let go while the page had no focus are never seen to go up. Only the window's own
    // blur counts: an element's blur passes the window's capture listener too.
    function releaseAll(event) {
        if (event.isTrusted && event.target === window) noteModifiers(false, false, false);
    }

    function linkOf(event) {
        for (const node of event.composedPath()) {
            if ((node instanceof HTMLAnchorElement || node instanceof HTMLAreaElement) && node.href)
                return node;
        }
        return null;
    }
    function submitOf(event) {
        for (const node of event.composedPath()) {
            if (
                (node instanceof HTMLButtonElement || node instanceof HTMLInputElement) &&
                node.form &&
                (node.type === "submit" || node.type === "image")
            )
                return node;
        }
        return null;
    }
    // Where a submit goes: a control's own formaction, else its form's action (formAction
    // alone gives the page's address when the control has no formaction of its own).
    function submitAddress(control) {
        return control.hasAttribute("formaction") ? control.formAction : control.form.action || document.URL;
    }

    function alphaOf(color) {
        if (color === "transparent") return 0;
        const slashed = /\/\s*([\d.]+)(%?)\s*\)$/.exec(color);
        if (slashed) return Number(slashed[1]) / (slashed[2] ? 100 : 1);
        const rgba = /^rgba\([^,]+,[^,]+,[^,]+,\s*([\d.]+)\)$/.exec(color);
        return rgba ? Number(rgba[1]) : 1;
    }
    function filterOpacity(filter) {
        let opacity = 1;
        for (const [, value, percent] of String(filter).matchAll(/opacity\(\s*([\d.]+)(%?)\s*\)/g))
            opacity *= Number(value) / (percent ? 100 : 1);
        return opacity;
    }
    function paints(style) {
        if (
            style.backgroundImage !== "none" ||
            alphaOf(style.backgroundColor) > 0 ||
            style.boxShadow !== "none"
        )
            return true;
        return ["Top", "Right", "Bottom", "Left"].some(
            (side) =>
                parseFloat(style[`border${side}Width`]) > 0 &&
                !["none", "hidden"].includes(style[`border${side}Style`]) &&
                alphaOf(style[`border${side}Color`]) > 0,
        );
    }
    // An element that shows nothing at all: no text, no picture, no background, border or
    // shadow of its own, its children's or its ::before/::after's.
    function paintsNothing(element) {
        if (element.textContent.trim() !== "" || element.querySelector(REPLACED)) return false;
        const boxes = [element, ...element.querySelectorAll("*")];
        if (boxes.length > 64 || boxes.some((box) => paints(getComputedStyle(box)))) return false;
        return ["::before", "::after"].every((pseudo) => {
            const style = getComputedStyle(element, pseudo);
            return ["none", "normal"].includes(style.content) || (style.content === '""' && !paints(style));
        });
    }
    function flatParent(node) {
        if (node.assignedSlot) return node.assignedSlot;
        const parent = node.parentNode;
        return parent instanceof ShadowRoot ? parent.host : parent instanceof Element ? parent : null;
    }
    // Whether the user could not see `element` where the pointer hit `hit` (the element or
    // one inside it): nearly transparent along the way up, hidden, or nothing painted at all
    // (an empty link stretched over the page). An image map's area has no box: its picture
    // is what the user saw.
    function unseen(hit, element) {
        if (element instanceof HTMLAreaElement) return false;
        let opacity = 1;
        let node = hit instanceof Element ? hit : element;
        for (let depth = 0; node && depth < 64; depth += 1, node = flatParent(node)) {
            const style = getComputedStyle(node);
            if (depth === 0 && style.visibility !== "visible") return true;
            const alpha = Number(style.opacity);
            opacity *= (Number.isFinite(alpha) ? alpha : 1) * filterOpacity(style.filter);
            if (opacity < NEARLY_TRANSPARENT) return true;
        }
        return paintsNothing(element);
    }

    // The link a press began on (a pointer's button or Enter going down), its address then
    // and whether the user could see it there (judged for a pointer's left or middle button
    // only: `bySight`).
    let pressed = null;
    function press(link, event, bySight) {
        pressed = { link, href: link.href, seen: !bySight || !unseen(event.composedPath()[0], link) };
        return pressed;
    }

    // A user's activation of a link: the user's link if seen and still going where it was
    // pressed (or to the page's own site); otherwise marked, so that its window is closed at
    // once. A click with no press of its own is judged as it comes. The page's click handlers
    // may still change the address after this: the address the browser then opens is judged
    // again once the event is over.
    // Whether activating the link surely gives a new window: the middle button, a key that
    // makes a new tab or window, or the target _blank. A name another frame may carry is left
    // to the worker.
    function opensWindow(link, event) {
        if (event.button === 1 || event.ctrlKey || event.shiftKey || event.metaKey) return true;
        const base = document.querySelector("base[target]");
        return (link.target || base?.target || "").toLowerCase() === "_blank";
    }

    // A link activation that is not the user's, refused as the page's own open would be: the
    // event's default cancelled, so that no window is made at all. Only while the event is
    // still on its way (`live`) and once the frame has its settings.
    function refusedLink(link, event, url, live) {
        if (!live || !event.cancelable || event.defaultPrevented || !settings || !tab || !alive())
            return false;
        if (!opensWindow(link, event) || !verdictOn(url).block || takeOnce()) return false;
        event.preventDefault();
        send({ type: "refused", url, time: Date.now() });
        return true;
    }

    function activated(kind, link, event, bySight) {
        const start = pressed?.link === link ? pressed : press(link, event, bySight);
        pressed = null;
        const judge = (href, live) => {
            if (start.seen && linkFollowsPress(start.href, href, [document.URL, pageAddress()]))
                userLink(kind, href, link.target, event);
            else if (!refusedLink(link, event, href, live))
                // The browser opens the address the link has now, not the one pressed.
                send({ type: "scripted", url: href, withdraw: start.href });
        };
        const href = link.href;
        judge(href, kind !== "menu");
        // The browser opens the address the link has as the event ends: a change the page's
        // own handlers make is seen on the event's way back up (before the browser acts, the
        // sooner to keep the popup from its server), else once the event is over.
        let again = false;
        const rejudge = (live) => {
            if (again || link.href === href) return;
            again = true;
            judge(link.href, live && kind !== "menu");
        };
        const onWayUp = () => rejudge(true);
        window.addEventListener(event.type, onWayUp, { once: true });
        setTimeout(() => {
            window.removeEventListener(event.type, onWayUp);
            rejudge(false);
        }, 0);
    }

    const capture = { capture: true };
    window.addEventListener(
        "keydown",
        (event) => {
            fromEvent(event);
            if (!event.isTrusted || event.key !== "Enter") return;
            const link = linkOf(event);
            if (link) {
                press(link, event, false);
                userLink("key", link.href, link.target, event);
                return;
            }
            const field = event.target;
            if ((field instanceof HTMLInputElement || field instanceof HTMLButtonElement) && field.form)
                userLink("submit", submitAddress(field), targetOf(field), event);
        },
        capture,
    );
    window.addEventListener("keyup", fromEvent, capture);
    window.addEventListener("blur", releaseAll, capture);
    // A page being left lets its keys go as it starts to go, not at the blur of its teardown,
    // where Firefox stops the scripts still running.
    window.addEventListener(
        "pagehide",
        (event) => {
            window.removeEventListener("blur", releaseAll, capture);
            if (event.isTrusted) noteModifiers(false, false, false);
        },
        capture,
    );
    window.addEventListener("pageshow", () => window.addEventListener("blur", releaseAll, capture), capture);
    window.addEventListener("mousedown", fromEvent, capture);
    // The press is taken at pointerdown, before mousedown, so that a page's handler of either
    // that swaps the address comes after it.
    window.addEventListener(
        "pointerdown",
        (event) => {
            fromEvent(event);
            if (!event.isTrusted || event.button > 2) return;
            const link = linkOf(event);
            pressed = link ? press(link, event, event.button !== 2) : null;
            if (pressed?.seen && event.button < 2) noteLink("press", link.href);
            // A swap in the page's own pointerdown or mousedown handler is seen once they are
            // done, well before the click that opens the link.
            const start = pressed;
            if (start)
                setTimeout(() => {
                    if (
                        pressed === start &&
                        !linkFollowsPress(start.href, link.href, [document.URL, pageAddress()])
                    )
                        send({ type: "scripted", url: link.href, withdraw: start.href });
                }, 0);
        },
        capture,
    );
    window.addEventListener(
        "click",
        (event) => {
            fromEvent(event);
            if (!event.isTrusted) return;
            const link = linkOf(event);
            if (link) {
                activated("click", link, event, true);
                return;
            }
            const control = submitOf(event);
            if (control && !unseen(event.composedPath()[0], control))
                userLink("submit", submitAddress(control), targetOf(control), event);
        },
        capture,
    );
    window.addEventListener(
        "auxclick",
        (event) => {
            fromEvent(event);
            const link = event.isTrusted && event.button === 1 ? linkOf(event) : null;
            if (link) activated("aux", link, event, true);
        },
        capture,
    );
    window.addEventListener(
        "contextmenu",
        (event) => {
            fromEvent(event);
            const link = event.isTrusted ? linkOf(event) : null;
            if (link) activated("menu", link, event, false);
        },
        capture,
    );
})();
