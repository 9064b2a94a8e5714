/*
 * Fills a Pictures by registering the library's resources and then decoding each PNG by its
 * resource path, so a QGuiApplication must already exist.
 */
#include "shell/pictures.h"

// The pictures live in the library's resources, which the linker keeps only when asked for.
static void initResources() {
    // The macro declares a function in the enclosing namespace, so this must stay at global scope
    // to link.
    Q_INIT_RESOURCE(resources);
}

static QPixmap picture(const char* name) {
    // "imgHookUp" gives ":/pictures/imgHookUp.png"; a name with no such resource yields a null
    // pixmap, not an error.
    return QPixmap(QStringLiteral(":/pictures/%1.png").arg(QLatin1String(name)));
}

Pictures Pictures::load() {
    // Has to precede the first lookup.
    initResources();
    Pictures p;
    p.imgFileNewUp = picture("imgFileNewUp");
    p.imgFileNewDn = picture("imgFileNewDn");
    p.imgFileOpenUp = picture("imgFileOpenUp");
    p.imgFileOpenDn = picture("imgFileOpenDn");
    p.imgHookUp = picture("imgHookUp");
    p.imgHookDn = picture("imgHookDn");
    p.imgSpeakerUp = picture("imgSpeakerUp");
    p.imgSpeakerDn = picture("imgSpeakerDn");
    p.imgMenuUp = picture("imgMenuUp");
    p.imgMenuDn = picture("imgMenuDn");
    p.imgMenuDs = picture("imgMenuDs");
    p.imgOnHook = picture("imgOnHook");
    p.imgOffHook = picture("imgOffHook");
    p.imgAccept = picture("imgAccept");
    p.imgCancel = picture("imgCancel");
    p.imgButtonBlank = picture("imgButtonBlank");
    p.imgButtonDn = picture("imgButtonDn");
    // Outside /pictures, so picture() can't build this path.
    p.programIcon = QPixmap(QStringLiteral(":/icons/callnest-48.png"));
    return p;
}
