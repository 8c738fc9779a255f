#include "Toolbar.h"

#include "ResourceTypes.h"

#include <QBitmap>
#include <QIcon>
#include <QPixmap>

#include <map>
#include <memory>

BOOL LoadToolbarImages(UINT toolbarId, std::vector<std::pair<UINT, HICON>>& images) {
    static std::map<UINT, std::vector<std::pair<UINT, std::unique_ptr<QIcon>>>> cache;
    auto it = cache.find(toolbarId);
    if (it == cache.end()) {
        const ToolbarTemplate* t = FindToolbarResource(toolbarId);
        if (!t || !t->bitmap)
            return FALSE;
        QPixmap strip(QString::fromLatin1(t->bitmap));
        if (strip.isNull())
            return FALSE;
        std::vector<std::pair<UINT, std::unique_ptr<QIcon>>> made;
        int index = 0;
        for (int b = 0; b < t->buttonCount; ++b) {
            const UINT id = t->buttons[b];
            if (id == 0)
                continue;
            QPixmap image = strip.copy(index * t->buttonWidth, 0, t->buttonWidth, t->buttonHeight);
            ++index;
            image.setMask(image.createMaskFromColor(QColor(192, 192, 192), Qt::MaskInColor));
            made.emplace_back(id, std::make_unique<QIcon>(image));
        }
        it = cache.emplace(toolbarId, std::move(made)).first;
    }
    images.clear();
    for (const auto& [id, icon] : it->second)
        images.emplace_back(id, reinterpret_cast<HICON>(icon.get()));
    return TRUE;
}
