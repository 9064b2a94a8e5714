/*
 * Fills the windows' shared pictures in two halves. One walks a table of resource paths and
 * decodes each into a QImage; the other walks the same table and turns each image into the pixmap
 * member named beside its path. Position in the table is all that ties an image to its member.
 */
#include "ui/shell/pictures.h"

#include "ui/desktop/picturestrip.h"

// The pictures live in the library's resources, which the linker keeps only when asked for.
static void initResources() {
    // The macro declares a function of the global namespace, so this helper has to stand outside
    // the unnamed namespace below.
    Q_INIT_RESOURCE(resources);
}

QPixmap ResourcePicture(const QString& path) {
    return QPixmap::fromImage(ReadImageFileAs(path, "png"));
}

namespace {
struct Named {
    const char* path;
    QPixmap Pictures::*member;
};
const Named named[] = {
    {":/pictures/imgFileNewUp.png", &Pictures::imgFileNewUp},
    {":/pictures/imgFileNewDn.png", &Pictures::imgFileNewDn},
    {":/pictures/imgFileOpenUp.png", &Pictures::imgFileOpenUp},
    {":/pictures/imgFileOpenDn.png", &Pictures::imgFileOpenDn},
    {":/pictures/imgHookUp.png", &Pictures::imgHookUp},
    {":/pictures/imgHookDn.png", &Pictures::imgHookDn},
    {":/pictures/imgSpeakerUp.png", &Pictures::imgSpeakerUp},
    {":/pictures/imgSpeakerDn.png", &Pictures::imgSpeakerDn},
    {":/pictures/imgMenuUp.png", &Pictures::imgMenuUp},
    {":/pictures/imgMenuDn.png", &Pictures::imgMenuDn},
    {":/pictures/imgMenuDs.png", &Pictures::imgMenuDs},
    {":/pictures/imgOnHook.png", &Pictures::imgOnHook},
    {":/pictures/imgOffHook.png", &Pictures::imgOffHook},
    {":/pictures/imgAccept.png", &Pictures::imgAccept},
    {":/pictures/imgCancel.png", &Pictures::imgCancel},
    {":/pictures/imgButtonBlank.png", &Pictures::imgButtonBlank},
    {":/pictures/imgButtonDn.png", &Pictures::imgButtonDn},
    {":/pictures/imgButtonPlaceholder.png", &Pictures::imgButtonPlaceholder},
    {":/icons/callnest-48.png", &Pictures::programIcon},
};
} // namespace

DecodedPictures Pictures::decode() {
    // Must come before the first read, or the ":/" paths may not be found.
    initResources();
    DecodedPictures decoded;
    decoded.images.reserve(std::size(named));
    for (const Named& n : named)
        decoded.images.append(ReadImageFileAs(QString::fromLatin1(n.path), "png"));
    return decoded;
}

Pictures Pictures::fromDecoded(const DecodedPictures& decoded) {
    Pictures p;
    // The shorter of table and list ends the loop: five images fill imgFileNewUp to imgHookUp and
    // leave the other pixmaps null.
    for (qsizetype i = 0; i < qsizetype(std::size(named)) && i < decoded.images.size(); ++i)
        p.*(named[i].member) = QPixmap::fromImage(decoded.images[i]);
    return p;
}

Pictures Pictures::load() {
    return fromDecoded(decode());
}
