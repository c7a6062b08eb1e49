# Makes the small TrueType fonts of the text mesher's tests in the folder
# given as the first argument:
#   wbtest.ttf       units per em 2048, a box 2048 high and 1000 wide; "A" a
#                    rectangle, "B" a contour starting off the curve, "C" a
#                    contour of off-curve points only, "D" a composite of
#                    "A" moved, " " without outline
#   wbtest-f12.ttf   the same glyphs mapped by a format 12 subtable only
import array
import sys

from fontTools.fontBuilder import FontBuilder
from fontTools.pens.ttGlyphPen import TTGlyphPen
from fontTools.ttLib.tables import ttProgram
from fontTools.ttLib.tables._c_m_a_p import cmap_format_12
from fontTools.ttLib.tables._g_l_y_f import Glyph, GlyphComponent, GlyphCoordinates


def simple(points, ends):
    g = Glyph()
    g.coordinates = GlyphCoordinates([(x, y) for x, y, _ in points])
    g.flags = array.array("B", [1 if on else 0 for _, _, on in points])
    g.endPtsOfContours = ends
    g.numberOfContours = len(ends)
    g.program = ttProgram.Program()
    g.program.fromBytecode(b"")
    return g


def build(path, format12):
    order = [".notdef", "space", "rect", "offstart", "alloff", "compo"]
    fb = FontBuilder(2048, isTTF=True)
    fb.setupGlyphOrder(order)
    mapping = {32: "space", 65: "rect", 66: "offstart", 67: "alloff", 68: "compo"}
    fb.setupCharacterMap(mapping)
    empty = TTGlyphPen(None).glyph()
    # Clockwise (y up), as TrueType's outer contours run.
    rect = simple([(0, -500, True), (0, 1548, True), (1000, 1548, True), (1000, -500, True)], [3])
    offstart = simple([(0, 1000, False), (500, 1000, True), (1000, 1000, True), (1000, 0, True), (0, 0, True),
                       (0, 500, True)], [5])
    alloff = simple([(0, 0, False), (0, 1000, False), (1000, 1000, False), (1000, 0, False)], [3])
    compo = Glyph()
    c = GlyphComponent()
    c.glyphName = "rect"
    c.x, c.y = 100, 0
    c.flags = 0x0001 | 0x0002 | 0x0004
    compo.components = [c]
    compo.numberOfContours = -1
    glyphs = {".notdef": empty, "space": empty, "rect": rect, "offstart": offstart, "alloff": alloff, "compo": compo}
    fb.setupGlyf(glyphs)
    # Left side bearings equal to the glyphs' left edges, as fonts have them
    # (FreeType moves an outline whose edge differs).
    fb.setupHorizontalMetrics({n: (1200, 100 if n == "compo" else 0) for n in order})
    fb.setupHorizontalHeader(ascent=1548, descent=-500)
    fb.setupNameTable({"familyName": "WbTest", "styleName": "Regular"})
    fb.setupOS2()
    fb.setupPost()
    if format12:
        t = cmap_format_12(12)
        t.platformID, t.platEncID, t.format, t.reserved, t.length, t.language, t.nGroups = 3, 10, 12, 0, 0, 0, 0
        t.cmap = dict(mapping)
        fb.font["cmap"].tables = [t]
    fb.save(path)


build(sys.argv[1] + "/wbtest.ttf", False)
build(sys.argv[1] + "/wbtest-f12.ttf", True)
