/*
 * Cuts a toolbar's image strip into one icon per button and hands the icons out as HICON handles.
 * The first successful call for a toolbar fills a cache that lasts as long as the process; later
 * calls only copy handles from it.
 */
#include "Toolbar.h"

#include "ResourceImage.h"
#include "ResourceTable.h"

#include <QBitmap>
#include <QIcon>
#include <QImage>
#include <QPixmap>

#include <map>
#include <memory>

namespace {

const QColor kTransparentGrey(192, 192, 192);

// A picture of the background grey only shows nothing: the button has no image.
bool IsBlank(const QPixmap& image) {
    const QImage pixels = image.toImage();
    for (int y = 0; y < pixels.height(); ++y)
        for (int x = 0; x < pixels.width(); ++x)
            if (pixels.pixelColor(x, y).rgb() != kTransparentGrey.rgb())
                return false;
    return true;
}

} // namespace

BOOL LoadToolbarImages(UINT toolbarId, std::vector<std::pair<UINT, HICON>>& images) {
    // Owns the icons behind the handles, so entries must not be dropped. Failures are not cached
    // and are tried again.
    static std::map<UINT, std::vector<std::pair<UINT, std::unique_ptr<QIcon>>>> cache;
    auto it = cache.find(toolbarId);
    if (it == cache.end()) {
        const ToolbarTemplate* t = FindToolbarResource(toolbarId);
        if (!t || !t->bitmap)
            return FALSE;
        QPixmap strip = ResourceImage::Load(t->bitmap);
        if (strip.isNull())
            return FALSE;
        std::vector<std::pair<UINT, std::unique_ptr<QIcon>>> made;
        int index = 0;
        for (int b = 0; b < t->buttonCount; ++b) {
            const UINT id = t->buttons[b];
            // A separator has no picture in the strip, so index does not advance: for buttons 10,
            // 0, 11 of width 16, button 11 is cut at x = 16.
            if (id == 0)
                continue;
            QPixmap image = strip.copy(index * t->buttonWidth, 0, t->buttonWidth, t->buttonHeight);
            ++index;
            if (IsBlank(image)) {
                // The button stays in the list with a null icon, so the caller still sees its
                // identifier.
                made.emplace_back(id, nullptr);
                continue;
            }
            image.setMask(image.createMaskFromColor(kTransparentGrey, Qt::MaskInColor));
            made.emplace_back(id, std::make_unique<QIcon>(image));
        }
        it = cache.emplace(toolbarId, std::move(made)).first;
    }
    // Cleared only on success; a failed call leaves the caller's list untouched.
    images.clear();
    for (const auto& [id, icon] : it->second)
        images.emplace_back(id, reinterpret_cast<HICON>(icon.get()));
    return TRUE;
}
