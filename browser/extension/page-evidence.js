// Runs in the content scripts' isolated world, before the page's scripts, in every frame.
// It tells the worker what only a user does: the modifier keys held, and the links (and a
// form's submit controls) a user activated. It takes trusted events only, which a page's
// script cannot make, and it forwards the page world's marks of scripted opens.
(() => {
    const { api } = globalThis.velmoraAdapter;
    const MARK = "velmora-scripted-open";

    function send(message) {
        try {
            const sent = api.runtime.sendMessage(message);
            if (sent && typeof sent.catch === "function")
                sent.catch(() => {});
        } catch {
            // The extension was reloaded under this page; nothing to tell.
        }
    }

    let modifiers = { ctrl: false, shift: false, alt: false };
    function noteModifiers(ctrl, shift, alt) {
        if (ctrl === modifiers.ctrl && shift === modifiers.shift && alt === modifiers.alt)
            return;
        modifiers = { ctrl, shift, alt };
        send({ type: "modifiers", ...modifiers });
    }
    function fromEvent(event) {
        if (event.isTrusted)
            noteModifiers(event.ctrlKey, event.shiftKey, event.altKey);
    }
    // Keys let go while the page had no focus are never seen to go up. Only the window's own
    // blur counts: an element's blur passes the window's capture listener too.
    function releaseAll(event) {
        if (event.isTrusted && event.target === window)
            noteModifiers(false, false, false);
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
            if ((node instanceof HTMLButtonElement || node instanceof HTMLInputElement) &&
                node.form && (node.type === "submit" || node.type === "image"))
                return node;
        }
        return null;
    }
    function noteLink(kind, href) {
        send({ type: "link", kind, href });
    }
    // Where a submit goes: a control's own formaction, else its form's action (formAction
    // alone gives the page's address when the control has no formaction of its own).
    function submitAddress(control) {
        return control.hasAttribute("formaction") ? control.formAction
            : control.form.action || document.URL;
    }

    const capture = { capture: true };
    window.addEventListener("keydown", (event) => {
        fromEvent(event);
        if (!event.isTrusted || event.key !== "Enter")
            return;
        const link = linkOf(event);
        if (link) {
            noteLink("key", link.href);
            return;
        }
        const field = event.target;
        if ((field instanceof HTMLInputElement || field instanceof HTMLButtonElement) && field.form)
            noteLink("submit", submitAddress(field));
    }, capture);
    window.addEventListener("keyup", fromEvent, capture);
    window.addEventListener("blur", releaseAll, capture);
    window.addEventListener("mousedown", (event) => {
        fromEvent(event);
        if (!event.isTrusted || event.button > 1)
            return;
        const link = linkOf(event);
        if (link)
            noteLink("press", link.href);
    }, capture);
    window.addEventListener("click", (event) => {
        fromEvent(event);
        if (!event.isTrusted)
            return;
        const link = linkOf(event);
        if (link) {
            noteLink("click", link.href);
            return;
        }
        const control = submitOf(event);
        if (control)
            noteLink("submit", submitAddress(control));
    }, capture);
    window.addEventListener("auxclick", (event) => {
        fromEvent(event);
        const link = event.isTrusted && event.button === 1 ? linkOf(event) : null;
        if (link)
            noteLink("aux", link.href);
    }, capture);
    window.addEventListener("contextmenu", (event) => {
        fromEvent(event);
        const link = event.isTrusted ? linkOf(event) : null;
        if (link)
            noteLink("menu", link.href);
    }, capture);

    window.addEventListener(MARK, (event) => {
        let url = "";
        try {
            url = String(JSON.parse(event.detail).url ?? "");
        } catch {
            return;
        }
        send({ type: "scripted", url });
    }, capture);
})();
