// Runs in the page's own world, before the page's scripts, in every frame: it marks the new
// windows a script opens (window.open, a scripted click on a link into another window, a
// scripted form submit into another window) so that the worker can close them without
// waiting. A page can get around anything done in its own world, and it can also send such a
// mark itself; a mark therefore only ever hastens a close: a popup without one is closed too,
// a moment later. Nothing here can keep a window open.
(() => {
    const MARK = "velmora-scripted-open";
    const dispatch = EventTarget.prototype.dispatchEvent;
    const MarkEvent = CustomEvent;
    const toText = JSON.stringify;

    function resolve(url) {
        if (url === undefined || url === null || String(url) === "")
            return "about:blank";
        try {
            return new URL(String(url), document.baseURI).href;
        } catch {
            return String(url);
        }
    }

    function mark(url) {
        try {
            // A string crosses into the content scripts' world whole; an object would not.
            dispatch.call(window, new MarkEvent(MARK, { detail: toText({ url }) }));
        } catch {
            // The mark is a hint; the open goes on without it.
        }
    }

    function opensElsewhere(target) {
        const name = String(target ?? "").toLowerCase();
        return name !== "" && name !== "_self" && name !== "_parent" && name !== "_top";
    }

    function effectiveTarget(element) {
        if (element.target)
            return element.target;
        const base = document.querySelector("base[target]");
        return base ? base.target : "";
    }

    const realOpen = window.open;
    window.open = function open(url, ...rest) {
        mark(resolve(url));
        return Reflect.apply(realOpen, this, [url, ...rest]);
    };

    // A scripted click on a link that is in no document never reaches a listener: the
    // click() itself is where it shows.
    const realClick = HTMLElement.prototype.click;
    HTMLElement.prototype.click = function click(...args) {
        if ((this instanceof HTMLAnchorElement || this instanceof HTMLAreaElement) && this.href &&
            opensElsewhere(effectiveTarget(this)))
            mark(this.href);
        return Reflect.apply(realClick, this, args);
    };

    // form.submit() fires no event at all.
    const realSubmit = HTMLFormElement.prototype.submit;
    HTMLFormElement.prototype.submit = function submit(...args) {
        if (opensElsewhere(effectiveTarget(this)))
            mark(this.action || document.URL);
        return Reflect.apply(realSubmit, this, args);
    };

    // Clicks and submits a script dispatches on elements in the document.
    window.addEventListener("click", (event) => {
        if (event.isTrusted)
            return;
        for (const node of event.composedPath()) {
            if ((node instanceof HTMLAnchorElement || node instanceof HTMLAreaElement) && node.href) {
                if (opensElsewhere(effectiveTarget(node)))
                    mark(node.href);
                return;
            }
        }
    }, true);
    window.addEventListener("submit", (event) => {
        const form = event.target;
        if (!event.isTrusted && form instanceof HTMLFormElement && opensElsewhere(effectiveTarget(form)))
            mark(form.action || document.URL);
    }, true);
})();
