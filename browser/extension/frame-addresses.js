// Each tab's frames' addresses as they commit, so that a popup's opener is known without a
// round trip to the browser. A frame's entry goes with its page or its tab; the browsers say
// nothing when a frame is removed, so a tab keeps its newest MAX_FRAMES_PER_TAB frames only,
// and a frame not kept is asked of the browser as a worker that has just woken asks.
export const MAX_FRAMES_PER_TAB = 128;

export class FrameAddresses {
    // tabId -> Map of frameId -> address, the most recently committed last.
    #tabs = new Map();

    // A frame's document committed ({ tabId, frameId, url }); the top frame's is a new page,
    // whose old frames are gone.
    committed({ tabId, frameId, url }) {
        if (frameId === 0) this.#tabs.delete(tabId);
        this.moved({ tabId, frameId, url });
    }

    // The same document under a new address: the tab's frames stay.
    moved({ tabId, frameId, url }) {
        let frames = this.#tabs.get(tabId);
        if (!frames) {
            frames = new Map();
            this.#tabs.set(tabId, frames);
        }
        frames.delete(frameId);
        frames.set(frameId, url);
        if (frames.size <= MAX_FRAMES_PER_TAB) return;
        // The oldest frame goes first; the top frame's address is asked most and stays.
        for (const oldest of frames.keys()) {
            if (oldest === 0) continue;
            frames.delete(oldest);
            break;
        }
    }

    // The frame's address, or undefined when it is not kept.
    get(tabId, frameId) {
        return this.#tabs.get(tabId)?.get(frameId);
    }

    tabClosed(tabId) {
        this.#tabs.delete(tabId);
    }

    // How many frames are kept, over all tabs.
    get size() {
        let total = 0;
        for (const frames of this.#tabs.values()) total += frames.size;
        return total;
    }
}
