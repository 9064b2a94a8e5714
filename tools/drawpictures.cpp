// Draws every picture Callnest ships: the toolbar looks, the window icons, the dialer's small
// pictures, the outline arrows, the default button strip and the application icon. The pictures
// are kept in the repository, so this program is built only when asked for; run it again after
// changing a drawing:
//
//   cmake -S . -B build -DCALLNEST_DRAW_PICTURES=ON && cmake --build build --target drawpictures
//   QT_QPA_PLATFORM=offscreen build/drawpictures resources
//
// Everything is drawn from fixed coordinates, so a second run writes the same files (given the
// same Qt and the DejaVu Sans font, which draws the few letters and digits).
//
// resources/icons/callnest.svg is written by hand; drawAppIcon() below follows its coordinates.

#include <QDir>
#include <QFont>
#include <QGuiApplication>
#include <QImage>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QPainterPathStroker>
#include <QPolygonF>
#include <QTransform>
#include <cmath>
#include <cstdio>
#include <functional>
#include <vector>

namespace {

using Glyph = std::function<void(QPainter&)>;

// Five of these, kFace, kLight, kWhite, kShadow and kBlack, make up the button faces in
// drawFace(), but glyphs use them too: kFace also colours the wheel hubs of the truck and the car,
// and kWhite and kShadow form the disabled look in embossed(). A change here therefore reaches
// further than the bevels.
const QColor kFace(192, 192, 192);
const QColor kLight(223, 223, 223);
const QColor kWhite(255, 255, 255);
const QColor kShadow(128, 128, 128);
const QColor kBlack(0, 0, 0);
const QColor kInk(24, 24, 24);
const QColor kNavy(0, 0, 128);
const QColor kGreen(0, 150, 40);
const QColor kDarkGreen(0, 100, 0);
const QColor kRed(210, 20, 20);
const QColor kGold(240, 190, 20);
const QColor kBlue(30, 90, 200);
const QColor kPhone(52, 62, 76);

// ---------------------------------------------------------------------------------------------
// Small drawing helpers. Glyphs draw in the coordinates of a 24 x 24 button (centre 12, 12).

QPolygonF poly(std::initializer_list<QPointF> pts) {
    return QPolygonF(QList<QPointF>(pts));
}

// The common end of the fill helpers. An invalid QColor, which is what {} gives, means "leave this
// part out": {} as fill draws only the outline and {} as edge only the surface. The pen is centred
// on the outline, so half of edgeWidth lies outside the shape. Pen and brush stay set afterwards;
// that does no harm because each helper sets both before it draws.
void fillShape(QPainter& p, const QPainterPath& path, const QColor& fill, const QColor& edge,
               double edgeWidth = 1.0) {
    p.setPen(edge.isValid() ? QPen(edge, edgeWidth, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin)
                            : QPen(Qt::NoPen));
    p.setBrush(fill.isValid() ? QBrush(fill) : QBrush(Qt::NoBrush));
    p.drawPath(path);
}

void fillPoly(QPainter& p, const QPolygonF& pts, const QColor& fill, const QColor& edge = {},
              double edgeWidth = 1.0) {
    QPainterPath path;
    path.addPolygon(pts);
    // Without this the corner where the outline starts and ends would get two line caps instead of
    // a join, and a list whose last point differs from its first would lack its last edge.
    path.closeSubpath();
    fillShape(p, path, fill, edge, edgeWidth);
}

void fillRect(QPainter& p, const QRectF& r, const QColor& fill, const QColor& edge = {},
              double radius = 0, double edgeWidth = 1.0) {
    QPainterPath path;
    path.addRoundedRect(r, radius, radius);
    fillShape(p, path, fill, edge, edgeWidth);
}

void fillCircle(QPainter& p, QPointF c, double r, const QColor& fill, const QColor& edge = {},
                double edgeWidth = 1.0) {
    QPainterPath path;
    path.addEllipse(c, r, r);
    fillShape(p, path, fill, edge, edgeWidth);
}

// Draws an open line through the points. A round cap adds half the width beyond both ends, so a
// line of width 2 reaches 1 unit past its last point; callers pass FlatCap where an end must stop
// exactly at its coordinate.
void strokeLine(QPainter& p, const QPolygonF& pts, const QColor& c, double width,
                Qt::PenCapStyle cap = Qt::RoundCap) {
    p.setPen(QPen(c, width, Qt::SolidLine, cap, Qt::RoundJoin));
    p.setBrush(Qt::NoBrush);
    p.drawPolyline(pts);
}

void strokePath(QPainter& p, const QPainterPath& path, const QColor& c, double width,
                Qt::PenCapStyle cap = Qt::RoundCap) {
    p.setPen(QPen(c, width, Qt::SolidLine, cap, Qt::RoundJoin));
    // drawPath() fills as well as strokes, and the painter may still hold the brush of an earlier
    // shape. Without NoBrush an open arc would come out as a filled segment.
    p.setBrush(Qt::NoBrush);
    p.drawPath(path);
}

// Text as an outline centred on its ink, so that digits sit in the middle of the face whatever
// the font's side bearings are.
void drawText(QPainter& p, const QString& text, double pixelSize, const QColor& c,
              QPointF centre = {12, 12}, bool bold = true) {
    QFont font("DejaVu Sans");
    // Pixel sizes are whole numbers here, so a fraction in pixelSize is cut off: 16.9 draws as 16.
    font.setPixelSize(static_cast<int>(pixelSize));
    font.setBold(bold);
    QPainterPath path;
    path.addText(0, 0, font, text);
    // The text was laid out from a baseline at (0, 0). Moving the centre of its bounding box to
    // the wanted point centres the visible shape, so "*", which sits high above the baseline,
    // lands where it is asked to just as a digit does.
    path.translate(centre - path.boundingRect().center());
    p.setPen(Qt::NoPen);
    p.setBrush(c);
    p.drawPath(path);
}

// ---------------------------------------------------------------------------------------------
// Button faces: the bevel sits on whole pixels, anti-aliasing would smear it.

void drawBevelFrame(QPainter& p, const QRect& r, int inset, const QColor& topLeft,
                    const QColor& bottomRight) {
    // QRect::right() and bottom() name the last pixel inside, not the one after it. For a 24 x 22
    // face with inset 0 the frame runs from 0 to 23 across and 0 to 21 down; inset 1 gives 1 to 22
    // and 1 to 20.
    const int l = r.left() + inset, t = r.top() + inset;
    const int rt = r.right() - inset, b = r.bottom() - inset;
    p.setPen(topLeft);
    // The top and left lines stop one pixel early, which leaves the top right and bottom left
    // corners to the second colour. The bottom and right lines then cover their full length.
    p.drawLine(l, t, rt - 1, t);
    p.drawLine(l, t, l, b - 1);
    p.setPen(bottomRight);
    p.drawLine(l, b, rt, b);
    p.drawLine(rt, t, rt, b);
}

// Fills the face and lays two one-pixel frames round it, the outer at inset 0 and the inner at
// inset 1. Sunken puts the dark colours at the top left, so the light seems to fall into the
// button. The inside left for a glyph on a 24 x 22 face is columns 2 to 21 and rows 2 to 19. Save
// and restore keep the switched-off anti-aliasing from reaching the glyph.
void drawFace(QPainter& p, const QRect& r, bool sunken) {
    p.save();
    p.setRenderHint(QPainter::Antialiasing, false);
    p.fillRect(r, kFace);
    if (sunken) {
        drawBevelFrame(p, r, 0, kShadow, kWhite);
        drawBevelFrame(p, r, 1, kBlack, kLight);
    } else {
        drawBevelFrame(p, r, 0, kWhite, kBlack);
        drawBevelFrame(p, r, 1, kLight, kShadow);
    }
    p.restore();
}

// A picture of a button: face plus glyph; the pressed look moves the glyph one pixel down and
// right, as a pressed button does. 22-pixel toolbar faces draw the glyph one pixel higher.
QImage buttonImage(QSize size, bool sunken, const Glyph& glyph) {
    QImage img(size, QImage::Format_ARGB32_Premultiplied);
    img.fill(kFace);
    QPainter p(&img);
    drawFace(p, QRect(QPoint(0, 0), size), sunken);
    p.setRenderHint(QPainter::Antialiasing, true);
    // Centres the 24 x 24 glyph grid on the face. A height of 22 gives (22 - 24) / 2 = -1, so
    // glyph rows 3 to 20 land on 2 to 19, just inside the bevel. Even sizes keep the shift whole;
    // an odd one would move every edge by half a pixel and blur it.
    p.translate((size.width() - 24) / 2.0, (size.height() - 24) / 2.0);
    if (sunken) p.translate(1, 1);
    // Blank faces pass {} as their glyph, and calling an empty std::function throws.
    if (glyph) glyph(p);
    return img;
}

// A picture without a face. Nothing is centred or scaled here, so the glyph has to draw in the
// coordinates of the given size: drawDeskPhone() fits 32, and drawAppIcon() does its own scaling.
// Unlike buttonImage() it calls the glyph unchecked, so it must not be empty.
QImage iconImage(int size, const Glyph& glyph) {
    QImage img(size, size, QImage::Format_ARGB32_Premultiplied);
    // A new QImage holds undefined pixels. They have to be cleared, or rubbish would show round
    // the drawing.
    img.fill(Qt::transparent);
    QPainter p(&img);
    p.setRenderHint(QPainter::Antialiasing, true);
    glyph(p);
    return img;
}

// The classic disabled look: the glyph in grey with a white copy one pixel down and right.
Glyph embossed(const std::function<void(QPainter&, const QColor&)>& glyph) {
    // The inner function is captured by value because the returned glyph outlives this call. The
    // white copy goes first so that the grey one covers it except along the lower right rim, and
    // restore() takes back the one-pixel shift before the grey copy is drawn.
    return [glyph](QPainter& p) {
        p.save();
        p.translate(1, 1);
        glyph(p, kWhite);
        p.restore();
        glyph(p, kShadow);
    };
}

// ---------------------------------------------------------------------------------------------
// Telephone parts.

// A handset lying horizontally, centred on the origin, mouth and ear pieces pointing down.
QPainterPath handsetPath(double len) {
    // Builds the outline from a thick curved stroke for the handle and two rounded boxes for the
    // cups. All measures are fractions of len, and the cups reach 0.37 + 0.14 = 0.51 len to each
    // side, so the shape is 1.02 len wide: about 28.6 units for len 28. It reaches higher above
    // the origin at the middle of the handle and lower at the cups.
    QPainterPath handle;
    handle.moveTo(-0.36 * len, 0.02 * len);
    handle.quadTo(0, -0.16 * len, 0.36 * len, 0.02 * len);
    QPainterPathStroker stroker;
    stroker.setWidth(0.17 * len);
    stroker.setCapStyle(Qt::RoundCap);
    QPainterPath shape = stroker.createStroke(handle);
    for (int side : {-1, 1}) {
        QPainterPath cup;
        cup.addRoundedRect(
            QRectF(side * 0.37 * len - 0.14 * len, -0.02 * len, 0.28 * len, 0.2 * len), 0.07 * len,
            0.07 * len);
        shape = shape.united(cup);
    }
    // The parts are merged into one contour so that an edge pen follows only the outside. Drawn
    // separately, the cups would show their outlines across the handle.
    return shape.simplified();
}

void drawHandset(QPainter& p, QPointF centre, double len, double angle, const QColor& fill,
                 const QColor& edge = {}) {
    p.save();
    // Moving before rotating turns the handset about its own centre. Angles are in degrees and
    // clockwise on screen, since y grows downwards, so -40 raises the right end.
    p.translate(centre);
    p.rotate(angle);
    fillShape(p, handsetPath(len), fill, edge, 0.8);
    p.restore();
}

// Desk telephone in 32 x 32 coordinates; lifted shows the handset raised in green. The window
// icon gets a pale halo so that the dark phone still stands out on a dark title bar.
void drawDeskPhone(QPainter& p, bool lifted, bool halo = false) {
    // The parts are built first and painted later, because the halo needs the outline of all of
    // them together. Body, posts and handset overlap on purpose: the posts run from 14.5 to 18 and
    // the body starts at 17, while the resting handset reaches down to about 16.5 and hides the
    // tops of the posts.
    QPainterPath body;
    body.addPolygon(poly({{7, 17}, {25, 17}, {29, 29}, {3, 29}}));
    body.closeSubpath();
    QPainterPath posts;
    posts.addRoundedRect(QRectF(6, 14.5, 3.5, 3.5), 1, 1);
    posts.addRoundedRect(QRectF(22.5, 14.5, 3.5, 3.5), 1, 1);
    // QTransform applies the last call first: the handset is turned about its own origin and then
    // moved into place. Mapping the path, instead of turning the painter as drawHandset() does,
    // leaves it in the same coordinates as the body so that the halo can unite them.
    const QTransform handsetAt =
        lifted ? QTransform().translate(17.5, 9).rotate(-28) : QTransform().translate(16, 11.5);
    const QPainterPath handset = handsetAt.map(handsetPath(lifted ? 24 : 28));
    // The halo has to come first. Its pen is 2.6 wide and so spreads 1.3 outwards from the joint
    // outline; the inner half disappears under the shapes painted next, and their own edges take
    // some of the outer half.
    if (halo) strokePath(p, body.united(posts).united(handset), QColor(255, 255, 255, 150), 2.6);
    const QColor edge(20, 24, 30);
    fillShape(p, body, kPhone, edge, 1.2);
    fillShape(p, posts, kPhone, {});
    for (int row = 0; row < 3; ++row)
        for (int col = 0; col < 3; ++col)
            fillRect(p, QRectF(11.6 + col * 3.3, 19.3 + row * 3.1, 2.2, 2.0), kWhite, {}, 0.5);
    if (lifted)
        fillShape(p, handset, kGreen, QColor(0, 80, 20), 0.8);
    else
        fillShape(p, handset, kPhone, edge, 0.8);
}

void drawSpeaker(QPainter& p, const QColor& c, QPointF at = {0, 0}) {
    p.save();
    p.translate(at);
    fillPoly(p, poly({{4, 9}, {8, 9}, {13, 4.5}, {13, 19.5}, {8, 15}, {4, 15}}), c, c, 1);
    p.restore();
}

// Draws count arcs opening to the right, with radii 2.9, 5.8 and 8.7 for a count of 3. Qt measures
// arc angles in degrees counter-clockwise from three o'clock, so starting at -45 and sweeping 90
// runs from lower right to upper right.
void drawSoundWaves(QPainter& p, const QColor& c, QPointF centre, int count) {
    for (int i = 1; i <= count; ++i) {
        const double r = 2.9 * i;
        QPainterPath arc;
        const QRectF box(centre.x() - r, centre.y() - r, 2 * r, 2 * r);
        // An arc added to an empty path would first draw a line from (0, 0) to its start. Moving
        // there beforehand prevents that.
        arc.arcMoveTo(box, -45);
        arc.arcTo(box, -45, 90);
        strokePath(p, arc, c, 1.5);
    }
}

// ---------------------------------------------------------------------------------------------
// Toolbar glyphs (they stay within rows 3..20 so that they fit a 22-pixel face).

void glyphNewPage(QPainter& p) {
    // Coordinates ending in .5 are deliberate in these glyphs: a pen of width 1 centred on 6.5
    // covers exactly the pixel column from 6 to 7 and stays sharp under anti-aliasing. On 6 it
    // would smear over two columns at half strength.
    const QPolygonF page = poly({{6.5, 3.5}, {14, 3.5}, {18.5, 8}, {18.5, 19.5}, {6.5, 19.5}});
    fillPoly(p, page, kWhite, kBlack, 1);
    fillPoly(p, poly({{14, 3.5}, {14, 8}, {18.5, 8}}), kLight, kBlack, 1);
}

void glyphOpenFolder(QPainter& p) {
    const QColor back(200, 160, 40), front(250, 214, 90), edge(90, 60, 0);
    fillPoly(p, poly({{3, 6}, {8, 6}, {9.5, 8}, {17, 8}, {17, 18.5}, {3, 18.5}}), back, edge, 1);
    fillPoly(p, poly({{6.5, 11.5}, {20.5, 11.5}, {17, 18.5}, {3, 18.5}}), front, edge, 1);
    QPainterPath arrow;
    arrow.moveTo(10.5, 6.5);
    arrow.quadTo(14.5, 2, 18.5, 5.5);
    strokePath(p, arrow, kDarkGreen, 1.4);
    // The arrowhead is drawn after the curve and placed over its end at (18.5, 5.5), which hides
    // the round cap.
    fillPoly(p, poly({{20, 3.5}, {20, 8}, {16, 7}}), kDarkGreen);
}

// Takes its colour as a parameter so that embossed() can draw it twice for the disabled look; the
// toolbar and the button strip use it in navy.
void backArrow(QPainter& p, const QColor& c) {
    QPainterPath hook;
    hook.moveTo(9, 7);
    hook.lineTo(13.5, 7);
    // The box is centred on (13.5, 11). The arc starts at its top, (13.5, 7), where the line
    // ended, and the negative sweep goes clockwise round the right side to (13.5, 15). The start
    // angle has to match the end of the line, or arcTo() would add a connecting stroke.
    hook.arcTo(QRectF(9.5, 7, 8, 8), 90, -180);
    hook.lineTo(8, 15);
    strokePath(p, hook, c, 2.4, Qt::FlatCap);
    fillPoly(p, poly({{4, 7}, {9.5, 2.8}, {9.5, 11.2}}), c);
}

void glyphBackArrow(QPainter& p) {
    backArrow(p, kNavy);
}

void glyphSpeakerOn(QPainter& p) {
    // Shifted left by 1, the speaker's wide edge moves from x = 13 to 12, the centre of the sound
    // waves, so the arcs appear to leave its mouth. glyphSpeakerOff() uses the same shift, which
    // keeps the speaker still when the two pictures change places.
    drawSpeaker(p, kInk, {-1, 0});
    drawSoundWaves(p, kNavy, {12, 12}, 3);
}

void glyphSpeakerOff(QPainter& p) {
    drawSpeaker(p, kInk, {-1, 0});
    strokeLine(p, poly({{14.5, 9}, {19.5, 15}}), kRed, 2);
    strokeLine(p, poly({{19.5, 9}, {14.5, 15}}), kRed, 2);
}

// The hook button shows the desk phone at toolbar size.
Glyph glyphHook(bool lifted) {
    return [lifted](QPainter& p) {
        p.save();
        // At scale 0.6 the 32-unit phone is 19.2 units wide, and its middle lands at 2.5 + 16 x
        // 0.6 = 12.1. The pen widths shrink by the same factor. The save and restore round this
        // keep the scale from affecting anything drawn later.
        p.translate(2.5, 2.2);
        p.scale(0.6, 0.6);
        drawDeskPhone(p, lifted);
        p.restore();
    };
}

// ---------------------------------------------------------------------------------------------
// Outline arrows and the dialer's small pictures.

void blockArrow(QPainter& p, double angle, const QColor& c) {
    // The arrow is drawn pointing left and turned about the centre of the grid, clockwise: 0 is
    // left, 90 up, 180 right and 270 down. The three transforms work from the last to the first,
    // so the point (12, 12) goes to the origin, is turned there and is put back.
    p.save();
    p.translate(12, 12);
    p.rotate(angle);
    p.translate(-12, -12);
    fillPoly(p, poly({{4, 12}, {11, 5}, {11, 9}, {19.5, 9}, {19.5, 15}, {11, 15}, {11, 19}}), c,
             c.darker(160), 1);
    p.restore();
}

void glyphTick(QPainter& p) {
    // The outline is made with two strokes along the same points. The lower one is 4.4 wide and
    // the upper 2.8, which leaves a dark rim of (4.4 - 2.8) / 2 = 0.8 on each side. Changed points
    // have to be changed in both lines. glyphCross() works in the same way.
    strokeLine(p, poly({{6, 12.5}, {10.2, 16.8}, {18.5, 6.8}}), QColor(0, 90, 0), 4.4);
    strokeLine(p, poly({{6, 12.5}, {10.2, 16.8}, {18.5, 6.8}}), kGreen, 2.8);
}

void glyphCross(QPainter& p) {
    for (const QPolygonF& line : {poly({{7, 7}, {17, 17}}), poly({{17, 7}, {7, 17}})}) {
        strokeLine(p, line, QColor(120, 0, 0), 4.4);
        strokeLine(p, line, kRed, 2.8);
    }
}

// ---------------------------------------------------------------------------------------------
// Pictures of the button strip.

void glyphHome(QPainter& p) {
    fillRect(p, QRectF(6.5, 11, 11, 9), QColor(250, 240, 200), kInk, 0, 1);
    fillRect(p, QRectF(10.5, 14.5, 3, 5.5), QColor(120, 60, 20));
    fillPoly(p, poly({{3.5, 12}, {12, 4}, {20.5, 12}}), QColor(190, 40, 30), QColor(100, 10, 0), 1);
    fillRect(p, QRectF(15.5, 5, 2, 4), QColor(190, 40, 30), QColor(100, 10, 0), 0, 0.8);
}

void glyphCircleMark(QPainter& p, const QString& mark, bool bold) {
    fillCircle(p, {12, 12}, 8.5, kBlue, QColor(0, 40, 120), 1);
    drawText(p, mark, 14, kWhite, {12, 12}, bold);
}

void glyphStar(QPainter& p, const QColor& fill) {
    QPolygonF star;
    for (int i = 0; i < 10; ++i) {
        // Even steps are tips at radius 9 and odd steps the notches at 3.8, 36 degrees apart. The
        // angle starts at -90 degrees, which is straight up because y grows downwards, so the
        // first tip is at (12, 3.6). The lower tips reach only 9 x cos 36 = 7.3 below the centre,
        // and the centre at 12.6 instead of 12 evens that out.
        const double r = (i % 2 == 0) ? 9.0 : 3.8;
        const double a = -M_PI / 2 + i * M_PI / 5;
        star << QPointF(12 + r * std::cos(a), 12.6 + r * std::sin(a));
    }
    fillPoly(p, star, fill, fill.darker(220), 1);
}

void glyphCoin(QPainter& p) {
    fillCircle(p, {12, 12}, 8.5, kGold, QColor(130, 90, 0), 1);
    fillCircle(p, {12, 12}, 6.5, {}, QColor(180, 130, 0), 0.8);
    drawText(p, "$", 12, QColor(100, 60, 0));
}

void glyphCalendar(QPainter& p) {
    fillRect(p, QRectF(4.5, 5.5, 15, 14), kWhite, kInk, 1);
    fillRect(p, QRectF(4.5, 5.5, 15, 4), kRed, kInk, 0);
    for (int row = 0; row < 3; ++row)
        for (int col = 0; col < 4; ++col)
            fillRect(p, QRectF(6.5 + col * 3, 11 + row * 2.7, 2, 1.8), kShadow);
    fillRect(p, QRectF(7.5, 3.5, 1.6, 4), kInk);
    fillRect(p, QRectF(14.9, 3.5, 1.6, 4), kInk);
}

void glyphClock(QPainter& p) {
    fillCircle(p, {12, 12}, 8.5, kWhite, kInk, 1.4);
    for (int i = 0; i < 12; i += 3) {
        // One hour is 30 degrees. Sine for x and minus cosine for y make hour 0 point up and let
        // the hours run clockwise; the step of 3 in the loop leaves only the marks at 12, 3, 6 and
        // 9.
        const double a = i * M_PI / 6;
        strokeLine(p,
                   poly({{12 + 6.3 * std::sin(a), 12 - 6.3 * std::cos(a)},
                         {12 + 7.6 * std::sin(a), 12 - 7.6 * std::cos(a)}}),
                   kInk, 1.2, Qt::FlatCap);
    }
    strokeLine(p, poly({{12, 6}, {12, 12}, {16, 14.5}}), kInk, 1.6);
    fillCircle(p, {12, 12}, 1.1, kRed);
}

// Head and shoulders round the origin, which the caller places and sizes. The scale applies to the
// outlines as well, so at 0.8 the edge of width 1 is drawn 0.8 wide.
void drawPerson(QPainter& p, QPointF at, double scale, const QColor& c) {
    p.save();
    p.translate(at);
    p.scale(scale, scale);
    fillCircle(p, {0, -6}, 3.8, c, c.darker(180), 1);
    QPainterPath body;
    body.moveTo(-7, 8);
    body.lineTo(-7, 4.5);
    body.cubicTo(-7, -0.5, 7, -0.5, 7, 4.5);
    body.lineTo(7, 8);
    body.closeSubpath();
    fillShape(p, body, c, c.darker(180), 1);
    p.restore();
}

void glyphEnvelope(QPainter& p) {
    fillRect(p, QRectF(3.5, 6.5, 17, 11), kWhite, kInk, 0.5);
    strokeLine(p, poly({{3.8, 6.8}, {12, 13}, {20.2, 6.8}}), kInk, 1);
    strokeLine(p, poly({{3.8, 17.2}, {9.5, 11.3}}), kShadow, 0.8);
    strokeLine(p, poly({{20.2, 17.2}, {14.5, 11.3}}), kShadow, 0.8);
}

void glyphMusic(QPainter& p) {
    const QColor c(120, 0, 130);
    for (QPointF head : {QPointF(7.8, 17.5), QPointF(16.3, 15.5)}) {
        p.save();
        p.translate(head);
        p.rotate(-25);
        QPainterPath ellipse;
        ellipse.addEllipse(QPointF(0, 0), 3, 2.2);
        fillShape(p, ellipse, c, {});
        p.restore();
    }
    strokeLine(p, poly({{10.3, 17}, {10.3, 6}}), c, 1.4, Qt::FlatCap);
    strokeLine(p, poly({{18.8, 15}, {18.8, 4}}), c, 1.4, Qt::FlatCap);
    // The beam runs from 9.6 to 19.5, which is half a stem width (0.7) beyond the stem centres at
    // 10.3 and 18.8. Its ends are therefore flush with the outer sides of the stems; a new stem
    // width needs new beam ends.
    fillPoly(p, poly({{9.6, 5.8}, {19.5, 3.6}, {19.5, 6.8}, {9.6, 9}}), c);
}

void glyphPlay(QPainter& p) {
    fillPoly(p, poly({{7.5, 5}, {19, 12}, {7.5, 19}}), kGreen, kDarkGreen, 1);
}

void glyphPause(QPainter& p) {
    fillRect(p, QRectF(6.5, 5.5, 4, 13), kNavy);
    fillRect(p, QRectF(13.5, 5.5, 4, 13), kNavy);
}

void glyphPlusMinus(QPainter& p, bool plus) {
    const QColor c = plus ? kDarkGreen : QColor(150, 0, 0);
    fillRect(p, QRectF(4.5, 10, 15, 4), c, c.darker(150), 0.5, 0.8);
    if (plus) fillRect(p, QRectF(10, 4.5, 4, 15), c, c.darker(150), 0.5, 0.8);
}

void glyphWind(QPainter& p, bool forward) {
    p.save();
    if (!forward) {
        // Mirrors the picture within the 24-unit grid: a point at x is drawn at 24 - x, so the
        // left corner at 3.5 goes to 20.5. Without the shift the mirrored arrows would lie at
        // negative x, outside the picture.
        p.translate(24, 0);
        p.scale(-1, 1);
    }
    fillPoly(p, poly({{3.5, 6}, {12, 12}, {3.5, 18}}), kNavy);
    fillPoly(p, poly({{12, 6}, {20.5, 12}, {12, 18}}), kNavy);
    p.restore();
}

void glyphBank(QPainter& p) {
    const QColor c(40, 50, 100);
    fillPoly(p, poly({{3.5, 9}, {12, 3.5}, {20.5, 9}}), c, c, 1);
    fillRect(p, QRectF(4.5, 9.5, 15, 1.6), c);
    for (int i = 0; i < 4; ++i)
        fillRect(p, QRectF(5.5 + i * 3.9, 11.8, 1.8, 5.6), c);
    fillRect(p, QRectF(4, 17.8, 16, 1.6), c);
    fillRect(p, QRectF(3, 19.6, 18, 1.4), c);
}

void glyphCard(QPainter& p) {
    fillRect(p, QRectF(2.5, 6, 19, 12.5), QColor(30, 100, 200), QColor(10, 40, 100), 1.5);
    fillRect(p, QRectF(2.8, 8.3, 18.4, 2.6), kInk);
    fillRect(p, QRectF(5, 12.8, 4, 3.2), kGold, QColor(120, 80, 0), 0.5, 0.6);
    fillRect(p, QRectF(11, 14.5, 8, 1.2), kWhite);
}

void glyphPill(QPainter& p) {
    p.save();
    p.translate(12, 12);
    p.rotate(-45);
    QPainterPath whole;
    whole.addRoundedRect(QRectF(-9, -3.8, 18, 7.6), 3.8, 3.8);
    QPainterPath leftHalf;
    // The cutting box is larger than the pill on three sides, and only its right edge at x = 0
    // matters: it is the seam between the halves.
    leftHalf.addRect(QRectF(-10, -5, 10, 10));
    fillShape(p, whole, kWhite, {});
    fillShape(p, whole.intersected(leftHalf), kRed, {});
    // The outline comes last and without a fill. Drawn together with the white shape, it would be
    // half covered by the red half.
    fillShape(p, whole, {}, kInk, 1);
    p.restore();
}

void glyphBook(QPainter& p) {
    fillPoly(p, poly({{2.5, 7}, {12, 8.5}, {21.5, 7}, {21.5, 19.5}, {12, 21}, {2.5, 19.5}}),
             QColor(140, 40, 30), {});
    fillPoly(p, poly({{3.5, 5.5}, {11.5, 7}, {11.5, 19}, {3.5, 17.5}}), kWhite, kInk, 0.8);
    fillPoly(p, poly({{12.5, 7}, {20.5, 5.5}, {20.5, 17.5}, {12.5, 19}}), kWhite, kInk, 0.8);
    for (int i = 0; i < 3; ++i) {
        const double y = 9.5 + i * 2.6;
        strokeLine(p, poly({{5, y - 0.7}, {10, y + 0.2}}), kShadow, 0.8);
        strokeLine(p, poly({{14, y + 0.2}, {19, y - 0.7}}), kShadow, 0.8);
    }
}

void glyphKey(QPainter& p) {
    const QColor c(170, 120, 0);
    QPainterPath ring;
    ring.addEllipse(QPointF(7.5, 12), 4, 4);
    strokePath(p, ring, c, 2.4);
    strokeLine(p, poly({{11.5, 12}, {20.5, 12}}), c, 2.4, Qt::FlatCap);
    strokeLine(p, poly({{17, 12}, {17, 15.5}}), c, 2, Qt::FlatCap);
    strokeLine(p, poly({{20, 12}, {20, 16}}), c, 2, Qt::FlatCap);
}

void glyphLock(QPainter& p) {
    QPainterPath shackle;
    shackle.moveTo(8, 11);
    shackle.lineTo(8, 8);
    // The sweep of -180 carries the arc clockwise over the top, from (8, 8) to (16, 8). The legs
    // end at y = 11, below the top of the body at 10.5, and the body painted afterwards hides
    // their flat ends.
    shackle.arcTo(QRectF(8, 4, 8, 8), 180, -180);
    shackle.lineTo(16, 11);
    strokePath(p, shackle, kShadow.darker(150), 2.2, Qt::FlatCap);
    fillRect(p, QRectF(5.5, 10.5, 13, 10), kGold, QColor(120, 80, 0), 1.5);
    fillCircle(p, {12, 14.3}, 1.6, kInk);
    fillRect(p, QRectF(11.3, 14.5, 1.4, 3.5), kInk);
}

void glyphHourglass(QPainter& p) {
    const QColor glass(225, 240, 255), sand(220, 170, 40), wood(120, 70, 20);
    fillPoly(p, poly({{7, 5}, {17, 5}, {12.8, 12}, {17, 19}, {7, 19}, {11.2, 12}}), glass, kInk,
             0.9);
    fillPoly(p, poly({{8.8, 7.5}, {15.2, 7.5}, {12, 11.5}}), sand);
    fillPoly(p, poly({{12, 14.5}, {16, 18.5}, {8, 18.5}}), sand);
    fillRect(p, QRectF(5.5, 3.5, 13, 2), wood);
    fillRect(p, QRectF(5.5, 18.5, 13, 2), wood);
}

void glyphKeypad(QPainter& p) {
    for (int row = 0; row < 4; ++row)
        for (int col = 0; col < 3; ++col)
            fillRect(p, QRectF(6 + col * 4.5, 3.5 + row * 4.5, 3.4, 3.4), kInk, {}, 0.8);
}

void glyphGlobe(QPainter& p) {
    const QColor edge(0, 40, 110);
    fillCircle(p, {12, 12}, 8.5, QColor(80, 150, 220), edge, 1.2);
    QPainterPath lines;
    lines.addEllipse(QPointF(12, 12), 3.8, 8.5);
    // Each moveTo() starts a separate piece, so the ellipse, the two straight lines and the two
    // curves share one path and one stroke without being joined to each other.
    lines.moveTo(3.5, 12);
    lines.lineTo(20.5, 12);
    lines.moveTo(12, 3.5);
    lines.lineTo(12, 20.5);
    lines.moveTo(5, 7.5);
    lines.quadTo(12, 9.5, 19, 7.5);
    lines.moveTo(5, 16.5);
    lines.quadTo(12, 14.5, 19, 16.5);
    strokePath(p, lines, edge, 0.9);
}

void glyphCart(QPainter& p) {
    fillPoly(p, poly({{6.6, 8}, {20.5, 8}, {18.5, 14.5}, {8.2, 14.5}}), QColor(240, 240, 240));
    strokeLine(p, poly({{2.5, 5}, {5.5, 5}, {8, 16.5}, {18.5, 16.5}}), kInk, 1.6);
    strokeLine(p, poly({{6.6, 8}, {20.5, 8}, {18.5, 14.5}, {8, 14.5}}), kInk, 1.4);
    fillCircle(p, {9.5, 19}, 1.8, kInk);
    fillCircle(p, {17, 19}, 1.8, kInk);
}

void glyphTruck(QPainter& p) {
    fillRect(p, QRectF(2.5, 6.5, 12, 9.5), QColor(240, 130, 20), QColor(110, 50, 0), 0.5);
    fillPoly(p, poly({{14.5, 9}, {18.5, 9}, {21.5, 12.5}, {21.5, 16}, {14.5, 16}}),
             QColor(200, 30, 30), QColor(100, 0, 0), 1);
    fillPoly(p, poly({{16, 10.3}, {18, 10.3}, {20, 12.6}, {16, 12.6}}), QColor(190, 225, 255));
    for (double x : {6.5, 18.0}) {
        fillCircle(p, {x, 17}, 2.4, kInk);
        fillCircle(p, {x, 17}, 0.9, kFace);
    }
}

void glyphGear(QPainter& p) {
    QPainterPath gear;
    gear.addEllipse(QPointF(12, 12), 6.2, 6.2);
    for (int i = 0; i < 8; ++i) {
        QPainterPath tooth;
        tooth.addRect(QRectF(-1.8, -9, 3.6, 5));
        // Each tooth is a box above the origin, turned by a multiple of 45 degrees and then moved
        // to the centre. It reaches from radius 4 to 9 and the disc ends at 6.2, so the overlap
        // leaves no gap at the root. Uniting them before painting lets the edge pen follow the
        // teeth, and the subtracted hole lets the face show through.
        gear = gear.united(QTransform().translate(12, 12).rotate(i * 45).map(tooth));
    }
    QPainterPath hole;
    hole.addEllipse(QPointF(12, 12), 2.6, 2.6);
    fillShape(p, gear.subtracted(hole), QColor(90, 96, 110), QColor(30, 34, 40), 0.9);
}

void glyphWrench(QPainter& p) {
    const QColor c(110, 116, 130), edge(30, 34, 40);
    QPainterPath head;
    head.addEllipse(QPointF(16, 8), 5, 5);
    QPainterPath handle;
    handle.moveTo(15, 9);
    handle.lineTo(5.5, 18.5);
    QPainterPathStroker stroker;
    stroker.setWidth(3.6);
    stroker.setCapStyle(Qt::RoundCap);
    QPainterPath shape = head.united(stroker.createStroke(handle));
    QPainterPath jaw;
    // The box that cuts the jaw is 6 long, more than the head's radius of 5, so it breaks through
    // the rim and leaves an open mouth. The turn of 45 degrees points it to the upper right,
    // opposite the handle.
    jaw.addRect(QRectF(-1.6, -6, 3.2, 6.5));
    shape = shape.subtracted(QTransform().translate(16, 8).rotate(45).map(jaw));
    fillShape(p, shape, c, edge, 0.9);
}

void glyphHeart(QPainter& p) {
    QPainterPath heart;
    // The two halves mirror each other about x = 12: a control point at 3 on the left has its
    // partner at 21 on the right. Change the points in pairs, or the heart becomes lopsided.
    heart.moveTo(12, 20);
    heart.cubicTo(3, 13.5, 2.5, 8.5, 5.5, 6);
    heart.cubicTo(8, 4, 11, 5, 12, 8);
    heart.cubicTo(13, 5, 16, 4, 18.5, 6);
    heart.cubicTo(21.5, 8.5, 21, 13.5, 12, 20);
    fillShape(p, heart, kRed, QColor(110, 0, 0), 1);
}

void glyphLightning(QPainter& p) {
    fillPoly(p, poly({{14.5, 2.5}, {5.5, 13.5}, {11, 13.5}, {8.5, 21.5}, {18.5, 9.5}, {13, 9.5}}),
             QColor(255, 220, 0), QColor(120, 90, 0), 1);
}

void glyphDrop(QPainter& p) {
    QPainterPath drop;
    drop.moveTo(12, 3);
    drop.cubicTo(14, 8, 18.5, 11, 18.5, 14.5);
    drop.cubicTo(18.5, 18.5, 15.5, 21, 12, 21);
    drop.cubicTo(8.5, 21, 5.5, 18.5, 5.5, 14.5);
    drop.cubicTo(5.5, 11, 10, 8, 12, 3);
    fillShape(p, drop, QColor(40, 120, 230), QColor(0, 50, 130), 1);
    strokeLine(p, poly({{8.5, 14.5}, {9.5, 17.5}}), QColor(200, 230, 255), 1.4);
}

void glyphFlame(QPainter& p) {
    QPainterPath outer;
    outer.moveTo(12, 2.5);
    outer.cubicTo(13, 7, 19, 9, 18.5, 15);
    outer.cubicTo(18.2, 19, 15.5, 21, 12, 21);
    outer.cubicTo(8.5, 21, 5.8, 19, 5.5, 15.5);
    outer.cubicTo(5.3, 12, 8, 10.5, 8.5, 7.5);
    outer.cubicTo(10, 9.5, 10.5, 11, 10.5, 12);
    outer.cubicTo(12, 10, 12.5, 6, 12, 2.5);
    fillShape(p, outer, QColor(240, 90, 10), QColor(140, 30, 0), 0.9);
    QPainterPath inner;
    inner.moveTo(12, 11);
    inner.cubicTo(13, 14, 15.5, 15, 15, 17.5);
    inner.cubicTo(14.8, 19.5, 13.5, 20.3, 12, 20.3);
    inner.cubicTo(10.5, 20.3, 9, 19.5, 9, 17.5);
    inner.cubicTo(9, 15, 11.5, 14, 12, 11);
    fillShape(p, inner, QColor(255, 215, 40), {});
}

void glyphCar(QPainter& p) {
    const QColor body(200, 30, 30), edge(100, 0, 0);
    fillPoly(p, poly({{7, 11.5}, {9, 7}, {16, 7}, {18.5, 11.5}}), body, edge, 1);
    fillPoly(p, poly({{9, 11}, {10, 8.2}, {12.2, 8.2}, {12.2, 11}}), QColor(190, 225, 255));
    fillPoly(p, poly({{13.3, 11}, {13.3, 8.2}, {15.3, 8.2}, {16.8, 11}}), QColor(190, 225, 255));
    fillRect(p, QRectF(2.5, 11.5, 19, 5), body, edge, 1.5);
    for (double x : {7.0, 17.0}) {
        fillCircle(p, {x, 16.8}, 2.5, kInk);
        fillCircle(p, {x, 16.8}, 1, kFace);
    }
}

void glyphAirplane(QPainter& p) {
    p.save();
    p.translate(12, 12);
    // The aircraft is drawn with its nose towards positive x and its wings mirrored about y = 0;
    // this turn then points it to the upper right.
    p.rotate(-45);
    const QColor c(40, 60, 120);
    fillRect(p, QRectF(-9.5, -1.4, 19, 2.8), c, {}, 1.4);
    fillPoly(p, poly({{2, -1}, {-3, -9.5}, {-5, -9.5}, {-2, -1}}), c);
    fillPoly(p, poly({{2, 1}, {-3, 9.5}, {-5, 9.5}, {-2, 1}}), c);
    fillPoly(p, poly({{-7, -1}, {-9, -4.5}, {-10, -4.5}, {-9, -1}}), c);
    fillPoly(p, poly({{-7, 1}, {-9, 4.5}, {-10, 4.5}, {-9, 1}}), c);
    p.restore();
}

void glyphBus(QPainter& p) {
    fillRect(p, QRectF(4.5, 3.5, 15, 15), QColor(250, 200, 20), QColor(120, 80, 0), 2);
    fillRect(p, QRectF(6, 5.5, 12, 5.5), QColor(190, 225, 255), kInk, 0.5, 0.6);
    fillRect(p, QRectF(6.5, 14, 2.5, 1.8), kWhite, kInk, 0, 0.5);
    fillRect(p, QRectF(15, 14, 2.5, 1.8), kWhite, kInk, 0, 0.5);
    fillRect(p, QRectF(6, 18.5, 3, 2.5), kInk, {}, 0.5);
    fillRect(p, QRectF(15, 18.5, 3, 2.5), kInk, {}, 0.5);
}

void glyphMedical(QPainter& p) {
    fillRect(p, QRectF(3.5, 3.5, 17, 17), kWhite, kShadow, 2);
    fillRect(p, QRectF(9.5, 5.5, 5, 13), kRed);
    fillRect(p, QRectF(5.5, 9.5, 13, 5), kRed);
}

void glyphBriefcase(QPainter& p) {
    const QColor leather(130, 75, 30), edge(60, 30, 5);
    QPainterPath handle;
    handle.addRoundedRect(QRectF(8.5, 4, 7, 5), 1.5, 1.5);
    // The handle is a whole rounded frame from y = 4 to 9. The case painted over it starts at 7.5
    // and covers the lower part.
    strokePath(p, handle, edge, 1.6);
    fillRect(p, QRectF(3, 7.5, 18, 12.5), leather, edge, 1.5);
    strokeLine(p, poly({{3.5, 12.5}, {20.5, 12.5}}), edge, 1);
    fillRect(p, QRectF(10.5, 11.2, 3, 2.6), kGold, edge, 0, 0.6);
}

void glyphDocument(QPainter& p) {
    fillPoly(p, poly({{5.5, 3.5}, {14, 3.5}, {18.5, 8}, {18.5, 20.5}, {5.5, 20.5}}), kWhite, kInk);
    fillPoly(p, poly({{14, 3.5}, {14, 8}, {18.5, 8}}), kLight, kInk);
    for (int i = 0; i < 4; ++i)
        strokeLine(p, poly({{8, 10.5 + i * 2.5}, {16, 10.5 + i * 2.5}}), kNavy, 1, Qt::FlatCap);
}

void glyphPrinter(QPainter& p) {
    fillRect(p, QRectF(7, 3.5, 10, 6), kWhite, kInk, 0, 0.8);
    fillRect(p, QRectF(3, 9, 18, 8), QColor(90, 96, 110), QColor(30, 34, 40), 1.5);
    fillRect(p, QRectF(7, 14, 10, 7), kWhite, kInk, 0, 0.8);
    strokeLine(p, poly({{8.5, 16.5}, {15.5, 16.5}}), kShadow, 0.8);
    strokeLine(p, poly({{8.5, 18.5}, {15.5, 18.5}}), kShadow, 0.8);
    fillCircle(p, {18, 11.5}, 0.9, kGreen);
}

void glyphWarning(QPainter& p) {
    fillPoly(p, poly({{12, 3}, {21.5, 20}, {2.5, 20}}), QColor(255, 210, 0), kInk, 1.3);
    // The mark is set below the middle because a triangle's weight lies low: the mean height of
    // its corners is (3 + 20 + 20) / 3 = 14.3.
    drawText(p, "!", 12, kInk, {12, 14.2});
}

void glyphBell(QPainter& p) {
    QPainterPath bell;
    bell.moveTo(4, 17.5);
    bell.cubicTo(6.5, 15, 6.5, 13, 6.5, 10.5);
    bell.cubicTo(6.5, 6.5, 9, 4.5, 12, 4.5);
    bell.cubicTo(15, 4.5, 17.5, 6.5, 17.5, 10.5);
    bell.cubicTo(17.5, 13, 17.5, 15, 20, 17.5);
    bell.closeSubpath();
    fillShape(p, bell, kGold, QColor(120, 80, 0), 1);
    fillCircle(p, {12, 19}, 2, QColor(120, 80, 0));
    fillCircle(p, {12, 3.8}, 1.2, QColor(120, 80, 0));
}

void glyphFlag(QPainter& p) {
    strokeLine(p, poly({{5.5, 3}, {5.5, 21}}), kInk, 1.6, Qt::FlatCap);
    QPainterPath flag;
    // The cloth starts at 6.3, the right side of the pole: its centre at 5.5 plus half its width
    // of 1.6.
    flag.moveTo(6.3, 4);
    flag.cubicTo(10, 2, 14, 6, 19.5, 4);
    flag.lineTo(19.5, 13);
    flag.cubicTo(14, 15, 10, 11, 6.3, 13);
    flag.closeSubpath();
    fillShape(p, flag, kRed, QColor(110, 0, 0), 0.9);
}

void glyphMagnifier(QPainter& p) {
    // The handle goes first so that the lens covers its upper end. The ring reaches 6 + 1 = 7
    // units from the centre (10, 10), and the handle starts about 6.4 away.
    strokeLine(p, poly({{14.5, 14.5}, {20, 20}}), QColor(110, 60, 20), 3.4);
    fillCircle(p, {10, 10}, 6, QColor(200, 230, 255), kNavy, 2);
}

void glyphList(QPainter& p) {
    for (int i = 0; i < 4; ++i) {
        const double y = 5.5 + i * 4.3;
        fillCircle(p, {5.5, y}, 1.5, kRed);
        strokeLine(p, poly({{9, y}, {20, y}}), kInk, 1.8);
    }
}

void glyphRepeat(QPainter& p) {
    const QColor c = kDarkGreen;
    QPainterPath top;
    top.arcMoveTo(QRectF(5, 5, 14, 14), 160);
    top.arcTo(QRectF(5, 5, 14, 14), 160, -130);
    strokePath(p, top, c, 2.2, Qt::FlatCap);
    QPainterPath bottom;
    // This is the upper arc turned by half a circle: 160 - 180 = -20 with the same sweep. The
    // arrowheads follow the same rule, each point (x, y) of the first becoming (24 - x, 24 - y) in
    // the second.
    bottom.arcMoveTo(QRectF(5, 5, 14, 14), -20);
    bottom.arcTo(QRectF(5, 5, 14, 14), -20, -130);
    strokePath(p, bottom, c, 2.2, Qt::FlatCap);
    fillPoly(p, poly({{21.5, 7.5}, {15.5, 7.5}, {19.5, 13}}), c);
    fillPoly(p, poly({{2.5, 16.5}, {8.5, 16.5}, {4.5, 11}}), c);
}

void glyphHeadset(QPainter& p) {
    QPainterPath band;
    band.arcMoveTo(QRectF(4.5, 3.5, 15, 15), 180);
    band.arcTo(QRectF(4.5, 3.5, 15, 15), 180, -180);
    strokePath(p, band, kInk, 1.8, Qt::FlatCap);
    fillRect(p, QRectF(3, 10, 4, 7), kInk, {}, 1.5);
    fillRect(p, QRectF(17, 10, 4, 7), kInk, {}, 1.5);
    QPainterPath boom;
    boom.moveTo(5, 16.5);
    boom.quadTo(6, 20.5, 11, 20.5);
    strokePath(p, boom, kInk, 1.3);
    fillCircle(p, {12, 20.5}, 1.6, kRed);
}

// The hundred cells of the default strip, in cell order (cell = column + 10 x row).
std::vector<Glyph> stripGlyphs() {
    // A cell's number is simply its place in this list, so adding or removing an entry in the
    // middle moves all those after it. The letters take cells 40 to 65 and the pictures after them
    // start at 66. To change one picture, replace its entry in place and keep the total at 100,
    // which buttonStrip() checks.
    std::vector<Glyph> cells;
    // Digit d lands in cell d. The lambdas here and in the later loops capture by value because
    // they run only when buttonStrip() draws, long after the loop variable is gone.
    for (int d = 0; d <= 9; ++d)
        cells.push_back([d](QPainter& p) { drawText(p, QString::number(d), 17, kInk); });
    cells.push_back([](QPainter& p) { drawText(p, "*", 22, kInk, {12, 13}); });
    cells.push_back([](QPainter& p) { drawText(p, "#", 17, kInk); });
    cells.push_back([](QPainter& p) {
        drawHandset(p, {12, 12.5}, 20, -40, kGreen, QColor(0, 80, 20));
    });
    cells.push_back([](QPainter& p) { drawHandset(p, {12, 11}, 21, 0, kRed, QColor(110, 0, 0)); });
    cells.push_back([](QPainter& p) {
        // The arrow spans about 2.8 to 16.2 and this lowers it to the middle of the square cell.
        // The shift is not undone, which is allowed only because buttonImage() makes a new painter
        // for each cell.
        p.translate(0, 2);
        backArrow(p, kNavy);
    });
    cells.push_back(glyphHome);
    cells.push_back([](QPainter& p) { glyphCircleMark(p, "?", true); });
    cells.push_back([](QPainter& p) { glyphCircleMark(p, "i", true); });
    cells.push_back([](QPainter& p) { glyphStar(p, kGold); });
    cells.push_back(glyphCoin);
    // Row 2.
    cells.push_back(glyphCalendar);
    cells.push_back(glyphClock);
    cells.push_back([](QPainter& p) { drawPerson(p, {12, 12}, 1.05, kBlue); });
    cells.push_back(glyphEnvelope);
    cells.push_back(glyphMusic);
    // Also the toolbar's speaker picture, so a change to it shows in both places. The tick and the
    // cross below are shared with the dialer's pictures in the same way.
    cells.push_back(glyphSpeakerOn);
    cells.push_back(glyphTick);
    cells.push_back(glyphCross);
    cells.push_back(
        [](QPainter& p) { fillRect(p, QRectF(6, 6, 12, 12), kRed, QColor(110, 0, 0)); });
    cells.push_back(glyphPlay);
    // Row 3.
    cells.push_back(glyphPause);
    cells.push_back([](QPainter& p) { glyphPlusMinus(p, true); });
    cells.push_back([](QPainter& p) { glyphPlusMinus(p, false); });
    for (double angle : {0.0, 180.0, 90.0, 270.0})
        cells.push_back([angle](QPainter& p) { blockArrow(p, angle, kDarkGreen); });
    cells.push_back([](QPainter& p) { glyphWind(p, true); });
    cells.push_back([](QPainter& p) { glyphWind(p, false); });
    cells.push_back([](QPainter& p) { fillCircle(p, {12, 12}, 6.5, kRed, QColor(110, 0, 0)); });
    // Rows 4 to 6: the letters, then pictures for typical services.
    for (char c = 'A'; c <= 'Z'; ++c)
        cells.push_back([c](QPainter& p) { drawText(p, QString(QChar(c)), 16, kNavy); });
    for (const Glyph& g :
         {Glyph(glyphBank),    Glyph(glyphCard),      Glyph(glyphPill),      Glyph(glyphBook),
          Glyph(glyphKey),     Glyph(glyphLock),      Glyph(glyphHourglass), Glyph(glyphKeypad),
          Glyph(glyphGlobe),   Glyph(glyphCart),      Glyph(glyphTruck),     Glyph(glyphGear),
          Glyph(glyphWrench),  Glyph(glyphHeart),     Glyph(glyphLightning), Glyph(glyphDrop),
          Glyph(glyphFlame),   Glyph(glyphCar),       Glyph(glyphAirplane),  Glyph(glyphBus),
          Glyph(glyphMedical), Glyph(glyphBriefcase), Glyph(glyphDocument),  Glyph(glyphPrinter),
          Glyph(glyphWarning), Glyph(glyphBell),      Glyph(glyphFlag),      Glyph(glyphMagnifier),
          Glyph(glyphList),    Glyph(glyphRepeat)})
        cells.push_back(g);
    cells.push_back([](QPainter& p) {
        // The paler, smaller person is drawn first so that the one in front overlaps it.
        drawPerson(p, {15.5, 12.5}, 0.8, QColor(120, 150, 210));
        drawPerson(p, {9, 13.5}, 0.95, kBlue);
    });
    cells.push_back(glyphHeadset);
    cells.push_back([](QPainter& p) { drawText(p, "%", 16, QColor(150, 0, 0)); });
    cells.push_back([](QPainter& p) {
        for (double x : {6.0, 12.0, 18.0})
            fillCircle(p, {x, 12}, 2, kInk);
    });
    return cells;
}

QImage buttonStrip() {
    const std::vector<Glyph> cells = stripGlyphs();
    if (cells.size() != 100) {
        std::fprintf(stderr, "drawpictures: the strip needs 100 cells, not %zu\n", cells.size());
        // Saving an empty image fails, so a wrong count also makes save() report the file as not
        // written and the program end with code 1.
        return {};
    }
    // Ten cells of 24 pixels each way. The format has no alpha channel, and none is needed because
    // each cell is an opaque face.
    QImage strip(240, 240, QImage::Format_RGB888);
    strip.fill(kFace);
    QPainter p(&strip);
    for (int n = 0; n < 100; ++n) {
        const QImage cell = buttonImage({24, 24}, false, cells.at(n));
        // Cell 37, for example, has column 7 and row 3 and goes to (168, 72).
        p.drawImage((n % 10) * 24, (n / 10) * 24, cell);
    }
    return strip;
}

// ---------------------------------------------------------------------------------------------
// Application icon, on the 48-unit grid of callnest.svg.

void drawAppIcon(QPainter& p, double size) {
    // Everything below is in 48-unit coordinates, pen widths included, so one drawing serves any
    // size; at 48 the factor is 1. The painter stays scaled on return.
    p.scale(size / 48.0, size / 48.0);
    // The gradient runs over the same heights as the tile, 2 to 46, so both end colours are
    // reached just at its edges. It has to be moved along with the tile.
    QLinearGradient tile(0, 2, 0, 46);
    tile.setColorAt(0, QColor(0x2b, 0x7b, 0xb9));
    tile.setColorAt(1, QColor(0x16, 0x46, 0x72));
    QPainterPath back;
    back.addRoundedRect(QRectF(2, 2, 44, 44), 9, 9);
    p.setPen(QPen(QColor(0x0e, 0x30, 0x50), 1));
    p.setBrush(tile);
    p.drawPath(back);
    drawHandset(p, {24, 13}, 30, 0, kWhite);
    for (int row = 0; row < 3; ++row)
        for (int col = 0; col < 3; ++col) {
            const bool accent = (row == 1 && col == 1);
            // Three keys 6 wide at steps of 7.5 cover 13.5 to 34.5, which centres them on 24 under
            // the handset. The middle key gets the accent colour.
            fillRect(p, QRectF(13.5 + col * 7.5, 21 + row * 7, 6, 5.2),
                     accent ? QColor(0xf3, 0x9c, 0x12) : QColor(0xe8, 0xf1, 0xf8), {}, 1.4);
        }
}

// ---------------------------------------------------------------------------------------------

bool save(const QImage& img, const QString& path, const char* format = "PNG") {
    if (img.save(path, format)) return true;
    std::fprintf(stderr, "drawpictures: cannot write %s\n", qPrintable(path));
    return false;
}

bool writePictures(const QDir& root) {
    // The slash at the end matters: file names are appended to this string directly.
    const QString dir = root.filePath("pictures/");
    const QSize tool(24, 22), face(24, 24);
    struct Item {
        const char* name;
        QImage image;
    };
    // The names become the file names, with ".png" added when they are saved. All the images are
    // drawn here, before the first one is written.
    const std::vector<Item> items = {
        {"imgFileNewUp", buttonImage(tool, false, glyphNewPage)},
        {"imgFileNewDn", buttonImage(tool, true, glyphNewPage)},
        {"imgFileOpenUp", buttonImage(tool, false, glyphOpenFolder)},
        {"imgFileOpenDn", buttonImage(tool, true, glyphOpenFolder)},
        // The hook button's pressed look is the lifted handset, and it stays showing while the
        // line is off hook, like a toggle held down.
        {"imgHookUp", buttonImage(tool, true, glyphHook(true))},
        {"imgHookDn", buttonImage(tool, false, glyphHook(false))},
        {"imgSpeakerUp", buttonImage(tool, false, glyphSpeakerOn)},
        {"imgSpeakerDn", buttonImage(tool, true, glyphSpeakerOff)},
        {"imgMenuUp", buttonImage(tool, false, glyphBackArrow)},
        {"imgMenuDn", buttonImage(tool, true, glyphBackArrow)},
        {"imgMenuDs", buttonImage(tool, false, embossed(backArrow))},
        {"imgOnHook", iconImage(32, [](QPainter& p) { drawDeskPhone(p, false, true); })},
        {"imgOffHook", iconImage(32, [](QPainter& p) { drawDeskPhone(p, true, true); })},
        {"imgAccept", buttonImage(face, false, glyphTick)},
        {"imgCancel", buttonImage(face, false, glyphCross)},
        {"imgButtonBlank", buttonImage(face, false, {})},
        {"imgButtonDn", buttonImage(face, true, {})},
        {"imgButtonPlaceholder", buttonImage(face, false, {})},
        {"picOrg0", buttonImage(face, false, [](QPainter& p) { blockArrow(p, 0, kNavy); })},
        {"picOrg1", buttonImage(face, false, [](QPainter& p) { blockArrow(p, 180, kNavy); })},
        {"picOrg2", buttonImage(face, false, [](QPainter& p) { blockArrow(p, 90, kNavy); })},
        {"picOrg3", buttonImage(face, false, [](QPainter& p) { blockArrow(p, 270, kNavy); })},
    };
    bool ok = true;
    // save() stands before "&& ok" so that it runs even after an earlier failure. The other way
    // round, the first file that could not be written would stop all the rest from being tried.
    for (const Item& item : items)
        ok = save(item.image, dir + item.name + ".png") && ok;
    return ok;
}

} // namespace

int main(int argc, char** argv) {
    // Qt chooses its platform while the application object is built, so the variable has to be set
    // before that. A value already present is kept; an empty one counts as unset.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    // The object is needed for the fonts behind drawText(), though no event loop runs. It also
    // takes Qt's own options out of argc and argv, so the count below sees only what is left.
    QGuiApplication app(argc, argv);
    if (argc != 2) {
        std::fprintf(stderr, "usage: drawpictures RESOURCE-FOLDER\n");
        return 2;
    }
    const QDir root(QString::fromLocal8Bit(argv[1]));
    // mkpath() creates missing parents too, so the resource folder itself need not exist. Its
    // result is not looked at here: a folder that could not be made shows up as a failed save().
    for (const char* sub : {"pictures", "data", "icons"})
        root.mkpath(sub);
    bool ok = writePictures(root);
    ok = save(buttonStrip(), root.filePath("data/buttons.bmp"), "BMP") && ok;
    ok = save(iconImage(48, [](QPainter& p) { drawAppIcon(p, 48); }),
              root.filePath("icons/callnest-48.png")) &&
         ok;
    // The exit code is 0 if every file was written, 1 if any was not, and 2 above for wrong
    // arguments.
    return ok ? 0 : 1;
}
