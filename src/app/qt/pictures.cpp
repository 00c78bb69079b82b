/*
 * Maps each picture to an icon that holds the same image at several sizes, so that a caller can
 * ask for the size it draws. A picture of none gives a null icon.
 */
#include "app/qt/pictures.h"

namespace vantrixer::app {
namespace {

QIcon iconFromFiles(std::initializer_list<const char*> files)
{
    QIcon icon;
    for (const char* file : files) {
        // QIcon scales an image down to a requested size but not up, so the largest file listed
        // limits how big the picture can get.
        icon.addFile(QString::fromLatin1(file));
    }
    return icon;
}

}  // namespace

QIcon pictureIcon(Picture picture)
{
    switch (picture) {
    case Picture::icon128:
        return iconFromFiles({":/vantrixer/icon128-16.png", ":/vantrixer/icon128-32.png",
                              ":/vantrixer/icon128-48.png", ":/vantrixer/icon128-64.png",
                              ":/vantrixer/icon128-128.png", ":/vantrixer/icon128-256.png"});
    case Picture::icon132:
        return iconFromFiles({":/vantrixer/icon132-32.png", ":/vantrixer/icon132-64.png"});
    case Picture::bitmap131:
        return iconFromFiles({":/vantrixer/bitmap131.png", ":/vantrixer/bitmap131-2x.png"});
    case Picture::none:
        break;
    }
    return {};
}

}  // namespace vantrixer::app
